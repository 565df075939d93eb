// The report, the viewer and the wait window under the offscreen platform, driven by clicks on
// their real buttons; message boxes are recorded and answered by the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "screen/Screen.h"
#include "settings/MessageBox.h"
#include "tagcheck/FileListViewer.h"
#include "tagcheck/TagChecker.h"
#include "tagcheck/WaitWindow.h"
#include "tests/screen/FakeMeasurer.h"
#include "tests/settings/TestSupport.h"
#include "tests/tagcheck/RepairFixture.h"

namespace reduduz {
namespace {

using testing::Audio;
using testing::Bytes;
using testing::Id3v1;
using testing::Id3v2;
using testing::Join;
using testing::ReadBytes;
using testing::RepairDir;

using test::RecordingMessageBoxes;

// Fixture shared by every test here: it owns the screen, the problem lists, the recorded message
// boxes and two counters, and it builds the checker only when a test first asks for it.
class TagCheckerTest : public ::testing::Test {
protected:
    // screen_ is built over measurer_, which is declared before it and so is already constructed
    // when screen_ is.
    TagCheckerTest() : screen_(measurer_) {}

    /// The tag checker over the lists as they stand; a printer call without a printer set up.
    TagChecker& Checker()
    {
        // The checker is built once and kept until checker_ is reset. A test can therefore fill
        // lists_, or write files, before its first call to Checker().
        if (!checker_) {
            // The last callback counts ends into ended_ instead of ending anything, so a repair
            // test can check that the program would have ended.
            checker_ = std::make_unique<TagChecker>(TagCheckerContext{
                lists_, screen_, nullptr, boxes_,
                [this] {
                    // The printer factory counts each request and returns an empty pointer.
                    // PrintingWithoutAPrinterSaysSo relies on that empty printer to get the
                    // no-printer message.
                    ++printerAsked_;
                    return std::unique_ptr<QPrinter>();
                },
                [this] { ++ended_; }});
        }
        return *checker_;
    }
    ReportWindow& Report() { return Checker().Report(); }
    FileListViewer& Viewer() { return Checker().Viewer(); }

