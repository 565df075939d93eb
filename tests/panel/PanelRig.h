// A main window model with the control panel attached, over files in a temporary directory;
// quitting is counted instead of ending the tests. Helpers click the real controls.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWidget>

#include "catalogue/Library.h"
#include "panel/ConfigAccess.h"
#include "panel/ControlPanel.h"
#include "panel/PasswordGate.h"
#include "screen/MusicBox.h"
#include "settings/SettingsStore.h"
#include "tests/platform/TouchScreen.h"
#include "tests/screen/FakeMeasurer.h"
#include "tests/settings/TestSupport.h"

namespace reduduz::test {

class PanelRig {
public:
    PanelRig()
        : box(measurer, pump, library),
          location(DataLocation::InDirectory(directory.Path())),
          access({box, &mainWindow, location, messages, [this] { ++quits; }, [this] { ++phoneChanges; },
                  [this] { return printer ? printer() : nullptr; }})
    {
        // As at start-up: the settings key exists from the first start on.
        EXPECT_EQ(LoadSettings(library.settings, location, messages), LoadResult::CreatedDefaults);
        RemovePasswordTerminator(library.settings);
        library.groupList.Build(library.groups);
    }

    /// Press and release inside the main window's config button.
    void ConfigButton()
    {
        Screen& screen = box.GetScreen();
        const TwipRect r = screen.Get("configbutton1").rect;
        screen.MousePress(r.left + 30, r.top + 30, MouseButton::Left);
        screen.MouseRelease(r.left + 30, r.top + 30, MouseButton::Left);
    }

    /// Opens the panel directly (not locked) and returns it.
    ControlPanel& OpenPanel()
    {
        ConfigButton();
        EXPECT_NE(access.Panel(), nullptr);
        return *access.Panel();
    }

    [[nodiscard]] bool MainEnabled() { return box.GetScreen().Enabled(); }

    template <class T>
    static T& Find(QWidget& window, const char* name)
    {
        T* child = window.findChild<T*>(QString::fromLatin1(name));
        if (child == nullptr) {
            ADD_FAILURE() << "no control " << name;
            throw std::runtime_error(name);
        }
        return *child;
    }

    /// Clicks a button of a window, by `means`.
    void Click(QWidget& window, const char* button) { ClickBy(means, Find<QAbstractButton>(window, button)); }
    Means means = Means::Mouse;

    /// Clicks the row of a list box that shows `text`.
    static void ClickRow(QListWidget& list, const QString& text, Qt::KeyboardModifiers keys = {})
    {
        const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        list.scrollToItem(found.front());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, keys, list.visualItemRect(found.front()).center());
    }

    static QStringList Rows(const QListWidget& list)
    {
        QStringList rows;
        for (int i = 0; i < list.count(); ++i) {
            rows << list.item(i)->text();
        }
        return rows;
    }

    static QStringList SelectedRows(const QListWidget& list)
    {
        QStringList rows;
        for (int i = 0; i < list.count(); ++i) {
            if (list.item(i)->isSelected()) {
                rows << list.item(i)->text();
            }
        }
        return rows;
    }

    TemporaryDirectory directory;
    Library library;
    FakeMeasurer measurer;
    CountingPump pump;
    MusicBox box;
    QWidget mainWindow;
    DataLocation location;
    RecordingMessageBoxes messages;
    int quits = 0;
    int phoneChanges = 0;  ///< calls of the phone settings callback
    /// The printer the panel prints on; none set up while empty.
    std::function<std::unique_ptr<QPrinter>()> printer;
    ConfigAccess access;
};

}  // namespace reduduz::test
