// For benchmarks: how long the window thread was kept from its events. A timer due every few
// milliseconds measures how late each of its calls comes; once a second and at the end a line
// with the longest lateness and the count of calls later than a limit in that second is added
// to a file. On only when the
// environment names the file (REDUDUZ_STALL_LOG); it costs nothing otherwise.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <string>

namespace reduduz {

class StallMeter {
public:
    /// A meter writing to the file REDUDUZ_STALL_LOG names, or none when it is not set.
    [[nodiscard]] static std::unique_ptr<StallMeter> FromEnvironment();

    explicit StallMeter(std::string file);
    ~StallMeter();
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;

    static constexpr int PeriodMs = 5;
    static constexpr int LateLimitMs = 20;

private:
    void Tick();
    void Write();

    std::string file_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 lastWriteNs_ = 0;
    qint64 longestNs_ = 0;
    long lateCalls_ = 0;
};

}  // namespace reduduz
