// The drive chooser never waits on a mount: the panel's directory frame opens at once with the
// root and the home folder, the disks follow as they answer, and one that does not answer in
// time is shown greyed until it does.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QStandardItemModel>
#include <QTest>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "panel/DirectoryFrame.h"
#include "tests/settings/TestSupport.h"

namespace reduduz {
namespace {

namespace fs = std::filesystem;

/// A lister whose mount table and one mount wait until the test lets them go (or a while has
/// passed, so that a failing test ends).
struct BlockingSystem {
    std::mutex mutex;
    std::condition_variable changed;
    bool tableGoes = false;
    bool deadMountGoes = false;
    std::thread::id tableReadOn;

    void WaitFor(bool& flag)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(20), [&flag] { return flag; });
    }
    void Let(bool& flag)
    {
        {
            const std::lock_guard lock(mutex);
            flag = true;
        }
        changed.notify_all();
    }
};

VolumeLister Lister(const std::shared_ptr<BlockingSystem>& system)
{
    return {[system] {
                {
                    const std::lock_guard lock(system->mutex);
                    system->tableReadOn = std::this_thread::get_id();
                }
                system->WaitFor(system->tableGoes);
                return std::vector<fs::path>{"/", "/proc", "/media/ann/STICK", "/mnt/share", "/media/ann/EMPTY"};
            },
            [system](const fs::path& mount) {
                if (mount == "/mnt/share") {
                    system->WaitFor(system->deadMountGoes);
                }
                return mount != "/media/ann/EMPTY";  // a card reader without a card
            }};
}

/// The chooser's rows as "label" or "label (greyed)".
QStringList Rows(const QComboBox& chooser)
{
    const auto* model = qobject_cast<const QStandardItemModel*>(chooser.model());
    QStringList rows;
    for (int i = 0; i < chooser.count(); ++i) {
        rows << chooser.itemText(i) + (model->item(i)->isEnabled() ? QString() : QStringLiteral(" (greyed)"));
    }
    return rows;
}

TEST(DriveChooser, OpensAtOnceAndFillsAsTheMountsAnswer)
{
    test::TemporaryDirectory home;
    DirectoryList directories;
    test::RecordingMessageBoxes messages;
    DirectoryFrame frame(nullptr, directories, messages);
    auto system = std::make_shared<BlockingSystem>();
    frame.SetVolumeLister(Lister(system), std::chrono::milliseconds(200));
    auto& chooser = *frame.findChild<QComboBox*>(QStringLiteral("laufwerk"));

    // The mount table is held: the frame is filled all the same, with what needs no asking.
    frame.Fill(home.Path());
    EXPECT_EQ(frame.OpenedFolder(), home.Path());
    EXPECT_EQ(Rows(chooser), (QStringList{"/", "Home"}));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::lock_guard lock(system->mutex);
        return system->tableReadOn != std::thread::id();
    }));
    EXPECT_NE(system->tableReadOn, std::this_thread::get_id()) << "the window thread waited for the mount table";

    // The table comes after the wait is over: the disk that answers is there, the one that
    // does not is greyed, the one that is not ready is left out.
    QTest::qWait(300);
    system->Let(system->tableGoes);
    const QStringList waiting{"/", "Home", "STICK", "share (greyed)"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows(chooser) == waiting; })) << Rows(chooser).join(", ").toStdString();

    // The share answers at last: it may be chosen now.
    system->Let(system->deadMountGoes);
    const QStringList answered{"/", "Home", "STICK", "share"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows(chooser) == answered; })) << Rows(chooser).join(", ").toStdString();
    EXPECT_EQ(chooser.currentText(), home.Path().string().starts_with(QDir::homePath().toStdString()) ? "Home" : "/")
        << "the chooser shows the choice the open folder lies on";
}

TEST(DriveChooser, AnswersAfterThePanelIsGoneAreDropped)
{
    auto system = std::make_shared<BlockingSystem>();
    {
        DirectoryList directories;
        test::RecordingMessageBoxes messages;
        DirectoryFrame frame(nullptr, directories, messages);
        frame.SetVolumeLister(Lister(system), std::chrono::milliseconds(200));
        frame.Fill("/");
    }
    // The helper threads finish on a frame that no longer exists.
    system->Let(system->tableGoes);
    system->Let(system->deadMountGoes);
    QTest::qWait(100);
}

}  // namespace
}  // namespace reduduz
