/*
 * Keeps the "Genre-groups" frame and the GenreGroups in memory in step. The genre list shows each
 * genre once, in GenresInRowOrder, and its rows carry the genre number. The group list shows the
 * positions of `list_`, and its rows carry the group number k, which is the 1-based index into
 * `groups_.names`. Selecting a group row shows its members through ShowGroupGenres; toggling
 * genres writes through SetGenreMember, but only after Fill and while a group is selected. "New
 * group" goes through the name dialog. NameAccepted and Remove change `groups_`, rebuild the rows,
 * reselect a row and report through the OnEdited handler. Programmatic selection changes sit under
 * QSignalBlockers, so they never come back as clicks.
 */
#include "panel/GroupEditor.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <numeric>
#include <vector>

#include "catalogue/Genres.h"
#include "catalogue/GroupList.h"
#include "catalogue/TextOrder.h"
#include "panel/GroupNameDialog.h"

namespace reduduz {

namespace {

// Genre rows store the genre number g here, and group rows store the group number k.
constexpr int NumberRole = Qt::UserRole;

// A missing item reads as 0, which every caller treats as no group.
int RowNumber(const QListWidgetItem* item)
{
    return item != nullptr ? item->data(NumberRole).toInt() : 0;
}

/// The genres in the order of their panel rows: names padded to 50 characters and followed by
/// the genre number, sorted ignoring case.
const std::vector<int>& GenresInRowOrder()
{
    // Computed once, on first use. The stable sort keeps rows that compare equal in the order of
    // their genre numbers.
    static const std::vector<int> order = [] {
        std::vector<std::string> rows;
        for (int g = 0; g < GenreCount; ++g) {
            rows.push_back(GroupRow(g, GenreNames()[static_cast<std::size_t>(g)]));
        }
        std::vector<int> genres(GenreCount);
        std::iota(genres.begin(), genres.end(), 0);
        std::stable_sort(genres.begin(), genres.end(), [&rows](int a, int b) {
            return LessIgnoringCase(rows[static_cast<std::size_t>(a)], rows[static_cast<std::size_t>(b)]);
        });
        return genres;
    }();
    return order;
}

}  // namespace

GroupEditor::GroupEditor(QWidget* parent, QWidget* dialogParent, GenreGroups& groups, GroupList& list)
    : PanelFrame(QStringLiteral("Genre-groups"), parent),
      groups_(groups),
      list_(list),
      genreList_(nullptr),
      groupList_(nullptr),
      newGroup_(nullptr),
      remove_(nullptr),
      dialog_(new GroupNameDialog(dialogParent))
{
    setObjectName(QStringLiteral("Frame5"));
    auto* genreFrame = new PanelFrame({}, this);
    genreFrame->setObjectName(QStringLiteral("Frame7"));
    PlaceInTwips(*genreFrame, 120, 190, 2295, 4580);
    genreList_ = new QListWidget(genreFrame);
    genreList_->setObjectName(QStringLiteral("genrelist"));
    genreList_->setSelectionMode(QAbstractItemView::MultiSelection);
    genreList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlaceInTwips(*genreList_, 120, 260, 2040, 4155);

    auto* groupFrame = new PanelFrame({}, this);
    groupFrame->setObjectName(QStringLiteral("Frame6"));
    PlaceInTwips(*groupFrame, 120, 4810, 2295, 2295);
    groupList_ = new QListWidget(groupFrame);
    groupList_->setObjectName(QStringLiteral("grouplist"));
    groupList_->setSelectionMode(QAbstractItemView::SingleSelection);
    groupList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlaceInTwips(*groupList_, 120, 240, 2040, 1425);
    newGroup_ = AddButton(*groupFrame, "Command2", 120, 1800, 975, 375, QStringLiteral("New group"));
    remove_ = AddButton(*groupFrame, "Command1", 1200, 1800, 975, 375, QStringLiteral("Remove"));

    connect(genreList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                GenresClicked(selected, deselected);
            });
    connect(groupList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { GroupClicked(); });
    connect(newGroup_, &QPushButton::clicked, this, [this] { NewGroup(); });
    connect(remove_, &QPushButton::clicked, this, [this] { Remove(); });
    dialog_->OnAccepted([this](const std::string& name) { NameAccepted(name); });
    dialog_->OnCancelled([this] { NameDialogClosed(); });
}

void GroupEditor::Fill()
{
    // Cleared while filling and set again at the end, so GenresClicked stores nothing until both
    // lists hold their rows.
    filled_ = false;
    {
        // Keeps clear() and the additions from reaching GenresClicked.
        const QSignalBlocker blocker(genreList_->selectionModel());
        genreList_->clear();
        for (const int g : GenresInRowOrder()) {
            auto* item = new QListWidgetItem(QString::fromLatin1(GenreNames()[static_cast<std::size_t>(g)]));
            item->setData(NumberRole, g);
            genreList_->addItem(item);
        }
    }
    FillGroupRows();
    if (groups_.GroupCount() > 0) {
        SelectGroupRow(0);
    }
    filled_ = true;
}

