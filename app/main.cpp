// Reduduz Zozadodo: brings up the window system, builds the main window and runs it.
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "platform/QtEventPump.h"
#include "platform/QtTextMeasurer.h"
#include "platform/SkinPictures.h"
#include "platform/SkinView.h"
#include "screen/MusicBox.h"

int main(int argc, char** argv)
{
    using namespace reduduz;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Reduduz Zozadodo"));

    QtTextMeasurer measurer;
    QtEventPump pump;
    MusicBox box(measurer, pump);
    SkinPictures pictures(FindSkinFolder());
    SkinView view(box.GetScreen(), pictures);
    pump.SetView(&view);

    view.OnActivated([&box] { box.Activated(); });
    box.OnActivation([](bool first) {
        if (first) {
            // On first activation: the start-up sequence runs here.
        }
    });

    QTimer zeit2;
    zeit2.setInterval(10);
    QObject::connect(&zeit2, &QTimer::timeout, [&box] { box.Zeit2Tick(); });
    zeit2.start();

    // The geometry too, for window systems without a window manager to honour full screen.
    view.setGeometry(view.screen()->geometry());
    view.showFullScreen();
    view.activateWindow();
    return QApplication::exec();
}
