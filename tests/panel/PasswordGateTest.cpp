// The password gate in front of a locked panel: its 27 keys, Confirm, Abort and the close box.
#include <QCheckBox>

#include "settings/Password.h"
#include "tests/panel/PanelRig.h"

namespace reduduz {
namespace {

using test::PanelRig;

class PasswordGateTest : public ::testing::Test {
protected:
    // Switches the lock on with configPassword = 1 before storing the password, so the next press
    // of the config button shows the gate instead of the panel.
    void Lock(const char* password)
    {
        rig.library.settings.configPassword = 1;
        ASSERT_TRUE(SetPassword(rig.library.settings, password));
    }
    PasswordGate& Gate() { return rig.access.Gate(); }
    // The gate's input field, found by its object name "eingabe"; the tests read its text() for
    // what was keyed and its displayText() for what is shown.
    QLineEdit& Field() { return PanelRig::Find<QLineEdit>(Gate(), "eingabe"); }
    /// Presses the letter keys of `letters` ("<" for the delete key) on the gate.
    void Keys(const std::string& letters)
    {
        for (const char c : letters) {
            // Letters map to key indexes from 'a' as 0: "abc" presses 0, 1, 2 and 'z' presses 25,
            // while '<' presses PasswordGate::DeleteKey. Only lower-case letters and '<' give
            // valid indexes.
            const int index = c == '<' ? PasswordGate::DeleteKey : c - 'a';
            rig.Click(Gate(), QStringLiteral("buchstaben(%1)").arg(index).toLatin1().constData());
        }
    }
    // Checks for null first, because there is no panel before the first time it opens.
    bool PanelShown() { return rig.access.Panel() != nullptr && rig.access.Panel()->isVisible(); }

