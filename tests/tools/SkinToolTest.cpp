// The skin generator: every picture of the layout at its size, 1x and 2x, pressed twins that
// look pressed, an animation that moves, pointers with their tip on the hotspot.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// Element sizes in twips as the layout tables give them (with the full-extent bars).
struct Expected {
  // Sizes are in twips; Pixels converts them to pixel sizes.
  std::string file;
  int widthTwips, heightTwips;
};

// Builds 137 names: 15 single pictures, 49 pairs of ...1_i and ...2_i pictures, and 24 animation
// frames.
std::vector<Expected> ExpectedPictures() {
  std::vector<Expected> e{{"background", 15360, 11520}, {"center1", 225, 300}, {"center2", 225, 300},
                          {"configbutton1", 600, 590},  {"configbutton2", 600, 590},
                          {"searchbutton1", 495, 495},  {"searchbutton2", 495, 495},
                          {"balken1", 4980, 500},       {"balken2", 4980, 500},
                          {"lautstaerke1", 1950, 2460}, {"lautstaerke2", 1950, 2460},
                          {"balance1", 1410, 2480},     {"balance2", 1080, 260},
                          {"anzeige_fading", 1455, 210}, {"cancelbalken", 2190, 200}};
  // Adds both variants of a button at one size, such as "alphabutton1_0" and "alphabutton2_0".
  auto pair = [&](const std::string& set, int i, int w, int h) {
    e.push_back({set + "1_" + std::to_string(i), w, h});
    e.push_back({set + "2_" + std::to_string(i), w, h});
  };
  for (int i = 0; i < 26; ++i) pair("alphabutton", i, 270, 260);
  const int arrowWidths[] = {400, 400, 2250, 2250, 770, 770};
  for (int i = 0; i < 6; ++i) pair("pfeilbutton", i, arrowWidths[i], 290);
  const int genreWidths[] = {2070, 2070, 2070, 2070, 400, 400, 480, 1230, 1230, 1230, 1230};
  for (int i = 0; i < 11; ++i) pair("genrebutton", i, genreWidths[i], 290);
  const int playSizes[][2] = {{840, 840}, {840, 840}, {540, 530}, {540, 530}, {540, 530}, {840, 840}};
  for (int i = 0; i < 6; ++i) pair("playbuttons", i, playSizes[i][0], playSizes[i][1]);
  for (int f = 0; f < 24; ++f) e.push_back({"animation_bilder_" + std::to_string(f), 855, 495});
  return e;
}

// Divides by 15 and rounds to nearest through the +7. For example, 590 twips gives 597 ÷ 15 = 39,
// and 225 gives 15.
int Pixels(int twips) { return (twips + 7) / 15; }

// A missing or unreadable file gives a null QImage, which the size test asserts against.
QImage Load(const QString& dir, const std::string& file) {
  return QImage(QDir(dir).filePath(QString::fromStdString(file) + ".png"));
}

// Fraction of pixels whose colour differs noticeably between two pictures of one size.
double DifferentShare(const QImage& a, const QImage& b) {
  // Both pictures are converted to one format so pixel() returns comparable ARGB values.
  const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
  int differing = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      // Sums the channel differences, from 0 to 1020. A pixel counts as differing above 24.
      const int d = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                    std::abs(qAlpha(p) - qAlpha(q));
      if (d > 24) ++differing;
    }
  return double(differing) / (x.width() * x.height());
}

// Runs the skin tool once per suite into a temporary folder and keeps its exit status. The tests
// check status_ themselves, because a setup failure would not stop them.
class GeneratedSkin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    const std::string command = std::string(SKIN_TOOL) + " '" + folder_->path().toStdString() + "' >/dev/null 2>&1";
    status_ = std::system(command.c_str());
  }
  // Deleting the QTemporaryDir removes the folder and the pictures in it.
  static void TearDownTestSuite() { delete folder_; }
  static QString Dir() { return folder_->path(); }
  static inline QTemporaryDir* folder_ = nullptr;
  static inline int status_ = -1;
};

// Both the freshly drawn skin and the committed one must fit the layout.
class SkinFolder : public GeneratedSkin, public ::testing::WithParamInterface<bool> {
 protected:
  // true reads the committed skin folder; false reads the freshly generated one. SkinFolder
  // inherits the suite setup, so the generator also runs for this suite.
  QString Folder() const { return GetParam() ? QString(COMMITTED_SKIN_DIR) : Dir(); }
};

TEST_P(SkinFolder, HoldsEveryPictureAtItsLayoutSizeAndTwiceThatAt2x) {
  ASSERT_EQ(status_, 0);
  for (const Expected& e : ExpectedPictures()) {
    SCOPED_TRACE(e.file);
    const QImage one = Load(Folder(), e.file), two = Load(Folder(), e.file + "@2x");
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull());
    EXPECT_EQ(one.size(), QSize(Pixels(e.widthTwips), Pixels(e.heightTwips)));
    // Each @2x picture is exactly twice its 1x picture in both directions.
    EXPECT_EQ(two.size(), one.size() * 2);
  }
  for (int p = 0; p < 4; ++p) {
    const std::string file = "mauszeiger_" + std::to_string(p);
    SCOPED_TRACE(file);
    // The four pointers have fixed sizes of 32×32, and 64×64 at 2x, instead of layout sizes.
    EXPECT_EQ(Load(Folder(), file).size(), QSize(32, 32));
    EXPECT_EQ(Load(Folder(), file + "@2x").size(), QSize(64, 64));
  }
}

