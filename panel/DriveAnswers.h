// The drive chooser's questions to the system, asked off the window thread: which disks are
// mounted, and whether each one answers. A mount that does not answer (a share whose server is
// gone) holds a statfs for as long as it likes; asked on the window thread, it froze the whole
// jukebox each time the control panel opened.
//
// Threads: Ask() and every handler run on the window thread. One helper thread reads the
// mount table, and one more per user mount point asks that mount. Answers reach the window
// thread as queued calls through a mailbox shared with the threads; once this object is gone
// the mailbox drops them, so a thread still stuck on a dead mount outlives the panel harmlessly,
// holding only the mailbox and its own copy of the lister.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace reduduz {

/// What the drive chooser asks the system. Both functions are called on helper threads and may
/// wait for as long as a mount does not answer.
struct VolumeLister {
    /// Every mount point of the machine, read from the mount table: no mount is asked.
    std::function<std::vector<std::filesystem::path>()> mountPoints;
    /// True when the mount at the path answers and can be read.
    std::function<bool(const std::filesystem::path&)> answers;
};

/// The mount table of /proc/self/mounts, and a statvfs of the mount.
[[nodiscard]] VolumeLister SystemVolumeLister();

/// How long the chooser waits for a mount before showing it greyed.
inline constexpr std::chrono::milliseconds DriveAnswerWait{2000};

class DriveAnswers : public QObject {
public:
    struct Handlers {
        /// The user mount points (IsUserMountPoint) of the mount table; each is asked next.
        std::function<void(const std::vector<std::filesystem::path>&)> listed;
        /// A mount's answer: true when it can be read, false when it is not ready.
        std::function<void(const std::filesystem::path&, bool)> answered;
        /// The wait is over: mounts asked but not answered yet do not answer.
        std::function<void()> overdue;
    };

    DriveAnswers(QObject* parent, VolumeLister lister);
    ~DriveAnswers() override;
    DriveAnswers(const DriveAnswers&) = delete;
    DriveAnswers& operator=(const DriveAnswers&) = delete;

    /// Replaces the lister and the wait (tests).
    void SetLister(VolumeLister lister, std::chrono::milliseconds wait);

    /// Starts asking; returns at once. The handlers of an earlier Ask are not called again.
    void Ask(Handlers handlers);

private:
    struct Mailbox;
    /// Runs `call` on the window thread if this round is still the one in force.
    void Deliver(int round, std::function<void(const Handlers&)> call);

    VolumeLister lister_;
    std::chrono::milliseconds wait_ = DriveAnswerWait;
    std::shared_ptr<Mailbox> mailbox_;
    Handlers handlers_;
    int round_ = 0;
    QTimer deadline_;
};

}  // namespace reduduz
