// Everything the jukebox knows for the whole run: the settings and data files as loaded,
// the song catalogue and the problem lists found by the start-up scan, and the group list.
// Created once by main() and handed by reference to those that need it.
#pragma once

#include "catalogue/GroupList.h"
#include "catalogue/SongCatalogue.h"
#include "settings/Settings.h"

namespace reduduz {

struct Library {
    Settings settings;
    DirectoryList directories;
    GenreGroups groups;
    GroupList groupList;  ///< rebuilt from `groups` whenever they change
    SongCatalogue catalogue;
    ProblemLists problems;
};

}  // namespace reduduz
