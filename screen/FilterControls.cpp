/*
 * Wires the letter buttons, the `genrebutton1` set and the ten name labels to handlers that change
 * what the selection list shows. The selector, sort order, name mode and two page offsets kept
 * here feed each rebuild, and each rebuild goes through Rebuild, which puts the list at its top,
 * records the new selector and enables the window that the caller disabled. The genre buttons come
 * in pairs that Swap exchanges, so the button shown tells which order or mode is in force. A
 * pressed flag per name label makes a press that is dragged out and released outside choose
 * nothing.
 */
#include "screen/FilterControls.h"

#include <string>
#include <string_view>

#include "catalogue/Genres.h"
#include "catalogue/NameOrder.h"

namespace reduduz {

namespace {

// genrebutton1 indices
constexpr int SortedByArtist = 0;
// Each in-force index pairs with the offer index after it (0/1, 2/3, 7/8, 9/10); Swap shows one of
// a pair and hides the other.
constexpr int OfferArtist = 1;
constexpr int SortedByTitle = 2;
constexpr int OfferTitle = 3;
constexpr int NextTen = 4;
constexpr int PreviousTen = 5;
constexpr int AllSongsButton = 6;
constexpr int GenresInForce = 7;
constexpr int OfferGenres = 8;
constexpr int GroupsInForce = 9;
constexpr int OfferGroups = 10;

// A genre's selector is this base plus its list position, a group's the group base plus its own;
// label 3 on genre page 20 gives 10 + 20 + 3 = 33.
constexpr int GenreSelectorBase = 10;
constexpr int GroupSelectorBase = 200;

/// The first 30 characters of a genre list item, without the spaces at both ends.
std::string NameText(std::string_view item)
{
    // substr takes a shorter item whole; an empty or all-space item gives an empty caption.
    item = item.substr(0, 30);
    const std::size_t first = item.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-space character exists here, so find_last_not_of cannot return npos: "  Rock  " gives
    // "Rock".
    return std::string(item.substr(first, item.find_last_not_of(' ') - first + 1));
}

}  // namespace

FilterControls::FilterControls(Screen& screen, PictureButtons& letters,
                               PictureButtons& genreButtons, SelectionList& list,
                               const Library& library)
    : screen_(screen),
      genreButtons_(genreButtons),
      list_(list),
      library_(library),
      namePressed_(NameLabelCount, 0)
{
    letters.SetAction([this](int letter) { LetterJump(letter); });
    genreButtons_.SetAction([this](int index) { GenreButton(index); });
    // Each handler captures its label index j, which also indexes namePressed_.
    for (int j = 0; j < NameLabelCount; ++j) {
        screen_("genreauswahl", j)
            .OnPress([this, j](const MouseEvent&) { NamePress(j); })
            .OnMove([this, j](const MouseEvent& e) { NameMove(j, e); })
            .OnRelease([this, j](const MouseEvent& e) { NameRelease(j, e); })
            .OnCaptureLost([this, j] {
                // Only a label still marked pressed is reset, so a capture loss after the release
                // changes nothing.
                if (namePressed_[static_cast<std::size_t>(j)] == 1) {
                    NameUnpress(j);
                }
            });
    }
}

void FilterControls::ResetPageOffsets() noexcept
{
    genrePage_ = 0;
    groupPage_ = 0;
}

void FilterControls::ShowGenrePage()
{
    const std::vector<std::string>& genres = GenreList();
    for (int j = 0; j < NameLabelCount; ++j) {
        // On the last pages p can pass GenreCount; those labels are blanked.
        const int p = genrePage_ + j;
        screen_("genreauswahl", j)
            .SetCaption(p >= 0 && p < GenreCount ? NameText(genres[static_cast<std::size_t>(p)])
                                                 : std::string());
    }
}

void FilterControls::ShowGroupPage()
{
    const GroupList& groups = library_.groupList;
    for (int j = 0; j < NameLabelCount; ++j) {
        const int p = groupPage_ + j;
        screen_("genreauswahl", j)
            .SetCaption(groups.Count() > p ? groups.GroupLabelText(p) : std::string());
    }
}

void FilterControls::SetGenreLabelColours(Rgb colour)
{
    for (int j = 0; j < NameLabelCount; ++j) {
        screen_("genreauswahl", j).SetColour(colour);
    }
}

void FilterControls::LetterJump(int letter)
{
    const SongItems& items = list_.Songs().items;
    const char wanted = static_cast<char>('A' + letter);
    const int n = static_cast<int>(items.size());
    // When no song begins with the letter, the list stays where it stands.
    for (int index = 0; index < n; ++index) {
        // Accented and other forms of the letter sort with it, so they are found with it.
        if (BeginsWithLetter(items[static_cast<std::size_t>(index)], wanted)) {
            // The found song goes to the top unless fewer than a page of lines would follow it;
            // then the last full page shows, or the top when the list is shorter than a page: with
            // 50 songs and a match at 48, the offset becomes 50 - LineCount.
            int offset = index;
            if (n - SelectionList::LineCount < offset) {
                offset = n >= SelectionList::LineCount ? n - SelectionList::LineCount : 0;
            }
            list_.SetOffset(offset);
            list_.ShowSongPage(offset);
            return;
        }
    }
}

void FilterControls::Swap(int shown, int hidden)
{
    genreButtons_.Button(shown).SetVisible(true);
    genreButtons_.Button(hidden).SetVisible(false);
    genreButtons_.Twin(hidden).SetVisible(false);
}

void FilterControls::SortByArtistButton()
{
    // The window stays disabled from here until Rebuild shows the new list.
    screen_.SetEnabled(false);
    Swap(SortedByArtist, OfferArtist);
    Swap(OfferTitle, SortedByTitle);
    // The genre or group in force is kept; only the order changes.
    order_ = SortByArtist;
    Rebuild(selector_, order_);
}

void FilterControls::SortByTitleButton()
{
    screen_.SetEnabled(false);
    Swap(SortedByTitle, OfferTitle);
    Swap(OfferArtist, SortedByArtist);
    order_ = SortByTitle;
    Rebuild(selector_, order_);
}

void FilterControls::AllSongs()
{
    screen_.SetEnabled(false);
    // The sort order in force is kept while the selector becomes 1.
    Rebuild(1, order_);
}

void FilterControls::GenreModeButton()
{
    Swap(GenresInForce, OfferGenres);
    Swap(OfferGroups, GroupsInForce);
    mode_ = NameMode::Genres;
    // A change of mode always starts at that mode's first page.
    genrePage_ = 0;
    ShowGenrePage();
}

void FilterControls::GroupModeButton()
{
    Swap(GroupsInForce, OfferGroups);
    Swap(OfferGenres, GenresInForce);
    mode_ = NameMode::Groups;
    groupPage_ = 0;
    ShowGroupPage();
}

void FilterControls::NextNames()
{
    if (mode_ == NameMode::Genres) {
        genrePage_ += NameLabelCount;
        // Paging is clamped at LastGenrePage: 130 goes to 140, and 140 goes to 150 and back to
        // 140.
        if (genrePage_ > LastGenrePage) {
            genrePage_ = LastGenrePage;
        }
        ShowGenrePage();
    } else {
        groupPage_ += NameLabelCount;
        // The step is undone when the new page would start past the last group: with 25 groups, 20
        // goes to 30, 25 < 31 holds, and the offset stays 20.
        if (library_.groupList.Count() < groupPage_ + 1) {
            groupPage_ -= NameLabelCount;  // no group on that page
        }
        ShowGroupPage();
    }
}

void FilterControls::PreviousNames()
{
    // A reference to the offset of the mode in force, so one clamp at 0 serves both modes.
    int& page = mode_ == NameMode::Genres ? genrePage_ : groupPage_;
    page -= NameLabelCount;
    if (page < 0) {
        page = 0;
    }
    if (mode_ == NameMode::Genres) {
        ShowGenrePage();
    } else {
        ShowGroupPage();
    }
}

void FilterControls::ChooseName(int label)
{
    // ChooseName is public, so it carries its own guard against a rebuild under way.
    if (list_.Rebuilding()) {
        return;
    }
    screen_.SetEnabled(false);
    const bool genres = mode_ == NameMode::Genres;
    const int base = genres ? GenreSelectorBase : GroupSelectorBase;
    const int page = genres ? genrePage_ : groupPage_;
    // The selector is base plus the absolute position of the name: label 2 on group page 10 gives
    // 200 + 10 + 2 = 212.
    Rebuild(label + page + base, order_);
}

void FilterControls::Rebuild(ListSelector selector, SortOrder order)
{
    // The offset goes to 0 before the build, and selector_ is recorded only after it.
    list_.SetOffset(0);
    list_.RebuildSongList(selector, order);
    selector_ = selector;
    list_.ShowSongPage(0);
    // Mouse input that came during the build is run now, with the window still disabled, so
    // that it is dropped: a click aimed at a line of the old list must not act on the new one.
    list_.DropPendingInput();
    screen_.SetEnabled(true);
}

void FilterControls::GenreButton(int index)
{
    // The start-up builds the first list with the window enabled; a choice made meanwhile
    // would build the list under construction again, or be undone by the start-up.
    if (list_.Rebuilding()) {
        return;
    }
    switch (index) {
    case OfferArtist:
        SortByArtistButton();
        break;
    case OfferTitle:
        SortByTitleButton();
        break;
    case NextTen:
        NextNames();
        break;
    case PreviousTen:
        PreviousNames();
        break;
    case AllSongsButton:
        AllSongs();
        break;
    case OfferGenres:
        GenreModeButton();
        break;
    case OfferGroups:
        GroupModeButton();
        break;
    default:
        break;  // the order or mode in force: nothing to change
    }
}

void FilterControls::NamePress(int label)
{
    // The flag set here is what lets NameMove and the capture-loss handler act on this label.
    namePressed_[static_cast<std::size_t>(label)] = 1;
    screen_("genreauswahl", label).SetColour(NameColourPressed);
}

void FilterControls::NameMove(int label, const MouseEvent& event)
{
    // A move with no earlier press on this label is ignored; otherwise the colour follows whether
    // the pointer is inside, where the top edge (y 0) counts as outside.
    if (namePressed_[static_cast<std::size_t>(label)] != 1) {
        return;
    }
    ElementRef name = screen_("genreauswahl", label);
    name.SetColour(IsInside(event.x, event.y, name.Width(), name.Height()) ? NameColourPressed
                                                                           : NameColourReleased);
}

void FilterControls::NameUnpress(int label)
{
    namePressed_[static_cast<std::size_t>(label)] = 0;
    screen_("genreauswahl", label).SetColour(NameColourReleased);
}

void FilterControls::NameRelease(int label, const MouseEvent& event)
{
    // The press is ended on every release, inside or outside, before any choice is made.
    NameUnpress(label);
    ElementRef name = screen_("genreauswahl", label);
    // A blank label, past the last genre or group, never chooses anything.
    if (IsInside(event.x, event.y, name.Width(), name.Height()) && !name.Caption().empty()) {
        ChooseName(label);
    }
}

}  // namespace reduduz
