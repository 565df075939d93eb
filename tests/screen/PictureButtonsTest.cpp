// The shared picture-button behaviour, the configuration button and the song-information
// reset, driven through the main window's own layout.
#include <gtest/gtest.h>

#include <vector>

#include "screen/MusicBox.h"
#include "tests/screen/FakeMeasurer.h"

namespace reduduz {
namespace {

class MusicBoxFixture : public ::testing::Test {
protected:
    test::FakeMeasurer measurer;
    test::CountingPump pump;
    Library library;
    MusicBox box{measurer, pump, library};
    Screen& screen = box.GetScreen();
};

// alphabutton1(0) lies at 360, 11160 and is 270 x 260 twips.
constexpr int LeftA = 360;
constexpr int TopA = 11160;

class LetterButton : public MusicBoxFixture {
protected:
    void SetUp() override
    {
        box.AlphaButtons().SetAction([this](int i) { actions.push_back(i); });
    }
    bool LooksPressed() const
    {
        return !screen.Get("alphabutton1(0)").visible && screen.Get("alphabutton2(0)").visible;
    }
    bool LooksPlain() const
    {
        return screen.Get("alphabutton1(0)").visible && !screen.Get("alphabutton2(0)").visible;
    }
    std::vector<int> actions;
};

TEST_F(LetterButton, LooksPressedOnlyWhileThePointerIsOverIt)
{
    screen.MousePress(LeftA + 100, TopA + 100, MouseButton::Left);
    EXPECT_EQ(box.AlphaButtons().Pressed(0), 1);
    EXPECT_TRUE(LooksPressed());

    screen.MouseMove(LeftA + 100, TopA - 50, 1);  // out, above it
    EXPECT_TRUE(LooksPlain());
    EXPECT_EQ(box.AlphaButtons().Pressed(0), 1);
    screen.MouseMove(LeftA + 300, TopA + 100, 1);  // over the letter B: still captured by A
    EXPECT_TRUE(LooksPlain());
    EXPECT_TRUE(screen.Get("alphabutton1(1)").visible);
    screen.MouseMove(LeftA + 100, TopA + 100, 1);  // back in
    EXPECT_TRUE(LooksPressed());
    EXPECT_TRUE(actions.empty());
}

TEST_F(LetterButton, ReleaseActsOnlyInsideWithAnyButton)
{
    struct Case {
        const char* what;
        int dx, dy;  // release point relative to the button
        MouseButton button;
        bool acts;
    };
    const Case cases[] = {
        {"middle, left button", 100, 100, MouseButton::Left, true},
        {"middle, right button", 100, 100, MouseButton::Right, true},
        {"left edge", 0, 100, MouseButton::Left, true},
        {"right edge", 270, 100, MouseButton::Left, true},
        {"bottom edge", 100, 260, MouseButton::Left, true},
        {"top edge", 100, 0, MouseButton::Left, false},
        {"left of it", -15, 100, MouseButton::Left, false},
        {"far away", 3000, -2000, MouseButton::Right, false},
    };
    for (const Case& c : cases) {
        actions.clear();
        screen.MousePress(LeftA + 100, TopA + 100, c.button);
        screen.MouseMove(LeftA + c.dx, TopA + c.dy, static_cast<unsigned>(c.button));
        screen.MouseRelease(LeftA + c.dx, TopA + c.dy, c.button);
        EXPECT_EQ(actions, c.acts ? std::vector<int>{0} : std::vector<int>{}) << c.what;
        EXPECT_EQ(box.AlphaButtons().Pressed(0), 0) << c.what;
        EXPECT_TRUE(LooksPlain()) << c.what;
    }
}

TEST_F(MusicBoxFixture, PressedTwinLiesBehindItsButton)
{
    // Twin and button share the place; the button is hit while it is shown.
    const auto hit = screen.HitTest(LeftA + 10, TopA + 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(screen.Get(*hit).name, "alphabutton1(0)");
    // A hidden button of a shared place lets the shown one take the hit.
    const auto title = screen.HitTest(10390 + 10, 11050 + 10);
    ASSERT_TRUE(title);
    EXPECT_EQ(screen.Get(*title).name, "genrebutton1(3)");
}

TEST_F(MusicBoxFixture, ActionIndexIsTheButtonsIndex)
{
    std::vector<int> arrows;
    box.PfeilButtons().SetAction([&](int i) { arrows.push_back(i); });
    // pfeilbutton1(4) lies at 5910, 10760.
    screen.MousePress(5910 + 50, 10760 + 50, MouseButton::Left);
    EXPECT_EQ(box.PfeilButtons().Pressed(4), 1);
    EXPECT_EQ(box.PfeilButtons().Pressed(5), 0);
    screen.MouseRelease(5910 + 50, 10760 + 50, MouseButton::Left);
    EXPECT_EQ(arrows, std::vector<int>{4});
}

TEST_F(MusicBoxFixture, DisabledWindowLeavesButtonsAlone)
{
    int acted = 0;
    box.AlphaButtons().SetAction([&](int) { ++acted; });
    screen.SetEnabled(false);
    screen.MousePress(LeftA + 100, TopA + 100, MouseButton::Left);
    screen.MouseRelease(LeftA + 100, TopA + 100, MouseButton::Left);
    EXPECT_EQ(box.AlphaButtons().Pressed(0), 0);
    EXPECT_TRUE(screen.Get("alphabutton1(0)").visible);
    EXPECT_EQ(acted, 0);
}

// The release of the left button acts while the right button still holds the capture; the
// action swaps the button for its partner and then disables the window; the swap must stay.
TEST_F(MusicBoxFixture, ActionThatDisablesTheWindowKeepsItsButtonSwap)
{
    box.PlayButtons().SetAction([&](int i) {
        box.PlayButtons().Button(i).SetVisible(false);
        box.PlayButtons().Button(4).SetVisible(true);
        screen.SetEnabled(false);  // an animation after the swap
        screen.SetEnabled(true);
    });
    // playbuttons1(2), pause, lies at 14040, 6720.
    screen.MousePress(14040 + 50, 6720 + 50, MouseButton::Left);
    screen.MousePress(14040 + 50, 6720 + 50, MouseButton::Right);
    screen.MouseRelease(14040 + 50, 6720 + 50, MouseButton::Left);
    EXPECT_FALSE(screen.Get("playbuttons1(2)").visible);
    EXPECT_FALSE(screen.Get("playbuttons2(2)").visible);
    EXPECT_TRUE(screen.Get("playbuttons1(4)").visible);
}

TEST_F(MusicBoxFixture, ConfigButtonDisablesTheWindowAndOpensTheNextWindow)
{
    // configbutton1 lies at 14280, 9120.
    const auto click = [&] {
        screen.MousePress(14280 + 100, 9120 + 100, MouseButton::Left);
        screen.MouseRelease(14280 + 100, 9120 + 100, MouseButton::Left);
    };
    click();  // nothing to open yet: the window must not stay disabled
    EXPECT_TRUE(screen.Enabled());

    bool enabledWhenOpened = true;
    int opened = 0;
    box.OnConfigButton([&] {
        ++opened;
        enabledWhenOpened = screen.Enabled();
    });
    click();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(enabledWhenOpened);
    EXPECT_FALSE(screen.Enabled());
    click();  // no input until the opened window gives control back
    EXPECT_EQ(opened, 1);
}

TEST_F(MusicBoxFixture, ActivationTellsTheFirstFromLaterOnes)
{
    std::vector<bool> firsts;
    box.OnActivation([&](bool first) { firsts.push_back(first); });
    box.Activated();
    box.Activated();
    EXPECT_EQ(firsts, (std::vector<bool>{true, false}));
}

class SongInfoReset : public MusicBoxFixture {
protected:
    void SetUp() override
    {
        for (const char* name : {"anzeige_genre", "anzeige_genre2"}) {
            screen(name).SetCaption("Rock");
        }
        for (const char* name : {"anzeige_laenge", "anzeige_laenge2"}) {
            screen(name).SetCaption("3:45");
        }
        for (const char* name : {"anzeige_counter", "anzeige_counter2"}) {
            screen(name).SetCaption("7");
        }
    }
    std::vector<std::string> Trios() const
    {
        std::vector<std::string> captions;
        for (const char* name : {"anzeige_genre", "anzeige_laenge", "anzeige_counter",
                                 "anzeige_genre2", "anzeige_laenge2", "anzeige_counter2"}) {
            captions.push_back(screen.Get(name).caption);
        }
        return captions;
    }
};

TEST_F(SongInfoReset, BareBackgroundClearsBothTrios)
{
    ASSERT_FALSE(screen.HitTest(15000, 100));
    screen.MouseMove(15000, 100, 0);
    EXPECT_EQ(Trios(), std::vector<std::string>(6, "-"));
}

TEST_F(SongInfoReset, ElementToElementKeepsThem)
{
    const auto before = Trios();
    screen.MouseMove(360 + 10, 2880 + 10, 0);    // "Showing"
    screen.MouseMove(LeftA + 10, TopA + 10, 0);  // a letter button
    EXPECT_EQ(Trios(), before);
}

TEST_F(SongInfoReset, TrioIsClearedByItsLengthLabel)
{
    // Each trio is cleared when its length label shows something: one "-" keeps its
    // neighbours as they are.
    screen("anzeige_laenge").SetCaption("-");
    box.ResetSongInfo();
    EXPECT_EQ(Trios(), (std::vector<std::string>{"Rock", "-", "7", "-", "-", "-"}));
}

}  // namespace
}  // namespace reduduz
