// The Qt message boxes: what they show and which answer a pressed button gives.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/QtMessageBoxes.h"

namespace reduduz {
namespace {

// Records what the open box displayed, for checking after it closes.
struct Shown {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
};

// Shows a box and presses `press` on it as soon as it is open; records what it showed.
MessageAnswer ShowAndPress(const std::string& text, const std::string& title, MessageIcon icon,
                           MessageButtons buttons, QMessageBox::StandardButton press, Shown& shown)
{
    // A zero-delay timer fires once the modal box's event loop is running. The lambda then finds
    // the box as the active modal widget. Capturing by reference works because Show does not
    // return until the box is closed.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = {box->windowTitle(), box->text(), box->icon(),
                 static_cast<int>(box->buttons().size())};
        // `button` asks the box for the StandardButton to press, and it must be one of the box's
        // buttons.
        QAbstractButton* button = box->button(press);
        ASSERT_NE(button, nullptr);
        button->click();
    });
    QtMessageBoxes boxes;
    return boxes.Show(text, title, icon, buttons);
}

TEST(QtMessageBoxes, ShowsTextTitleIconAndButtonsAndReturnsTheAnswer)
{
    struct Case {
        MessageIcon icon;
        MessageButtons buttons;
        QMessageBox::StandardButton press;
        QMessageBox::Icon shownIcon;
        int buttonCount;
        MessageAnswer answer;
    };
    // The platform icons map as follows: Exclamation shows Warning and Stop shows Critical. Ok has
    // one button and YesNo has two, and the answer follows the button pressed.
    const Case cases[] = {
        {MessageIcon::None, MessageButtons::Ok, QMessageBox::Ok, QMessageBox::NoIcon, 1, MessageAnswer::Ok},
        {MessageIcon::Question, MessageButtons::YesNo, QMessageBox::Yes, QMessageBox::Question, 2,
         MessageAnswer::Yes},
        {MessageIcon::Question, MessageButtons::YesNo, QMessageBox::No, QMessageBox::Question, 2,
         MessageAnswer::No},
        {MessageIcon::Exclamation, MessageButtons::Ok, QMessageBox::Ok, QMessageBox::Warning, 1,
         MessageAnswer::Ok},
        {MessageIcon::Stop, MessageButtons::Ok, QMessageBox::Ok, QMessageBox::Critical, 1, MessageAnswer::Ok},
    };
    for (const Case& c : cases) {
        Shown shown;
        const MessageAnswer answer = ShowAndPress("Really?", "Question", c.icon, c.buttons, c.press, shown);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(shown.title, "Question");
        EXPECT_EQ(shown.text, "Really?");
        EXPECT_EQ(shown.icon, c.shownIcon);
        EXPECT_EQ(shown.buttonCount, c.buttonCount);
    }
}

TEST(QtMessageBoxes, BoxWithoutTitleShowsTheApplicationTitle)
{
    Shown shown;
    (void)ShowAndPress("Done", "", MessageIcon::None, MessageButtons::Ok, QMessageBox::Ok, shown);
    // An empty title makes the box fall back to the application's own title.
    EXPECT_EQ(shown.title, "Reduduz Zozadodo");
}

}  // namespace
}  // namespace reduduz
