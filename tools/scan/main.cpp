// reduduz-scan: scans music directories as the jukebox does at start and prints the catalogue
// and the problem lists (or a song list) as tab-separated lines, for scripts and for checking a
// music collection without starting the jukebox.

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "base/AtomicFile.h"
#include "base/ErrorText.h"
#include "base/Utf8.h"
#include "catalogue/GroupList.h"
#include "catalogue/Scan.h"
#include "catalogue/SearchList.h"
#include "catalogue/SongList.h"
#include "settings/DataFiles.h"
#include "tools/scan/Loudness.h"

namespace reduduz {
namespace {

// The exit statuses promised at the end of kUsage.
constexpr int kOutputError = 1;
constexpr int kUsageError = 2;

// Printed whole to standard output for --help, followed by LoudnessUsage, and to standard error
// after any parse failure.
constexpr std::string_view kUsage =
    "usage: reduduz-scan [--id3v2] [--formats] [-s DIR | -r DIR | -d DIRS.DAT]... [--songlist SELECTOR SORT [--groups GROUPS.DAT] | --search WORDS]\n"
    "       reduduz-scan --loudness DIR\n"
    "\n"
    "Scans music directories like the jukebox at start, in argument order:\n"
    "  -s DIR       that directory only\n"
    "  -r DIR       that directory and all its subdirectories\n"
    "  -d DIRS.DAT  every entry of a directory list, \"(S) path\" or \"(R) path\"\n"
    "  --id3v2      list songs by their ID3v2 tags too, as the Read-ID3v2 setting does\n"
    "  --formats    list FLAC, Ogg Vorbis, Opus and M4A files too, as the Other-Formats\n"
    "               setting does\n"
    "\n"
    "Prints one tab-separated line per song, in song-number order:\n"
    "  song NUMBER ARTIST TITLE GENRE-CODE LENGTH-SECONDS PATH\n"
    "then the problem files: damaged PATH, untagged PATH, id3v2 PATH, extradata PATH.\n"
    "In the fields a tab, line feed, carriage return and backslash are written \\t \\n \\r \\\\,\n"
    "and a byte that is not part of UTF-8 text (as in a Latin-1 file name) as \\xNN.\n"
    "\n"
    "  --songlist SELECTOR SORT  print the song list items instead, then its caption;\n"
    "                            SELECTOR 1 all songs, 10..157 a genre, 200..255 a group;\n"
    "                            SORT 1 by artist, 2 by title\n"
    "  --groups GROUPS.DAT       the genre groups for a group selector\n"
    "  --search WORDS            print the songs whose artist or title holds every word\n"
    "                            (one argument; case and accents left out) as --songlist\n"
    "                            does, sorted by artist, as the jukebox's search shows them\n"
    "\n"
    "  --help                    print this text and end\n"
    "\n"
    "A summary line goes to standard error. Exit status 0; 1 when the output cannot be written;\n"
    "2 for bad usage or a missing path.\n";

// How a -s, -r or -d argument is scanned; a DirectoryFile path names a list file, not a directory.
enum class SourceKind { Single, Tree, DirectoryFile };

struct Source {
    SourceKind kind;
    std::string path;
};

// Everything parsed from the command line. sources keeps argument order, which is also the scan
// order.
struct Options {
    std::vector<Source> sources;
    // Set only by --songlist, which also sets order; without it, order stays SortByArtist.
    std::optional<ListSelector> selector;
    std::optional<std::string> search;
    SortOrder order = SortByArtist;
    std::optional<std::string> groupsFile;
    ProbeOptions probe;
};

// False, with errno set, when not all of text could be written.
bool WriteAll(int fd, std::string_view text)
{
    // write may take only part of the text or be interrupted. The loop resumes after the bytes
    // taken and retries on EINTR. A write of zero bytes becomes EIO so the loop cannot spin.
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void Complain(std::string_view message)
{
    std::string line = "reduduz-scan: ";
    line += message;
    line += '\n';
    // Built into one line and written at once; a failure is ignored, since there is nowhere left
    // to report it.
    WriteAll(STDERR_FILENO, line);
}

std::optional<std::uint8_t> ParseByte(std::string_view text)
{
    unsigned value = 0;
    // The whole text must be a plain decimal number: "12" passes, while "", "+3", "-1", "0x10" and
    // "256" fail.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// nullopt on bad usage, after saying what is wrong.
std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    // args skips the program name.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // left counts the arguments after this one, so an option's values are known to exist
        // before they are read.
        const std::size_t left = args.size() - i - 1;
        if (arg == "-s" || arg == "-r" || arg == "-d") {
            if (left < 1) {
                Complain(std::string(arg) + " needs a path");
                return std::nullopt;
            }
            const SourceKind kind = arg == "-s"   ? SourceKind::Single
                                    : arg == "-r" ? SourceKind::Tree
                                                  : SourceKind::DirectoryFile;
            // The next argument is taken as the path even if it starts with '-'.
            options.sources.push_back(Source{kind, std::string(args[++i])});
        } else if (arg == "--songlist") {
            // Both values are parsed only when two arguments follow. Only the 0..255 range is
            // checked here.
            const auto selector = left >= 2 ? ParseByte(args[i + 1]) : std::nullopt;
            const auto order = left >= 2 ? ParseByte(args[i + 2]) : std::nullopt;
            if (!selector || !order) {
                Complain("--songlist needs SELECTOR and SORT, numbers from 0 to 255");
                return std::nullopt;
            }
            // A repeated --songlist, --search or --groups keeps the last value; sources
            // accumulate.
            options.selector = *selector;
            options.order = *order;
            i += 2;
        } else if (arg == "--search") {
            if (left < 1) {
                Complain("--search needs the words, as one argument");
                return std::nullopt;
            }
            options.search = std::string(args[++i]);
        } else if (arg == "--id3v2") {
            options.probe.readId3v2 = true;
        } else if (arg == "--formats") {
            options.probe.otherFormats = true;
        } else if (arg == "--groups") {
            if (left < 1) {
                Complain("--groups needs a path");
                return std::nullopt;
            }
            options.groupsFile = std::string(args[++i]);
        } else {
            Complain("unknown argument \"" + std::string(arg) + "\"");
            return std::nullopt;
        }
    }
    // The combination rules are checked after the loop, so argument order does not matter for
    // them.
    if (options.sources.empty()) {
        Complain("nothing to scan: give -s, -r or -d");
        return std::nullopt;
    }
    if (options.search && options.selector) {
        Complain("--search and --songlist each print a list: give one of them");
        return std::nullopt;
    }
    if (options.groupsFile && !options.selector) {
        Complain("--groups only serves --songlist");
        return std::nullopt;
    }
    return options;
}

// The whole data file, or nullopt after saying why it cannot be read.
std::optional<std::string> ReadDataFile(const std::string& path)
{
    std::string text;
    // A nonzero error is reported with the path, and the callers then end with the usage status.
    if (const int error = ReadWholeFile(path, text, DataFileLimit); error != 0) {
        Complain(path + ": cannot be read: " + ErrorText(error));
        return std::nullopt;
    }
    return text;
}

bool IsDirectory(const std::string& path)
{
    struct stat status {};
    // stat follows symbolic links, so a link to a directory counts as one; any stat failure counts
    // as not a directory.
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Every path given on the command line must be there before anything is scanned.
bool CheckPaths(const Options& options)
{
    bool ok = true;
    // Each bad path is reported, not just the first. PathExists is checked first so that a missing
    // path is not called the wrong type.
    const auto check = [&](const std::string& path, bool wantDirectory) {
        if (!PathExists(path)) {
            Complain(path + ": no such file or directory");
            ok = false;
        } else if (wantDirectory && !IsDirectory(path)) {
            Complain(path + ": not a directory");
            ok = false;
        } else if (!wantDirectory && !IsFile(path)) {
            Complain(path + ": not a file");
            ok = false;
        }
    };
    for (const Source& source : options.sources)
        check(source.path, source.kind != SourceKind::DirectoryFile);
    if (options.groupsFile)
        check(*options.groupsFile, false);
    return ok;
}

// Fields may hold any byte but zero. Tab, line feed, carriage return and backslash would break
// the line format; a byte that is not part of UTF-8 text (a file name from a Latin-1 disk)
// would make the listing something other than UTF-8. Each is written as an escape.
void AppendField(std::string& out, std::string_view text)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    while (!text.empty()) {
        const char c = text.front();
        std::size_t taken = 1;
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default:
            // Other ASCII bytes, control characters included, are copied unchanged.
            if (static_cast<unsigned char>(c) < 0x80) {
                out += c;
            } else if (const std::size_t length = Utf8CharacterLength(text); length > 0) {
                out.append(text.substr(0, length));
                taken = length;
            } else {
                // For example, a lone Latin-1 é, byte 0xE9, becomes \xe9, high nibble first in
                // lowercase hex.
                const auto b = static_cast<unsigned char>(c);
                out += "\\x";
                out += kHexDigits[b >> 4];
                out += kHexDigits[b & 0xF];
            }
        }
        text.remove_prefix(taken);
    }
}

void AppendCatalogue(std::string& out, const SongCatalogue& catalogue, const ProblemLists& problems)
{
    // Songs are numbered from 1 to SongCount; the numeric fields need no escaping.
    for (int number = 1; number <= catalogue.SongCount(); ++number) {
        const Song& song = catalogue.song(number);
        out += "song\t";
        out += std::to_string(number);
        out += '\t';
        AppendField(out, song.artist);
        out += '\t';
        AppendField(out, song.title);
        out += '\t';
        out += std::to_string(song.genreCode);
        out += '\t';
        out += std::to_string(song.lengthSeconds);
        out += '\t';
        AppendField(out, song.filePath);
        out += '\n';
    }
    const auto appendList = [&out](std::string_view kind, const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            out += kind;
            out += '\t';
            AppendField(out, path);
            out += '\n';
        }
    };
    // The problem lists follow in this fixed order, with each path on its own line.
    appendList("damaged", problems.damagedFiles);
    appendList("untagged", problems.untaggedFiles);
    appendList("id3v2", problems.id3v2Files);
    appendList("extradata", problems.extraDataFiles);
}

