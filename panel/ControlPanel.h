// The control panel `config`: the operator's window for the fading times, the two song
// selection options, the password lock, the music directories and the genre groups, and the
// way to quit the jukebox. Every change is in force in memory at once; saving, hiding and
// quitting are the host's (ConfigAccess).
#pragma once

#include <QPrinter>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "panel/GroupEdits.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace reduduz {

class DirectoryFrame;
class GroupEditor;
class GroupList;
class MessageBoxes;
class PhonesWindow;
struct Library;

/// What the panel hands on to the one who showed it.
class PanelHost {
public:
    virtual ~PanelHost() = default;
    /// "Close control panel": hide the panel, keep it, save nothing.
    virtual void PanelBack() = 0;
    /// The close box: save, then put the panel away for good.
    virtual void PanelCloseBox() = 0;
    /// "Quit Zozadodo": save, then end the program.
    virtual void PanelQuit() = 0;
    /// The directory list changed.
    virtual void DirectoriesChanged() = 0;
    /// The genre groups changed.
    virtual void GroupsEdited(const GroupEdit& edit) = 0;
    /// "OK" in the Phones window changed the phone settings (in memory already).
    virtual void PhoneSettingsChanged() = 0;
    /// The printer for the table card; null when none is set up.
    virtual std::unique_ptr<QPrinter> TableCardPrinter() = 0;
};

class ControlPanel : public QWidget {
public:
    /// The library, the messages and the host must outlive the panel. `parent` is the main
    /// window, which the panel stays above.
    ControlPanel(QWidget* parent, Library& library, MessageBoxes& messages, PanelHost& host);

    /// FillPanel: every control from the values in memory, the browser opened on `start`.
    void Fill(const std::filesystem::path& start);

    /// Replaces the password by the field's text when the field was edited since the panel
    /// was shown, hashing it once, and empties the field. False, with the old password kept
    /// and a message shown, when the hash cannot be made.
    bool CommitPassword();

    [[nodiscard]] DirectoryFrame& Directories() noexcept { return *directories_; }
    [[nodiscard]] GroupEditor& Groups() noexcept { return *groups_; }
    /// The Phones window, shown or not.
    [[nodiscard]] PhonesWindow& Phones() noexcept { return *phones_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildFadingFrame(QWidget* parent);
    QWidget* BuildSelectionFrame(QWidget* parent);
    QWidget* BuildPasswordFrame(QWidget* parent);
    /// The options of our own beyond the designed panel, in a strip below it.
    QWidget* BuildOptionsFrame(QWidget* parent);
    /// A check box that sets `flag` (a field of the settings) to 1 or 0.
    template <class Flag>
    QCheckBox* AddCheckBox(QWidget* parent, const char* name, const QString& text, Flag& flag);
    QLineEdit* AddFadingBox(QWidget* parent, const char* name, const QString& label, int labelLeft,
                            int top, std::int16_t& value);

    Library& library_;
    MessageBoxes& messages_;
    PanelHost& host_;
    QWidget* content_;  ///< every control; disabled while the group name dialog is open
    QCheckBox* fading_ = nullptr;
    QCheckBox* extended_ = nullptr;
    QCheckBox* quickCancel_ = nullptr;
    QCheckBox* locked_ = nullptr;
    QCheckBox* readId3v2_ = nullptr;
    QCheckBox* autoPlay_ = nullptr;
    QCheckBox* resume_ = nullptr;
    QCheckBox* evenLoudness_ = nullptr;
    QCheckBox* otherFormats_ = nullptr;
    QCheckBox* searchButton_ = nullptr;
    QLineEdit* password_ = nullptr;
    bool passwordEdited_ = false;
    struct FadingBox {
        QLineEdit* box;
        std::int16_t* value;
    };
    FadingBox fadingStart_{}, fadingLength_{}, fadingOut_{}, fadingIn_{};
    DirectoryFrame* directories_ = nullptr;
    GroupEditor* groups_ = nullptr;
    PhonesWindow* phones_ = nullptr;
};

}  // namespace reduduz
