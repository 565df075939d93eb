// "print filelist" on real CUPS queues: a print server of the test's own (cupsd with its files in
// a temporary directory, reached through a socket there, so the machine's printers are never
// touched) with a queue that refuses jobs, one whose jobs fail on the way, and one that prints.
// Skipped, with the reason, where such a server cannot run: not root, or CUPS not installed.
// Every wait is bounded, so a server that misbehaves fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "screen/Screen.h"
#include "tagcheck/ReportWindow.h"
#include "tagcheck/TagChecker.h"
#include "tests/screen/FakeMeasurer.h"
#include "tests/settings/TestSupport.h"

namespace reduduz {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
constexpr const char* kCupsreject = "/usr/sbin/cupsreject";
/// A real printer driver: the PostScript printer of cups-pdf.
constexpr const char* kDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd";
/// How long a job may take through the filters before the test gives up on it.
constexpr int kJobMilliseconds = 60'000;

bool CanConnect(const fs::path& socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

/// cupsd in the foreground with every file of its own in a temporary directory, listening only
/// on a socket there; stopped (and killed if need be) at the end.
class CupsServer {
public:
    /// Starts the server; on failure `whyNot` says why and nothing runs.
    explicit CupsServer(std::string& whyNot)
    {
        if (::geteuid() != 0) {
            whyNot = "a print server of the test's own runs only as root here";
            return;
        }
        for (const char* needed : {kCupsd, kLpadmin, kCupsreject, kDriver}) {
            if (!fs::exists(needed)) {
                whyNot = std::string(needed) + " is missing (Debian packages cups, cups-pdf)";
                return;
            }
        }
        std::string pattern = (fs::temp_directory_path() / "reduduz-cups-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            whyNot = "no temporary directory";
            return;
        }
        root_ = pattern;
        // The filters run as the server's user "lp", which must reach the spool inside.
        fs::permissions(root_, fs::perms(0755));
        for (const char* folder : {"spool", "tmp", "cache", "state", "ppd", "log"}) {
            fs::create_directory(root_ / folder);
        }
        // The filters write their working files here, as "lp".
        fs::permissions(root_ / "tmp", fs::perms(01777));
        socket_ = root_ / "cups.sock";
        WriteText(root_ / "cupsd.conf", "Listen " + socket_.string() +
                                             "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                             "DefaultAuthType None\nJobRetryLimit 0\n"
                                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                             "  </Limit>\n</Policy>\n");
        WriteText(root_ / "cups-files.conf",
                  "ServerRoot " + root_.string() + "\nRequestRoot " + (root_ / "spool").string() + "\nTempDir " +
                      (root_ / "tmp").string() + "\nCacheDir " + (root_ / "cache").string() + "\nStateDir " +
                      (root_ / "state").string() + "\nErrorLog " + (root_ / "log/error_log").string() +
                      "\nAccessLog " + (root_ / "log/access_log").string() + "\nPageLog " +
                      (root_ / "log/page_log").string() + "\nFileDevice Yes\n");

        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string conf = (root_ / "cupsd.conf").string();
            const std::string files = (root_ / "cups-files.conf").string();
            ::execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && pid_ > 0; ++i) {
            if (CanConnect(socket_)) {
                cupsSetServer(socket_.c_str());
                return;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        whyNot = "cupsd did not start:\n" + Log();
    }

    ~CupsServer()
    {
        cupsSetServer(nullptr);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            bool ended = false;
            for (int i = 0; i < 50 && !ended; ++i) {
                ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
                if (!ended) {
                    std::this_thread::sleep_for(100ms);
                }
            }
            if (!ended) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        if (!root_.empty()) {
            std::error_code ignored;
            fs::remove_all(root_, ignored);
        }
    }
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    /// Runs a CUPS administration command against this server; true when it succeeded.
    [[nodiscard]] bool Admin(const std::string& command, const std::string& arguments) const
    {
        return std::system(("timeout 30 " + command + " -h '" + socket_.string() + "' " + arguments +
                            " >/dev/null 2>&1")
                               .c_str()) == 0;
    }

    /// Sets up a queue with the cups-pdf driver that prints to `device`.
    [[nodiscard]] bool AddQueue(const std::string& name, const std::string& device, const std::string& more = {}) const
    {
        return Admin(kLpadmin, "-p " + name + " -E -v '" + device + "' -P " + kDriver + " " + more);
    }

    [[nodiscard]] std::string Log() const
    {
        std::ifstream in(root_ / "log/error_log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    fs::path root_;
    fs::path socket_;
    pid_t pid_ = -1;
};

class CupsPrintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        whyNot_ = new std::string;
        server_ = new CupsServer(*whyNot_);
        if (whyNot_->empty() &&
            !(server_->AddQueue("Reduduz-Refusing", "cups-pdf:/") &&
              server_->Admin(kCupsreject, "Reduduz-Refusing") &&
              server_->AddQueue("Reduduz-Failing", "file:///no/such/folder/out.ps",
                                "-o printer-error-policy=abort-job") &&
              server_->AddQueue("Reduduz-Printing", "file:///dev/null"))) {
            *whyNot_ = "the test queues could not be set up:\n" + server_->Log();
        }
    }
    static void TearDownTestSuite()
    {
        delete server_;
        delete whyNot_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        if (!whyNot_->empty()) {
            GTEST_SKIP() << *whyNot_;
        }
    }

    /// Clicks "print filelist" of a one-file list with the queue `name` as the default printer.
    void PrintOn(const QString& name)
    {
        lists_.damagedFiles = {"/music/a.mp3"};
        checker_ = std::make_unique<TagChecker>(TagCheckerContext{lists_, screen_, nullptr, boxes_,
                                                                  [name] {
                                                                      auto printer = std::make_unique<QPrinter>();
                                                                      printer->setPrinterName(name);
                                                                      return printer;
                                                                  },
                                                                  [] {}});
        checker_->ShowProblemReport();
        QTest::mouseClick(checker_->Report().PrintButton(ProblemList::Damaged), Qt::LeftButton);
    }

    static CupsServer* server_;
    static std::string* whyNot_;
    test::FakeMeasurer measurer_;
    Screen screen_{measurer_};
    ProblemLists lists_;
    test::RecordingMessageBoxes boxes_;
    std::unique_ptr<TagChecker> checker_;
};

CupsServer* CupsPrintTest::server_ = nullptr;
std::string* CupsPrintTest::whyNot_ = nullptr;

TEST_F(CupsPrintTest, AQueueThatRefusesTheJobIsReportedAtOnce)
{
    PrintOn(QStringLiteral("Reduduz-Refusing"));

    ASSERT_EQ(boxes_.shown.size(), 1U);
    EXPECT_TRUE(boxes_.shown[0].text.starts_with(kPrintFailedText)) << boxes_.shown[0].text;
    // With CUPS's reason, which names the queue.
    EXPECT_NE(boxes_.shown[0].text.find("\n\n"), std::string::npos) << boxes_.shown[0].text;
    EXPECT_NE(boxes_.shown[0].text.find("Reduduz-Refusing"), std::string::npos) << boxes_.shown[0].text;
    EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::Stop);
    EXPECT_FALSE(checker_->PrintJobs().Following());
}

TEST_F(CupsPrintTest, AJobThatFailsOnItsWayIsReportedWhenItFails)
{
    PrintOn(QStringLiteral("Reduduz-Failing"));
    EXPECT_TRUE(boxes_.shown.empty());  // taken by the queue

    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes_.shown.empty(); }, kJobMilliseconds)) << server_->Log();
    ASSERT_EQ(boxes_.shown.size(), 1U);
    EXPECT_TRUE(boxes_.shown[0].text.starts_with(kPrintFailedText)) << boxes_.shown[0].text;
    EXPECT_FALSE(checker_->PrintJobs().Following());
}

TEST_F(CupsPrintTest, AJobThatIsPrintedShowsNothing)
{
    PrintOn(QStringLiteral("Reduduz-Printing"));
    EXPECT_TRUE(checker_->PrintJobs().Following());

    EXPECT_TRUE(QTest::qWaitFor([&] { return !checker_->PrintJobs().Following(); }, kJobMilliseconds))
        << server_->Log();
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0].text << "\n" << server_->Log();
}

}  // namespace
}  // namespace reduduz
