#include "panel/DriveAnswers.h"

#include <mntent.h>
#include <sys/statvfs.h>

#include <mutex>
#include <thread>

#include "panel/DirectoryBrowsing.h"

namespace reduduz {

namespace fs = std::filesystem;

/// Shared by the object and its helper threads; `owner` is null once the object is gone.
struct DriveAnswers::Mailbox {
    std::mutex mutex;
    DriveAnswers* owner = nullptr;

    /// Queues `call` for the window thread. Under the mutex, so that the owner cannot go
    /// between the look and the queueing; its destruction then drops what is still queued.
    void Post(int round, std::function<void(const Handlers&)> call)
    {
        const std::lock_guard lock(mutex);
        if (owner != nullptr) {
            DriveAnswers* to = owner;
            QMetaObject::invokeMethod(
                to, [to, round, call = std::move(call)] { to->Deliver(round, call); }, Qt::QueuedConnection);
        }
    }
};

namespace {

std::vector<fs::path> MountTable()
{
    std::vector<fs::path> points;
    FILE* table = ::setmntent("/proc/self/mounts", "re");
    if (table == nullptr) {
        return points;
    }
    mntent entry {};
    char buffer[8192];
    while (::getmntent_r(table, &entry, buffer, sizeof buffer) != nullptr) {
        points.emplace_back(entry.mnt_dir);  // octal escapes (\040 for a space) undone
    }
    ::endmntent(table);
    return points;
}

bool Answers(const fs::path& mountPoint)
{
    struct statvfs info {};
    return ::statvfs(mountPoint.c_str(), &info) == 0;
}

/// Starts a thread that runs `work` on its own; false when no thread could be started.
bool StartDetached(std::function<void()> work)
{
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

VolumeLister SystemVolumeLister() { return {MountTable, Answers}; }

DriveAnswers::DriveAnswers(QObject* parent, VolumeLister lister)
    : QObject(parent), lister_(std::move(lister)), mailbox_(std::make_shared<Mailbox>())
{
    mailbox_->owner = this;
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (handlers_.overdue) {
            handlers_.overdue();
        }
    });
}

DriveAnswers::~DriveAnswers()
{
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->owner = nullptr;
}

void DriveAnswers::SetLister(VolumeLister lister, std::chrono::milliseconds wait)
{
    lister_ = std::move(lister);
    wait_ = wait;
}

void DriveAnswers::Ask(Handlers handlers)
{
    handlers_ = std::move(handlers);
    const int round = ++round_;
    deadline_.start(wait_);
    // Each thread gets its own copies: none of them touches this object.
    StartDetached([mailbox = mailbox_, lister = lister_, round] {
        std::vector<fs::path> points;
        try {
            for (fs::path& point : lister.mountPoints()) {
                if (IsUserMountPoint(point)) {
                    points.push_back(std::move(point));
                }
            }
        } catch (...) {
            points.clear();  // no mount table: the chooser keeps the root and the home folder
        }
        mailbox->Post(round, [points](const Handlers& to) {
            if (to.listed) {
                to.listed(points);
            }
        });
        for (const fs::path& point : points) {
            const bool started = StartDetached([mailbox, lister, round, point] {
                bool answers = false;
                try {
                    answers = lister.answers(point);
                } catch (...) {
                }
                mailbox->Post(round, [point, answers](const Handlers& to) {
                    if (to.answered) {
                        to.answered(point, answers);
                    }
                });
            });
            if (!started) {
                mailbox->Post(round, [point](const Handlers& to) {
                    if (to.answered) {
                        to.answered(point, false);
                    }
                });
            }
        }
    });
}

void DriveAnswers::Deliver(int round, std::function<void(const Handlers&)> call)
{
    if (round == round_) {
        call(handlers_);
    }
}

}  // namespace reduduz
