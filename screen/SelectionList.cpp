#include "screen/SelectionList.h"

#include <string>
#include <string_view>
#include <utility>

#include "catalogue/Formats.h"
#include "screen/FrameThrottle.h"
#include "screen/SongInfo.h"

namespace reduduz {

std::string LineText(std::string_view text)
{
    // The last five characters are cut first, then the spaces at both ends are trimmed: "Abba -
    // Waterloo 00042" gives "Abba - Waterloo"; an item of five characters or fewer, or one of
    // spaces only, gives an empty line.
    text.remove_suffix(text.size() < 5 ? text.size() : 5);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

SelectionList::SelectionList(Screen& screen, PictureButtons& arrows, const Library& library,
                             EventPump& pump)
    : screen_(screen), arrows_(arrows), library_(library), pump_(pump)
{
    // A choice that selects nothing keeps the caption the line had.
    songs_.caption = screen_("anzeige_sort").Caption();
    arrows_.SetAction([this](int index) { Arrow(index); });
    for (int line = 0; line < LineCount; ++line) {
        screen_("auswahl", line).OnMove([this, line](const MouseEvent&) { HoverLine(line); });
    }
}

void SelectionList::ShowSongPage(int start)
{
    const int n = Count();
    for (int line = 0; line < LineCount; ++line) {
        const int item = start + line;
        // Items outside 0 .. Count() - 1 give blank lines, so a start near the end, or below zero,
        // is drawn without error.
        const bool shown = item >= 0 && item < n;
        screen_("auswahl", line)
            .SetCaption(shown ? LineText(songs_.items[static_cast<std::size_t>(item)]) : std::string());
    }
}

void SelectionList::RebuildSongList(ListSelector selector, SortOrder order)
{
    if (rebuilding_) {
        return;
    }
    rebuilding_ = true;
    // The guard clears rebuilding_ on every exit, an exception included, so a failed build does
    // not block later rebuilds.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{rebuilding_};
    // Only these two orders are remembered; a build under any other order leaves Order() as it
    // was.
    if (order == SortByArtist || order == SortByTitle) {
        order_ = order;
    }
    const SongListSources sources{library_.catalogue, library_.groups, library_.groupList};
    if (selector == SearchSelector) {
        // Quick enough to follow each key: no events are run in between.
        search_.Build(songs_, searchText_, order, sources);
    } else {
        // Events are pumped at most when the throttle is due; those events may call
        // RebuildSongList again, and that call returns at once.
        FrameThrottle throttle;
        BuildSongList(songs_, selector, order, sources, [this, &throttle] {
            if (throttle.Due()) {
                pump_.ProcessEvents();
            }
        });
    }
    ShowCounts();
}

void SelectionList::ShowCounts()
{
    screen_("anzeige_sort").SetCaption(songs_.caption);
    ElementRef shown = screen_("anzahl_angezeigt");
    // The count is set first, so Width() below is the width fitted to the new number, and the
    // labels after it are moved to the left edges computed from that width.
    shown.SetCaption(std::to_string(songs_.ShownCount()));
    const CountLabelLefts lefts = CountLabelLeftEdges(shown.Width());
    screen_("text_songs").SetLeft(lefts.songsOutOf);
    screen_("anzahl_gesamt").SetLeft(lefts.total).SetCaption(std::to_string(songs_.songCount));
}

void SelectionList::PrepareSearch(SortOrder order)
{
    const SongListSources sources{library_.catalogue, library_.groups, library_.groupList};
    search_.Prepare(songs_, order, sources);
    if (!hasAside_) {
        // The first key's result takes over the memory of the list set aside last (none yet):
        // fill that memory now, as large as any result, so that the first key does not wait
        // while fresh memory is handed to it page by page (tens of milliseconds at 100,000
        // songs).
        search_.Build(aside_, "", order, sources);
    }
}

void SelectionList::SetListAside()
{
    // Swapping rather than moving hands the shown list the memory that aside_ held, which
    // PrepareSearch may already have filled, so the first search result needs no fresh allocation.
    std::swap(aside_.items, songs_.items);
    std::swap(aside_.caption, songs_.caption);
    std::swap(aside_.songCount, songs_.songCount);  // the list shown is now the empty one
    songs_.caption = aside_.caption;  // a search of nothing keeps the caption, as any choice does
    asideOffset_ = offset_;
    asideSearchText_ = searchText_;
    hasAside_ = true;
}

void SelectionList::RestoreList()
{
    if (!hasAside_) {
        return;
    }
    // After the swap, aside_ holds the search list, which DropListAside then frees.
    std::swap(aside_.items, songs_.items);
    std::swap(aside_.caption, songs_.caption);
    std::swap(aside_.songCount, songs_.songCount);
    DropListAside();
    searchText_ = asideSearchText_;
    offset_ = asideOffset_;
    ShowCounts();
    ShowSongPage(offset_);
}

void SelectionList::DropListAside()
{
    aside_.items = SongItems{};  // its memory is not needed meanwhile
    hasAside_ = false;
}

void SelectionList::DropPendingInput()
{
    if (!screen_.Enabled()) {
        pump_.ProcessEvents();
    }
}

int SelectionList::SongOnLine(int line) const
{
    const int item = offset_ + line;
    if (line < 0 || line >= LineCount || item < 0 || item >= Count()) {
        // Lines outside 0 .. 16 and items past either end of the list give 0, which HoverLine
        // treats as no song.
        return 0;
    }
    return TrailingNumber(songs_.items[static_cast<std::size_t>(item)]);
}

int SelectionList::SongOfItem(int item) const
{
    // No bounds check: item must lie in 0 .. Count() - 1.
    return TrailingNumber(songs_.items[static_cast<std::size_t>(item)]);
}

std::string SelectionList::ItemText(int item) const
{
    return LineText(songs_.items[static_cast<std::size_t>(item)]);
}

void SelectionList::HoverLine(int line)
{
    if (screen_("auswahl", line).Caption().empty()) {
        return;
    }
    const int song = SongOnLine(line);
    // Numbers outside 1 .. SongCount() are skipped, so the 0 of an empty line never reaches
    // SongInfo.
    if (song < 1 || song > library_.catalogue.SongCount()) {
        return;
    }
    const SongInfoTexts info = SongInfo(library_.catalogue, song);
    screen_("anzeige_genre").SetCaption(info.genre);
    screen_("anzeige_laenge").SetCaption(info.length);
    screen_("anzeige_counter").SetCaption(info.playCount);
}

void SelectionList::LineForward()
{
    if (offset_ + 16 < Count() - 1) {
        ++offset_;
        ShowSongPage(offset_);
    }
}

void SelectionList::LineBack()
{
    if (offset_ > 0) {
        --offset_;
        ShowSongPage(offset_);
    }
}

void SelectionList::PageForward()
{
    const int n = Count();
    // With 40 items, offset 0 goes to 17, and from 17 it goes to 34, which is clamped to 23 so the
    // last page is full; with 17 items or fewer it does not move.
    if (offset_ + 16 < n - 1) {
        offset_ += LineCount;
        if (n - LineCount < offset_) {
            offset_ = n - LineCount;
        }
        ShowSongPage(offset_);
    }
}

void SelectionList::PageBack()
{
    // Clamped at 0, and the page is drawn again even when the offset did not change.
    offset_ -= LineCount;
    if (offset_ < 0) {
        offset_ = 0;
    }
    ShowSongPage(offset_);
}

void SelectionList::Arrow(int index)
{
    switch (index) {
    case 0:
        LineForward();
        break;
    case 1:
        LineBack();
        break;
    case 2:
        PageForward();
        break;
    case 3:
        PageBack();
        break;
    default:
        break;  // the fast-paging arrows act while held, on the tick
    }
}

bool SelectionList::Zeit2Wanted() const
{
    // The guard is counted as active while it is at most ClickGuardLimit (11); once Zeit2Tick has
    // brought it to 12, only a held fast-paging arrow keeps the tick wanted.
    return arrows_.Pressed(4) == 1 || arrows_.Pressed(5) == 1 || clickGuard_ < ClickGuardLimit + 1;
}

void SelectionList::Zeit2Tick()
{
    // The flag stays set while a page is moved, so FastPageBusy() reports true meanwhile and a
    // nested tick skips the paging.
    if (fastPageBusy_ == 0) {
        fastPageBusy_ = 1;
        if (arrows_.Pressed(4) == 1) {
            PageForward();
        } else if (arrows_.Pressed(5) == 1) {
            PageBack();
        }
        fastPageBusy_ = 0;
    }
    // Counts up to ClickGuardLimit + 1 and stops there, so the counter never climbs without end
    // while the tick runs for the arrows.
    if (clickGuard_ < ClickGuardLimit + 1) {
        ++clickGuard_;
    }
}

}  // namespace reduduz
