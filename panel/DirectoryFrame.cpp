/*
 * Builds the "MP3-directories" frame: a drive chooser, a browser tree that shows the open folder's
 * chain of parents with its subfolders, and a list box that mirrors `directories_.entries`. Fill
 * must run first. FillDriveChooser starts an asynchronous DriveAnswers round whose three handlers
 * update `mountsAsked_`, `mountsAnswering_` and `mountsOverdue_`, and each handler redraws the
 * chooser through ShowDriveChoices. OpenFolder rebuilds the tree from BrowserRows and records
 * `opened_`, then ShowDriveOfOpenFolder points the chooser at the closest matching choice. Paths
 * travel through widget items as raw bytes, so only their shown text is converted. Add, SetKind
 * and Remove change the list in memory and the list box together, then run the OnChanged handler.
 */
#include "panel/DirectoryFrame.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "base/Utf8.h"
#include "panel/DirectoryBrowsing.h"
#include "settings/MessageBox.h"

namespace reduduz {

namespace fs = std::filesystem;

namespace {

// Item data slot that holds a path's bytes as a QByteArray; tree rows and chooser entries both use
// it.
constexpr int PathRole = Qt::UserRole;

QString Shown(const std::string& text)
{
    // File names are bytes; the ones that are not UTF-8 are shown as Windows-1252, the likely
    // encoding of such names, while the entry keeps the bytes themselves.
    return QString::fromStdString(Utf8OrWindows1252(text));
}

// Built from the array's pointer and size rather than as a terminated string, so every byte stored
// by DataOf comes back unchanged; empty data gives an empty path.
fs::path PathOf(const QVariant& data)
{
    const QByteArray bytes = data.toByteArray();
    return fs::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Stores the path's byte string without any text conversion, so PathOf returns an equal path.
QVariant DataOf(const fs::path& path)
{
    return QByteArray::fromStdString(path.string());
}

// Linear search by path equality; it keeps duplicates out of `mountsAnswering_` and tells which
// mounts have not answered.
bool Holds(const std::vector<fs::path>& paths, const fs::path& path)
{
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

// `drivesAsked_` is a child of this frame and is destroyed with it; it asks the system volumes
// unless SetVolumeLister replaces the lister before Fill.
DirectoryFrame::DirectoryFrame(QWidget* parent, DirectoryList& directories, MessageBoxes& messages)
    : PanelFrame(QStringLiteral("MP3-directories"), parent),
      directories_(directories),
      messages_(messages),
      drives_(nullptr),
      browser_(nullptr),
      entries_(nullptr),
      drivesAsked_(new DriveAnswers(this, SystemVolumeLister()))
{
    setObjectName(QStringLiteral("Frame4"));
    auto* pick = new PanelFrame({}, this);
    pick->setObjectName(QStringLiteral("Frame2"));
    PlaceInTwips(*pick, 120, 190, 4815, 4580);
    drives_ = new QComboBox(pick);
    drives_->setObjectName(QStringLiteral("laufwerk"));
    PlaceInTwips(*drives_, 1680, 210, 1695, 315);
    browser_ = new QTreeWidget(pick);
    browser_->setObjectName(QStringLiteral("ordnerwahlliste"));
    browser_->setHeaderHidden(true);
    browser_->setRootIsDecorated(false);
    // Rows cannot fold; OpenFolder calls expandAll, so the whole chain stays visible.
    browser_->setItemsExpandable(false);
    browser_->setIndentation(12);
    // The tree only indents: its rows neither fold nor unfold, so no branch arrows.
    browser_->setStyleSheet(QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
    browser_->setSelectionMode(QAbstractItemView::SingleSelection);
    PlaceInTwips(*browser_, 120, 600, 4560, 3465);
    QPushButton* add = AddButton(*pick, "hinzufuegen", 1660, 4130, 1575, 375, QStringLiteral("Add Directory to list"));

    auto* list = new PanelFrame({}, this);
    list->setObjectName(QStringLiteral("Frame1"));
    PlaceInTwips(*list, 120, 4810, 4815, 2295);
    entries_ = new QListWidget(list);
    entries_->setObjectName(QStringLiteral("ordnerliste"));
    entries_->setSelectionMode(QAbstractItemView::SingleSelection);
    PlaceInTwips(*entries_, 120, 240, 4560, 1425);
    QPushButton* single = AddButton(*list, "sdir", 120, 1800, 1450, 375, QStringLiteral("Single Directory"));
    QPushButton* remove = AddButton(*list, "entfernen", 1660, 1800, 1450, 375, QStringLiteral("Remove"));
    QPushButton* recursive =
        AddButton(*list, "rdir", 3220, 1800, 1470, 375, QStringLiteral("Include Subfolders"));

    // `activated` fires only on the user's own pick, so the chooser's programmatic setCurrentIndex
    // calls never reopen a folder.
    connect(drives_, &QComboBox::activated, this, [this](int index) { DriveChosen(index); });
    // Activation (double click or Enter) opens a folder; a single click only highlights it, which
    // is what Add takes through HighlightedFolder.
    connect(browser_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        OpenFolder(PathOf(item->data(0, PathRole)));
    });
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    connect(single, &QPushButton::clicked, this, [this] { SetKind(DirectoryKind::Single); });
    connect(recursive, &QPushButton::clicked, this, [this] { SetKind(DirectoryKind::WithSubfolders); });
    connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
}

void DirectoryFrame::Fill(const fs::path& start)
{
    FillDriveChooser();
    // Falls back to the root; if the root cannot be listed either, the browser keeps whatever it
    // showed before.
    if (!OpenFolder(start)) {
        OpenFolder("/");
    }
    ShowEntries();
}

void DirectoryFrame::FillDriveChooser()
{
    // Encoded with the file-name encoding, so the home folder compares byte for byte with the
    // paths read from the system.
    home_ = QFile::encodeName(QDir::homePath()).toStdString();
    // A new round starts from nothing; DriveAnswers drops the answers of earlier rounds, so stale
    // points cannot mix in.
    mountsAsked_.clear();
    mountsAnswering_.clear();
    mountsOverdue_ = false;
    drivesAsked_->Ask({
        [this](const std::vector<fs::path>& points) {
            mountsAsked_ = points;
            ShowDriveChoices();
        },
        [this](const fs::path& point, bool answers) {
            // A second answer for the same mount is ignored, so the chooser never lists it twice.
            if (answers && !Holds(mountsAnswering_, point)) {
                mountsAnswering_.push_back(point);
            } else if (!answers) {
                // Not ready (a drive with no medium): left out, as it cannot be opened.
                std::erase(mountsAsked_, point);
            }
            ShowDriveChoices();
        },
        [this] {
            // From now on every asked mount is shown, and the ones that have not answered are
            // greyed.
            mountsOverdue_ = true;
            ShowDriveChoices();
        },
    });
    // Draws at once with both lists empty, so the chooser shows only the root and the home folder
    // until the helper threads answer.
    ShowDriveChoices();
}

void DirectoryFrame::ShowDriveChoices()
{
    // Example: asked {/mnt/a, /mnt/b}, only /mnt/a answered. Before the wait ends, only /mnt/a is
    // passed on; afterwards both are passed, and /mnt/b is greyed below.
    std::vector<fs::path> shown = mountsOverdue_ ? mountsAsked_ : mountsAnswering_;
    // Refilling changes the current index repeatedly; the blocker keeps these steps from reaching
    // any listener.
    const QSignalBlocker blocker(drives_);
    drives_->clear();
    auto* model = qobject_cast<QStandardItemModel*>(drives_->model());
    for (const DriveChoice& choice : DriveChoices(home_, std::move(shown))) {
        drives_->addItem(Shown(choice.label), DataOf(choice.path));
        const int row = drives_->count() - 1;
        // A mount is silent when it was asked but has not answered. Before the wait ends, no
        // silent mount is ever in `shown`.
        const bool silent = Holds(mountsAsked_, choice.path) && !Holds(mountsAnswering_, choice.path);
        drives_->setItemData(row, Shown(choice.path.string()) + (silent ? QStringLiteral(" (not answering)") : QString()),
                             Qt::ToolTipRole);
        // The null check covers a chooser whose model is not a QStandardItemModel; in that case
        // the silent entry stays enabled and is marked only in its tooltip.
        if (silent && model != nullptr) {
            model->item(row)->setEnabled(false);  // greyed: opening it would freeze the panel
        }
    }
    // clear() dropped the current entry, so it is chosen again from `opened_`.
    ShowDriveOfOpenFolder();
}

void DirectoryFrame::DriveChosen(int index)
{
    // `drive_` remembers the entry in force so that a failed pick can be undone. It starts at -1,
    // which setCurrentIndex takes as no current entry.
    if (OpenFolder(PathOf(drives_->itemData(index)))) {
        drive_ = index;
    } else {
        // A disk that cannot be read (pulled out, no permission): the browser stays where it
        // was, and so does the chooser.
        drives_->setCurrentIndex(drive_);
    }
}

bool DirectoryFrame::OpenFolder(const fs::path& folder)
{
    // BrowserRows returns nothing when the folder cannot be listed; the early return leaves the
    // tree, `opened_` and the chooser untouched.
    const std::optional<std::vector<BrowserRow>> rows = BrowserRows(folder);
    if (!rows) {
        return false;
    }
    browser_->clear();
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* open = nullptr;
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirIcon);
    // Each open row nests under the open row before it, or becomes a top-level row if it is the
    // first. Every other row becomes a child of the most recent open row, so the last open row is
    // the folder itself, listed with its subfolders.
    for (const BrowserRow& row : *rows) {
        QTreeWidgetItem* item = row.open ? (parent != nullptr ? new QTreeWidgetItem(parent)
                                                              : new QTreeWidgetItem(browser_))
                                         : new QTreeWidgetItem(open);
        item->setText(0, Shown(row.name));
        item->setIcon(0, row.open ? openIcon : closedIcon);
        item->setData(0, PathRole, DataOf(row.path));
        if (row.open) {
            parent = item;
            open = item;
        }
    }
    browser_->expandAll();
    // `opened_` changes only when some row was open; otherwise it keeps the previous folder.
    if (open != nullptr) {
        opened_ = PathOf(open->data(0, PathRole));
        browser_->setCurrentItem(open);
        browser_->scrollToItem(open);
    }

    ShowDriveOfOpenFolder();
    return true;
}

// The longest choice that contains `opened_` wins. For `opened_` /home/u/Music with choices "/"
// and "/home/u", both relative paths are valid ("home/u/Music" and "Music"); the lengths are 1 and
// 7, so the home folder is chosen. A choice equal to `opened_` gives ".", which also counts.
void DirectoryFrame::ShowDriveOfOpenFolder()
{
    int best = -1;
    std::size_t bestLength = 0;
    for (int i = 0; i < drives_->count(); ++i) {
        const fs::path choice = PathOf(drives_->itemData(i));
        const std::string relative = opened_.lexically_relative(choice).string();
        const std::size_t length = choice.string().size();
        if (!relative.empty() && !relative.starts_with("..") && (best < 0 || length > bestLength)) {
            best = i;
            bestLength = length;
        }
    }
    // When no choice contains the folder, the chooser and `drive_` are left as they were.
    if (best >= 0) {
        const QSignalBlocker blocker(drives_);
        drives_->setCurrentIndex(best);
        drive_ = best;
    }
}

fs::path DirectoryFrame::HighlightedFolder() const
{
    const QList<QTreeWidgetItem*> selected = browser_->selectedItems();
    // The browser allows a single selection, so the front item is the only one.
    return selected.isEmpty() ? opened_ : PathOf(selected.front()->data(0, PathRole));
}

void DirectoryFrame::Add()
{
    const std::string path = HighlightedFolder().string();
    // On refusal, the list, the list box and the OnChanged handler are all left untouched.
    if (!DirectoryFileCanHold(path)) {
        messages_.Show("This folder cannot be added: its path holds a double quote together "
                       "with a comma or a line break, which the directory list cannot store.\n\n" +
                           path,
                       RestartNoticeTitle, MessageIcon::Exclamation, MessageButtons::Ok);
        return;
    }
    directories_.entries.push_back(DirectoryEntry(path));
    // Rebuilds the whole list box, so its rows stay index-aligned with the entries.
    ShowEntries();
    Changed();
}

void DirectoryFrame::SetKind(DirectoryKind kind)
{
    const int row = entries_->currentRow();
    // currentRow can stay set while nothing is selected, for example after Remove resets it or
    // after a Ctrl-click; the selection check makes the buttons act only on a visibly selected
    // row.
    if (directories_.entries.empty() || row < 0 || entries_->selectedItems().isEmpty()) {
        return;
    }
    std::string& entry = directories_.entries[static_cast<std::size_t>(row)];
    // The entry is rewritten in place, and only its own row's text is refreshed.
    entry = WithDirectoryKind(entry, kind);
    entries_->item(row)->setText(Shown(entry));
    Changed();
}

void DirectoryFrame::Remove()
{
    const int row = entries_->currentRow();
    if (directories_.entries.empty() || row < 0 || entries_->selectedItems().isEmpty()) {
        return;
    }
    // Erasing the same index from both keeps the list and the box aligned; takeItem hands over the
    // item, hence the delete.
    directories_.entries.erase(directories_.entries.begin() + row);
    delete entries_->takeItem(row);
    entries_->setCurrentRow(-1);  // no row stays selected after a removal
    Changed();
}

void DirectoryFrame::ShowEntries()
{
    entries_->clear();
    for (const std::string& entry : directories_.entries) {
        entries_->addItem(Shown(entry));
    }
}

void DirectoryFrame::Changed()
{
    // With no handler set, a change is not reported.
    if (changed_) {
        changed_();
    }
}

}  // namespace reduduz
