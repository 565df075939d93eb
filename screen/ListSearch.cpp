/*
 * Drives the selection list through a search while keys arrive. Type sets the pre-search list
 * aside only once, on the first worded text. Keep drops that list and makes the search the
 * filters' selector. Cancel restores it.
 */
#include "screen/ListSearch.h"

#include <string>

#include "catalogue/SearchList.h"
#include "catalogue/SongSearch.h"

namespace reduduz {

ListSearch::ListSearch(SelectionList& list, FilterControls& filters) : list_(list), filters_(filters) {}

void ListSearch::Begin()
{
    if (!list_.Rebuilding()) {
        list_.PrepareSearch(filters_.Order());
    }
}

void ListSearch::Type(std::string_view typed)
{
    if (list_.Rebuilding()) {
        return;
    }
    if (ParseSearch(typed).empty()) {
        list_.RestoreList();
        return;
    }
    // Set aside once only, so later keys keep the pre-search list.
    if (!list_.HasListAside()) {
        list_.SetListAside();
    }
    list_.SetSearchText(std::string(typed));
    list_.SetOffset(0);
    // Rebuilds from offset 0.
    list_.RebuildSongList(SearchSelector, filters_.Order());
    list_.ShowSongPage(0);
}

void ListSearch::Keep()
{
    if (!list_.HasListAside()) {
        return;  // nothing was searched: the list from before is shown
    }
    list_.DropListAside();
    filters_.SetSelector(SearchSelector);
}

void ListSearch::Cancel()
{
    list_.RestoreList();
}

}  // namespace reduduz
