// The main window `musicbox`: the screen with its layout, the picture button sets and the
// hooks through which the start-up, the timers and the other windows reach it.
#pragma once

#include <functional>

#include "catalogue/Library.h"
#include "screen/EventPump.h"
#include "screen/FilterControls.h"
#include "screen/JoinCode.h"
#include "screen/ListSearch.h"
#include "screen/PictureButtons.h"
#include "screen/Screen.h"
#include "screen/SelectionList.h"
#include "screen/TextMeasurer.h"

namespace reduduz {

class MusicBox {
public:
    /// Builds the window with every element in its start state. The list and the filters
    /// read the program-wide data of `library`, which must outlive the window.
    MusicBox(const TextMeasurer& measurer, EventPump& pump, Library& library);
    MusicBox(const MusicBox&) = delete;
    MusicBox& operator=(const MusicBox&) = delete;

    [[nodiscard]] Screen& GetScreen() noexcept { return screen_; }
    [[nodiscard]] EventPump& Pump() noexcept { return pump_; }
    [[nodiscard]] Library& GetLibrary() noexcept { return library_; }

    /// The 17 lines and the song list behind them.
    [[nodiscard]] SelectionList& Selection() noexcept { return selection_; }
    /// The letter, sort, all-songs and mode buttons and the name labels.
    [[nodiscard]] FilterControls& Filters() noexcept { return filters_; }

    /// The QR code and address guests join with.
    [[nodiscard]] JoinCode& Join() noexcept { return join_; }

    [[nodiscard]] PictureButtons& ConfigButton() noexcept { return configButton_; }
    [[nodiscard]] PictureButtons& AlphaButtons() noexcept { return alphaButtons_; }
    [[nodiscard]] PictureButtons& PfeilButtons() noexcept { return pfeilButtons_; }
    [[nodiscard]] PictureButtons& GenreButtons() noexcept { return genreButtons_; }
    [[nodiscard]] PictureButtons& PlayButtons() noexcept { return playButtons_; }
    [[nodiscard]] PictureButtons& CenterButton() noexcept { return centerButton_; }
    [[nodiscard]] PictureButtons& SearchButton() noexcept { return searchButton_; }

    /// What the search window does to the list.
    [[nodiscard]] ListSearch& Search() noexcept { return search_; }
    /// The search button is shown while `Search-Button` is on (right of the letter buttons);
    /// off, the screen is as it was without it.
    void ShowSearchButton(bool shown);
    /// The search button, released inside: the window is disabled and the handler opens the
    /// search window, which enables the window again when it closes. Nothing happens without a
    /// handler, or while the list is being built.
    void OnSearchButton(std::function<void()> handler) { searchOpener_ = std::move(handler); }

    /// Every activation of the window (it became the program's active window). The handler
    /// learns whether this is the first one: the start-up runs there.
    void Activated();
    void OnActivation(std::function<void(bool first)> handler) { activation_ = std::move(handler); }

    /// The configuration button, released inside: the window is disabled and the handler
    /// opens the password window or the control panel, which enables the window again when
    /// it closes. Without a handler the button does nothing.
    void OnConfigButton(std::function<void()> handler) { config_ = std::move(handler); }

    /// The `zeit2` tick, every 10 ms for the whole run.
    void Zeit2Tick();
    /// False while a `zeit2` tick would change nothing until the next mouse press or release:
    /// the program then lets the timer sleep.
    [[nodiscard]] bool Zeit2Wanted() const { return selection_.Zeit2Wanted(); }

    /// The pointer crossed the bare window: the song information of the list line and of the
    /// current or queued song is cleared.
    void ResetSongInfo();

private:
    Screen screen_;
    EventPump& pump_;
    PictureButtons configButton_;
    PictureButtons alphaButtons_;
    PictureButtons pfeilButtons_;
    PictureButtons genreButtons_;
    PictureButtons playButtons_;
    PictureButtons centerButton_;
    PictureButtons searchButton_;
    Library& library_;
    SelectionList selection_;
    FilterControls filters_;
    JoinCode join_;
    ListSearch search_;
    std::function<void(bool)> activation_;
    std::function<void()> config_;
    std::function<void()> searchOpener_;
    bool activatedBefore_ = false;
};

}  // namespace reduduz