TEST_P(SkinFolder, HoldsNoPictureTheLayoutDoesNotName) {
  std::map<QString, bool> known;
  for (const Expected& e : ExpectedPictures()) known[QString::fromStdString(e.file)] = true;
  for (int p = 0; p < 4; ++p) known[QStringLiteral("mauszeiger_%1").arg(p)] = true;
  for (const QString& name : QDir(Folder()).entryList({"*.png"}, QDir::Files)) {
    QString base = name.chopped(4);
    // Strips ".png", then any "@2x", so both scales are checked against the same known name.
    if (base.endsWith("@2x")) base.chop(3);
    EXPECT_TRUE(known.count(base)) << name.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(FreshAndCommitted, SkinFolder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Committed" : "Generated"; });

// Every pressed twin must differ from its button in more than a quarter of its pixels.
TEST_F(GeneratedSkin, EveryPressedTwinLooksDifferentFromItsButton) {
  ASSERT_EQ(status_, 0);
  std::vector<std::pair<std::string, std::string>> pairs{{"configbutton1", "configbutton2"}, {"center1", "center2"},
                                                          {"searchbutton1", "searchbutton2"}};
  const std::pair<const char*, int> sets[] = {{"alphabutton", 26}, {"pfeilbutton", 6}, {"genrebutton", 11}, {"playbuttons", 6}};
  for (const auto& [set, count] : sets)
    for (int i = 0; i < count; ++i)
      pairs.push_back({std::string(set) + "1_" + std::to_string(i), std::string(set) + "2_" + std::to_string(i)});
  for (const auto& [button, twin] : pairs) {
    SCOPED_TRACE(button);
    EXPECT_GT(DifferentShare(Load(Dir(), button), Load(Dir(), twin)), 0.25);
  }
}

TEST_F(GeneratedSkin, OfferedAndInForceChoicesLookDifferent) {
  // Each pair is an in-force choice and its offered form. These must differ in more than half
  // their pixels, which is stricter than for pressed twins.
  const std::pair<const char*, const char*> pairs[] = {{"genrebutton1_0", "genrebutton1_1"},
                                                       {"genrebutton1_2", "genrebutton1_3"},
                                                       {"genrebutton1_7", "genrebutton1_8"},
                                                       {"genrebutton1_9", "genrebutton1_10"}};
  for (const auto& [inForce, offered] : pairs) {
    SCOPED_TRACE(inForce);
    EXPECT_GT(DifferentShare(Load(Dir(), inForce), Load(Dir(), offered)), 0.5);
  }
}

TEST_F(GeneratedSkin, AnimationMovesFromEveryFrameToTheNextAndBackToTheFirst) {
  for (int f = 0; f < 24; ++f) {
    SCOPED_TRACE(f);
    const QImage now = Load(Dir(), "animation_bilder_" + std::to_string(f));
    // The modulo wraps frame 23 to frame 0, so the loop back to the start must also move.
    const QImage next = Load(Dir(), "animation_bilder_" + std::to_string((f + 1) % 24));
    EXPECT_GT(DifferentShare(now, next), 0.02);
  }
}

TEST_F(GeneratedSkin, PointersHaveTheirTipOnTheHotspotAndDifferFromEachOther) {
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    const QImage pointer = Load(Dir(), "mauszeiger_" + std::to_string(p));
    // The top-left pixel must be mostly opaque at both scales, which puts the pointer's tip there.
    EXPECT_GT(qAlpha(pointer.pixel(0, 0)), 128);
    EXPECT_GT(qAlpha(Load(Dir(), "mauszeiger_" + std::to_string(p) + "@2x").pixel(0, 0)), 128);
    // Each pointer is compared with every earlier one, which makes six comparisons for four
    // pointers.
    for (int q = 0; q < p; ++q) EXPECT_GT(DifferentShare(pointer, Load(Dir(), "mauszeiger_" + std::to_string(q))), 0.03);
  }
}

TEST(SkinTool, PreviewShowsTheWholeScreen) {
  QTemporaryDir dir;
  const QString out = dir.filePath("preview.png");
  // The --preview call writes a picture of the committed skin to out.
  const std::string command = std::string(SKIN_TOOL) + " --preview '" + out.toStdString() + "' '" +
                              COMMITTED_SKIN_DIR + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The preview has the full screen size of 1024×768.
  EXPECT_EQ(QImage(out).size(), QSize(1024, 768));
}

TEST(SkinTool, RefusesAnUnknownCall) {
  const std::string command = std::string(SKIN_TOOL) + " --nonsense >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // An unknown option exits with status 2, as wrong calls to the demo tool do.
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
