// Keeps the main screen in step with the group editor: the group names on the name labels, and
// the song list while it shows a group. The screen is disabled while the panel is open, so the
// group it shows can change only through the edits followed here.
#pragma once

#include "panel/GroupEdits.h"

namespace reduduz {

class MusicBox;

class MainScreenGroups {
public:
    explicit MainScreenGroups(MusicBox& box) : box_(box) {}

    /// The panel was shown: remember which group, if any, the song list shows.
    void PanelShown();

    /// After an edit: the name labels show the new rows when groups are in force; a list that
    /// shows a group follows it to its new position, is built again when its genres changed,
    /// and shows all songs when it was removed.
    void Follow(const GroupEdit& edit);

    /// The group the song list shows, by number; 0 when it shows no group.
    [[nodiscard]] int ShownGroup() const noexcept { return shownGroup_; }

private:
    void RebuildList();

    MusicBox& box_;
    int shownGroup_ = 0;
    bool rebuildAgain_ = false;
};

}  // namespace reduduz