void AppendSongList(std::string& out, const SongList& list)
{
    // Items and caption are escaped like any other field.
    for (const std::string_view item : list.items) {
        AppendField(out, item);
        out += '\n';
    }
    AppendField(out, list.caption);
    out += '\n';
}

// True when the user asks for the usage, wherever among the arguments.
bool AsksForHelp(int argc, char** argv)
{
    // Checked before parsing, so --help wins even where it would be an option's value, as in "-s
    // --help".
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

int Run(int argc, char** argv)
{
    if (AsksForHelp(argc, argv)) {
        // The help text goes to standard output, with the --loudness lines after a blank line; the
        // status is 1 only if that output fails.
        if (WriteAll(STDOUT_FILENO, kUsage) && WriteAll(STDOUT_FILENO, std::string("\n") + LoudnessUsage))
            return 0;
        Complain(std::string("cannot write the output: ") + std::strerror(errno));
        return kOutputError;
    }
    // --loudness is recognised only as the first argument and takes exactly one existing
    // directory; it bypasses all other parsing.
    if (argc >= 2 && std::string_view(argv[1]) == "--loudness") {
        if (argc != 3 || !IsDirectory(argv[2])) {
            Complain(argc != 3 ? "--loudness needs one directory and nothing else"
                               : std::string(argv[2]) + ": not a directory");
            return kUsageError;
        }
        return PrintLoudness(argv[2], AppendField);
    }
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        // The parse has already said what was wrong; the full usage follows on standard error.
        WriteAll(STDERR_FILENO, kUsage);
        return kUsageError;
    }
    if (!CheckPaths(*options))
        return kUsageError;

    // The data files are read before the scan, so an unreadable one costs no scanning time.
    GenreGroups groups;
    if (options->groupsFile) {
        const std::optional<std::string> text = ReadDataFile(*options->groupsFile);
        if (!text)
            return kUsageError;
        groups = ParseGroupFile(*text);
    }
    // Directory lists are read in source order so that the scan loop below can take them one by
    // one through nextDirectoryList; both loops must skip the same sources.
    std::vector<DirectoryList> directoryLists;
    for (const Source& source : options->sources) {
        if (source.kind != SourceKind::DirectoryFile)
            continue;
        const std::optional<std::string> text = ReadDataFile(source.path);
        if (!text)
            return kUsageError;
        directoryLists.push_back(ParseDirectoryFile(*text));
    }

    SongCatalogue catalogue;
    ProblemLists problems;
    ScanTarget target{catalogue, problems};
    target.probeOptions = options->probe;
    // The timing covers only the scan, not reading the data files or writing the output.
    const auto start = std::chrono::steady_clock::now();
    auto nextDirectoryList = directoryLists.begin();
    for (const Source& source : options->sources) {
        switch (source.kind) {
        case SourceKind::Single:
            ScanDirectory(source.path, target);
            break;
        case SourceKind::Tree:
            WalkDirectoryTree(source.path, target);
            break;
        case SourceKind::DirectoryFile:
            // As at start: entries whose directory is missing are skipped, but said here.
            for (const std::string& entry : (nextDirectoryList++)->entries) {
                // An entry is "(S) path" or "(R) path", and substr(4) drops that four-byte prefix,
                // so "(R) /music" is checked as /music. The entry is still handed to
                // ScanDirectoryListEntry, which decides what to scan.
                if (entry.size() <= 4 || !IsDirectory(entry.substr(4)))
                    Complain(source.path + ": skipped \"" + entry + "\": no such directory");
                ScanDirectoryListEntry(entry, target);
            }
            break;
        }
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    std::string out;
    // A song list, a search result, or else the full catalogue with its problem lists;
    // ParseOptions allows at most one of the first two.
    if (options->selector) {
        // Built from the parsed groups, which are empty without --groups, for the group selectors
        // 200..255.
        const GroupList groupList(groups);
        SongList list;
        BuildSongList(list, *options->selector, options->order,
                      SongListSources{catalogue, groups, groupList});
        AppendSongList(out, list);
    } else if (options->search) {
        const GroupList groupList(groups);
        SongList list;
        // Search results are always sorted by artist.
        SearchList().Build(list, *options->search, SortByArtist, SongListSources{catalogue, groups, groupList});
        AppendSongList(out, list);
    } else {
        AppendCatalogue(out, catalogue, problems);
    }
    // A listing cut short (a full disk, a closed pipe) must not pass for a whole one.
    const bool written = WriteAll(STDOUT_FILENO, out);
    // errno is saved at once, before Complain's own write can change it.
    const int writeError = errno;
    if (!written)
        Complain(std::string("cannot write the output: ") + std::strerror(writeError));

    // Songs past MaxSongCount were left out of the catalogue. This warning does not change the
    // exit status.
    if (catalogue.overflowCount > 0)
        Complain("the catalogue is full at " + std::to_string(MaxSongCount) + " songs; " +
                 std::to_string(catalogue.overflowCount) + " more were left out");
    char summary[200];
    // Counts plus scan time, e.g. "120 songs, 2 damaged, 0 untagged, 1 id3v2, 0 extradata in 0.42
    // s".
    std::snprintf(summary, sizeof summary, "%d songs, %zu damaged, %zu untagged, %zu id3v2, %zu extradata in %.2f s\n",
                  catalogue.SongCount(), problems.damagedFiles.size(), problems.untaggedFiles.size(),
                  problems.id3v2Files.size(), problems.extraDataFiles.size(), seconds.count());
    WriteAll(STDERR_FILENO, summary);
    // Only a failed write to standard output changes the status; the result of the summary's own
    // write is ignored.
    return written ? 0 : kOutputError;
}

}  // namespace
}  // namespace reduduz

// All the work happens in Run, whose result is the process exit status.
int main(int argc, char** argv) { return reduduz::Run(argc, argv); }
