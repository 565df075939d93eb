// A main window over a small catalogue, for the tests of the selection list and the filter
// controls, with helpers that click elements the way a user does.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/Library.h"
#include "screen/MusicBox.h"
#include "tests/screen/FakeMeasurer.h"

namespace reduduz::test {

/// Calls a hook on every pass of the event loop, e.g. to see the window's state then.
class HookPump : public EventPump {
public:
    void ProcessEvents() override
    {
        ++processed;
        if (hook) {
            hook();
        }
    }
    void PaintPending() override {}
    std::function<void()> hook;
    int processed = 0;
};

/// "Artist 007" and so on: sorts in song-number order.
inline std::string Numbered(const char* word, int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "%s %03d", word, n);
    return text;
}

class ListFixture : public ::testing::Test {
protected:
    /// Songs 1 .. n with artist "Artist nnn" and title "Title nnn".
    void FillNumbered(int n)
    {
        for (int i = 1; i <= n; ++i) {
            library.catalogue.songs.push_back(
                Song{Numbered("Title", i), Numbered("Artist", i), 17, "/m/" + std::to_string(i), 0, 180});
        }
    }
    void AddSong(std::string artist, std::string title, std::uint8_t genre = 17, int seconds = 180,
                 int plays = 0)
    {
        library.catalogue.songs.push_back(Song{std::move(title), std::move(artist), genre, "/m/x", plays, seconds});
    }
    void SetGroups(const std::vector<std::pair<std::string, std::string>>& groups)
    {
        for (const auto& [name, members] : groups) {
            library.groups.names.push_back(name);
            library.groups.members.push_back(members);
        }
        library.groupList.Build(library.groups);
    }
    /// The state the start-up leaves: all songs by artist, the first page, the first genres.
    void ShowAllSongs()
    {
        box.Selection().RebuildSongList(1, SortByArtist);
        box.Selection().SetOffset(0);
        box.Selection().ShowSongPage(0);
        box.Filters().SetGenreLabelColours(NameColourAfterStartup);
        box.Filters().ShowGenrePage();
    }

    /// Press and release in the middle of an element (with a caption, for a label).
    void Click(std::string_view name, MouseButton button = MouseButton::Left)
    {
        const Element& e = screen.Get(name);
        const int x = e.rect.left + e.rect.width / 2;
        const int y = e.rect.top + e.rect.height / 2;
        screen.MousePress(x, y, button);
        screen.MouseRelease(x, y, button);
    }
    void Click(std::string_view base, int index) { Click(IndexedName(base, index)); }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < SelectionList::LineCount; ++i) {
            lines.push_back(screen.Get(IndexedName("auswahl", i)).caption);
        }
        return lines;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int j = 0; j < FilterControls::NameLabelCount; ++j) {
            names.push_back(screen.Get(IndexedName("genreauswahl", j)).caption);
        }
        return names;
    }
    const std::string& Caption(std::string_view name) const { return screen.Get(name).caption; }
    bool Shown(std::string_view base, int index) const { return screen.Get(IndexedName(base, index)).visible; }

    FakeMeasurer measurer;
    HookPump pump;
    Library library;
    MusicBox box{measurer, pump, library};
    Screen& screen = box.GetScreen();
};

}  // namespace reduduz::test
