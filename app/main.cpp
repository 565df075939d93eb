// Reduduz Zozadodo: brings up the window system, builds the main window and runs it. The
// start-up sequence runs on the window's first activation.
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "app/PhoneServing.h"
#include "audio/AudioSystem.h"
#include "audio/Mixer.h"
#include "catalogue/Library.h"
#include "loudness/LoudnessCatalogue.h"
#include "panel/ConfigAccess.h"
#include "panel/SearchWindow.h"
#include "phone/GuestRequests.h"
#include "platform/QtEventPump.h"
#include "platform/QtMessageBoxes.h"
#include "platform/QtTextMeasurer.h"
#include "platform/SkinPictures.h"
#include "platform/SkinView.h"
#include "platform/StallMeter.h"
#include "platform/SystemEnd.h"
#include "playback/Playback.h"
#include "playback/Resume.h"
#include "screen/MusicBox.h"
#include "settings/DataLocation.h"
#include "settings/ResumeWriter.h"
#include "startup/Startup.h"
#include "tagcheck/TagChecker.h"

namespace {

/// Runs `wake` before the view handles any mouse press or release.
class MouseButtonsWake : public QObject {
public:
    MouseButtonsWake(QWidget& view, std::function<void()> wake) : wake_(std::move(wake))
    {
        view.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            wake_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> wake_;
};

}  // namespace

int main(int argc, char** argv)
{
    using namespace reduduz;
    // Qt's own event loop rather than GLib's: the GLib one costs about a tenth more of the
    // window thread while a song plays (a timer tick and a repaint ten times a second), and
    // nothing here needs it (no GTK dialogs).
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Reduduz Zozadodo"));
    if (geteuid() == 0) {
        // Root ignores file modes: the tag repair could rewrite songs their owners protected.
        std::cerr << "reduduz: running as root; start the jukebox as a normal user instead.\n";
    }

    // For benchmarks: how late the window thread answers (off unless REDUDUZ_STALL_LOG is set).
    const std::unique_ptr<StallMeter> stallMeter = StallMeter::FromEnvironment();

    // The program-wide data: filled by the start-up, read by the screen and the other windows.
    Library library;

    QtTextMeasurer measurer;
    QtEventPump pump;
    MusicBox box(measurer, pump, library);
    SkinPictures pictures(FindSkinFolder());
    SkinView view(box.GetScreen(), pictures);
    view.SetScaleMode(ScaleModeFromEnvironment());
    pump.SetView(&view);
    QtMessageBoxes messages(&view);

    const std::unique_ptr<audio::AudioSystem> sound = audio::AudioSystem::open(std::cerr);
    const DataLocation location = LocateDataFilesOfThisProcess();
    Startup startup({box, library, location, messages, {&sound->player(0), &sound->player(1)}});
    TagChecker tagChecker({library.problems, box.GetScreen(), &view, messages, DefaultPrinter,
                           [] { QApplication::exit(0); }});
    // Set once the phone server exists, below.
    std::function<void()> phoneSettingsChanged;
    std::function<void()> groupsChanged;
    ConfigAccess panel({.box = box,
                        .mainWindow = &view,
                        .location = location,
                        .messages = messages,
                        .quit = {},
                        .phoneSettingsChanged = [&phoneSettingsChanged] { phoneSettingsChanged(); },
                        .groupsChanged = [&groupsChanged] { groupsChanged(); }});
    SearchWindow search(&view, box);

    // A shutdown or logout ends the jukebox as "Quit Zozadodo" does, once the start-up has read
    // the files it would save; before that there is nothing of the user's to keep.
    StreamMessageBoxes toStderr(std::cerr);
    SystemEnd systemEnd([&startup, &panel, &toStderr](int) {
        if (startup.Done()) {
            panel.EndBySystem(toStderr);
        } else {
            QCoreApplication::exit(0);
        }
    });

    // The playing side, with `zeit`: on while a song is loaded, it runs the engine tick.
    Playback playback(box, {&sound->player(0), &sound->player(1)});

    // Guests' requests from phones, decided and placed here on the window thread: at once when
    // one comes (the desk's wake posts a call here), again at every `zeit` tick (one that came
    // during a song change waits for its end), and once a second, which also publishes what
    // phones see while nothing plays.
    phone::RequestDesk requestDesk;
    phone::NowBoard nowBoard;
    phone::GuestRequests guests(requestDesk, nowBoard, playback.Engine(), playback.Queue());
    requestDesk.SetWake([&guests] {
        QMetaObject::invokeMethod(qApp, [&guests] { guests.Serve(); }, Qt::QueuedConnection);
    });
    QTimer guestsTimer;
    guestsTimer.setInterval(1000);
    QObject::connect(&guestsTimer, &QTimer::timeout, [&guests] { guests.Tick(); });
    guestsTimer.start();
    // The server the phones reach, from the start-up on, as the settings say; the songs it
    // offers follow the genre groups.
    PhoneServing phoneServing(library, requestDesk, nowBoard, messages);
    phoneSettingsChanged = [&phoneServing] { phoneServing.FollowSettings(PhoneServing::Tell::StderrAndBox); };
    groupsChanged = [&phoneServing] { phoneServing.RebuildShelf(); };

    QTimer zeit;
    zeit.setInterval(100);

    // Every song's loudness, for `Even-Loudness`. It is measured whether the setting is on or
    // not, at idle priority, so that switching it on finds the songs ready.
    // On the heap: when its thread is stuck in a read at the end, it goes with the program.
    auto loudnessOwner = std::make_unique<loudness::LoudnessCatalogue>(location.loudnessFile);
    loudness::LoudnessCatalogue& loudness = *loudnessOwner;
    playback.Engine().SetLoudness(&loudness);

    // With `Resume` on, the state that comes back at the next start. The keeper looks for a
    // change at every tick and after every mouse button (all the user can change); the writer
    // thread does the writing, so the window never waits on the disk.
    ResumeWriter resumeWriter(location.stateFile);
    ResumeKeeper resumeKeeper(playback.Engine(),
                              [&resumeWriter](ResumeState state) { resumeWriter.Post(std::move(state)); });
    const auto checkSoon = [&resumeKeeper] { QTimer::singleShot(0, [&resumeKeeper] { resumeKeeper.Check(); }); };

    QObject::connect(&zeit, &QTimer::timeout, [&playback, &resumeKeeper, &guests] {
        playback.ZeitTick();
        resumeKeeper.Check();
        guests.Tick();
    });
    playback.Engine().OnZeitChanged([&zeit, checkSoon](bool enabled) {
        if (enabled) {
            zeit.start();
        } else {
            zeit.stop();
        }
        checkSoon();
    });

    // After the scan and the first page, and before the start's message boxes (nobody may be
    // there to click them): what was playing comes back, then the report of the files that
    // cannot be played.
    startup.OnFinished([&] {
        std::vector<std::string> songFiles;
        songFiles.reserve(library.catalogue.songs.size());
        for (const Song& song : library.catalogue.songs) {
            songFiles.push_back(song.filePath);
        }
        loudness.Start(std::move(songFiles));
        if (library.settings.resume == 1) {
            RestoreSessionFromFile(playback.Engine(), location.stateFile, std::cerr);
        }
        resumeKeeper.Start();
        resumeKeeper.Check();
        // The settings are read: with requests from phones on, the QR code to join shows and the
        // page opens.
        panel.FollowPhoneSettings();
        phoneServing.RebuildShelf();
        phoneServing.FollowSettings(PhoneServing::Tell::Stderr);
        tagChecker.ShowProblemReport();
    });

    // Said at once on stderr; the box comes once the event loop runs, so that a signal can
    // still end a jukebox whose box nobody answers.
    const std::string skinProblem =
        SkinProblemText(pictures.Folder(), MissingSkinPictures(box.GetScreen(), pictures.Folder()));
    if (!skinProblem.empty()) {
        std::cerr << "reduduz: " << skinProblem << '\n';
        QTimer::singleShot(0, &view, [&messages, skinProblem] {
            messages.Show(skinProblem, "", MessageIcon::Exclamation, MessageButtons::Ok);
        });
    }

    view.OnActivated([&box] { box.Activated(); });
    box.OnActivation([&startup](bool) { startup.Activated(); });

    // `zeit2` ticks every 10 ms while it has work: a held fast-paging arrow or the click
    // guard counting up. Only a press or release can give it work, so it sleeps in between.
    QTimer zeit2;
    zeit2.setInterval(10);
    QObject::connect(&zeit2, &QTimer::timeout, [&box, &zeit2] {
        box.Zeit2Tick();
        if (!box.Zeit2Wanted()) {
            zeit2.stop();
        }
    });
    MouseButtonsWake wake(view, [&zeit2, checkSoon] {
        if (!zeit2.isActive()) {
            zeit2.start();
        }
        checkSoon();  // once the press or release has done its work
    });
    zeit2.start();

    // The geometry too, for window systems without a window manager to honour full screen.
    view.setGeometry(view.screen()->geometry());
    view.showFullScreen();
    view.activateWindow();
    const int code = QApplication::exec();
    // Every way out of the event loop is an end on purpose ("Quit Zozadodo", the system ending
    // the jukebox, the end of a repair): the next start comes back paused.
    resumeKeeper.End();
    phoneServing.End();
    // The threads that may wait on a share that stopped answering end together, within one
    // limit: none of them holds up the end for longer (a song on such a share can hold the
    // writer's stat, a decode thread's read or the loudness thread's for ever).
    const auto deadline = std::chrono::steady_clock::now() + audio::Mixer::CloseWaitLimit;
    sound->beginClose();
    static_cast<void>(resumeWriter.Finish(deadline));
    if (!loudness.Stop(deadline)) {
        static_cast<void>(loudnessOwner.release());
    }
    sound->close(deadline);
    return code;
}
