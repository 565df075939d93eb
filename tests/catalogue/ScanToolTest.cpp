/*
 * Runs the reduduz-scan executable as a child process and checks its exit status, standard output
 * and standard error. RunTool forks, points the child's stdout and stderr at files, execs the tool
 * found at REDUDUZ_SCAN_TOOL, waits for it and reads both files back. The ScanTool fixture builds
 * a small library in which each file lands in a different place of the listing: two songs and one
 * each of damaged, untagged, id3v2 and extradata. The tests cover the tab-separated listing and
 * stderr summary, byte escaping of non-UTF-8 names, source order, the formatted song list and
 * search, usage errors with status 2, opt-in ID3v2 and other formats, help, and status 1 when
 * output cannot be written.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SongFixtures.h"
#include "tests/catalogue/Id3v2Fixture.h"
#include "tests/catalogue/Mp3Fixture.h"

namespace reduduz {
namespace {

using testing::Bytes;
using testing::FrameHead;
using testing::Id3v1Tag;
using testing::TempDir;
using testing::TextBytes;
using testing::WriteFile;
using testing::WriteSong;

// status stays -1 unless the child exited normally, so a crash or a failed fork never passes as a
// real exit code.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads the whole file as raw bytes; if nothing can be read the result is an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs the tool with its standard output in a file of `scratch`, or in `outPath` when given.
ToolRun RunTool(const TempDir& scratch, std::vector<std::string> args, std::string outPath = {})
{
    // With no outPath the output goes to a scratch file and is read back. A caller-given path such
    // as /dev/full is written but not read.
    const bool outInScratch = outPath.empty();
    if (outInScratch)
        outPath = scratch / "stdout";
    const std::string errPath = scratch / "stderr";
    // The tool path becomes argv[0], serving both as the program execv loads and as the
    // conventional program name.
    args.insert(args.begin(), REDUDUZ_SCAN_TOOL);
    std::vector<char*> argv;
    // The pointers are taken after the insert above, so no later reallocation of args can move the
    // strings they point into. args must outlive the execv.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // execv requires the argument array to end with a null pointer.
    argv.push_back(nullptr);

    ToolRun run;
    const pid_t pid = ::fork();
    // In the child, both files are opened and duplicated onto descriptors 1 and 2 before the exec.
    // If execv returns, _exit(127) ends the child at once instead of letting it go on running the
    // test binary; 127 is a status no test expects.
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // The status is recorded only when waitpid returns this child and it ended by exit, not by a
    // signal.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    if (outInScratch)
        run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
}

// Returns the last non-empty line, ignoring trailing newlines. Example: for "a\nb\n\n", end is 2
// (the 'b'), begin is 1, so substr(2, 1) gives "b". For text that is empty or all newlines, the
// result is empty.
std::string LastLine(const std::string& text)
{
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return {};
    const std::size_t begin = text.rfind('\n', end);
    return text.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
}

// A small library with one file of each kind, and a place for the tool's output.
class ScanTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(music.path() / "Beatles - Help.mp3", 4'000'000, FrameHead(), Id3v1Tag("Help!", "The Beatles", 17));
        // The tab in the title and the & in the artist show up in the listing as an escaped \t and
        // as "C + D".
        WriteSong(music.path() / "sub/tab.mp3", "A\tB", "C & D");
        // Text ahead of the tag puts this file in the extradata list. The 20-byte tiny.mp3 is
        // listed as damaged, notes.txt as untagged, and v2.mp3, which starts with "ID3", in the
        // id3v2 list.
        WriteFile(music.path() / "sub/junk.mp3", 5000, TextBytes("junk"), Id3v1Tag());
        WriteFile(music.path() / "notes.txt", 500, TextBytes("notes"));
        WriteFile(music.path() / "tiny.mp3", 20, FrameHead());
        WriteFile(music.path() / "v2.mp3", 5000, TextBytes("ID3"), Id3v1Tag());
    }
    // With no argument this returns the library root itself, not the root with a "/" joined on.
    [[nodiscard]] std::string Music(const char* relative = "") const
    {
        return *relative ? music / relative : music.str();
    }
    TempDir music;
    TempDir scratch;
};

TEST_F(ScanTool, PrintsSongsThenProblemListsAndASummary)
{
    const ToolRun run = RunTool(scratch, {"-r", Music()});
    EXPECT_EQ(run.status, 0) << run.err;
    // Songs come first, numbered in visiting order (the top-level file before sub/), then one line
    // per problem file, grouped in the order damaged, untagged, id3v2, extradata.
    EXPECT_EQ(run.out,
              "song\t1\tThe Beatles\tHelp!\t17\t250\t" + Music("Beatles - Help.mp3") + "\n"
              "song\t2\tC + D\tA\\tB\t17\t0\t" + Music("sub/tab.mp3") + "\n"
              "damaged\t" + Music("tiny.mp3") + "\n"
              "untagged\t" + Music("notes.txt") + "\n"
              "id3v2\t" + Music("v2.mp3") + "\n"
              "extradata\t" + Music("sub/junk.mp3") + "\n");
    // rfind with position 0 is a prefix test. The summary is the last line of stderr and its tail
    // after "in " is not compared.
    EXPECT_EQ(LastLine(run.err).rfind("2 songs, 1 damaged, 1 untagged, 1 id3v2, 1 extradata in ", 0), 0U)
        << run.err;
}

// The listing is UTF-8 whatever the file names hold: a byte that is not part of UTF-8 text is
// written as \xNN, and a backslash as \\, so the exact name can still be read back.
TEST(ScanToolOutput, WritesNamesThatAreNotUtf8AsEscapedBytes)
{
    struct Case {
        const char* what;
        std::string name;
        std::string printed;
    };
    // Whole valid sequences pass through unchanged. Every byte of an invalid sequence is escaped
    // on its own in lowercase hex, and a backslash is doubled, so the printed name maps back to
    // exactly one byte string.
    const std::vector<Case> cases{
        {"UTF-8 kept", "caf\xC3\xA9.mp3", "caf\xC3\xA9.mp3"},
        {"four-byte UTF-8 kept", "\xF0\x9F\x8E\xB5.mp3", "\xF0\x9F\x8E\xB5.mp3"},
        {"Latin-1 byte", "caf\xE9.mp3", "caf\\xe9.mp3"},
        {"lone continuation byte", "a\x80z.mp3", "a\\x80z.mp3"},
        {"sequence cut short", "b\xE2\x82.mp3", "b\\xe2\\x82.mp3"},
        {"overlong slash", "c\xC0\xAF.mp3", "c\\xc0\\xaf.mp3"},
        {"surrogate", "d\xED\xA0\x80.mp3", "d\\xed\\xa0\\x80.mp3"},
        {"beyond U+10FFFF", "e\xF4\x90\x80\x80.mp3", "e\\xf4\\x90\\x80\\x80.mp3"},
        {"backslash", "f\\g.mp3", "f\\\\g.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir music;
        TempDir scratch;
        // Fifty zero bytes make a damaged file, so the name appears in a single damaged line.
        WriteFile(music.path() / c.name, 50, {});
        const ToolRun run = RunTool(scratch, {"-s", music.str()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "damaged\t" + music.str() + "/" + c.printed + "\n");
    }
}

TEST_F(ScanTool, ScansSourcesInArgumentOrder)
{
    // The directory list file holds a padded count line and CRLF line endings. Its entries are
    // sub, a missing directory and the root, each scanned singly.
    std::ofstream(scratch / "dirs.dat", std::ios::binary)
        << " 3 \r\n(S) " << Music("sub") << "\r\n(S) " << Music("gone") << "\r\n(S) " << Music() << "\r\n";
    const std::string sub = "song\t1\tC + D\tA\\tB\t17\t0\t" + Music("sub/tab.mp3") + "\n";
    const std::string top = "\tThe Beatles\tHelp!\t17\t250\t" + Music("Beatles - Help.mp3") + "\n";

    const ToolRun single = RunTool(scratch, {"-s", Music("sub"), "-s", Music()});
    EXPECT_EQ(single.status, 0);
    // Songs are numbered in the order the sources were given, sub first. Only the prefix is
    // checked because problem lines follow.
    EXPECT_EQ(single.out.rfind(sub + "song\t2" + top, 0), 0U) << single.out;

    const ToolRun list = RunTool(scratch, {"-d", scratch / "dirs.dat"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out.rfind(sub + "song\t2" + top, 0), 0U) << list.out;
    // The missing entry is named on stderr, while the run still exits 0.
    EXPECT_NE(list.err.find(Music("gone")), std::string::npos) << "a skipped entry is named";
}

TEST_F(ScanTool, PrintsTheSongListWithItsCaption)
{
    std::ofstream(scratch / "groups.dat", std::ios::binary)
        << " 1 \r\nGuitars\r\n" << std::string(17, 'o') << "O\r\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Each row is the display text padded with spaces and ended by a five-digit song number; the
    // caption is printed as the last line.
    const std::string help = "The Beatles - Help!" + std::string(44, ' ') + "00001\n";
    const std::string tab = "C + D - A\\tB" + std::string(52, ' ') + "00002\n";
    // The second --songlist number picks the sort, 1 for artist and 2 for title (see the ID3v2
    // test). List 200 with --groups names the group from the file, and 201 prints only an empty
    // line. Searches ignore case, and the caption shows the words trimmed.
    const std::vector<Case> cases{
        {{"--songlist", "1", "1"}, tab + help + "all songs, sorted by artist\n"},
        {{"--songlist", "200", "1", "--groups", scratch / "groups.dat"},
         tab + help + "group Guitars, sorted by artist\n"},
        {{"--songlist", "201", "1"}, "\n"},
        {{"--search", "BEATLES help"}, help + "search \"BEATLES help\", sorted by artist\n"},
        {{"--search", " c "}, tab + "search \"c\", sorted by artist\n"},
        {{"--search", "nothing here"}, "search \"nothing here\", sorted by artist\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"-r", Music()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = RunTool(scratch, args);
        EXPECT_EQ(run.status, 0) << c.args[1];
        EXPECT_EQ(run.out, c.out) << c.args[1];
    }
}

TEST_F(ScanTool, RefusesBadUsageAndMissingPaths)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;  // expected in stderr
    };
    // Every case must exit with 2 and print nothing on stdout. 256 is refused as a list number,
    // and --groups without --songlist, or --search together with --songlist, is a usage error.
    const std::vector<Case> cases{
        {{}, "usage: reduduz-scan"},
        {{"-r"}, "usage: reduduz-scan"},
        {{"-x", Music()}, "unknown argument"},
        {{"-r", Music(), "--songlist", "1"}, "usage: reduduz-scan"},
        {{"-r", Music(), "--songlist", "256", "1"}, "usage: reduduz-scan"},
        {{"-r", Music(), "--groups", scratch / "groups.dat"}, "usage: reduduz-scan"},
        {{"-r", Music(), "--search"}, "--search needs the words"},
        {{"-r", Music(), "--search", "a", "--songlist", "1", "1"}, "give one of them"},
        {{"-r", Music("missing")}, Music("missing") + ": no such file or directory"},
        {{"-s", Music("notes.txt")}, Music("notes.txt") + ": not a directory"},
        {{"-d", Music("missing.dat")}, Music("missing.dat") + ": no such file or directory"},
        {{"-r", Music(), "--songlist", "1", "1", "--groups", Music("none.dat")}, Music("none.dat")},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(scratch, c.args);
        // A short label so a failing case can be told apart in the test output.
        const std::string what = c.args.empty() ? "no arguments" : c.args.front() + " " + c.message;
        EXPECT_EQ(run.status, 2) << what;
        EXPECT_EQ(run.out, "") << what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << what << "\n" << run.err;
    }
}

TEST(ScanToolId3v2, ListsSongsByTheirId3v2TagsOnlyWhenAsked)
{
    TempDir music;
    TempDir scratch;
    const Bytes tag = testing::AssembledTag(
        3, 0, testing::Concat({testing::Frame23("TIT2", testing::Latin1Text(TextBytes("Modern"))),
                               testing::Frame23("TPE1", testing::Latin1Text(TextBytes("Ripper")))}));
    const std::string path = music / "modern.mp3";
    WriteFile(path, tag.size() + 4'000'000, testing::Concat({tag, FrameHead()}));

    // Without --id3v2 the file's ID3v2 tag is not read, so the file counts as untagged.
    const ToolRun plain = RunTool(scratch, {"-s", music.str()});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "untagged\t" + path + "\n");

    const ToolRun withId3v2 = RunTool(scratch, {"-s", music.str(), "--id3v2"});
    EXPECT_EQ(withId3v2.status, 0) << withId3v2.err;
    EXPECT_EQ(withId3v2.out, "song\t1\tRipper\tModern\t255\t250\t" + path + "\n");

    // --id3v2 placed before -s works as well. Sort 2 orders by title and shows the title first in
    // each row.
    const ToolRun songList = RunTool(scratch, {"--id3v2", "-s", music.str(), "--songlist", "1", "2"});
    EXPECT_EQ(songList.out, "Modern - Ripper" + std::string(48, ' ') + "00001\nall songs, sorted by title\n");
}

TEST(ScanToolFormats, ListsOtherFormatsOnlyWhenAsked)
{
    TempDir music;
    TempDir scratch;
    const std::string path = music / "track.flac";
    testing::MakeSong({.codec = testing::Codec::Flac, .samples = 44100 * 2, .title = "Lossless", .artist = "Ripper", .genre = "Rock"}, path);

    // Without --formats the FLAC file is listed only as untagged; with the option it becomes song
    // 1.
    const ToolRun plain = RunTool(scratch, {"-s", music.str()});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "untagged\t" + path + "\n");

    const ToolRun withFormats = RunTool(scratch, {"--formats", "-s", music.str()});
    EXPECT_EQ(withFormats.status, 0) << withFormats.err;
    EXPECT_EQ(withFormats.out, "song\t1\tRipper\tLossless\t17\t2\t" + path + "\n");
}

TEST_F(ScanTool, HelpPrintsTheUsageOnStandardOutput)
{
    // Help wins wherever it appears, even after a source or before an unknown argument: exit 0,
    // usage on stdout and nothing on stderr.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
          std::vector<std::string>{"-r", Music(), "--help"},
          std::vector<std::string>{"--help", "-x"}}) {
        const ToolRun run = RunTool(scratch, args);
        EXPECT_EQ(run.status, 0) << args.back();
        EXPECT_EQ(run.out.rfind("usage: reduduz-scan", 0), 0U) << run.out;
        EXPECT_NE(run.out.find("--help"), std::string::npos) << "the usage names --help";
        EXPECT_EQ(run.err, "") << args.back();
    }
    // Every write to /dev/full fails for lack of space, so even the usage text cannot be printed
    // and the tool must exit 1 with an error.
    const ToolRun full = RunTool(scratch, {"--help"}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("cannot write"), std::string::npos) << full.err;
}

// A listing that could not be written (a full disk) must not end as if all went well.
TEST_F(ScanTool, FailsWhenTheOutputCannotBeWritten)
{
    // Both the plain listing and the formatted song list must report a failed write with exit 1.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-r", Music()},
          std::vector<std::string>{"-r", Music(), "--songlist", "1", "1"}}) {
        const ToolRun run = RunTool(scratch, args, "/dev/full");
        EXPECT_EQ(run.status, 1) << args.size();
        EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace reduduz
