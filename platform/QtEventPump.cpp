#include "platform/QtEventPump.h"

#include <QCoreApplication>

#include "platform/SkinView.h"

namespace reduduz {

void QtEventPump::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void QtEventPump::PaintPending()
{
    if (view_ != nullptr) {
        view_->PaintPending();
    }
}

}  // namespace reduduz
