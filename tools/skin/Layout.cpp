/*
 * Lists the fixed picture elements of the skin, each with a name, a place and size in twips and
 * when it is shown, and for a few a separate picture extent or a cursor flag. BuildElements adds
 * the buttons as pairs through AddButton, named set + "1" or "2" plus "_index" for indexed sets,
 * then the bars, meters, animation frames, fading lamp and cursors. PictureElements builds the
 * list once and returns the same vector on every call. PixelSize turns an element's twips into the
 * pixel size its picture is drawn at.
 */
#include "Layout.h"

namespace skin {

// Cursor pictures are always 32 x 32 whatever their place. Otherwise a nonzero picture extent wins
// over the placed box, so balken2, placed 15 wide, gets a picture 4980 twips wide.
QSize PictureElement::PixelSize() const {
  if (cursor) return {32, 32};
  return {ToPixels(pictureWidth ? pictureWidth : width), ToPixels(pictureHeight ? pictureHeight : height)};
}

// 15360 x 11520 twips; at the background's twips / 15 that is the 1024 x 768 the ground fills.
QSize BackgroundPixelSize() { return {ToPixels(15360), ToPixels(11520)}; }

namespace {

// A button and its pressed twin, twin listed second so that it lies behind.
void AddButton(std::vector<PictureElement>& out, const QString& set, int index, int left, int top,
               int width, int height, bool shownAtStart, bool twinShownAtStart) {
  // A negative index means an unindexed set: configbutton gives configbutton1 and configbutton2,
  // while alphabutton with index 3 gives alphabutton1_3 and alphabutton2_3.
  const QString suffix = index < 0 ? QString() : QStringLiteral("_%1").arg(index);
  out.push_back({set + "1" + suffix, left, top, width, height, shownAtStart ? Shown::AtStart : Shown::Later});
  out.push_back({set + "2" + suffix, left, top, width, height, twinShownAtStart ? Shown::AtStart : Shown::Later});
}

std::vector<PictureElement> BuildElements() {
  std::vector<PictureElement> e;
  AddButton(e, "configbutton", -1, 14280, 9120, 600, 590, true, false);
  // The letter keys are 270 apart and 270 wide, so they touch edge to edge from 360 to 7380.
  for (int i = 0; i < 26; ++i) AddButton(e, "alphabutton", i, 360 + 270 * i, 11160, 270, 260, true, true);

  struct Arrow { int left, width; };
  // Same order as ArrowButton's indexes: two narrow single-line keys, two wide page keys and two
  // held keys.
  const Arrow arrows[] = {{270, 400}, {690, 400}, {1240, 2250}, {3510, 2250}, {5910, 770}, {6690, 770}};
  for (int i = 0; i < 6; ++i) AddButton(e, "pfeilbutton", i, arrows[i].left, 10760, arrows[i].width, 290, true, true);

  struct Genre { int left, top, width; bool shown, twinShown; };
  const Genre genres[] = {
      {8310, 11050, 2070, true, false},  {8310, 11050, 2070, false, false}, {10390, 11050, 2070, false, false},
      {10390, 11050, 2070, true, false}, {11640, 8750, 400, true, true},    {12060, 8750, 400, true, true},
      {8310, 8740, 480, true, false},    {8920, 8750, 1230, true, true},    {8920, 8750, 1230, false, false},
      {10270, 8750, 1230, false, false}, {10270, 8750, 1230, true, true},
  };
  // Each sort or mode pair shares a place, and one member shows at start. Index 0 over 1 and 3
  // over 2 set artist as the sort in force with title offered; 7 over 8 and 10 over 9 set genres
  // in force with groups offered.
  for (int i = 0; i < 11; ++i)
    AddButton(e, "genrebutton", i, genres[i].left, genres[i].top, genres[i].width, 290, genres[i].shown, genres[i].twinShown);

  struct Play { int left, top, size, height; bool shown; };
  const Play plays[] = {
      {13560, 5280, 840, 840, true},  {13560, 7820, 840, 840, true}, {14040, 6720, 540, 530, true},
      {12960, 8925, 540, 530, true},  {14040, 6720, 540, 530, false}, {13560, 5280, 840, 840, false},
  };
  // The pressed twins of the transport keys are all hidden at start.
  for (int i = 0; i < 6; ++i) AddButton(e, "playbuttons", i, plays[i].left, plays[i].top, plays[i].size, plays[i].height, plays[i].shown, false);
  AddButton(e, "center", -1, 8520, 6710, 225, 300, true, false);
  // Shown only with the search button option on.
  AddButton(e, "searchbutton", -1, 7605, 10875, 495, 495, false, false);

  // The filled bar is drawn cut to a width of 0 to 4980 twips, the volume cover cut to a height of
  // 0 to 2445: both pictures hold the full extent.
  e.push_back({"balken2", 230, 2340, 15, 500, Shown::AtStart, 4980, 500});
  e.push_back({"balken1", 230, 2340, 4980, 500, Shown::AtStart});
  e.push_back({"lautstaerke2", 10350, 5640, 1950, 2460, Shown::AtStart});
  e.push_back({"lautstaerke1", 10350, 5640, 1950, 2460, Shown::AtStart});
  e.push_back({"balance2", 8880, 6750, 1080, 260, Shown::AtStart});
  e.push_back({"balance1", 8940, 5640, 1410, 2480, Shown::AtStart});
  // The 24 animation frames are never shown as elements; their places step by 240 along one row.
  for (int f = 0; f < 24; ++f)
    e.push_back({QStringLiteral("animation_bilder_%1").arg(f), 840 + 240 * f, 7800, 855, 495, Shown::Never});
  e.push_back({"anzeige_fading", 9760, 8180, 1455, 210, Shown::Later});
  e.push_back({"cancelbalken", 7800, 4670, 2190, 200, Shown::Later});
  for (int p = 0; p < 4; ++p) {
    PictureElement pointer{QStringLiteral("mauszeiger_%1").arg(p), 1680 + 600 * p, 9000, 540, 540, Shown::Never};
    // The flag makes PixelSize give 32 x 32 instead of the 540-twip box.
    pointer.cursor = true;
    e.push_back(pointer);
  }
  return e;
}

}  // namespace

const std::vector<PictureElement>& PictureElements() {
  // A function-local static is built on the first call only, and C++ makes that first
  // initialisation thread-safe; later calls return the same vector.
  static const std::vector<PictureElement> elements = BuildElements();
  return elements;
}

}  // namespace skin
