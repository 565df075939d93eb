// The way from the main window's config button to the control panel: through the password
// gate when the panel is locked, directly otherwise. Owns the gate and the panel, creates the
// panel when it is first shown, saves the settings and data files at the close box and at
// "Quit Zozadodo" (the settings also at "OK" in the Phones window), shows the restart notice
// once per run and keeps the main screen in step with the group edits and with the phone
// settings (the QR code guests join with). Window thread only.
#pragma once

#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "panel/ControlPanel.h"
#include "panel/MainScreenGroups.h"
#include "platform/PrintDocument.h"
#include "settings/DataLocation.h"

class QWidget;

namespace reduduz {

class MessageBoxes;
class MusicBox;
class PasswordGate;

struct ConfigAccessContext {
    MusicBox& box;
    /// The main window on screen: the gate and the panel stay above it, and it gets the input
    /// focus back when they close.
    QWidget* mainWindow = nullptr;
    DataLocation location;
    MessageBoxes& messages;
    /// Ends the program after "Quit Zozadodo" has saved; QCoreApplication::exit when empty.
    std::function<void()> quit;
    /// Runs after "OK" in the Phones window has changed the phone settings and saved them, and
    /// the main screen follows them: the server for phones starts, stops or moves here.
    std::function<void()> phoneSettingsChanged = {};
    /// The printer of the table card; DefaultPrinter in the program, a PDF file in tests.
    std::function<std::unique_ptr<QPrinter>()> printer = DefaultPrinter;
    /// Runs after each edit of the genre groups in the panel.
    std::function<void()> groupsChanged = {};
};

class ConfigAccess : public PanelHost {
public:
    /// Attaches itself to the config button of `context.box`.
    explicit ConfigAccess(ConfigAccessContext context);
    ~ConfigAccess() override;
    ConfigAccess(const ConfigAccess&) = delete;
    ConfigAccess& operator=(const ConfigAccess&) = delete;

    /// The config button was released inside (the main window is disabled already).
    void ConfigButton();

    /// The panel, while it exists (shown or hidden with "Close control panel"); else null.
    [[nodiscard]] ControlPanel* Panel() const noexcept { return panel_.data(); }
    [[nodiscard]] PasswordGate& Gate();

    /// Shows the QR code and address of the page for phones on the main screen while requests
    /// from phones are on, and nothing while they are off or the PC has no address. Call once
    /// the settings are read; from then on it follows them, and the PC's address, by itself.
    void FollowPhoneSettings();

    /// The system ends the program (SIGTERM at a shutdown or logout): saves as "Quit Zozadodo"
    /// does, telling failures to `messages` (nobody may be there to click a box), then ends.
    void EndBySystem(MessageBoxes& messages);

    // PanelHost
    void PanelBack() override;
    void PanelCloseBox() override;
    void PanelQuit() override;
    void DirectoriesChanged() override;
    void GroupsEdited(const GroupEdit& edit) override;
    void PhoneSettingsChanged() override;
    std::unique_ptr<QPrinter> TableCardPrinter() override;

    /// How often the PC's address is looked at again while requests from phones are on: a
    /// network that comes up after the jukebox, or a new address from the router, shows soon.
    static constexpr std::chrono::seconds AddressCheckEvery{10};

private:
    void ShowPanel();
    void EnableMainWindow();
    /// The settings and both data files; a failure is shown and leaves the old files whole.
    void SaveAll(MessageBoxes& messages);
    /// The settings file alone, as SaveAll writes it.
    void SaveSettingsFile(MessageBoxes& messages);
    void End();

    ConfigAccessContext context_;
    QPointer<PasswordGate> gate_;
    QPointer<ControlPanel> panel_;
    MainScreenGroups mainScreen_;
    bool restartNoticeShown_ = false;
    QTimer addressCheck_;
};

}  // namespace reduduz
