#include "tagcheck/PrintJobWatch.h"

#include <algorithm>

#include "platform/CupsJobs.h"

namespace reduduz {

PrintJobWatch::PrintJobWatch(std::function<void(const std::string& reason)> failed) : failed_(std::move(failed))
{
    timer_.setInterval(kAskEvery);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Ask(); });
}

void PrintJobWatch::Follow(int jobId)
{
    jobs_.push_back({jobId, std::chrono::steady_clock::now()});
    timer_.start();
}

void PrintJobWatch::Ask()
{
    // The failures are told after the list is settled: a message box runs an event loop, in
    // which this timer fires again.
    std::vector<std::string> reasons;
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(jobs_, [&](const Job& job) {
        const CupsJobStatus status = CupsJobStatusOf(job.id);
        if (status.state == CupsJobState::Failed) {
            reasons.push_back(status.reason);
        }
        return status.state != CupsJobState::Waiting || now - job.since > kFollowLimit;
    });
    if (jobs_.empty()) {
        timer_.stop();
    }
    for (const std::string& reason : reasons) {
        failed_(reason);
    }
}

}  // namespace reduduz
