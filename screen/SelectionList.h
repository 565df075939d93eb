// The 17 lines `auswahl(0..16)`: a window onto the song list `musikliste`, moved by the six
// arrow buttons and, while a fast-paging arrow is held, by the `zeit2` tick; a line under the
// pointer shows its song's information. Everything here runs on the window thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/Library.h"
#include "catalogue/SearchList.h"
#include "catalogue/SongList.h"
#include "screen/EventPump.h"
#include "screen/PictureButtons.h"
#include "screen/Screen.h"

namespace reduduz {

/// What a line shows of a song list item: the text before the five-digit song number,
/// without the spaces at both ends.
[[nodiscard]] std::string LineText(std::string_view item);

class SelectionList {
public:
    static constexpr int LineCount = 17;
    /// ClickGuardCounter before the first accepted click.
    static constexpr int ClickGuardStart = 100;
    /// A list click is accepted only while ClickGuardCounter is above this.
    static constexpr int ClickGuardLimit = 11;

    /// Attaches the arrow actions to `arrows` (the set `pfeilbutton1`) and the hover to the
    /// lines. The library and the pump must outlive the list.
    SelectionList(Screen& screen, PictureButtons& arrows, const Library& library, EventPump& pump);
    SelectionList(const SelectionList&) = delete;
    SelectionList& operator=(const SelectionList&) = delete;

    /// `musikliste`, as the last rebuild left it.
    [[nodiscard]] const SongList& Songs() const noexcept { return songs_; }
    [[nodiscard]] int Count() const noexcept { return songs_.ShownCount(); }
    /// The sort order of the last build that had one (artist first before any).
    [[nodiscard]] SortOrder Order() const noexcept { return order_; }

    /// SongListOffset: the item shown on `auswahl(0)`.
    [[nodiscard]] int Offset() const noexcept { return offset_; }
    void SetOffset(int offset) noexcept { offset_ = offset; }

    /// Draws the 17 lines from item `start` on; lines past the end of the list are blank.
    void ShowSongPage(int start);

    /// Builds the song list afresh for the choice and order and updates the count line and
    /// `anzeige_sort`. SearchSelector lists what the search text finds (SearchList.h). Processes pending window events at most once per display frame while
    /// it runs; shows nothing on the 17 lines (the caller resets the offset and shows a page).
    /// A call from within those events, while a build runs, does nothing: the list under
    /// construction must not be built again.
    void RebuildSongList(ListSelector selector, SortOrder order);
    /// Runs the window's pending events while the window is disabled, so that the mouse input
    /// among them is dropped. Does nothing while the window is enabled.
    void DropPendingInput();
    /// True while RebuildSongList runs.
    [[nodiscard]] bool Rebuilding() const noexcept { return rebuilding_; }

    /// The text a search list is built for.
    [[nodiscard]] const std::string& SearchText() const noexcept { return searchText_; }
    void SetSearchText(std::string typed) { searchText_ = std::move(typed); }
    /// Builds what a search under `order` scans, once for the run, so that every key of it is
    /// quick (a moment with a big catalogue; the search window does it as it opens).
    void PrepareSearch(SortOrder order);

    /// Puts the list shown aside, with its caption, counts, offset and search text, so that RestoreList can
    /// bring it back without building it again; the list is empty meanwhile.
    void SetListAside();
    [[nodiscard]] bool HasListAside() const noexcept { return hasAside_; }
    /// The list set aside comes back with its caption and counts, at the offset it had.
    void RestoreList();
    /// Drops the list set aside: the list shown stays.
    void DropListAside();

    /// The song number of the item on line `line` (0 .. 16) of the page shown; 0 when the
    /// line shows no item.
    [[nodiscard]] int SongOnLine(int line) const;

    /// Item `item` (0 .. Count() - 1) of the list: its song number, and the text a line
    /// shows of it.
    [[nodiscard]] int SongOfItem(int item) const;
    [[nodiscard]] std::string ItemText(int item) const;

    /// The pointer moved over line `line`: its song's information, unless the line is blank.
    void HoverLine(int line);

    /// The `zeit2` tick: fast paging while `pfeilbutton1(4)` or `(5)` is held, and the click
    /// guard count-up.
    void Zeit2Tick();
    [[nodiscard]] bool FastPageBusy() const noexcept { return fastPageBusy_ != 0; }
    /// Whether the `zeit2` tick has anything to do: a fast-paging arrow is held or the click
    /// guard still counts. Only a mouse press or release can make it true again.
    [[nodiscard]] bool Zeit2Wanted() const;

    [[nodiscard]] int ClickGuardCounter() const noexcept { return clickGuard_; }
    void SetClickGuardCounter(int value) noexcept { clickGuard_ = value; }

    // The arrow moves, as released inside `pfeilbutton1(0..3)`.
    void LineForward();
    void LineBack();
    void PageForward();
    void PageBack();

private:
    void Arrow(int index);
    /// The count line and `anzeige_sort` from the list.
    void ShowCounts();

    Screen& screen_;
    PictureButtons& arrows_;
    const Library& library_;
    EventPump& pump_;
    SongList songs_;
    SearchList search_;
    std::string searchText_;
    std::string asideSearchText_;
    SongList aside_;  ///< items, caption and counts only: the sort keys stay with songs_
    int asideOffset_ = 0;
    bool hasAside_ = false;
    int offset_ = 0;
    SortOrder order_ = SortByArtist;
    std::uint8_t fastPageBusy_ = 0;
    bool rebuilding_ = false;
    int clickGuard_ = ClickGuardStart;
};

}  // namespace reduduz
