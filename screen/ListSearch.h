// What the search window does to the selection list while a guest types: after each key the
// list shows the songs the text finds; "Show" keeps that list as the list choice, "Cancel" (or
// the window's time-out) brings back the list that was shown before, where it stood. The window
// itself is a Qt window of panel/; this is its logic, tested without a window.
// Window thread only.
#pragma once

#include <string_view>

#include "screen/FilterControls.h"
#include "screen/SelectionList.h"

namespace reduduz {

class ListSearch {
public:
    /// The list and the filters must outlive the search.
    ListSearch(SelectionList& list, FilterControls& filters);
    ListSearch(const ListSearch&) = delete;
    ListSearch& operator=(const ListSearch&) = delete;

    /// The search window opens: what the keys search is made ready for the order in force.
    void Begin();
    /// The text typed so far: the list shows what it finds, from the top, in the order in force.
    /// A text without a word shows the list from before the search again.
    void Type(std::string_view typed);
    /// "Show": what the text found stays, as the list choice the sort, letter and page buttons
    /// act on; without a word typed, the list from before stays.
    void Keep();
    /// "Cancel" and the time-out: the list from before comes back, where it stood.
    void Cancel();

private:
    SelectionList& list_;
    FilterControls& filters_;
};

}  // namespace reduduz
