// The main window with its playing side over two fake players whose clock the test moves:
// each tick first lets 100 ms of sound pass on the players that play, then runs the engine
// tick, as the `zeit` timer does in the program.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/Library.h"
#include "playback/Playback.h"
#include "screen/MusicBox.h"
#include "tests/screen/FakeMeasurer.h"
#include "tests/screen/ListFixture.h"

namespace reduduz::test {

/// A player that plays nothing: a position that moves when the test says so. Files are
/// known by path with their duration; a path marked broken cannot be loaded.
class FakePlayer : public Player {
public:
    explicit FakePlayer(const std::map<std::string, double>& files, const std::set<std::string>& broken)
        : files_(files), broken_(broken)
    {
    }

    void setFile(const std::string& path) override
    {
        loaded_ = false;
        playing_ = false;
        ++loads;
        if (broken_.contains(path) || !files_.contains(path)) {
            throw PlayerError("cannot play " + path);
        }
        file = path;
        duration_ = files_.at(path);
        position_ = 0;
        loaded_ = true;
    }
    void play() override
    {
        Require();
        if (position_ < duration_) {
            playing_ = true;
        }
    }
    void pause() override { playing_ = false; }
    void stop() override
    {
        playing_ = false;
        position_ = 0;
        ++stops;
    }
    [[nodiscard]] double duration() const override
    {
        Require();
        return duration_;
    }
    [[nodiscard]] double position() const override
    {
        Require();
        return position_;
    }
    void setPosition(double seconds) override
    {
        Require();
        position_ = std::clamp(seconds, 0.0, duration_);
    }
    void setVolume(int hundredthsDb) override { volume_ = hundredthsDb; }
    [[nodiscard]] int volume() const override { return volume_; }
    void setBalance(int hundredthsDb) override { balance = hundredthsDb; }
    void setSongGain(int hundredthsDb) override { songGain = hundredthsDb; }

    /// Lets `seconds` of sound pass; the position stops exactly at the duration.
    void Advance(double seconds)
    {
        if (!playing_) {
            return;
        }
        position_ = std::min(position_ + seconds, duration_);
        if (position_ >= duration_) {
            position_ = duration_;
            playing_ = false;
        }
    }
    /// The file disappears: every later operation that needs it fails.
    void Break() { loaded_ = false; }

    [[nodiscard]] bool Playing() const noexcept { return playing_; }
    [[nodiscard]] bool Loaded() const noexcept { return loaded_; }

    std::string file;
    int balance = 0;
    int songGain = 0;  ///< the even-loudness gain last set
    int loads = 0;
    int stops = 0;

private:
    void Require() const
    {
        if (!loaded_) {
            throw PlayerError("no file is loaded on this player");
        }
    }

    const std::map<std::string, double>& files_;
    const std::set<std::string>& broken_;
    bool loaded_ = false;
    bool playing_ = false;
    double duration_ = 0;
    double position_ = 0;
    int volume_ = 0;
};

/// A pump that can run the engine tick while a label flies or slides, as the program's
/// event loop does.
class TickingPump : public EventPump {
public:
    void ProcessEvents() override
    {
        ++processed;
        if (hook) {
            hook();
        }
    }
    void PaintPending() override { ++painted; }
    void AnimationStep() override
    {
        ++steps;
        if (stepHook) {
            stepHook();
        }
    }
    std::function<void()> hook;
    std::function<void()> stepHook;
    int processed = 0;
    int painted = 0;
    int steps = 0;
};

/// What the tests press, move and release with, in window twips.
class Hand {
public:
    virtual ~Hand() = default;
    virtual void Press(int x, int y, MouseButton button) = 0;
    virtual void Move(int x, int y, unsigned heldButtons) = 0;
    virtual void Release(int x, int y, MouseButton button) = 0;
};

/// The mouse as the model sees it: its events straight to the screen.
class ModelMouse : public Hand {
public:
    explicit ModelMouse(Screen& screen) : screen_(screen) {}
    void Press(int x, int y, MouseButton button) override { screen_.MousePress(x, y, button); }
    void Move(int x, int y, unsigned heldButtons) override { screen_.MouseMove(x, y, heldButtons); }
    void Release(int x, int y, MouseButton button) override { screen_.MouseRelease(x, y, button); }

private:
    Screen& screen_;
};

class PlaybackFixture : public ::testing::Test {
protected:
    PlaybackFixture()
    {
        // What the start-up does for the playing side.
        screen("lautstaerke2").SetHeight(800);
        players[0].setVolume(-1964);
        players[1].setVolume(-1964);
    }

