#include "panel/MainScreenGroups.h"

#include "screen/MusicBox.h"

namespace reduduz {

namespace {

constexpr ListSelector GroupSelectorBase = 200;
constexpr ListSelector AllSongs = 1;

}  // namespace

void MainScreenGroups::PanelShown()
{
    const ListSelector selector = box_.Filters().Selector();
    shownGroup_ = selector >= GroupSelectorBase
                      ? box_.GetLibrary().groupList.GroupAt(selector - GroupSelectorBase)
                      : 0;
}

void MainScreenGroups::Follow(const GroupEdit& edit)
{
    FilterControls& filters = box_.Filters();
    const GroupList& list = box_.GetLibrary().groupList;
    if (filters.Mode() == NameMode::Groups) {
        // After a removal the page may lie past the last group: step back to one with names.
        while (filters.GroupPageOffset() > 0 && filters.GroupPageOffset() >= list.Count()) {
            filters.PreviousNames();
        }
        filters.ShowGroupPage();
    }

    if (shownGroup_ == 0) {
        return;
    }
    bool rebuild = edit.kind == GroupEdit::Kind::MembersChanged && edit.group == shownGroup_;
    if (edit.kind == GroupEdit::Kind::Removed) {
        if (edit.group == shownGroup_) {
            shownGroup_ = 0;
            rebuild = true;
        } else if (edit.group < shownGroup_) {
            --shownGroup_;
        }
    }
    ListSelector selector = AllSongs;
    for (int p = 0; p < list.Count(); ++p) {
        if (list.GroupAt(p) == shownGroup_) {
            selector = GroupSelectorBase + p;
        }
    }
    filters.SetSelector(selector);
    if (rebuild) {
        RebuildList();
    }
}

void MainScreenGroups::RebuildList()
{
    SelectionList& songs = box_.Selection();
    if (songs.Rebuilding()) {
        // An edit made while the list is being built (the build lets the panel's events run):
        // build once more when it is done.
        rebuildAgain_ = true;
        return;
    }
    do {
        rebuildAgain_ = false;
        songs.SetOffset(0);
        songs.RebuildSongList(box_.Filters().Selector(), box_.Filters().Order());
        songs.ShowSongPage(0);
    } while (rebuildAgain_);
}

}  // namespace reduduz