void GroupEditor::FillGroupRows()
{
    const QSignalBlocker blocker(groupList_->selectionModel());
    groupList_->clear();
    for (int p = 0; p < list_.Count(); ++p) {
        const int k = list_.GroupAt(p);
        // A position whose number is not a group of `groups_` shows the list's own label text
        // instead of a group name.
        auto* item = new QListWidgetItem(
            QString::fromStdString(k >= 1 && k <= groups_.GroupCount()
                                       ? groups_.names[static_cast<std::size_t>(k - 1)]
                                       : list_.GroupLabelText(p)));
        item->setData(NumberRole, k);
        groupList_->addItem(item);
    }
    // Reset here; SelectGroupRow and GroupClicked set it again.
    shownGroup_ = 0;
}

void GroupEditor::SelectGroupRow(int position)
{
    {
        const QSignalBlocker blocker(groupList_->selectionModel());
        // Signals are blocked, so GroupClicked does not run; `shownGroup_` and the genre list are
        // set directly below. An out-of-range position finds no item, which gives group 0 and
        // shows no genres selected.
        groupList_->setCurrentRow(position, QItemSelectionModel::ClearAndSelect);
    }
    shownGroup_ = RowNumber(groupList_->item(position));
    ShowGroupGenres(shownGroup_);
}

void GroupEditor::ShowGroupGenres(int k)
{
    // Blocked so that re-selecting the rows is not stored back as membership changes.
    const QSignalBlocker blocker(genreList_->selectionModel());
    for (int row = 0; row < genreList_->count(); ++row) {
        QListWidgetItem* item = genreList_->item(row);
        item->setSelected(IsGenreMember(groups_, k, RowNumber(item)));
    }
}

int GroupEditor::SelectedGroup() const
{
    const QList<QListWidgetItem*> selected = groupList_->selectedItems();
    return selected.isEmpty() ? 0 : RowNumber(selected.front());
}

void GroupEditor::GenresClicked(const QItemSelection& selected, const QItemSelection& deselected)
{
    const int k = SelectedGroup();
    // Without a selected group there is nowhere to store the click, so the genre selection simply
    // stays as the user left it.
    if (!filled_ || groups_.GroupCount() == 0 || k == 0) {
        return;
    }
    // Only the rows that changed appear in `selected` and `deselected`, so the memberships of the
    // other genres are left untouched.
    for (const QModelIndex& index : selected.indexes()) {
        SetGenreMember(groups_, k, index.data(NumberRole).toInt(), true);
    }
    for (const QModelIndex& index : deselected.indexes()) {
        SetGenreMember(groups_, k, index.data(NumberRole).toInt(), false);
    }
    // Reported once per selection change, however many genres it covered.
    Edited(GroupEdit::Kind::MembersChanged, k);
}

void GroupEditor::GroupClicked()
{
    const int k = SelectedGroup();
    if (k != 0) {
        shownGroup_ = k;
        ShowGroupGenres(k);
        return;
    }
    // A click with Ctrl can take the selection away; one group row stays selected while there
    // are groups, so that the genre list always belongs to a group.
    for (int row = 0; row < groupList_->count(); ++row) {
        if (RowNumber(groupList_->item(row)) == shownGroup_) {
            SelectGroupRow(row);
            return;
        }
    }
}

void GroupEditor::NewGroup()
{
    // The handler hears false later, from NameAccepted or from a cancel, through NameDialogClosed.
    if (nameDialog_) {
        nameDialog_(true);
    }
    dialog_->Open();
}

void GroupEditor::NameAccepted(const std::string& name)
{
    // AddGroup returns the new group's number, which is the new group count. Insert returns the
    // row position where that group landed.
    const int k = AddGroup(groups_, name);
    const int position = list_.Insert(k, name);
    FillGroupRows();
    SelectGroupRow(position);  // a new group has no genres: the genre list shows none
    NameDialogClosed();
    Edited(GroupEdit::Kind::Added, k);
}

void GroupEditor::NameDialogClosed()
{
    if (nameDialog_) {
        nameDialog_(false);
    }
}

void GroupEditor::Remove()
{
    const int k = SelectedGroup();
    if (k == 0) {
        return;
    }
    // Erasing group k shifts every later group's number down by one, so the list is rebuilt from
    // `groups_` rather than patched.
    RemoveGroup(groups_, k);
    list_.Build(groups_);
    FillGroupRows();
    if (groups_.GroupCount() == 0) {
        // With no groups left, showing group 0 clears every genre selection.
        ShowGroupGenres(0);
    } else {
        SelectGroupRow(0);
    }
    // The number reported is the removed one; after the shift it may now belong to the next group.
    Edited(GroupEdit::Kind::Removed, k);
}

void GroupEditor::Edited(GroupEdit::Kind kind, int group)
{
    if (edited_) {
        edited_({kind, group});
    }
}

}  // namespace reduduz