    /// Song n: artist "Artist nnn", title "Title nnn", file "/m/n.mp3" of `seconds` (the
    /// catalogue's length is the whole seconds).
    int AddSong(double seconds, std::uint8_t genre = 17)
    {
        const int n = library.catalogue.SongCount() + 1;
        const std::string path = "/m/" + std::to_string(n) + ".mp3";
        library.catalogue.songs.push_back(Song{Numbered("Title", n), Numbered("Artist", n), genre, path, 0,
                                               static_cast<int>(seconds)});
        files[path] = seconds;
        return n;
    }
    void AddSongs(int count, double seconds)
    {
        for (int i = 0; i < count; ++i) {
            AddSong(seconds);
        }
    }
    void Break(int song) { broken.insert(library.catalogue.song(song).filePath); }
    /// The list of all songs by artist, first page shown: line i shows song i + 1.
    void ShowList()
    {
        box.Selection().RebuildSongList(1, SortByArtist);
        box.Selection().SetOffset(0);
        box.Selection().ShowSongPage(0);
    }

    /// Lets enough `zeit2` ticks pass for the click guard, then clicks list line `line`.
    void ClickLine(int line, MouseButton button = MouseButton::Left)
    {
        for (int i = 0; i < 12; ++i) {
            box.Zeit2Tick();
        }
        const Element& e = screen.Get(IndexedName("auswahl", line));
        const int x = e.rect.left + 10;
        const int y = e.rect.top + e.rect.height / 2;
        hand->Press(x, y, button);
        hand->Release(x, y, button);
    }
    /// Press on element `from` at (dx, dy) from its corner, drag, release at window point.
    void Drag(std::string_view from, int dx, int dy, int toX, int toY, MouseButton button = MouseButton::Left)
    {
        const Element& e = screen.Get(from);
        hand->Press(e.rect.left + dx, e.rect.top + dy, button);
        hand->Move(toX, toY, static_cast<unsigned>(button));
        hand->Release(toX, toY, button);
    }
    /// Releases a queue entry to the right of its text, in its row.
    void DragOut(int k) 
    {
        const Element& e = screen.Get(IndexedName("playlist", k));
        Drag(e.name, 10, e.rect.height / 2, e.rect.left + e.rect.width + 200, e.rect.top + e.rect.height / 2);
    }
    void ClickButton(std::string_view name)
    {
        const Element& e = screen.Get(name);
        const int x = e.rect.left + e.rect.width / 2;
        const int y = e.rect.top + e.rect.height / 2;
        hand->Press(x, y, MouseButton::Left);
        hand->Release(x, y, MouseButton::Left);
    }
    void Transport(int button) { ClickButton(IndexedName("playbuttons1", button)); }
    /// Presses on the position bar, drags to its right end and lets go there.
    void SeekToTheEnd()
    {
        const Element& bar = screen.Get("balken1");
        const int y = bar.rect.top + bar.rect.height / 2;
        const int end = bar.rect.left + bar.rect.width;
        hand->Press(bar.rect.left + 100, y, MouseButton::Left);
        hand->Move(end, y, static_cast<unsigned>(MouseButton::Left));
        hand->Release(end, y, MouseButton::Left);
    }

