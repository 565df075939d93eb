#include "screen/MainLayout.h"

#include <array>
#include <set>

namespace reduduz {

namespace {

const Font InfoFont{"Haettenschweiler", 9.75, true};

// Where the rooms of the labels end on the right, in twips: inside the panels of the skin.
constexpr int TitleRight = 15000;        // the title strip
// A queued title is removed by a release to the right of its text: 60 pixels stay free for it
// before the screen's edge, however long the title.
constexpr int QueueRight = DesignWidthTwips - 60 * TwipsPerPixel;
constexpr int ListRight = 7440;          // the list panel
constexpr int InfoDisplayRight = 7200;   // the display of the list line under the pointer
constexpr int GenreLeftRight = 10380;    // the genre panel's left column, before its divider
constexpr int GenreRightRight = 12450;   // its right column
constexpr int InfoGap = 90;              // between a value and the caption right of it

constexpr int ListPitch = 405;
constexpr int GenrePitch = 330;
constexpr int QueueTop = 1095;  // `playlist(0)`, under the title
// Below the last queue slot: the display of the current or queued song.
constexpr int QueueBottom = 4350;

Element Label(std::string name, int left, int top, Font font, Rgb colour, std::string caption,
              LabelRoom room = {})
{
    Element e;
    e.room = room;
    e.name = std::move(name);
    e.kind = ElementKind::Label;
    e.rect = {left, top, 0, 0};
    e.font = std::move(font);
    e.colour = colour;
    e.caption = std::move(caption);
    return e;
}

Element Picture(std::string name, TwipRect rect, bool visible)
{
    Element e;
    e.picture = PictureNameFor(name);
    e.name = std::move(name);
    e.kind = ElementKind::Picture;
    e.rect = rect;
    e.visible = visible;
    return e;
}

void AddInfoLabels(Screen& screen)
{
    struct Row {
        const char* name;
        int left, top;
        const char* caption;
        bool value;
        int right = 0;  ///< where the room ends; 0 for a label without a room
    };
    static constexpr std::array rows{
        Row{"label4", 360, 2880, "Showing", false},
        Row{"anzahl_angezeigt", 1050, 2880, "0", true},
        Row{"text_songs", 1200, 2880, "songs out of", false},
        Row{"anzahl_gesamt", 2220, 2880, "0", true},
        Row{"Label3", 360, 3105, "Sort-criteria:", false},
        Row{"anzeige_sort", 1480, 3105, "-", true, InfoDisplayRight},
        Row{"Label2", 360, 3310, "Song-genre:", false},
        Row{"anzeige_genre", 1350, 3315, "-", true, 3930 - InfoGap},
        Row{"Label5", 3930, 3310, "Song-length:", false},
        Row{"anzeige_laenge", 4960, 3315, "-", true},
        Row{"Label6", 5520, 3315, "PCounter:", false},
        Row{"anzeige_counter", 6350, 3310, "-", true},
        Row{"Label12", 7800, 4420, "Song-genre:", false},
        Row{"anzeige_genre2", 8790, 4420, "-", true, 11370 - InfoGap},
        Row{"Label11", 11370, 4420, "Song-length:", false},
        Row{"anzeige_laenge2", 12405, 4420, "-", true},
        Row{"Label8", 13370, 4420, "PCounter:", false},
        Row{"anzeige_counter2", 14200, 4420, "-", true},
        Row{"Label9", 11160, 4630, "Playlist-length:", false},
        Row{"anzeige_playlistlaenge", 12405, 4635, "0:00", true},
        Row{"Label7", 13370, 4635, "TCounter:", false},
        Row{"tcounter", 14200, 4635, "0", true},
    };
    for (const Row& r : rows) {
        const LabelRoom room{r.right > 0 ? r.right - r.left : 0, 0};
        screen.Add(Label(r.name, r.left, r.top, InfoFont, r.value ? InfoValueColour : InfoCaptionColour,
                         r.caption, room));
    }
}

void AddOtherLabels(Screen& screen)
{
    screen.Add(Label("aktuell", 2400, 360, {"Institution", 36, true}, {0, 204, 255},
                     "- no song selected -", {TitleRight - 2400, QueueTop - 360}));
    screen.Add(Label("zaehler", 380, 1290, {"Shatter", 42, false}, {176, 0, 0}, "0:00"));
    Element error = Label("fehlerinfo", 10080, 5280, InfoFont, {255, 0, 0}, "");
    error.background = Rgb{0, 0, 0};
    screen.Add(std::move(error));

    for (int i = 0; i <= 16; ++i) {
        screen.Add(Label(IndexedName("auswahl", i), 330, 3675 + ListPitch * i,
                         {"Institution", 20.25, true}, AuswahlColour(i),
                         i == 8 ? ScanningText : "", {ListRight - 330, ListPitch}));
    }

    struct Slot {
        int left, top;
        double size;
        Rgb colour;
    };
    static constexpr std::array slots{
        Slot{4080, 1095, 33, {0, 187, 255}},  Slot{5520, 1800, 27.75, {0, 170, 255}},
        Slot{6720, 2430, 24, {0, 153, 255}},  Slot{7680, 2955, 21.75, {0, 136, 255}},
        Slot{7935, 3420, 20.25, {0, 119, 255}}, Slot{7935, 3840, 20.25, {0, 102, 255}},
    };
    for (int k = 0; k < static_cast<int>(slots.size()); ++k) {
        const Slot& s = slots[static_cast<std::size_t>(k)];
        const int bottom = k + 1 < static_cast<int>(slots.size())
                               ? slots[static_cast<std::size_t>(k) + 1].top
                               : QueueBottom;
        screen.Add(Label(IndexedName("playlist", k), s.left, s.top, {"Institution", s.size, true},
                         s.colour, "", {QueueRight - s.left, bottom - s.top}));
    }

    for (int j = 0; j <= 9; ++j) {
        const int left = j < 5 ? 8355 : 10500;
        const int right = j < 5 ? GenreLeftRight : GenreRightRight;
        const int top = 9165 + GenrePitch * (j % 5);
        screen.Add(Label(IndexedName("genreauswahl", j), left, top, {"Institution", 15.75, false},
                         GenreNameDesignColour, "", {right - left, GenrePitch}));
    }
}

struct ButtonPlace {
    TwipRect rect;
    bool shown;
};

// A set of picture buttons: all buttons, then all their pressed twins, so that each twin
// lies behind its button.
void AddButtonSet(Screen& screen, const char* set1, const char* set2,
                  const std::vector<ButtonPlace>& places, const std::set<int>& twinsShown,
                  bool indexed = true)
{
    for (int i = 0; i < static_cast<int>(places.size()); ++i) {
        const ButtonPlace& p = places[static_cast<std::size_t>(i)];
        screen.Add(Picture(indexed ? IndexedName(set1, i) : set1, p.rect, p.shown));
    }
    for (int i = 0; i < static_cast<int>(places.size()); ++i) {
        const ButtonPlace& p = places[static_cast<std::size_t>(i)];
        screen.Add(Picture(indexed ? IndexedName(set2, i) : set2, p.rect, twinsShown.contains(i)));
    }
}

void AddPictureButtons(Screen& screen)
{
    AddButtonSet(screen, "configbutton1", "configbutton2", {{{14280, 9120, 600, 590}, true}}, {},
                 false);

    std::vector<ButtonPlace> letters;
    std::set<int> allLetters;
    for (int i = 0; i < 26; ++i) {
        letters.push_back({{360 + 270 * i, 11160, 270, 260}, true});
        allLetters.insert(i);
    }
    AddButtonSet(screen, "alphabutton1", "alphabutton2", letters, allLetters);

    AddButtonSet(screen, "pfeilbutton1", "pfeilbutton2",
                 {
                     {{270, 10760, 400, 290}, true},
                     {{690, 10760, 400, 290}, true},
                     {{1240, 10760, 2250, 290}, true},
                     {{3510, 10760, 2250, 290}, true},
                     {{5910, 10760, 770, 290}, true},
                     {{6690, 10760, 770, 290}, true},
                 },
                 {0, 1, 2, 3, 4, 5});

    AddButtonSet(screen, "genrebutton1", "genrebutton2",
                 {
                     {{8310, 11050, 2070, 290}, true},   // sorted by artist, in force
                     {{8310, 11050, 2070, 290}, false},  // sort by artist, offered
                     {{10390, 11050, 2070, 290}, false}, // sorted by title, in force
                     {{10390, 11050, 2070, 290}, true},  // sort by title, offered
                     {{11640, 8750, 400, 290}, true},    // next ten names
                     {{12060, 8750, 400, 290}, true},    // previous ten names
                     {{8310, 8740, 480, 290}, true},     // all songs
                     {{8920, 8750, 1230, 290}, true},    // genre names, in force
                     {{8920, 8750, 1230, 290}, false},   // genre names, offered
                     {{10270, 8750, 1230, 290}, false},  // group names, in force
                     {{10270, 8750, 1230, 290}, true},   // group names, offered
                 },
                 {4, 5, 7, 10});

    AddButtonSet(screen, "playbuttons1", "playbuttons2",
                 {
                     {{13560, 5280, 840, 840}, true},   // fade-out
                     {{13560, 7820, 840, 840}, true},   // fade to next
                     {{14040, 6720, 540, 530}, true},   // pause
                     {{12960, 8925, 540, 530}, true},   // skip
                     {{14040, 6720, 540, 530}, false},  // resume
                     {{13560, 5280, 840, 840}, false},  // fade-in
                 },
                 {});

    AddButtonSet(screen, "center1", "center2", {{{8520, 6710, 225, 300}, true}}, {}, false);
    // Right of the letter buttons, below the list panel and left of the genre panel: where a
    // guest looking for a song looks. Hidden until `Search-Button` shows it.
    AddButtonSet(screen, "searchbutton1", "searchbutton2", {{{SearchButtonLeft, SearchButtonTop, SearchButtonSize, SearchButtonSize}, false}}, {}, false);
}

void AddOtherPictures(Screen& screen)
{
    screen.Add(Picture("balken2", {230, 2340, 15, 500}, true));
    screen.Add(Picture("balken1", {230, 2340, 4980, 500}, true));
    screen.Add(Picture("lautstaerke2", {10350, 5640, 1950, 2460}, true));
    screen.Add(Picture("lautstaerke1", {10350, 5640, 1950, 2460}, true));
    screen.Add(Picture("balance2", {8880, 6750, 1080, 260}, true));
    screen.Add(Picture("balance1", {8940, 5640, 1410, 2480}, true));
    Element animation = Picture("animation", {360, 320, 1995, 710}, true);
    animation.picture = PictureNameFor(IndexedName("animation_bilder", 0));
    screen.Add(std::move(animation));
    for (int f = 0; f < 24; ++f) {
        screen.Add(Picture(IndexedName("animation_bilder", f), {840 + 240 * f, 7800, 855, 495}, false));
    }
    screen.Add(Picture("anzeige_fading", {9760, 8180, 1455, 210}, false));
    screen.Add(Picture("cancelbalken", {7800, 4670, 2190, 200}, false));
    for (int p = 0; p < Screen::PointerCount; ++p) {
        screen.Add(Picture(IndexedName("mauszeiger", p), {1680 + 600 * p, 9000, 540, 540}, false));
    }
}

}  // namespace

void BuildMainLayout(Screen& screen)
{
    AddInfoLabels(screen);
    AddOtherLabels(screen);
    AddPictureButtons(screen);
    AddOtherPictures(screen);
}

}  // namespace reduduz
