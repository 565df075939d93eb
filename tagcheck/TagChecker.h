// The tag checker after the start-up: the report of files that cannot be played, the file
// list viewer, printing a list and the two repairs with their wait window. While the report or
// the viewer is up the main window is disabled; "continue" (or the report's close box) leaves
// the report for good. A confirmed repair ends the program. Window thread only.
#pragma once

#include <functional>
#include <memory>

#include "catalogue/SongCatalogue.h"
#include "tagcheck/PrintFileList.h"
#include "tagcheck/PrintJobWatch.h"
#include "tagcheck/ReportWindow.h"

class QPrinter;
class QWidget;

namespace reduduz {

class FileListViewer;
class MessageBoxes;
class Screen;
class WaitWindow;

struct TagCheckerContext {
    const ProblemLists& problems;
    Screen& mainWindow;          ///< the main window model, disabled under the report
    QWidget* mainView = nullptr; ///< the widget that shows it: parent of the windows, focus after "continue"
    MessageBoxes& messages;
    /// The printer a list is printed on; null when none is set up.
    std::function<std::unique_ptr<QPrinter>()> printer = DefaultPrinter;
    /// Ends the program after a repair; exits the application's event loop unless set.
    std::function<void()> endProgram;
};

class TagChecker {
public:
    explicit TagChecker(TagCheckerContext context);
    ~TagChecker();
    TagChecker(const TagChecker&) = delete;
    TagChecker& operator=(const TagChecker&) = delete;

    /// After the start-up: with any problem list non-empty, disables the main window and shows
    /// the report with the four counts; otherwise does nothing.
    void ShowProblemReport();

    [[nodiscard]] ReportWindow& Report() noexcept { return *report_; }
    [[nodiscard]] FileListViewer& Viewer() noexcept { return *viewer_; }
    [[nodiscard]] WaitWindow& Wait() noexcept { return *wait_; }
    [[nodiscard]] const PrintJobWatch& PrintJobs() const noexcept { return printJobs_; }

private:
    void Continue();
    void ShowFileList(ProblemList which);
    void CloseViewer();
    void PrintList(ProblemList which);
    void Repair(ProblemList which);
    void FocusReport();
    void ShowPrintFailure(const std::string& reason);

    TagCheckerContext context_;
    std::unique_ptr<ReportWindow> report_;
    std::unique_ptr<FileListViewer> viewer_;
    std::unique_ptr<WaitWindow> wait_;
    PrintJobWatch printJobs_;
    bool repairing_ = false;
};

/// The message shown when no printer is set up, and when a print job fails (followed by the
/// printer's reason, when it gives one).
inline constexpr const char* kNoPrinterText =
    "No printer is set up. Please set up a default printer, then print the list again.";
inline constexpr const char* kPrintFailedText =
    "The file list could not be printed. Please check the printer, then print the list again.";

}  // namespace reduduz
