/*
 * Measures event-loop stalls. The constructor truncates the file and writes its header, then a
 * precise timer calls Tick every PeriodMs. Tick folds each call's lateness into the current
 * second's longest value and late count, which Write appends as a line and resets.
 */
#include "platform/StallMeter.h"

#include <fstream>

namespace reduduz {

std::unique_ptr<StallMeter> StallMeter::FromEnvironment()
{
    const QByteArray file = qgetenv("REDUDUZ_STALL_LOG");
    if (file.isEmpty()) {
        return nullptr;
    }
    return std::make_unique<StallMeter>(file.toStdString());
}

StallMeter::StallMeter(std::string file) : file_(std::move(file))
{
    std::ofstream(file_, std::ios::trunc) << "# seconds since start, longest lateness in that second (ms), calls later than "
                                          << LateLimitMs << " ms\n";
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(PeriodMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    lastNs_ = clock_.nsecsElapsed();
    timer_.start();
}

StallMeter::~StallMeter() { Write(); }

void StallMeter::Tick()
{
    const qint64 now = clock_.nsecsElapsed();
    // Lateness is the gap since the previous call less the period: calls 30 ms apart give 25 ms,
    // which counts as late since it exceeds 20.
    const qint64 late = now - lastNs_ - qint64{PeriodMs} * 1'000'000;
    lastNs_ = now;
    if (late > longestNs_) {
        longestNs_ = late;
    }
    if (late > qint64{LateLimitMs} * 1'000'000) {
        ++lateCalls_;
    }
    // lastWriteNs_ starts at zero, so the first line comes once the clock passes one second.
    if (now - lastWriteNs_ >= 1'000'000'000) {
        lastWriteNs_ = now;
        Write();
    }
}

void StallMeter::Write()
{
    std::ofstream(file_, std::ios::app) << static_cast<double>(clock_.nsecsElapsed()) / 1e9 << ' '
                                        << static_cast<double>(longestNs_) / 1e6 << ' ' << lateCalls_ << '\n';
    longestNs_ = 0;
    lateCalls_ = 0;
}

}  // namespace reduduz