    // A fresh rig for each test, so a password stored by Lock never reaches the next test.
    PanelRig rig;
};

// With no lock set, the config button goes straight to the panel and the gate is never shown.
TEST_F(PasswordGateTest, UnlockedPanelOpensWithoutTheGate)
{
    rig.ConfigButton();
    EXPECT_TRUE(PanelShown());
    EXPECT_FALSE(Gate().isVisible());
}

// The keys and buttons by mouse, and by a finger on a touch screen: the gate takes no touches
// of its own and Qt turns a tap into a click there.
class PasswordGateByHand : public PasswordGateTest, public ::testing::WithParamInterface<Means> {
protected:
    // Takes the means for this instance, Mouse or Touch, before any click, so every rig.Click in
    // the test uses that means.
    void SetUp() override { rig.means = GetParam(); }
};

// Runs every test of PasswordGateByHand once per means, naming each instance by the printed value
// of Means.
INSTANTIATE_TEST_SUITE_P(Means, PasswordGateByHand, ::testing::Values(Means::Mouse, Means::Touch),
                         ::testing::PrintToStringParamName());

TEST_P(PasswordGateByHand, KeysSpellTheThreeLetterPassword)
{
    Lock("abc");
    struct Case {
        const char* keys;
        bool opens;
    };
    // "abx<c" deletes the wrong x and ends as "abc". "<abc" shows that delete on an empty field
    // does no harm. "abcd" and "ab" show that only the whole password opens, and "cba" shows that
    // order counts.
    const Case cases[] = {
        {"abc", true},  {"abx<c", true}, {"abcd", false}, {"ab", false},
        {"<abc", true}, {"", false},     {"cba", false},
    };
    // Every case opens the gate again. It must come up with an empty field and the main window
    // disabled, and after a successful case the panel is left by "back" so the next case meets the
    // gate once more.
    for (const Case& c : cases) {
        rig.ConfigButton();
        ASSERT_TRUE(Gate().isVisible()) << c.keys;
        EXPECT_FALSE(rig.MainEnabled());
        EXPECT_EQ(Field().text(), "") << "the field is empty at every opening";
        Keys(c.keys);
        rig.Click(Gate(), "confirm");
        EXPECT_FALSE(Gate().isVisible());
        EXPECT_EQ(PanelShown(), c.opens) << c.keys;
        EXPECT_EQ(rig.MainEnabled(), !c.opens) << c.keys;
        if (PanelShown()) {
            rig.Click(*rig.access.Panel(), "back");
        }
    }
}

// Lock("z") keeps the gate in front while the test checks its caption, its fixed size and the
// captions of the first and last keys.
TEST_F(PasswordGateTest, KeysTypeLowercaseAndDeleteOnlyWhatIsThere)
{
    Lock("z");
    rig.ConfigButton();
    EXPECT_EQ(Gate().windowTitle(), "Enter password to open control-panel");
    EXPECT_EQ(Gate().size(), QSize(384, 207));
    EXPECT_EQ(PanelRig::Find<QAbstractButton>(Gate(), "buchstaben(0)").text(), "A");
    EXPECT_EQ(PanelRig::Find<QAbstractButton>(Gate(), "buchstaben(26)").text(), "<");
    Keys("<");
    EXPECT_EQ(Field().text(), "");
    Keys("qz");
    EXPECT_EQ(Field().text(), "qz");
    // The field keeps the lower-case letters in text() but shows an X for each one.
    EXPECT_EQ(Field().displayText(), "XX");
    Keys("<");
    EXPECT_EQ(Field().text(), "q");
}

// Keyboard input bypasses the keys. Blanks around it are trimmed before the comparison, and Return
// confirms just as the Confirm button does.
TEST_F(PasswordGateTest, TypedInputIsTrimmedAndCompared)
{
    Lock("abc");
    rig.ConfigButton();
    QTest::keyClicks(&Field(), "  abc ");
    QTest::keyClick(&Field(), Qt::Key_Return);
    EXPECT_TRUE(PanelShown());
}

// A stored empty password still brings up the gate, and Confirm on an empty field then opens the
// panel.
TEST_F(PasswordGateTest, EmptyStoredPasswordOpensOnAnEmptyField)
{
    Lock("");
    rig.ConfigButton();
    rig.Click(Gate(), "confirm");
    EXPECT_TRUE(PanelShown());
}

TEST_F(PasswordGateTest, AbortAndCloseBoxGoBackToTheMainScreen)
{
    Lock("abc");
    rig.ConfigButton();
    Keys("ab");
    rig.Click(Gate(), "abort");
    EXPECT_FALSE(Gate().isVisible());
    EXPECT_TRUE(rig.MainEnabled());
    EXPECT_FALSE(PanelShown());

    // The second opening checks that Abort left no letters behind. Closing the window by its close
    // box does not open the panel, even with the right password typed.
    rig.ConfigButton();
    EXPECT_EQ(Field().text(), "");
    Keys("abc");
    Gate().close();
    EXPECT_FALSE(Gate().isVisible());
    EXPECT_TRUE(rig.MainEnabled());
    EXPECT_FALSE(PanelShown());
}

TEST_F(PasswordGateTest, LockSetOnThePanelGuardsTheNextOpening)
{
    rig.ConfigButton();
    ControlPanel& panel = *rig.access.Panel();
    QCheckBox& lock = PanelRig::Find<QCheckBox>(panel, "password");
    // Clicks at x = 8, half-way down, to land on the check box's indicator rather than its label.
    QTest::mouseClick(&lock, Qt::LeftButton, {}, QPoint(8, lock.height() / 2));
    QTest::keyClicks(&PanelRig::Find<QLineEdit>(panel, "password_string"), "abc");
    // Leaving by "back" takes the new lock, so the next opening goes through the gate.
    rig.Click(panel, "back");

    rig.ConfigButton();
    EXPECT_TRUE(Gate().isVisible());
    Keys("abc");
    rig.Click(Gate(), "confirm");
    ASSERT_TRUE(PanelShown());

    // Unchecked and closed: the next click opens the panel directly.
    QTest::mouseClick(&lock, Qt::LeftButton, {}, QPoint(8, lock.height() / 2));
    // The lock reference still points at this same panel, which is reused when it opens again.
    panel.close();
    rig.ConfigButton();
    EXPECT_FALSE(Gate().isVisible());
    EXPECT_TRUE(PanelShown());
}

}  // namespace
}  // namespace reduduz
