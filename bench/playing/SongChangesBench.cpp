// song_changes_bench [CHANGES]
//
// Does the jukebox grow while it plays song after song? The main window on Qt (offscreen
// unless a display is given), painted by the real skin view, with the real sound layer and
// its decoder threads on the null output, plays a tiny song over and over with auto-fading
// on: the queue is kept full by clicks on the list lines, and every song change cross-fades
// and flies the title out and back. The animations run without waiting for the display's
// frames, so that 500 changes take minutes, not a quarter of an hour.
//
// Prints the resident size after 50 changes and after CHANGES (default 500), their
// difference, and "ratio R": the size after CHANGES over the size after 50.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

#include "Mp3Fixtures.h"
#include "audio/AudioSystem.h"
#include "catalogue/Library.h"
#include "platform/QtEventPump.h"
#include "platform/QtTextMeasurer.h"
#include "platform/SkinPictures.h"
#include "platform/SkinView.h"
#include "playback/Playback.h"
#include "screen/MusicBox.h"

namespace {

using namespace reduduz;

/// The program's pump without the wait for the display's frame between animation steps.
class UnpacedPump : public QtEventPump {
public:
    void AnimationStep() override
    {
        PaintPending();
        ProcessEvents();
    }
};

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int changes = argc > 1 ? std::atoi(argv[1]) : 500;
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    setenv("REDUDUZ_AUDIO", "null", 1);
    QApplication app(argc, argv);

    testing::TempDir dir;
    const std::string path = dir.file("tiny.mp3");
    testing::writeFile(path, testing::encodeTone({.frames = 44100 * 3 / 10, .frequency = 440}));

    Library library;
    library.settings.fading = 1;
    library.settings.fadingStart = 1;
    library.settings.fadingLength = 1;
    for (int i = 1; i <= 20; ++i) {
        library.catalogue.songs.push_back(Song{"Tiny " + std::to_string(100 + i), "Bench", 17, path, 0, 0});
    }

    QtTextMeasurer measurer;
    UnpacedPump pump;
    MusicBox box(measurer, pump, library);
    SkinPictures pictures(FindSkinFolder());
    SkinView view(box.GetScreen(), pictures);
    pump.SetView(&view);
    const std::unique_ptr<audio::AudioSystem> sound = audio::AudioSystem::open(std::cerr);
    Playback playback(box, {&sound->player(0), &sound->player(1)});
    box.GetScreen()("lautstaerke2").SetHeight(800);
    playback.Engine().ApplyUserVolume();
    box.Selection().RebuildSongList(1, SortByArtist);
    box.Selection().ShowSongPage(0);
    view.resize(1024, 768);
    view.show();

    QTimer zeit;
    zeit.setInterval(100);
    QObject::connect(&zeit, &QTimer::timeout, [&] { playback.ZeitTick(); });
    playback.Engine().OnZeitChanged([&](bool on) { on ? zeit.start() : zeit.stop(); });

    const auto startedSongs = [&] {
        int total = 0;
        for (const Song& s : library.catalogue.songs) {
            total += s.playCount;
        }
        return total;
    };
    long after50 = 0;
    long afterAll = 0;
    int line = 0;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        const int started = startedSongs();
        if (after50 == 0 && started >= 50) {
            after50 = ResidentKilobytes();
        }
        if (started >= changes) {
            afterAll = ResidentKilobytes();
            QApplication::quit();
            return;
        }
        if (playback.Engine().State().QueueLength < QueueSlots && box.GetScreen().Enabled()) {
            for (int i = 0; i < 12; ++i) {
                box.Zeit2Tick();
            }
            const Element& e = box.GetScreen().Get(IndexedName("auswahl", line));
            line = (line + 1) % 17;
            box.GetScreen().MousePress(e.rect.left + 10, e.rect.top + 20, MouseButton::Left);
            box.GetScreen().MouseRelease(e.rect.left + 10, e.rect.top + 20, MouseButton::Left);
        }
    });
    driver.start();
    QApplication::exec();

    std::printf("resident after 50 song changes: %.1f MB\n", after50 / 1024.0);
    std::printf("resident after %d song changes: %.1f MB\n", changes, afterAll / 1024.0);
    std::printf("growth %.2f MB\n", (afterAll - after50) / 1024.0);
    std::printf("ratio %.3f\n", after50 > 0 ? static_cast<double>(afterAll) / after50 : 0.0);
    return 0;
}
