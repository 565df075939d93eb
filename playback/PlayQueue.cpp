/*
 * Connects the mouse handlers of the list lines, the queue entries, the title and the cancel bar
 * to the playback engine. A release on a list line plays the song at once when the engine is idle,
 * or flies it into the queue; a guest's request takes the same path from a corner label. In
 * extended mode, drags move, remove or promote queued entries. Entries are followed by the
 * engine's entry ids, not by slot numbers, because flights and slides pump events during which
 * ticks and other handlers can shift the queue. Two busy flags, set for the life of a click or a
 * slide, turn away a second list click, a second slide and guest requests while one runs.
 */
#include "playback/PlayQueue.h"

#include "playback/AutoPlay.h"
#include "playback/FlyLabel.h"
#include "screen/SongInfo.h"

namespace reduduz {

namespace {

// The pointer pictures `mauszeiger(0..3)`.
constexpr int PointerPlain = 0;
constexpr int PointerMove = 1;
constexpr int PointerRemove = 2;
constexpr int PointerPlay = 3;

// The button's enum value is tested as a bit of the held-buttons mask.
bool Held(const MouseEvent& event, MouseButton button)
{
    return (event.heldButtons & static_cast<unsigned>(button)) != 0;
}

/// Sets a flag for the life of a handler.
struct BusyFlag {
    std::uint8_t& flag;
    explicit BusyFlag(std::uint8_t& f) : flag(f) { flag = 1; }
    ~BusyFlag() { flag = 0; }
    // Copies are deleted so that only this object clears the flag; its destructor clears it on
    // every way out of the scope, a return or a propagating exception.
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;
};

}  // namespace

PlayQueue::PlayQueue(PlaybackEngine& engine, SelectionList& list)
    : engine_(engine), list_(list), screen_(engine.GetScreen())
{
    // The handlers capture this, so they call into this object for as long as the screen keeps
    // them.
    for (int line = 0; line < SelectionList::LineCount; ++line) {
        screen_("auswahl", line)
            .OnRelease([this, line](const MouseEvent& e) { ListRelease(line, e); })
            .OnMove([this, line](const MouseEvent& e) { ListMove(line, e); });
    }
    for (int k = 0; k < QueueSlots; ++k) {
        screen_("playlist", k)
            .OnRelease([this, k](const MouseEvent& e) { QueueRelease(k, e); })
            .OnMove([this, k](const MouseEvent& e) { QueueMove(k, e); });
    }
    screen_("aktuell").OnMove([this](const MouseEvent&) { TitleMove(); });
    // The label is added only when the screen lacks it, so a second construction on the same
    // screen adds no duplicate.
    if (!screen_.Has(RequestLabel)) {
        // It looks like the centre line of the list, the song a guest at the screen picks.
        const Element& line = screen_.Get(IndexedName("auswahl", SelectionList::LineCount / 2));
        Element label;
        label.name = RequestLabel;
        label.kind = ElementKind::Label;
        label.visible = false;
        label.font = line.font;
        label.colour = line.colour;
        screen_.Add(std::move(label));
    }
    ElementRef bar = screen_("cancelbalken");
    bar.OnRelease([this, bar](const MouseEvent& e) {
        // Only a release inside the bar counts, so a press dragged off the bar cancels nothing.
        if (IsInside(e.x, e.y, bar.Width(), bar.Height())) {
            CancelBarClick();
        }
    });
}

PlayQueue::Point PlayQueue::WindowPoint(ElementRef element, const MouseEvent& event) const
{
    // Event coordinates are relative to the element; adding its position gives window coordinates
    // that Over can compare with other elements.
    return {element.Left() + event.x, element.Top() + event.y};
}

bool PlayQueue::Over(ElementRef f, Point p) const
{
    // All four edges are inclusive, so a point on a shared edge lies over both elements.
    return f.Left() <= p.x && p.x <= f.Left() + f.Width() && f.Top() <= p.y && p.y <= f.Top() + f.Height();
}

bool PlayQueue::Over(const char* name, Point p) const
{
    return Over(screen_(name), p);
}

bool PlayQueue::ExtendedMode() const
{
    return engine_.GetLibrary().settings.extendedMode == 1;
}

void PlayQueue::ShowSongInfo(int song)
{
    const SongCatalogue& catalogue = engine_.GetLibrary().catalogue;
    // Songs count from 1; 0, as in an empty slot, or any number past the catalogue shows nothing.
    if (song < 1 || song > catalogue.SongCount()) {
        return;
    }
    const SongInfoTexts info = SongInfo(catalogue, song);
    screen_("anzeige_genre2").SetCaption(info.genre);
    screen_("anzeige_laenge2").SetCaption(info.length);
    screen_("anzeige_counter2").SetCaption(info.playCount);
}

void PlayQueue::HideCancelBar()
{
    // The flag is cleared too, so StepCancelBar stops counting the bar down.
    engine_.State().CancelBarActive = 0;
    screen_("cancelbalken").SetVisible(false);
}

// --- The list line ---------------------------------------------------------------------------

void PlayQueue::ListRelease(int line, const MouseEvent& event)
{
    ElementRef label = screen_("auswahl", line);
    const Point release = WindowPoint(label, event);
    const int song = list_.SongOnLine(line);
    // Accepted only when the release lands inside the line, no list click runs, the list's guard
    // counter is past its limit and the line shows a song; anything else is treated as a possible
    // drop on the title.
    const bool accepted = IsInside(event.x, event.y, label.Width(), label.Height()) && listClickBusy_ == 0 &&
                          list_.ClickGuardCounter() > SelectionList::ClickGuardLimit &&
                          !label.Caption().empty();
    if (!accepted) {
        ListDrop(line, song, release);
        return;
    }
    list_.SetClickGuardCounter(0);
    screen_("fehlerinfo").SetCaption("");
    const BusyFlag busy(listClickBusy_);
    // A release with another button still uses up the click: the guard counter is reset and the
    // error text cleared, but nothing is played or queued.
    if (event.button != MouseButton::Left) {
        return;
    }
    const Chosen chosen{line, song, {}};
    if (engine_.Idle()) {
        PlayAtOnce(chosen);
    } else if (engine_.State().QueueLength < QueueSlots) {
        // The id, not the slot, is kept, so the cancel bar removes this entry even after a guest's
        // request has joined behind it; 0 means no free slot was found on arrival and no bar is
        // shown.
        cancelEntry_ = Enqueue(chosen);
        if (cancelEntry_ != 0 && engine_.GetLibrary().settings.cancel == 1) {
            PlaybackState& state = engine_.State();
            screen_("cancelbalken").SetWidth(PlaybackEngine::CancelBarWidth).SetVisible(true);
            state.CancelCountdown = PlaybackEngine::CancelTicks;
            state.CancelBarActive = 1;
        }
    }
}

// --- A guest's request -----------------------------------------------------------------------

bool PlayQueue::RequestMustWait() const
{
    return engine_.Changing() || listClickBusy_ != 0 || queueSlideBusy_ != 0 || list_.Rebuilding();
}

PlayQueue::RequestPlaced PlayQueue::PlaceRequest(int song)
{
    using Outcome = RequestPlaced::Outcome;
    if (RequestMustWait()) {
        return {};
    }
    // A request has no list line, so its caption is built from the catalogue, and FromPhone marks
    // the flight's start at the corner.
    const Chosen chosen{FromPhone, song, SongCaption(engine_.GetLibrary().catalogue, song, list_.Order())};
    if (engine_.Idle()) {
        PlayAtOnce(chosen);
        // Checked afterwards, because the start can fail and leave the engine idle or on another
        // song.
        const bool started = !engine_.Idle() && engine_.State().CurrentSong == song;
        return {started ? Outcome::Playing : Outcome::Failed};
    }
    if (engine_.State().QueueLength >= QueueSlots) {
        return {Outcome::Full};
    }
    const PlaybackEngine::EntryId id = Enqueue(chosen);
    // An id of 0, or an entry no longer found, is reported as Full; a found slot is reported
    // counted from 1.
    const int slot = id == 0 ? -1 : engine_.SlotOf(id);
    if (slot < 0) {
        return {Outcome::Full};
    }
    return {Outcome::Queued, slot + 1, id};
}

std::string PlayQueue::CaptionOf(const Chosen& chosen)
{
    return chosen.line == FromPhone ? chosen.caption : screen_("auswahl", chosen.line).Caption();
}

void PlayQueue::FlyTo(const Chosen& chosen, ElementRef target, const std::function<void()>& arrived)
{
    if (chosen.line != FromPhone) {
        FlyAndBack(chosen.line, target, arrived);
        return;
    }
    // From the corner where the page's code is shown, so that guests at the screen see where
    // the song came from.
    ElementRef label = screen_(RequestLabel);
    const Element& line = screen_.Get(IndexedName("auswahl", SelectionList::LineCount / 2));
    label.SetFont(line.font).SetLeft(0).SetTop(0).SetCaption(chosen.caption).SetVisible(true);
    // Starts at the window's corner (0, 0) with the centre line's font and flies to the target's
    // place and size.
    FlyLabel(label, target.Left(), target.Top(), target.Get().font.pointSize, engine_.Pump());
    arrived();
    label.SetVisible(false).SetCaption("");
}

void PlayQueue::FlyAndBack(int line, ElementRef target, const std::function<void()>& arrived)
{
    ElementRef label = screen_("auswahl", line);
    // Place and size are saved before the flight so that the line flies back home after arrived
    // has run at the target.
    const int left = label.Left();
    const int top = label.Top();
    const double size = label.Get().font.pointSize;
    FlyLabel(label, target.Left(), target.Top(), target.Get().font.pointSize, engine_.Pump());
    arrived();
    FlyLabel(label, left, top, size, engine_.Pump());
}

void PlayQueue::FlyToTitle(const Chosen& chosen)
{
    screen_("fehlerinfo").SetCaption("");
    ElementRef title = screen_("aktuell");
    FlyTo(chosen, title, [&] { title.SetCaption(CaptionOf(chosen)); });
    // The current song is set only after the flight, once the title shows its caption.
    engine_.State().CurrentSong = chosen.song;
}

void PlayQueue::PlayAtOnce(const Chosen& chosen)
{
    // The lock spans the flight and the start; the tick is enabled only after StartSong returns
    // inside Guarded.
    PlaybackEngine::WindowLock lock(engine_);
    FlyToTitle(chosen);
    PlaybackState& state = engine_.State();
    engine_.Guarded([&] {
        engine_.StartSong(chosen.song);
        state.Playing = true;
        engine_.SetZeitEnabled(true);
    });
}

PlaybackEngine::EntryId PlayQueue::Enqueue(const Chosen& chosen)
{
    PlaybackEngine::WindowLock lock(engine_);
    PlaybackEngine::EntryId id = 0;
    // The flight aims at the first free slot as it stands at the click; on arrival ShowArriving
    // may use a later slot, if a tick queued a song meanwhile, and CommitArriving then moves the
    // entry to the end of the counted queue.
    FlyTo(chosen, screen_("playlist", engine_.State().QueueLength),
          [&] { id = engine_.ShowArriving(chosen.song, CaptionOf(chosen)); });
    if (id != 0) {
        engine_.CommitArriving(id);
    }
    return id;
}

void PlayQueue::ListDrop(int line, int song, Point release)
{
    // Acts only in extended mode, for a line with a song dropped onto the title.
    if (!ExtendedMode() || !Over("aktuell", release) || song == 0) {
        return;
    }
    screen_.SetPointer(PointerPlain);
    PlaybackEngine::WindowLock lock(engine_);
    FlyToTitle({line, song, {}});
    PlaybackState& state = engine_.State();
    // Tick returns at once while the tick is disabled, so no tick step runs between the stop, the
    // cross-fade cancel and the player switch; it is on again before the song starts.
    engine_.SetZeitEnabled(false);
    engine_.Guarded([&] {
        engine_.Active().stop();
        engine_.CancelCrossFade();
        engine_.ApplyUserVolume();
        engine_.SwitchPlayer();
        engine_.SetZeitEnabled(true);
        engine_.StartSong(song);
        state.Playing = true;
    });
}

void PlayQueue::ListMove(int line, const MouseEvent& event)
{
    list_.HoverLine(line);
    ElementRef label = screen_("auswahl", line);
    if (label.Caption().empty() || !ExtendedMode() || !Held(event, MouseButton::Left)) {
        return;
    }
    screen_.SetPointer(Over("aktuell", WindowPoint(label, event)) ? PointerPlay : PointerPlain);
}

// --- The queue entries -----------------------------------------------------------------------

void PlayQueue::QueueRelease(int k, const MouseEvent& event)
{
    screen_.SetPointer(PointerPlain);
    ElementRef entry = screen_("playlist", k);
    const Point release = WindowPoint(entry, event);
    PlaybackState& state = engine_.State();

    // A release right of the entry, within its height, is the remove spot; it works only on a
    // counted entry and never while another slide runs.
    if (event.x > entry.Width() && event.y > 0 && event.y <= entry.Height() && !entry.Caption().empty()) {
        HideCancelBar();
        if (state.QueueLength < k + 1 || queueSlideBusy_ != 0) {
            return;
        }
        SlideOut(k);
        return;
    }
    if (!ExtendedMode() || event.button != MouseButton::Left || k >= state.QueueLength) {
        return;
    }
    if (Over("aktuell", release)) {
        HideCancelBar();
        // The id is taken before anything runs, so the second callable finds the entry by id even
        // after the queue has shifted.
        const PlaybackEngine::EntryId id = engine_.EntryAt(k);
        engine_.Guarded(
            [&] {
                engine_.Active().stop();
                PlaybackEngine::WindowLock lock(engine_);
                engine_.CancelCrossFade();
                engine_.ApplyUserVolume();
                engine_.SwitchPlayer();
                engine_.StartSong(state.Queue[static_cast<std::size_t>(k)]);
                // PromoteQueued flies the title out, then removes the entry by id, wherever it
                // stands by then.
                engine_.PromoteQueued(k);
            },
            [&] { engine_.RemoveFromQueue(engine_.SlotOf(id)); });
        return;
    }
    int target = -1;
    // When several entries overlap the point, the last one found is the target.
    for (int j = 0; j < state.QueueLength; ++j) {
        if (j != k && Over(screen_("playlist", j), release)) {
            target = j;
        }
    }
    if (target >= 0 && state.Queue[static_cast<std::size_t>(k)] != 0) {
        HideCancelBar();
        engine_.MoveQueued(k, target);
    }
}

void PlayQueue::SlideOut(int k)
{
    // The flag holds for the whole slide, including the events pumped between its steps.
    const BusyFlag busy(queueSlideBusy_);
    ElementRef entry = screen_("playlist", k);
    const PlaybackEngine::EntryId id = engine_.EntryAt(k);
    const int home = entry.Left();
    for (int left = home; left <= SlideEnd; left += SlideStep) {
        entry.SetLeft(left);
        engine_.Pump().AnimationStep();
    }
    // The element goes back home because it shows whatever entry sits in slot k after the removal;
    // SlotOf gives -1 when the entry is gone, and RemoveFromQueue ignores -1.
    entry.SetLeft(home);
    // A song change during the slide may have moved the entry, or played it already.
    engine_.RemoveFromQueue(engine_.SlotOf(id));
}

void PlayQueue::QueueMove(int k, const MouseEvent& event)
{
    ElementRef entry = screen_("playlist", k);
    const PlaybackState& state = engine_.State();
    if (!entry.Caption().empty() && k < state.QueueLength) {
        ShowSongInfo(state.Queue[static_cast<std::size_t>(k)]);
    }
    if (!ExtendedMode() || !Held(event, MouseButton::Left)) {
        return;
    }
    const Point p = WindowPoint(entry, event);
    int pointer = PointerPlain;
    // The remove spot takes precedence over the title, and the title over another entry.
    if (event.x > entry.Width() && event.y >= 0 && event.y <= entry.Height()) {
        pointer = PointerRemove;
    } else if (Over("aktuell", p)) {
        pointer = PointerPlay;
    } else {
        for (int j = 0; j < state.QueueLength; ++j) {
            if (j != k && Over(screen_("playlist", j), p)) {
                pointer = PointerMove;
            }
        }
    }
    screen_.SetPointer(pointer);
}

void PlayQueue::TitleMove()
{
    if (!engine_.Idle()) {
        ShowSongInfo(engine_.State().CurrentSong);
    }
}

void PlayQueue::CancelBarClick()
{
    // The song queued by the click the bar belongs to: the last one, unless a guest's
    // request joined the queue after it.
    const int slot = engine_.SlotOf(cancelEntry_);
    // Nothing happens when the entry has already left the queue or a slide is running.
    if (slot < 0 || queueSlideBusy_ != 0) {
        return;
    }
    HideCancelBar();
    SlideOut(slot);
}

}  // namespace reduduz
