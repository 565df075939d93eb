// reduduz-demo DIR: writes a small demo library of generated songs into DIR, so that a first
// run of the jukebox has something to show and play.
#include "Library.h"
#include "Mp3File.h"

#include <cstdio>
#include <system_error>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reduduz-demo DIR\n");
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