    // Because ASSERT_NE sits inside a void helper, a null button leaves only Click, not the test.
    // The failure is recorded and the click is skipped.
    static void Click(QPushButton* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Finds a count label by its object name, such as "text_muell", and returns the label's
    // current text.
    QString CountText(const char* name) { return Report().findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QStringList ViewerItems()
    {
        QStringList items;
        // Items are copied in list order, so comparisons check their order as well as their
        // content.
        for (int i = 0; i < Viewer().List()->count(); ++i) {
            items.append(Viewer().List()->item(i)->text());
        }
        return items;
    }
    /// The report is up and usable, the main window disabled beneath it.
    void ExpectReportUp()
    {
        EXPECT_TRUE(Report().isVisible());
        EXPECT_TRUE(Report().isEnabled());
        EXPECT_FALSE(Viewer().isVisible());
        EXPECT_FALSE(screen_.Enabled());
    }

    // Members are built in declaration order, so measurer_ must stay above screen_.
    test::FakeMeasurer measurer_;
    Screen screen_;
    ProblemLists lists_;
    RecordingMessageBoxes boxes_;
    int printerAsked_ = 0;
    int ended_ = 0;
    // Declared last, checker_ is destroyed first, before the screen, lists and boxes declared
    // above it.
    std::unique_ptr<TagChecker> checker_;
};

TEST_F(TagCheckerTest, NoReportWhenEveryFileWasAccepted)
{
    // With all four lists empty, no window comes up and the main screen stays enabled.
    Checker().ShowProblemReport();
    EXPECT_FALSE(Report().isVisible());
    EXPECT_TRUE(screen_.Enabled());
}

TEST_F(TagCheckerTest, OneDamagedFileShowsAllFourRowsWithTheirCounts)
{
    lists_.damagedFiles = {"/m/broken.mp3"};
    Checker().ShowProblemReport();

    ExpectReportUp();
    EXPECT_EQ(Report().windowTitle(), "Reduduz Zozadodo   IDChecker");
    EXPECT_EQ(CountText("text_muell"), "1 files are no or damaged mp3-files.");
    EXPECT_EQ(CountText("text_noid"), "0 files don't have the required ID3 V1(1.1)-Tag.");
    EXPECT_EQ(CountText("text_id32"), "0 files are tagged with the incompatible ID3v2-Tag.");
    EXPECT_EQ(CountText("text_idunbekannt"), "0 files have additional data (web-ads or something similar)");
    // These buttons belong to lists that are empty here, yet they are still shown.
    for (const char* name : {"button_noid_anzeigen", "button_id32_drucken", "button_idunknown_entfernen"}) {
        EXPECT_TRUE(Report().findChild<QPushButton*>(QString::fromLatin1(name))->isVisible()) << name;
    }

    // The buttons of the empty lists do nothing at all.
    Click(Report().ShowButton(ProblemList::Untagged));
    Click(Report().PrintButton(ProblemList::Id3v2));
    Click(Report().RepairButton(ProblemList::ExtraData));
    ExpectReportUp();
    EXPECT_TRUE(boxes_.shown.empty());
    // No printer was requested, because the print button of an empty list does nothing.
    EXPECT_EQ(printerAsked_, 0);
}

TEST_F(TagCheckerTest, FourNonEmptyListsAreCountedEach)
{
    // Aggregate order decides which list each group fills. The counts show damaged gets 3,
    // untagged 2, ID3v2 1 and extra data 4, matching text_muell, text_noid, text_id32 and
    // text_idunbekannt.
    lists_ = {{"/a", "/b", "/c"}, {"/d", "/e"}, {"/f"}, {"/g", "/h", "/i", "/j"}};
    Checker().ShowProblemReport();
    EXPECT_TRUE(CountText("text_muell").startsWith("3 files"));
    EXPECT_TRUE(CountText("text_noid").startsWith("2 files"));
    EXPECT_TRUE(CountText("text_id32").startsWith("1 files"));
    EXPECT_TRUE(CountText("text_idunbekannt").startsWith("4 files"));
}

TEST_F(TagCheckerTest, ShowingAListTwiceListsEachFileOnce)
{
    lists_.untaggedFiles = {"/m/z.mp3", "/m/a.mp3", "/m/ä b.mp3"};
    Checker().ShowProblemReport();

    // The second round shows that the viewer's list is refilled, not appended to. Had it appended,
    // round two would show six items instead of three.
    for (int round = 0; round < 2; ++round) {
        Click(Report().ShowButton(ProblemList::Untagged));
        // While the viewer is up, the report is hidden and disabled, and the main screen stays
        // disabled.
        EXPECT_TRUE(Viewer().isVisible());
        EXPECT_FALSE(Report().isVisible());
        EXPECT_FALSE(Report().isEnabled());
        EXPECT_FALSE(screen_.Enabled());
        // In the scan's order, not sorted.
        EXPECT_EQ(ViewerItems(), (QStringList{"/m/z.mp3", "/m/a.mp3", "/m/ä b.mp3"}));
        Click(Viewer().ContinueButton());
        ExpectReportUp();
    }
}

TEST_F(TagCheckerTest, ShowingAnotherListShowsOnlyItsFiles)
{
    lists_.damagedFiles = {"/m/1", "/m/2"};
    lists_.extraDataFiles = {"/m/3"};
    Checker().ShowProblemReport();

    Click(Report().ShowButton(ProblemList::Damaged));
    Click(Viewer().ContinueButton());
    // Only the one extra-data file is shown, with none of the two damaged files from the earlier
    // showing.
    Click(Report().ShowButton(ProblemList::ExtraData));
    EXPECT_EQ(ViewerItems(), QStringList{"/m/3"});
}

TEST_F(TagCheckerTest, NamesThatAreNotUtf8AreShownAsWindows1252)
{
    // Names from a disk written on Windows: the viewer shows letters that can be looked for.
    lists_.damagedFiles = {"/m/caf\xE9.mp3", "/m/\x80 \x96 x.mp3", "/m/caf\xC3\xA9.mp3"};
    Checker().ShowProblemReport();
    Click(Report().ShowButton(ProblemList::Damaged));
    // The lone byte E9 is not valid UTF-8, so it is read as Windows-1252 é. Bytes 80 and 96 become
    // € and –. The third name is valid UTF-8 and gives the same é.
    EXPECT_EQ(ViewerItems(), (QStringList{"/m/café.mp3", "/m/€ – x.mp3", "/m/café.mp3"}));
}

TEST_F(TagCheckerTest, TheViewersCloseBoxIsItsContinue)
{
    lists_.damagedFiles = {"/m/1"};
    Checker().ShowProblemReport();
    Click(Report().ShowButton(ProblemList::Damaged));

    // Closing the viewer window brings the report back just as its Continue button does.
    Viewer().close();
    ExpectReportUp();
}

TEST_F(TagCheckerTest, ContinueAndTheCloseBoxBothLeaveTheReportForGood)
{
    for (const bool closeBox : {false, true}) {
        // Each round starts from a fresh checker and an enabled screen, so the second round does
        // not begin from the first round's closed report.
        checker_.reset();
        screen_.SetEnabled(true);
        lists_.id3v2Files = {"/m/1"};
        Checker().ShowProblemReport();
        ASSERT_FALSE(screen_.Enabled());

        if (closeBox) {
            Report().close();
        } else {
            Click(Report().ContinueButton());
        }
        // Leaving the report hides and disables it and enables the main screen again.
        EXPECT_FALSE(Report().isVisible()) << closeBox;
        EXPECT_FALSE(Report().isEnabled()) << closeBox;
        EXPECT_TRUE(screen_.Enabled()) << closeBox;
    }
}

TEST_F(TagCheckerTest, PrintingWithoutAPrinterSaysSo)
{
    lists_.damagedFiles = {"/m/1"};
    Checker().ShowProblemReport();
    // The print button asks the factory once, gets no printer, and shows one message box instead.
    Click(Report().PrintButton(ProblemList::Damaged));

    EXPECT_EQ(printerAsked_, 1);
    ASSERT_EQ(boxes_.shown.size(), 1U);
    EXPECT_EQ(boxes_.shown[0].text, kNoPrinterText);
    ExpectReportUp();
}

// Writes three real files into id3v2Files, each an ID3v2 tag followed by tail_, before any test
// builds the checker.
class TagCheckerRepairTest : public TagCheckerTest {
protected:
    TagCheckerRepairTest()
    {
        for (const char* name : {"1.mp3", "2.mp3", "3.mp3"}) {
            // Write returns the file's path, and that path is what the checker later reads from
            // the list.
            lists_.id3v2Files.push_back(dir_.Write(name, Join({Id3v2({0, 0, 1, 0}, 128), tail_})));
        }
        // Member initializers run before this body, so dir_ and tail_ are ready here. before_
        // keeps the first file's bytes so a test can prove it was left untouched.
        before_ = ReadBytes(lists_.id3v2Files[0]);
    }

    RepairDir dir_;
    const Bytes tail_ = Join({Audio(250'000), Id3v1()});
    Bytes before_;
};

TEST_F(TagCheckerRepairTest, AnsweringNoChangesNothing)
{
    Checker().ShowProblemReport();
    // The recorded boxes give their queued answers in order; here the first box, the confirmation,
    // gets No.
    boxes_.answers = {MessageAnswer::No};
    Click(Report().RepairButton(ProblemList::Id3v2));

    ASSERT_EQ(boxes_.shown.size(), 1U);
    EXPECT_EQ(boxes_.shown[0].text, "Do you really want to remove the ID3v2-tags from the files?");
    EXPECT_EQ(boxes_.shown[0].title, "Remove ID3v2 Tags");
    EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(boxes_.shown[0].buttons, MessageButtons::YesNo);
    ExpectReportUp();
    // After a No, the wait window never comes up.
    EXPECT_FALSE(Checker().Wait().isVisible());
    EXPECT_EQ(ReadBytes(lists_.id3v2Files[0]), before_);
    EXPECT_EQ(ended_, 0);
}

TEST_F(TagCheckerRepairTest, AConfirmedRepairRepairsEveryFileThenEndsTheProgram)
{
    Checker().ShowProblemReport();
    boxes_.answers = {MessageAnswer::Yes};
    Click(Report().RepairButton(ProblemList::Id3v2));

    for (const std::string& path : lists_.id3v2Files) {
        // Each file must now be exactly tail_: the tag is gone and the audio and ID3v1 tag are
        // kept.
        EXPECT_EQ(ReadBytes(path), tail_) << path;
    }
    // Two boxes are expected: the confirmation question first, then the closing message.
    ASSERT_EQ(boxes_.shown.size(), 2U);
    EXPECT_EQ(boxes_.shown[1].text, "Please restart the programm to check the edited files.");
    EXPECT_EQ(boxes_.shown[1].title, "Finished removing - exiting programm !");
    EXPECT_EQ(boxes_.shown[1].icon, MessageIcon::Exclamation);
    EXPECT_EQ(ended_, 1);
    // Nothing but the wait window is usable until the program has ended.
    EXPECT_TRUE(Checker().Wait().isVisible());
    // The wait window still shows the last file's progress.
    EXPECT_EQ(Checker().Wait().ProgressText(), "file 3 of 3");
    EXPECT_FALSE(Report().isEnabled());
    EXPECT_FALSE(screen_.Enabled());
    // No override cursor is left behind after the repair.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TagCheckerRepairTest, TheClosingMessageNamesAFileThatWasLeftAlone)
{
    testing::WriteBytes(lists_.id3v2Files[1], tail_);  // repaired by hand since the scan
    Checker().ShowProblemReport();
    boxes_.answers = {MessageAnswer::Yes};
    Click(Report().RepairButton(ProblemList::Id3v2));

    ASSERT_EQ(boxes_.shown.size(), 2U);
    // The file written by hand no longer starts with an ID3v2 tag. The closing message names it,
    // and the program still ends.
    EXPECT_NE(boxes_.shown[1].text.find(lists_.id3v2Files[1] + ": it no longer begins with an ID3v2 tag"),
              std::string::npos);
    EXPECT_EQ(ended_, 1);
}

}  // namespace
}  // namespace reduduz
