// The report window `problem`: how many files fall into each of the four problem lists, with
// "show filelist" and "print filelist" per list, the two repair buttons and "continue". What the
// buttons do is the TagChecker's; this class only lays the window out. Window thread only.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "catalogue/SongCatalogue.h"

class QLabel;
class QPushButton;

namespace reduduz {

/// The four problem lists, in the order of the report's rows.
enum class ProblemList { Damaged, Untagged, Id3v2, ExtraData };
inline constexpr std::array kProblemListsInOrder{ProblemList::Damaged, ProblemList::Untagged,
                                                 ProblemList::Id3v2, ProblemList::ExtraData};

/// The list of that kind.
[[nodiscard]] const std::vector<std::string>& ListOf(const ProblemLists& lists, ProblemList which);

/// The count line of a row: the count, then the row's text (3 damaged files give
/// "3 files are no or damaged mp3-files.").
[[nodiscard]] QString CountLine(ProblemList which, std::size_t count);

class ReportWindow : public QWidget {
public:
    explicit ReportWindow(QWidget* parent = nullptr);

    /// Sets the four count lines.
    void SetCounts(const ProblemLists& lists);

    [[nodiscard]] QPushButton* ShowButton(ProblemList which) const;
    [[nodiscard]] QPushButton* PrintButton(ProblemList which) const;
    /// "remove tags" (Id3v2) or "remove data" (ExtraData).
    [[nodiscard]] QPushButton* RepairButton(ProblemList which) const;
    [[nodiscard]] QPushButton* ContinueButton() const noexcept { return continue_; }

    /// The close box: runs the handler, which decides what happens to the window.
    void OnCloseBox(std::function<void()> handler) { closeBox_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Row {
        QLabel* count = nullptr;
        QPushButton* show = nullptr;
        QPushButton* print = nullptr;
        QPushButton* repair = nullptr;
    };
    std::array<Row, 4> rows_{};
    QPushButton* continue_ = nullptr;
    std::function<void()> closeBox_;
};

}  // namespace reduduz
