// The frame "MP3-directories" of the control panel: a drive chooser and a directory browser to
// pick a folder, "Add Directory to list", and the list of music directories with "Single
// Directory", "Remove" and "Include Subfolders". The list box and the directory list in memory
// are kept equal; the new list is scanned at the next start.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

#include "panel/DriveAnswers.h"
#include "panel/PanelLook.h"
#include "panel/PanelRules.h"
#include "settings/Settings.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace reduduz {

class MessageBoxes;

class DirectoryFrame : public PanelFrame {
public:
    /// The list and the message boxes must outlive the frame.
    DirectoryFrame(QWidget* parent, DirectoryList& directories, MessageBoxes& messages);

    /// Runs after every change of the directory list (the restart notice goes there).
    void OnChanged(std::function<void()> handler) { changed_ = std::move(handler); }

    /// Shows the directory list and opens the browser on `start` (on the root when `start`
    /// cannot be listed). The drive chooser shows the root and the home folder at once; the
    /// mounted disks follow as they answer, and one that has not answered within the wait is
    /// shown greyed, not to be chosen, until it does.
    void Fill(const std::filesystem::path& start);

    /// Replaces what the drive chooser asks, and how long it waits for a mount (tests).
    void SetVolumeLister(VolumeLister lister, std::chrono::milliseconds wait)
    {
        drivesAsked_->SetLister(std::move(lister), wait);
    }

    /// Opens a folder in the browser; false, with the browser unchanged, when it cannot be read.
    bool OpenFolder(const std::filesystem::path& folder);
    /// The folder the browser has open.
    [[nodiscard]] const std::filesystem::path& OpenedFolder() const noexcept { return opened_; }
    /// The folder "Add Directory to list" takes: the highlighted entry, else the open folder.
    [[nodiscard]] std::filesystem::path HighlightedFolder() const;

private:
    void FillDriveChooser();
    /// Puts the choices in the chooser: the root, the home folder and the disks that answered
    /// (and, once the wait is over, greyed, those that did not).
    void ShowDriveChoices();
    /// Sets the chooser to the choice the open folder lies on: the longest that holds it.
    void ShowDriveOfOpenFolder();
    void DriveChosen(int index);
    void Add();
    void SetKind(DirectoryKind kind);
    void Remove();
    void Changed();
    /// Row r of the list box shows entry r + 1.
    void ShowEntries();

    DirectoryList& directories_;
    MessageBoxes& messages_;
    QComboBox* drives_;
    QTreeWidget* browser_;
    QListWidget* entries_;
    DriveAnswers* drivesAsked_;
    std::filesystem::path home_;
    std::vector<std::filesystem::path> mountsAsked_;      ///< user mount points, answered or not
    std::vector<std::filesystem::path> mountsAnswering_;  ///< those that answered and can be read
    bool mountsOverdue_ = false;                          ///< the wait for answers is over
    std::filesystem::path opened_;
    int drive_ = -1;  ///< the chooser's entry in force
    std::function<void()> changed_;
};

}  // namespace reduduz
