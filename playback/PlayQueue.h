// How listeners choose music: a click on a list line plays the song at once (nothing
// playing) or queues it in `playlist(0..5)`; a queue entry dragged to the right of its text
// slides out; the quick-cancel bar takes back the song queued last; with Extended-Mode a list
// line or a queue entry dropped on `aktuell` plays at once, and a queue entry dropped on
// another moves there. Window thread only.
#pragma once

#include <cstdint>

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

    /// Clears the error, flies list line `line` to the title and back, leaving its text
    /// there, and makes `song` the current song.
    void FlyToTitle(int line, int song);
    void PlayAtOnce(int line, int song);
    void Enqueue(int line, int song);
    void ListDrop(int line, int song, Point release);
    /// Slides `playlist(k)` out to the right and takes its entry out of the queue.
    void SlideOut(int k);
    /// Flies list line `line` to `target`'s place and font size, runs `arrived` there, and
    /// flies it home again.
    void FlyAndBack(int line, ElementRef target, const std::function<void()>& arrived);

    PlaybackEngine& engine_;
    SelectionList& list_;
    Screen& screen_;
    std::uint8_t listClickBusy_ = 0;
    std::uint8_t queueSlideBusy_ = 0;
};

}  // namespace reduduz
