// Songs on a share that stops answering: the screen shows the length the scan found while a
// player has not read a song's head, and a song whose read has not answered for 10 s fails
// through the usual recovery, so the next song - a local one - plays.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Mp3Fixtures.h"
#include "SlowFiles.h"
#include "audio/AudioSystem.h"
#include "audio/NullOutput.h"
#include "catalogue/Formats.h"
#include "tests/playback/PlaybackFixture.h"

namespace reduduz::test {
namespace {

using namespace std::chrono_literals;
using ShownLength = PlaybackFixture;

// Before its head is read a player says UnknownLengthSeconds, which showed as "1440:00".
TEST_F(ShownLength, SongNotYetReadShowsTheScannedLength)
{
    const int song = AddSong(200);
    AddSong(100);
    files[library.catalogue.song(song).filePath] = UnknownLengthSeconds;
    ShowList();
    ClickLine(0);
    ClickLine(1);
    Tick(5);
    EXPECT_EQ(Caption("zaehler"), "3:20");
    EXPECT_EQ(Caption("anzeige_playlistlaenge"), FormatMinutesSeconds(200 + 100));
    TickUntil([&] { return Caption("zaehler") == "3:19"; });
    EXPECT_EQ(screen.Get("balken2").rect.width, PositionBarWidth(Active().position(), 200));
}

// The real players on threads, their files through a file source whose share the test can
// make stop answering, and whose clock it can move on.
class DeadShare : public ::testing::Test {
protected:
    DeadShare()
    {
        screen("lautstaerke2").SetHeight(800);
        engine.ApplyUserVolume();
        library.settings.fading = 0;
    }

    /// A tone of `seconds` in folder `folder` ("share" or "local") as the next song, shown
    /// on the list's line n - 1.
    void AddTone(const std::string& folder, int seconds)
    {
        const int n = library.catalogue.SongCount() + 1;
        std::filesystem::create_directories(dir.file(folder));
        const std::string path = dir.file(folder + "/song" + std::to_string(n) + ".mp3");
        testing::writeFile(path, testing::encodeTone({.rate = 48000, .channels = 2, .frames = 48000LL * seconds}));
        library.catalogue.songs.push_back(Song{Numbered("Title", n), Numbered("Artist", n), 17, path, 0, seconds});
        box.Selection().RebuildSongList(1, SortByArtist);
        box.Selection().SetOffset(0);
        box.Selection().ShowSongPage(0);
    }
    void PlayLine(int line)
    {
        for (int i = 0; i < 12; ++i) {
            box.Zeit2Tick();
        }
        const Element& e = screen.Get(IndexedName("auswahl", line));
        screen.MousePress(e.rect.left + 10, e.rect.top + e.rect.height / 2, MouseButton::Left);
        screen.MouseRelease(e.rect.left + 10, e.rect.top + e.rect.height / 2, MouseButton::Left);
    }
    /// Ticks, 100 ms of real time apart, until `done` holds (at most 20 s).
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            if (engine.ZeitEnabled()) {
                engine.Tick();
            }
        }
        return done();
    }
    Player& Active() { return sound->player(engine.State().ActivePlayer); }
    const std::string& Caption(std::string_view name) const { return screen.Get(name).caption; }

    // Outlives the test: a decode thread left in a read uses it once released.
    testing::SlowFiles& files = *new testing::SlowFiles;
    testing::TempDir dir;
    std::unique_ptr<audio::AudioSystem> sound =
        std::make_unique<audio::AudioSystem>(std::make_unique<audio::NullOutput>(48000), files);
    FakeMeasurer measurer;
    TickingPump pump;
    Library library;
    MusicBox box{measurer, pump, library};
    Screen& screen = box.GetScreen();
    Playback playback{box, {&sound->player(0), &sound->player(1)}};
    PlaybackEngine& engine = playback.Engine();
};

// The share dies while its song plays: the screen stood at the same remaining time for as
// long as the share was gone, with a local song waiting in the queue.
TEST_F(DeadShare, SongWhoseReadDoesNotAnswerFailsAndTheLocalSongPlays)
{
    AddTone("share", 30);
    AddTone("local", 20);
    PlayLine(0);
    PlayLine(1);
    ASSERT_TRUE(TickUntil([&] { return Active().position() > 0.5; }));
    files.stopAnswering(dir.file("share"));
    // The next read of the share waits; so does the sound, once the ring runs dry.
    ASSERT_TRUE(TickUntil([&] { return files.waiting() > 0; })) << "the song never read again";
    files.skip(9s);
    ASSERT_TRUE(TickUntil([&] { return engine.State().CurrentSong == 1; }));
    engine.Tick();
    EXPECT_EQ(Caption("fehlerinfo"), "") << "failed before 10 s";

    files.skip(2s);
    engine.Tick();
    EXPECT_EQ(Caption("fehlerinfo"), PlaybackEngine::ErrorText);
    EXPECT_EQ(engine.State().CurrentSong, 2);
    EXPECT_TRUE(TickUntil([&] { return Active().position() > 0.5; })) << "the local song plays";
    EXPECT_GT(files.waiting(), 0) << "while the share still does not answer";

    // The player of the dead song takes the next song at once: it does not wait behind the
    // read that never answers.
    AddTone("local", 20);
    Player& other = sound->player(engine.State().ActivePlayer == 0 ? 1 : 0);
    other.setFile(library.catalogue.song(3).filePath);
    EXPECT_TRUE(TickUntil([&] { return other.duration() == 20.0; })) << "the next file waited for the dead read";

    // Quit: the sound ends without waiting for the share.
    const auto closing = std::chrono::steady_clock::now();
    playback.Engine().SetZeitEnabled(false);
    sound.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 2s);
    files.release();
}

// A song on the dead share never starts: its length shows as the scan found it, not
// "1440:00", and after 10 s it fails and the next song plays.
TEST_F(DeadShare, SongThatCannotBeOpenedShowsItsLengthThenFails)
{
    AddTone("share", 200);
    AddTone("local", 20);
    files.stopAnswering(dir.file("share"));
    PlayLine(0);
    PlayLine(1);
    for (int i = 0; i < 5; ++i) {
        engine.Tick();
    }
    EXPECT_EQ(Caption("zaehler"), "3:20");
    files.skip(11s);
    ASSERT_TRUE(TickUntil([&] { return engine.State().CurrentSong == 2; }));
    EXPECT_EQ(Caption("fehlerinfo"), PlaybackEngine::ErrorText);
    EXPECT_TRUE(TickUntil([&] { return Active().position() > 0.5; })) << "the local song plays";
    sound.reset();
    files.release();
}

}  // namespace
}  // namespace reduduz::test
