#include "platform/QtEventPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "platform/SkinView.h"

namespace reduduz {

void QtEventPump::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void QtEventPump::AnimationStep()
{
    using namespace std::chrono;
    constexpr milliseconds Frame{16};
    PaintPending();
    const auto wait = duration_cast<milliseconds>(lastStepEnd_ + Frame - steady_clock::now());
    if (wait.count() > 0 && wait <= Frame) {
        // A nested loop that runs every event, timers and input included, until the frame
        // is over: the window stays live while the label waits for its next step.
        QEventLoop loop;
        QTimer::singleShot(wait, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        QCoreApplication::processEvents();
    }
    lastStepEnd_ = steady_clock::now();
}

void QtEventPump::PaintPending()
{
    if (view_ != nullptr) {
        view_->PaintPending();
    }
}

}  // namespace reduduz
