// The panel's windows are real Qt widgets: the tests run in one application, offscreen.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

QtMessageHandler previousHandler = nullptr;

// The offscreen platform warns about every raise() of a tool window; the rest is shown.
void QuietRaise(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(QLatin1String("does not support raise()")) && previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(QuietRaise);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
