// The folders and files the jukebox cannot write are named at start with their owner and mode.
// Root writes whatever the mode says, so as root the checks run in a child process as "nobody",
// the way the jukebox runs as a user of its own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "settings/WriteAccess.h"

namespace reduduz {
namespace {

using test::TemporaryDirectory;
using test::WriteBytes;

// The user ID the checks switch to when the tests run as root; it is used as both the user and the
// group of the child.
constexpr uid_t kNobody = 65534;

/// The user the checks run as: this one, or "nobody" when the tests run as root.
uid_t JukeboxUser() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }

std::string NameOf(uid_t uid)
{
    const passwd* entry = ::getpwuid(uid);
    // A user ID with no entry in the user database is named as "user" followed by its number, so
    // the expected text can still be built.
    return entry != nullptr ? entry->pw_name : "user " + std::to_string(uid);
}

/// WriteAccessProblemText as JukeboxUser() sees it.
std::string ProblemsAsJukebox(const DataLocation& location)
{
    // A user who is not root is already bound by the modes, so the check runs in this process.
    if (::geteuid() != 0) {
        return WriteAccessProblemText(location);
    }
    // The child's text comes back through this pipe, because what it computes is lost when it
    // exits.
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        // The group is set first: once setuid has dropped root, the process could no longer change
        // its group.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            _exit(1);
        }
        const std::string text = WriteAccessProblemText(location);
        // A short write counts as failure, so the parent never compares half a text.
        const bool whole = ::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(whole ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    // Reading until end of file works because the parent has closed its own write end, so the read
    // returns zero only once the child has exited.
    for (ssize_t got = 0; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    // A failed fork, a failed wait, a child killed by a signal or a non-zero exit all give a text
    // that no expected message equals, so the test fails instead of passing on an empty string.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child failed";
    }
    return text;
}

/// Hands the path to the jukebox's user, as a set-up done by that user leaves it.
void GiveToJukebox(const std::filesystem::path& path) { ASSERT_EQ(::lchown(path.c_str(), JukeboxUser(), -1), 0); }

// Every expected problem text begins with this head; an empty text means nothing stands in the
// way.
const std::string kHead =
    "The jukebox cannot write where it keeps its files, so its settings, its music folders and the place in the "
    "music are not saved:\n\n- ";

TEST(WriteAccess, NamesWhatStandsInTheWay)
{
    namespace fs = std::filesystem;
    // The name of the user the checks run as, which the expected texts give both as owner and as
    // the jukebox's user.
    const std::string me = NameOf(JukeboxUser());
    // Each case works in base/config/Zazozazi.
    const struct {
        const char* what;
        std::function<void(const fs::path& config, const fs::path& folder)> make;
        std::function<std::string(const fs::path& config, const fs::path& folder)> said;
    } cases[] = {
        {"a folder of the jukebox's own",
         [](const fs::path&, const fs::path& folder) {
             fs::create_directories(folder);
             GiveToJukebox(folder);
             // A dirs.dat with a count of zero and no entries, owned by the jukebox like its
             // folder.
             WriteBytes(folder / "dirs.dat", " 0 \r\n");
             GiveToJukebox(folder / "dirs.dat");
         },
         [](const fs::path&, const fs::path&) { return std::string(); }},
        {"a folder still to be made where the jukebox may make it",
         [](const fs::path& config, const fs::path&) {
             fs::create_directory(config);
             // Only the parent is given away, so Zazozazi does not exist yet but can be made by
             // the jukebox.
             GiveToJukebox(config);
         },
         [](const fs::path&, const fs::path&) { return std::string(); }},
        {"a file where the folder belongs",
         [](const fs::path& config, const fs::path& folder) {
             fs::create_directory(config);
             WriteBytes(folder, "x");
         },
         [](const fs::path&, const fs::path& folder) {
             return kHead + folder.string() + " should be a folder, but a file stands in its place.";
         }},
        {"a folder still to be made below a file", [](const fs::path& config, const fs::path&) { WriteBytes(config, "x"); },
         [](const fs::path& config, const fs::path& folder) {
             // Here config itself is a plain file, so nothing can be made below it.
             return kHead + "the folder " + folder.string() + " cannot be made: " + config.string() +
                    " is a file, not a folder.";
         }},
        {"a folder of its own that it made read-only",
         [](const fs::path&, const fs::path& folder) {
             fs::create_directories(folder);
             GiveToJukebox(folder);
             // Mode 0555 keeps read and search but takes away writing, even for the owner; the
             // expected text asks for u+rwx.
             fs::permissions(folder, fs::perms(0555));
         },
         [me](const fs::path&, const fs::path& folder) {
             return kHead + "the folder " + folder.string() + " belongs to " + me +
                    " and has mode dr-xr-xr-x (0555), and the jukebox runs as " + me + ". To mend it: chmod u+rwx " +
                    folder.string();
         }},
        {"a settings file of its own that it made read-only",
         [](const fs::path&, const fs::path& folder) {
             fs::create_directories(folder);
             GiveToJukebox(folder);
             WriteBytes(folder / "Reduduz.reg", "");
             GiveToJukebox(folder / "Reduduz.reg");
             fs::permissions(folder / "Reduduz.reg", fs::perms(0400));
         },
         [me](const fs::path&, const fs::path& folder) {
             return kHead + "the file " + (folder / "Reduduz.reg").string() + " belongs to " + me +
                    " and has mode -r-------- (0400), and the jukebox runs as " + me + ". To mend it: chmod u+rw " +
                    (folder / "Reduduz.reg").string();
         }},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh base directory, so nothing one case makes is seen by the next.
        TemporaryDirectory base;
        const fs::path config = base.Path() / "config";
        const fs::path folder = config / "Zazozazi";
        c.make(config, folder);
        EXPECT_EQ(ProblemsAsJukebox(DataLocation::InDirectory(folder)), c.said(config, folder)) << c.what;
    }
}

TEST(WriteAccess, AFolderThatRootMadeIsNamedWithItsOwnerAndMode)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a folder of another user";
    }
    // The kiosk set-up done as root: the folder is root's, the jukebox runs as its own user.
    TemporaryDirectory home;
    const auto folder = home.Path() / "Zazozazi";
    // Made while running as root, so the folder belongs to root; mode 0755 lets the check's user
    // read it but not write it, and the expected text asks for chown instead of chmod.
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    WriteBytes(folder / "dirs.dat", " 0 \r\n");
    EXPECT_EQ(ProblemsAsJukebox(DataLocation::InDirectory(folder)),
              kHead + "the folder " + folder.string() + " belongs to root and has mode drwxr-xr-x (0755), and the "
                      "jukebox runs as " + NameOf(kNobody) + ". To mend it, as root: chown -R " + NameOf(kNobody) +
                      ": " + folder.string());
}

}  // namespace
}  // namespace reduduz
