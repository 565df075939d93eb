// reduduz-demo DIR: writes a small demo library of generated songs into DIR, so that a first
// run of the jukebox has something to show and play.
#include "Library.h"
#include "Mp3File.h"

#include <cstdio>
#include <string_view>
#include <system_error>

int main(int argc, char** argv) {
  constexpr const char* usage =
      "usage: reduduz-demo DIR\n"
      "Writes a few dozen short generated songs with ID3v1 tags into DIR (made if missing).\n"
      "A folder whose name starts with '-' is given as ./-name.\n";
  const std::string_view argument = argc == 2 ? argv[1] : "";
  if (argument == "-h" || argument == "--help") {
    std::fputs(usage, stdout);
    return 0;
  }
  // Anything else that looks like an option is one we do not know, not a folder to fill.
  if (argc != 2 || argument.empty() || argument.front() == '-') {
    std::fputs(usage, stderr);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const std::vector<demo::DemoSong> songs = demo::DemoLibrary();
  for (const demo::DemoSong& song : songs) {
    const std::filesystem::path file = root / song.file;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
      std::fprintf(stderr, "reduduz-demo: cannot create %s: %s\n", file.parent_path().c_str(), error.message().c_str());
      return 1;
    }
    try {
      demo::WriteMp3(file, demo::Render(song.piece), song.tag);
    } catch (const demo::EncodeError& e) {
      std::fprintf(stderr, "reduduz-demo: %s\n", e.what());
      return 1;
    }
  }
  std::printf("%zu demo songs written to %s\n", songs.size(), root.c_str());
  return 0;
}
