// The demo library: its tags, its spread of artists, genres and folders, and the files that
// reduduz-demo writes (plain MPEG-1 layer III at 44.1 kHz, 3 to 10 s, ID3v1 at the end).
#include "Id3v1.h"
#include "Library.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Copies width bytes of the tag starting at offset at.
std::string Field(const std::array<char, 128>& tag, int at, int width) {
  return std::string(tag.begin() + at, tag.begin() + at + width);
}

TEST(Id3v1, PlacesEachFieldAndPadsOrCutsIt) {
  // The fields are title, artist, a 35-character third field, year, comment and genre. The offsets
  // below put them at 3, 33, 63, 93 and 97, with the genre in byte 127.
  const demo::TagFields fields{"Harbour Lights", "Amber Lane", std::string(35, 'a'), "2019", "Reduduz demo", 13};
  const auto tag = demo::BuildId3v1(fields);
  struct Case { int at, width; std::string expected; };
  // Short fields are padded with NUL bytes: "Harbour Lights" has 14 characters, so 16 NUL bytes
  // follow to fill 30.
  const Case cases[] = {
      {0, 3, "TAG"},
      {3, 30, "Harbour Lights" + std::string(16, '\0')},
      {33, 30, "Amber Lane" + std::string(20, '\0')},
      {63, 30, std::string(30, 'a')},  // cut to its field
      {93, 4, "2019"},
      {97, 30, "Reduduz demo" + std::string(18, '\0')},
  };
  for (const Case& c : cases) EXPECT_EQ(Field(tag, c.at, c.width), c.expected) << "at " << c.at;
  EXPECT_EQ(static_cast<unsigned char>(tag[127]), 13);
  // Default fields leave byte 127 at 255, which stands for no genre.
  EXPECT_EQ(static_cast<unsigned char>(demo::BuildId3v1({}).at(127)), 255);  // no genre
}

TEST(DemoLibrary, SpreadsOverArtistsGenresLettersAndFolders) {
  const auto songs = demo::DemoLibrary();
  EXPECT_GE(songs.size(), 30u);
  EXPECT_LE(songs.size(), 60u);
  std::set<std::string> artists, paths;
  std::set<int> genres;
  std::set<char> titleLetters;
  int loose = 0, nested = 0;
  for (const auto& s : songs) {
    SCOPED_TRACE(s.file.string());
    artists.insert(s.tag.artist);
    genres.insert(s.tag.genre);
    titleLetters.insert(s.tag.title.at(0));
    EXPECT_TRUE(paths.insert(s.file.string()).second) << "two songs in one file";
    EXPECT_LE(s.tag.title.size(), 30u);  // fits the tag uncut
    EXPECT_LE(s.tag.artist.size(), 30u);
    EXPECT_GE(s.piece.seconds, 3.0);
    EXPECT_LE(s.piece.seconds, 10.0);
    EXPECT_EQ(s.file.extension(), ".mp3");
    // None of the characters that some file systems refuse, nor the comma, appear in any path.
    EXPECT_EQ(s.file.string().find_first_of("\\:*?\"<>|,"), std::string::npos);
    // Path depth counts components: "x.mp3" has depth 1 and "a/b/x.mp3" has depth 3. Songs are
    // counted as loose or nested from that.
    const auto depth = std::distance(s.file.begin(), s.file.end());
    loose += depth == 1;
    nested += depth == 3;
  }
  EXPECT_GE(artists.size(), 12u);
  EXPECT_GE(genres.size(), 12u);
  EXPECT_TRUE(genres.count(255)) << "one song without a genre";
  EXPECT_GE(titleLetters.size(), 15u);
  EXPECT_GT(loose, 0);
  EXPECT_GT(nested, 0);
}

// Walks the MPEG frames of a file: true when every frame up to the tag is MPEG-1 layer III at
// 44.1 kHz, with `seconds` set to the length they hold.
bool WalkFrames(const std::vector<unsigned char>& bytes, std::size_t audioEnd, double& seconds) {
  // Indexed by the four-bit bitrate field. Indexes 0 and 15 are rejected before use, so the table
  // needs no entry for 15.
  static const int kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  std::size_t at = 0;
  int frames = 0;
  while (at + 4 <= audioEnd) {
    const unsigned char* h = &bytes[at];
    // Masking out the lowest bit lets both values of the protection bit pass.
    if (h[0] != 0xFF || (h[1] & 0xFE) != 0xFA) return false;  // sync, MPEG-1, layer III
    const int bitrate = (h[2] >> 4) & 0x0F, rate = (h[2] >> 2) & 0x03, padding = (h[2] >> 1) & 1;
    if (bitrate == 0 || bitrate == 15 || rate != 0) return false;  // 44.1 kHz only
    // Frame length is 144 × bitrate ÷ 44100, plus the padding byte. At 128 kbps, 144 × 128000 ÷
    // 44100 truncates to 417, or 418 with padding.
    at += 144 * kbps[bitrate] * 1000 / 44100 + padding;
    ++frames;
  }
  // Each frame holds 1152 samples, so 100 frames come to about 2.61 s.
  seconds = frames * 1152.0 / 44100;
  // Succeeds only if the last frame ends exactly where the tag begins. A frame running past
  // audioEnd, or a leftover of under four bytes, fails.
  return at == audioEnd;
}

TEST(DemoTool, WritesPlayableTaggedSongsIntoTheFolder) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString() + "/demo music";
  // The root contains a space, so it is quoted for the shell.
  const std::string command = std::string(DEMO_TOOL) + " '" + root + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const auto& song : demo::DemoLibrary()) {
    SCOPED_TRACE(song.file.string());
    std::ifstream in(std::filesystem::path(root) / song.file, std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(bytes.size(), 128u + 4u);
    // The ID3v1 tag takes the last 128 bytes, and the frame walk stops where it starts.
    const std::size_t tagAt = bytes.size() - 128;
    EXPECT_EQ(std::string(bytes.begin() + tagAt, bytes.begin() + tagAt + 3), "TAG");
    EXPECT_EQ(bytes[tagAt + 127], song.tag.genre);
    double seconds = 0;
    EXPECT_TRUE(WalkFrames(bytes, tagAt, seconds)) << "not plain MPEG-1 layer III from the first byte";
    // Duration is allowed to miss by up to 0.2 s, since whole frames cannot hit every length
    // exactly.
    EXPECT_NEAR(seconds, song.piece.seconds, 0.2);
  }
}

TEST(DemoTool, NeedsExactlyOneFolderAndWritesNothingForAnOption) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case { std::string arguments; int status; };
  // Wrong calls exit with 2, help exits with 0, and an option is never taken for a folder.
  const Case cases[] = {
      {"", 2},
      {"a b", 2},
      {"--help", 0},
      {"-h", 0},
      {"--verbose", 2},
      {"-", 2},
  };
  for (const Case& c : cases) {
    // Each call runs inside the empty temporary folder, so any folder made from an argument would
    // show up there.
    const std::string command = "cd '" + dir.path().toStdString() + "' && " + DEMO_TOOL + " " + c.arguments +
                                " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << c.arguments;
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.arguments;
  }
  // No option was taken for a folder to fill.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

}  // namespace