    /// `count` ticks of `zeit`, each after 100 ms of sound.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            players[0].Advance(0.1);
            players[1].Advance(0.1);
            if (engine.ZeitEnabled()) {
                engine.Tick();
            }
        }
    }
    /// Ticks until `done` holds, at most `limit` ticks; returns the ticks run.
    int TickUntil(const std::function<bool()>& done, int limit = 10000)
    {
        int n = 0;
        while (!done() && n < limit) {
            Tick();
            ++n;
        }
        return n;
    }

    FakePlayer& Active() { return players[static_cast<std::size_t>(state.ActivePlayer)]; }
    FakePlayer& Other() { return players[static_cast<std::size_t>(state.OtherPlayer)]; }
    const std::string& Caption(std::string_view name) const { return screen.Get(name).caption; }
    const std::string& Caption(std::string_view base, int i) const { return screen.Get(IndexedName(base, i)).caption; }
    bool Shown(std::string_view name) const { return screen.Get(name).visible; }
    bool Shown(std::string_view base, int i) const { return screen.Get(IndexedName(base, i)).visible; }
    /// The queued song numbers, slot 0 first.
    std::vector<int> QueuedSongs() const
    {
        return {state.Queue.begin(), state.Queue.begin() + state.QueueLength};
    }
    /// The queue captions mirror the queue: slot i shows song Queue(i)'s list text, and the
    /// free slots are empty.
    void ExpectCaptionsMirrorQueue() const
    {
        for (int i = 0; i < QueueSlots; ++i) {
            const int song = state.Queue[static_cast<std::size_t>(i)];
            if (i < state.QueueLength) {
                EXPECT_EQ(Caption("playlist", i), library.catalogue.song(song).artist + " - " +
                                                      library.catalogue.song(song).title)
                    << "slot " << i;
            } else {
                EXPECT_EQ(Caption("playlist", i), "") << "slot " << i;
                EXPECT_EQ(song, 0) << "slot " << i;
            }
        }
    }
    /// The list text of song n as the lines show it.
    std::string ListText(int n) const
    {
        return library.catalogue.song(n).artist + " - " + library.catalogue.song(n).title;
    }

    std::map<std::string, double> files;
    std::set<std::string> broken;
    std::array<FakePlayer, 2> players{FakePlayer(files, broken), FakePlayer(files, broken)};
    FakeMeasurer measurer;
    TickingPump pump;
    Library library;
    MusicBox box{measurer, pump, library};
    Screen& screen = box.GetScreen();
    Playback playback{box, {&players[0], &players[1]}};
    PlaybackEngine& engine = playback.Engine();
    PlaybackState& state = engine.State();
    Settings& settings = library.settings;
    /// The clicks and drags of the helpers above go through this hand: the mouse, unless a
    /// test takes another.
    ModelMouse mouse{screen};
    Hand* hand = &mouse;
    void TakeHand(std::unique_ptr<Hand> other)
    {
        ownHand_ = std::move(other);
        hand = ownHand_.get();
    }

    /// The buttons show the running layout (fade-out and pause) or the paused one (fade-in
    /// and resume): one member of each pair, never both or neither; no pressed twin stays.
    enum class Layout { Running, Paused, Broken };
    Layout ButtonLayout() const
    {
        for (int i = 0; i < 6; ++i) {
            if (Shown("playbuttons2", i)) {
                return Layout::Broken;
            }
        }
        const bool running = Shown("playbuttons1", 0) && Shown("playbuttons1", 2);
        const bool paused = Shown("playbuttons1", 4) && Shown("playbuttons1", 5);
        if (running == paused || Shown("playbuttons1", 0) != Shown("playbuttons1", 2) ||
            Shown("playbuttons1", 4) != Shown("playbuttons1", 5) || !Shown("playbuttons1", 1) ||
            !Shown("playbuttons1", 3)) {
            return Layout::Broken;
        }
        return running ? Layout::Running : Layout::Paused;
    }
    /// What must hold between two events whatever happened: the window takes input again,
    /// the displays agree with the state and the players with both.
    void ExpectConsistent()
    {
        EXPECT_TRUE(screen.Enabled());
        EXPECT_NE(ButtonLayout(), Layout::Broken);
        ExpectCaptionsMirrorQueue();
        if (Shown("anzeige_fading")) {
            EXPECT_TRUE(state.CrossFading == 1 || state.FadingOut == 1 || state.FadingIn == 1);
        }
        EXPECT_EQ(Shown("cancelbalken"), state.CancelBarActive == 1);
        if (engine.Idle()) {
            EXPECT_FALSE(Shown("anzeige_fading"));
            EXPECT_FALSE(Shown("cancelbalken"));
            EXPECT_FALSE(engine.ZeitEnabled());
            EXPECT_FALSE(state.Playing);
            EXPECT_EQ(ButtonLayout(), Layout::Running);
            EXPECT_EQ(state.CrossFading + state.FadingOut + state.FadingIn, 0);
            EXPECT_FALSE(players[0].Playing() || players[1].Playing());
            return;
        }
        EXPECT_TRUE(engine.ZeitEnabled());
        EXPECT_TRUE(Active().Loaded());
        if (Active().Loaded() && Active().position() < Active().duration()) {
            EXPECT_EQ(state.Playing, Active().Playing());
        }
        if (ButtonLayout() == Layout::Paused && state.FadingIn == 0) {
            EXPECT_FALSE(state.Playing);
        }
        if (state.CrossFading == 1) {
            EXPECT_NE(state.ActivePlayer, state.OtherPlayer);
        } else {
            EXPECT_FALSE(players[static_cast<std::size_t>(1 - state.ActivePlayer)].Playing());
        }
    }

private:
    std::unique_ptr<Hand> ownHand_;
};

}  // namespace reduduz::test
