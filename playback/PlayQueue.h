// How listeners choose music: a click on a list line plays the song at once (nothing
// playing) or queues it in `playlist(0..5)`; a queue entry dragged to the right of its text
// slides out; the quick-cancel bar takes back the song queued last; with Extended-Mode a list
// line or a queue entry dropped on `aktuell` plays at once, and a queue entry dropped on
// another moves there. A guest's request from a phone takes the click's path, with a label
// flying in from the screen's top-left corner in place of the list line. Window thread only.
#pragma once

#include <cstdint>
#include <string>

#include "playback/Engine.h"
#include "screen/SelectionList.h"

namespace reduduz {

class PlayQueue {
public:
    /// Attaches the handlers of `auswahl(0..16)`, `playlist(0..5)`, `aktuell` and
    /// `cancelbalken`. The engine and the list must outlive the queue.
    PlayQueue(PlaybackEngine& engine, SelectionList& list);
    PlayQueue(const PlayQueue&) = delete;
    PlayQueue& operator=(const PlayQueue&) = delete;

    /// The right end, in twips, up to which a removed entry slides, and its step.
    static constexpr int SlideEnd = 15500;
    static constexpr int SlideStep = 110;

    [[nodiscard]] bool ListClickBusy() const noexcept { return listClickBusy_ != 0; }
    [[nodiscard]] bool QueueSlideBusy() const noexcept { return queueSlideBusy_ != 0; }

    /// The label that flies a guest's request in from the screen's top-left corner.
    static constexpr const char* RequestLabel = "gastwunsch";

    /// What became of a guest's request.
    struct RequestPlaced {
        enum class Outcome : std::uint8_t {
            Wait,     ///< another operation runs: nothing done, ask again at the next tick
            Playing,  ///< nothing played: the song started at once
            Queued,   ///< it joined the queue at `place`
            Full,     ///< all six places are taken: nothing done
            Failed,   ///< it could not be started ("mp3-error" shows, as for a click)
        };
        Outcome outcome = Outcome::Wait;
        int place = 0;                      ///< Queued: 1 = next
        PlaybackEngine::EntryId entry = 0;  ///< Queued: the identity of its queue entry
    };
    /// A request must wait while a song change, a list click, a slide-out, a list rebuild or
    /// another flight runs: each of them processes window events, and a request placed in
    /// the middle of one would see the queue half changed.
    [[nodiscard]] bool RequestMustWait() const;
    /// Does for `song` (a valid song number) what a left click on a list line showing it
    /// would do, without the quick-cancel bar: plays it at once when nothing plays, else
    /// queues it in the first free place with the caption its line would have in the list's
    /// sort order. Runs the flight and the window's events; nothing while RequestMustWait().
    RequestPlaced PlaceRequest(int song);

    // The handlers, public so that the tests and the program share them.
    void ListRelease(int line, const MouseEvent& event);
    void ListMove(int line, const MouseEvent& event);
    void QueueRelease(int k, const MouseEvent& event);
    void QueueMove(int k, const MouseEvent& event);
    void TitleMove();
    void CancelBarClick();

private:
    struct Point {
        int x;
        int y;
    };
    [[nodiscard]] Point WindowPoint(ElementRef element, const MouseEvent& event) const;
    [[nodiscard]] bool Over(const char* name, Point p) const;
    [[nodiscard]] bool Over(ElementRef element, Point p) const;
    [[nodiscard]] bool ExtendedMode() const;
    void ShowSongInfo(int song);
    void HideCancelBar();

    /// A song chosen: from a list line, which flies to its place and back, or from a phone
    /// (`line` FromPhone), whose caption flies in from the top-left corner and stays there.
    static constexpr int FromPhone = -1;
    struct Chosen {
        int line = FromPhone;
        int song = 0;
        std::string caption;  ///< from a phone; a line's caption is its label's
    };
    [[nodiscard]] std::string CaptionOf(const Chosen& chosen);

    /// Clears the error, flies the chosen song to the title, leaving its text there, and
    /// makes it the current song.
    void FlyToTitle(const Chosen& chosen);
    void PlayAtOnce(const Chosen& chosen);
    /// Queues the chosen song; its entry's identity, or 0 when the queue was full.
    PlaybackEngine::EntryId Enqueue(const Chosen& chosen);
    void ListDrop(int line, int song, Point release);
    /// Slides `playlist(k)` out to the right and takes its entry out of the queue.
    void SlideOut(int k);
    /// Flies list line `line` to `target`'s place and font size, runs `arrived` there, and
    /// flies it home again.
    void FlyAndBack(int line, ElementRef target, const std::function<void()>& arrived);
    /// Flies the chosen song to `target` and runs `arrived` there: a list line there and
    /// back, a phone's caption in from the top-left corner, hidden once it has landed.
    void FlyTo(const Chosen& chosen, ElementRef target, const std::function<void()>& arrived);

    PlaybackEngine& engine_;
    SelectionList& list_;
    Screen& screen_;
    std::uint8_t listClickBusy_ = 0;
    std::uint8_t queueSlideBusy_ = 0;
    /// The entry the quick-cancel bar takes back: the one the last click queued, wherever a
    /// request queued after it stands.
    PlaybackEngine::EntryId cancelEntry_ = 0;
};

}  // namespace reduduz
