/*
 * Connects the report's, viewer's and wait window's controls to the steps of the check and moves
 * the focus between them. The report and viewer take turns: showing a list hides and disables the
 * report, and the viewer's continue or close box brings it back. The main window stays disabled
 * until Continue. Jobs with a print-system number go to printJobs_, whose later failures come back
 * through ShowPrintFailure. Repair runs once, with the report disabled and the wait window up, and
 * then ends the program.
 */
#include "tagcheck/TagChecker.h"

#include <QApplication>
#include <QPrinter>
#include <QPushButton>

#include "screen/Screen.h"
#include "settings/MessageBox.h"
#include "tagcheck/FileListViewer.h"
#include "tagcheck/PrintFileList.h"
#include "tagcheck/Repair.h"
#include "tagcheck/ToolWindow.h"
#include "tagcheck/WaitWindow.h"

namespace reduduz {

// context_ is declared first, so it is set before the windows take context_.mainView as their
// parent.
TagChecker::TagChecker(TagCheckerContext context)
    : context_(std::move(context)),
      report_(std::make_unique<ReportWindow>(context_.mainView)),
      viewer_(std::make_unique<FileListViewer>(context_.mainView)),
      wait_(std::make_unique<WaitWindow>(context_.mainView)),
      printJobs_([this](const std::string& reason) { ShowPrintFailure(reason); })
{
    // Each lambda captures which, so one loop wires all four rows. RepairButton is null for rows
    // without a repair, and those rows get no repair connection.
    for (const ProblemList which : kProblemListsInOrder) {
        QObject::connect(report_->ShowButton(which), &QPushButton::clicked, [this, which] { ShowFileList(which); });
        QObject::connect(report_->PrintButton(which), &QPushButton::clicked, [this, which] { PrintList(which); });
        if (QPushButton* repair = report_->RepairButton(which)) {
            QObject::connect(repair, &QPushButton::clicked, [this, which] { Repair(which); });
        }
    }
    QObject::connect(report_->ContinueButton(), &QPushButton::clicked, [this] { Continue(); });
    // While a repair runs the report's close box does nothing further, so the main window is not
    // re-enabled under the wait window.
    report_->OnCloseBox([this] {
        if (!repairing_) {
            Continue();
        }
    });
    QObject::connect(viewer_->ContinueButton(), &QPushButton::clicked, [this] { CloseViewer(); });
    viewer_->OnCloseBox([this] { CloseViewer(); });
}

TagChecker::~TagChecker() = default;

void TagChecker::ShowProblemReport()
{
    const ProblemLists& lists = context_.problems;
    // With all four lists empty nothing is shown and the main window stays enabled.
    if (lists.damagedFiles.empty() && lists.untaggedFiles.empty() && lists.id3v2Files.empty() &&
        lists.extraDataFiles.empty()) {
        return;
    }
    context_.mainWindow.SetEnabled(false);
    // Enabled again here because Continue and ShowFileList leave the report disabled.
    report_->setEnabled(true);
    report_->SetCounts(lists);
    ShowWithFocus(*report_);
}

void TagChecker::Continue()
{
    report_->setEnabled(false);
    report_->hide();
    // The report is only hidden, not destroyed. The main view, when set, is shown and given the
    // focus.
    context_.mainWindow.SetEnabled(true);
    if (QWidget* view = context_.mainView) {
        view->show();
        view->activateWindow();
        view->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void TagChecker::ShowFileList(ProblemList which)
{
    const std::vector<std::string>& list = ListOf(context_.problems, which);
    // An empty list shows no viewer and leaves the report as it was.
    if (list.empty()) {
        return;
    }
    viewer_->SetFiles(list);
    viewer_->setEnabled(true);
    ShowWithFocus(*viewer_);
    // The report is disabled and hidden while the viewer is up; CloseViewer reverses both, and the
    // main window stays disabled throughout.
    report_->setEnabled(false);
    report_->hide();
}

void TagChecker::CloseViewer()
{
    viewer_->setEnabled(false);
    viewer_->hide();
    report_->setEnabled(true);
    FocusReport();
}

void TagChecker::FocusReport()
{
    report_->show();
    report_->raise();
    report_->activateWindow();
    report_->setFocus(Qt::ActiveWindowFocusReason);
}

void TagChecker::PrintList(ProblemList which)
{
    const std::vector<std::string>& list = ListOf(context_.problems, which);
    if (list.empty()) {
        return;
    }
    // Null both when no printer function is set and when it returns no printer; either way the
    // no-printer message is shown.
    const std::unique_ptr<QPrinter> printer = context_.printer ? context_.printer() : nullptr;
    if (!printer) {
        context_.messages.Show(kNoPrinterText, kApplicationTitle, MessageIcon::Exclamation, MessageButtons::Ok);
    } else if (const PrintOutcome outcome = PrintFileListOn(*printer, list); !outcome.printed) {
        ShowPrintFailure(outcome.reason);
    } else if (outcome.cupsJob > 0) {
        printJobs_.Follow(outcome.cupsJob);
    }
    // Runs after every outcome, bringing the report back to the front after the message box or the
    // print.
    FocusReport();
}

void TagChecker::ShowPrintFailure(const std::string& reason)
{
    std::string text = kPrintFailedText;
    // An empty reason leaves the text alone; the reason "paper jam" adds a blank line and then
    // that text.
    if (!reason.empty()) {
        text += "\n\n" + reason;
    }
    context_.messages.Show(text, kApplicationTitle, MessageIcon::Stop, MessageButtons::Ok);
}

void TagChecker::Repair(ProblemList which)
{
    const std::vector<std::string>& list = ListOf(context_.problems, which);
    // repairing_ rejects a second click delivered while processEvents runs during a repair. It is
    // never cleared, since the program ends afterwards.
    if (list.empty() || repairing_) {
        return;
    }
    // Only Id3v2 and ExtraData have a repair button, so anything but Id3v2 is treated as extra
    // data.
    const RepairKind kind = which == ProblemList::Id3v2 ? RepairKind::Id3v2Tag : RepairKind::ExtraData;
    const RepairQuestion question = RepairConfirmation(kind);
    const MessageAnswer answer =
        context_.messages.Show(question.text, question.title, MessageIcon::Question, MessageButtons::YesNo);
    // The report comes back to the front before the answer is checked, so a No leaves it focused.
    FocusReport();
    if (answer != MessageAnswer::Yes) {
        return;
    }

    repairing_ = true;
    report_->setEnabled(false);
    // Starts at "file 1 of 7" for seven files. The report was disabled just before, so its buttons
    // take no clicks while events run.
    wait_->ShowProgress(1, static_cast<int>(list.size()));
    ShowWithFocus(*wait_);
    // The hourglass over every window of the program; the wait window has its own as well.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the wait window and cursor appear before RepairFiles blocks.
    QApplication::processEvents();

    // The first callback shows file k of n and keeps events flowing; the second keeps events
    // flowing without changing the label.
    const RepairProgress progress{
        [this](int k, int n) {
            wait_->ShowProgress(k, n);
            QApplication::processEvents();
        },
        [] { QApplication::processEvents(); },
    };
    const std::vector<FileRepair> results = RepairFiles(list, kind, progress);

    // The hourglass is lifted before the closing message, which reports on all files.
    QApplication::restoreOverrideCursor();
    const ClosingMessage message = RepairClosingMessage(results);
    context_.messages.Show(message.text, message.title, message.icon, MessageButtons::Ok);
    // Either way the program ends after the message, with repairing_ still set.
    if (context_.endProgram) {
        context_.endProgram();
    } else {
        QApplication::exit(0);  // not quit(): that asks every window, and the wait window says no
    }
}

}  // namespace reduduz
