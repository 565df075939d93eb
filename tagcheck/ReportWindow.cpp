/*
 * Builds the report window from the four-entry kRows table. The table's order matches ProblemList,
 * so an enum value's ordinal picks both its layout row and its slot in rows_. The constructor
 * creates every label and button once and keeps the count labels and buttons in rows_. SetCounts
 * later fills in the count texts, and the accessors hand the buttons out for others to connect.
 * Closing the window runs the handler given to OnCloseBox, if any.
 */
#include "tagcheck/ReportWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "panel/PanelLook.h"
#include "screen/Element.h"
#include "tagcheck/ToolWindow.h"

namespace reduduz {

namespace {

const Font kLabelFont{"MS Sans Serif", 8.25, true};

constexpr int kButtonWidth = 1095;
constexpr int kButtonHeight = 255;

/// One row of the report: its labels and buttons with their twip positions.
struct RowLayout {
    const char* countName;
    const char* countText;
    int countTop;
    const char* infoName;  ///< null for a row without an info line
    const char* infoText;
    int infoTop;
    const char* showName;
    const char* printName;
    int buttonTop;
    const char* repairName;  ///< null for a row without a repair
    const char* repairCaption;
    int repairTop;
};

// Rows are in ProblemList order, which Index relies on. Only the Id3v2 and ExtraData rows name a
// repair button, and the Damaged row has no info line.
constexpr std::array<RowLayout, 4> kRows{{
    {"text_muell", " files are no or damaged mp3-files.", 720, nullptr, nullptr, 0,
     "button_muell_anzeigen", "button_muell_drucken", 680, nullptr, nullptr, 0},
    {"text_noid", " files don't have the required ID3 V1(1.1)-Tag.", 1320, "text_noidinfo",
     "Please check these files and add the tag.", 1600, "button_noid_anzeigen",
     "button_noid_drucken", 1450, nullptr, nullptr, 0},
    {"text_id32", " files are tagged with the incompatible ID3v2-Tag.", 2200, "text_id32info",
     "Please remove the tag.", 2480, "button_id32_anzeigen", "button_id32_drucken", 2160,
     "button_id32_entfernen", "remove tags", 2470},
    {"text_idunbekannt", " files have additional data (web-ads or something similar)", 3080,
     "text_idunbekanntinfo", "included and can't be played until the data is removed.", 3360,
     "button_idunknown_anzeigen", "button_idunknown_drucken", 3050, "button_idunknown_entfernen",
     "remove data", 3360},
}};

// The enum's ordinal (Damaged 0 through ExtraData 3) indexes both kRows and rows_.
std::size_t Index(ProblemList which) { return static_cast<std::size_t>(which); }

}  // namespace

const std::vector<std::string>& ListOf(const ProblemLists& lists, ProblemList which)
{
    // ExtraData breaks out so that the function ends in a return; it and any value outside the
    // four cases get extraDataFiles.
    switch (which) {
    case ProblemList::Damaged: return lists.damagedFiles;
    case ProblemList::Untagged: return lists.untaggedFiles;
    case ProblemList::Id3v2: return lists.id3v2Files;
    case ProblemList::ExtraData: break;
    }
    return lists.extraDataFiles;
}

QString CountLine(ProblemList which, std::size_t count)
{
    // A count of 12 on the Id3v2 row gives "12 files are tagged with the incompatible ID3v2-Tag.";
    // the leading space in each countText separates it from the number.
    return QString::number(count) + QString::fromLatin1(kRows[Index(which)].countText);
}

ReportWindow::ReportWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("problem"));
    MakeToolWindow(*this, 7785, 4050, QStringLiteral("Reduduz Zozadodo   IDChecker"));

    AddLabel(*this, "Label1", 120, 240, kLabelFont,
             QStringLiteral("Sorry, some scanned files can't be played with Reduduz, See details below:"));
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const RowLayout& layout = kRows[i];
        Row& row = rows_[i];
        // Created with no text and sized for that; SetCounts fills the text in later.
        row.count = AddLabel(*this, layout.countName, 240, layout.countTop, kLabelFont);
        if (layout.infoName != nullptr) {
            // Info labels are not kept in rows_; nothing here changes them after creation.
            AddLabel(*this, layout.infoName, 240, layout.infoTop, kLabelFont, QString::fromLatin1(layout.infoText));
        }
        row.show = AddButton(*this, layout.showName, 5400, layout.buttonTop, kButtonWidth, kButtonHeight,
                             QStringLiteral("show filelist"));
        row.print = AddButton(*this, layout.printName, 6600, layout.buttonTop, kButtonWidth, kButtonHeight,
                              QStringLiteral("print filelist"));
        if (layout.repairName != nullptr) {
            // The repair button has its own top below the show and print buttons (Id3v2: 2470
            // against 2160, and 2160 plus the 255 height ends at 2415). Rows without one leave
            // repair null, which RepairButton then returns.
            row.repair = AddButton(*this, layout.repairName, 6000, layout.repairTop, kButtonWidth,
                                   kButtonHeight, QString::fromLatin1(layout.repairCaption));
        }
    }
    continue_ = AddButton(*this, "Command1", 3120, 3720, 1575, 255, QStringLiteral("continue"));
}

void ReportWindow::SetCounts(const ProblemLists& lists)
{
    for (const ProblemList which : kProblemListsInOrder) {
        QLabel* label = rows_[Index(which)].count;
        label->setText(CountLine(which, ListOf(lists, which).size()));
        // adjustSize fits the label to its new text; without it the label keeps the empty size it
        // was created with and clips the line.
        label->adjustSize();
    }
}

QPushButton* ReportWindow::ShowButton(ProblemList which) const { return rows_[Index(which)].show; }

QPushButton* ReportWindow::PrintButton(ProblemList which) const { return rows_[Index(which)].print; }

// Null for Damaged and Untagged, whose rows have no repair button.
QPushButton* ReportWindow::RepairButton(ProblemList which) const { return rows_[Index(which)].repair; }

void ReportWindow::closeEvent(QCloseEvent* event)
{
    // Accepted, so that quitting the application is never held up by this window.
    event->accept();
    // The event is accepted whether or not a handler is set, so the window closes either way; the
    // handler only adds what follows.
    if (closeBox_) {
        closeBox_();
    }
}

}  // namespace reduduz
