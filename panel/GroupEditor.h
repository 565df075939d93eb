// The frame "Genre-groups" of the control panel: the 148 genres, of which the chosen group's are
// shown selected, the list of groups, "New group" and "Remove". Every change acts on the
// groups in memory at once and keeps the group list in step with them.
#pragma once

#include <functional>

#include "panel/GroupEdits.h"
#include "panel/PanelLook.h"

class QListWidget;
class QPushButton;
class QItemSelection;

namespace reduduz {

class GroupList;
class GroupNameDialog;

class GroupEditor : public PanelFrame {
public:
    /// `dialogParent` is the panel window, which the name dialog stays above. The groups and
    /// the list must outlive the editor.
    GroupEditor(QWidget* parent, QWidget* dialogParent, GenreGroups& groups, GroupList& list);

    /// Runs after every change of the groups.
    void OnEdited(std::function<void(const GroupEdit&)> handler) { edited_ = std::move(handler); }
    /// Runs with true when the name dialog opens (the panel is then disabled) and with false
    /// when it is put away.
    void OnNameDialog(std::function<void(bool open)> handler) { nameDialog_ = std::move(handler); }

    /// Fills both lists and shows the genres of the group first in the list. Clicks in the
    /// genre list store nothing before this.
    void Fill();

    /// Selects exactly the genres of group k in the genre list; stores nothing.
    void ShowGroupGenres(int k);

    /// The group whose row is selected; 0 when none is.
    [[nodiscard]] int SelectedGroup() const;

    [[nodiscard]] GroupNameDialog& NameDialog() noexcept { return *dialog_; }

private:
    void FillGroupRows();
    void SelectGroupRow(int position);
    void GenresClicked(const QItemSelection& selected, const QItemSelection& deselected);
    void GroupClicked();
    void NewGroup();
    void NameAccepted(const std::string& name);
    void NameDialogClosed();
    void Remove();
    void Edited(GroupEdit::Kind kind, int group);

    GenreGroups& groups_;
    GroupList& list_;
    QListWidget* genreList_;
    QListWidget* groupList_;
    QPushButton* newGroup_;
    QPushButton* remove_;
    GroupNameDialog* dialog_;
    bool filled_ = false;
    int shownGroup_ = 0;  ///< the group whose row was selected last
    std::function<void(const GroupEdit&)> edited_;
    std::function<void(bool)> nameDialog_;
};

}  // namespace reduduz
