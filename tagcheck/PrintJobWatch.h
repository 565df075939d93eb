// Following print jobs after their queue took them: a job that the printer or its queue later
// stops, cancels or aborts is reported, so that a list that never came out does not pass for
// printed. The window stays usable meanwhile: the jobs are asked about on a timer. Window thread.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace reduduz {

class PrintJobWatch {
public:
    /// `failed` is called once for each followed job that fails, with CUPS's reason (may be empty).
    explicit PrintJobWatch(std::function<void(const std::string& reason)> failed);

    /// Follows the CUPS job `jobId` until it has finished, failed, or kFollowLimit has passed.
    void Follow(int jobId);

    [[nodiscard]] bool Following() const noexcept { return !jobs_.empty(); }

    /// A job still waiting after this long (a queue whose printer is switched off) is let go.
    static constexpr std::chrono::minutes kFollowLimit{10};
    static constexpr std::chrono::milliseconds kAskEvery{500};

private:
    struct Job {
        int id;
        std::chrono::steady_clock::time_point since;
    };
    void Ask();

    std::function<void(const std::string&)> failed_;
    std::vector<Job> jobs_;
    QTimer timer_;
};

}  // namespace reduduz
