// What the selection list shows and where it stands: the letter buttons, the sort pair, the
// all-songs button, the genre/group mode buttons, the paging of the ten name labels
// `genreauswahl(0..9)` and a click on a name. Everything here runs on the window thread.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/Library.h"
#include "catalogue/SongList.h"
#include "screen/PictureButtons.h"
#include "screen/Screen.h"
#include "screen/SelectionList.h"

namespace reduduz {

/// Colours of the name labels.
inline constexpr Rgb NameColourAfterStartup{0, 180, 0};
inline constexpr Rgb NameColourPressed{0, 250, 0};
inline constexpr Rgb NameColourReleased{0, 170, 0};

enum class NameMode : std::uint8_t { Genres, Groups };

class FilterControls {
public:
    static constexpr int NameLabelCount = 10;
    /// GenrePageOffset of the last genre page, which shows the last eight names.
    static constexpr int LastGenrePage = 140;

    /// Attaches the actions of the letter buttons (`alphabutton1`) and the genre buttons
    /// (`genrebutton1`) and the handlers of the name labels. Everything handed in must
    /// outlive the controls.
    FilterControls(Screen& screen, PictureButtons& letters, PictureButtons& genreButtons,
                   SelectionList& list, const Library& library);
    FilterControls(const FilterControls&) = delete;
    FilterControls& operator=(const FilterControls&) = delete;

    /// What the song list shows: 1 all songs, 10 + p a genre, 200 + p a group.
    [[nodiscard]] ListSelector Selector() const noexcept { return selector_; }
    void SetSelector(ListSelector selector) noexcept { selector_ = selector; }
    /// Artist first while `genrebutton1(0)` is shown, title first while `genrebutton1(2)` is.
    [[nodiscard]] SortOrder Order() const noexcept { return order_; }
    /// Genre mode while `genrebutton1(7)` is shown, group mode while `genrebutton1(9)` is.
    [[nodiscard]] NameMode Mode() const noexcept { return mode_; }

    [[nodiscard]] int GenrePageOffset() const noexcept { return genrePage_; }
    [[nodiscard]] int GroupPageOffset() const noexcept { return groupPage_; }
    /// Both name page offsets back to 0.
    void ResetPageOffsets() noexcept;

    /// Ten genre names from GenrePageOffset on the name labels.
    void ShowGenrePage();
    /// Ten group names from GroupPageOffset on the name labels; blank past the last group.
    void ShowGroupPage();

    /// The fore colour of all ten name labels.
    void SetGenreLabelColours(Rgb colour);

    // The actions, as released inside their buttons.
    void LetterJump(int letter);  ///< letter 0 .. 25 for A .. Z
    void SortByArtistButton();
    void SortByTitleButton();
    void AllSongs();
    void GenreModeButton();
    void GroupModeButton();
    void NextNames();
    void PreviousNames();
    /// A release inside name label j with a caption: the list shows that genre or group.
    void ChooseName(int label);

private:
    void GenreButton(int index);
    void NamePress(int label);
    void NameMove(int label, const MouseEvent& event);
    void NameRelease(int label, const MouseEvent& event);
    /// Pressed flag off, the released colour; also when disabling the window ends the press.
    void NameUnpress(int label);
    /// Disables the window, rebuilds the list from its top for the choice and order, shows
    /// the first page and enables the window again.
    void Rebuild(ListSelector selector, SortOrder order);
    /// Shows `genrebutton1(shown)` and hides `genrebutton1(hidden)` with its pressed twin.
    void Swap(int shown, int hidden);

    Screen& screen_;
    PictureButtons& genreButtons_;
    SelectionList& list_;
    const Library& library_;
    ListSelector selector_ = 1;
    SortOrder order_ = SortByArtist;
    NameMode mode_ = NameMode::Genres;
    int genrePage_ = 0;
    int groupPage_ = 0;
    std::vector<std::uint8_t> namePressed_;
};

}  // namespace reduduz
