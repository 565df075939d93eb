/*
 * Leads from the config button to the control panel, through the password gate when configPassword
 * is 1, and keeps the main screen disabled until the gate fails or the panel goes back or closes.
 * The gate and the panel are made on first use and held by QPointer, so a panel Qt has deleted
 * reads as null and the next showing builds and fills a new one. SaveAll writes the settings and
 * both data files at the close box, at quit and at a system end; a change in the Phones window
 * saves only the settings. A QTimer re-runs FollowPhoneSettings while phone requests are on.
 */
#include "panel/ConfigAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "base/ErrorText.h"
#include "panel/PanelLook.h"
#include "panel/PanelRules.h"
#include "panel/PasswordGate.h"
#include "phone/Addresses.h"
#include "screen/MusicBox.h"
#include "settings/DataFiles.h"
#include "settings/MessageBox.h"
#include "settings/SettingsStore.h"

namespace reduduz {

namespace {

// Any failed file other than dirsFile is reported as the genre groups: a failure on dirsFile names
// both dirs.dat and groups.dat as unchanged, any other only groups.dat.
std::string DataFileFailureText(const DataFileError& failure, const DataLocation& location)
{
    const bool directories = failure.file == location.dirsFile;
    std::string text = std::string("Could not save the ") +
                       (directories ? "music directories" : "genre groups") + " to " +
                       failure.file.string() + ": " + ErrorText(failure.error) + ".\n";
    text += directories ? "dirs.dat and groups.dat keep their old contents."
                        : "groups.dat keeps its old contents.";
    return text;
}

}  // namespace

// mainScreen_ is built from context_.box after the move, so context_ must stay declared before
// mainScreen_. The timer is only set up here; FollowPhoneSettings starts and stops it.
ConfigAccess::ConfigAccess(ConfigAccessContext context)
    : context_(std::move(context)), mainScreen_(context_.box)
{
    context_.box.OnConfigButton([this] { ConfigButton(); });
    addressCheck_.setInterval(AddressCheckEvery);
    QObject::connect(&addressCheck_, &QTimer::timeout, [this] { FollowPhoneSettings(); });
}

ConfigAccess::~ConfigAccess()
{
    // Detached first, so a press during teardown no longer calls into this object.
    context_.box.OnConfigButton({});
    // QPointer yields null for a window Qt has already deleted, and deleting null does nothing.
    delete panel_.data();
    delete gate_.data();
}

PasswordGate& ConfigAccess::Gate()
{
    if (gate_.isNull()) {
        gate_ = new PasswordGate(context_.mainWindow, context_.box.GetLibrary().settings);
        // ConfigButton disabled the main screen, so a wrong password must enable it again.
        gate_->OnClosed([this](bool matched) {
            if (matched) {
                ShowPanel();
            } else {
                EnableMainWindow();
            }
        });
    }
    return *gate_;
}

void ConfigAccess::ConfigButton()
{
    // Disabled before the gate or the panel opens, so the main screen takes no input while either
    // is up.
    context_.box.GetScreen().SetEnabled(false);
    if (context_.box.GetLibrary().settings.configPassword == 1) {
        Gate().Open();
    } else {
        ShowPanel();
    }
}

void ConfigAccess::ShowPanel()
{
    // Filled only when built: a panel hidden by PanelBack comes back with its controls as they
    // were left.
    if (panel_.isNull()) {
        panel_ = new ControlPanel(context_.mainWindow, context_.box.GetLibrary(), context_.messages, *this);
        panel_->Fill(QFile::encodeName(QDir::homePath()).toStdString());
    }
    mainScreen_.PanelShown();
    ShowToolWindow(*panel_);
}

void ConfigAccess::EnableMainWindow()
{
    context_.box.ShowSearchButton(context_.box.GetLibrary().settings.searchButton == 1);
    context_.box.GetScreen().SetEnabled(true);
    if (context_.mainWindow != nullptr) {
        context_.mainWindow->activateWindow();
        context_.mainWindow->setFocus();
    }
}

void ConfigAccess::PanelBack()
{
    // panel_ is set here, since only the panel's own button calls this.
    panel_->setEnabled(false);
    panel_->hide();
    EnableMainWindow();
}

void ConfigAccess::PanelCloseBox()
{
    SaveAll(context_.messages);
    ControlPanel* panel = panel_.data();
    // Cleared before deleteLater, so Panel() is null at once and ShowPanel builds a new panel; the
    // panel is deleted later because this runs inside its own closeEvent.
    panel_.clear();
    panel->setEnabled(false);
    panel->hide();
    panel->deleteLater();  // the next showing fills a new panel from the values in memory
    EnableMainWindow();
}

void ConfigAccess::PanelQuit()
{
    SaveAll(context_.messages);
    End();
}

void ConfigAccess::EndBySystem(MessageBoxes& messages)
{
    SaveAll(messages);
    End();
}

void ConfigAccess::End()
{
    if (context_.quit) {
        context_.quit();
    } else {
        QCoreApplication::exit(0);  // quit() would first ask every window to close
    }
}

void ConfigAccess::DirectoriesChanged()
{
    // The flag is never reset, so the notice shows once per run however often the directories
    // change.
    if (restartNoticeShown_) {
        return;
    }
    restartNoticeShown_ = true;
    context_.messages.Show(RestartNoticeText, RestartNoticeTitle, MessageIcon::None, MessageButtons::Ok);
}

void ConfigAccess::GroupsEdited(const GroupEdit& edit)
{
    // The main screen follows the edit before the groupsChanged hook runs.
    mainScreen_.Follow(edit);
    if (context_.groupsChanged) {
        context_.groupsChanged();
    }
}

void ConfigAccess::PhoneSettingsChanged()
{
    SaveSettingsFile(context_.messages);
    FollowPhoneSettings();
    if (context_.phoneSettingsChanged) {
        context_.phoneSettingsChanged();
    }
}

std::unique_ptr<QPrinter> ConfigAccess::TableCardPrinter()
{
    return context_.printer ? context_.printer() : nullptr;
}

void ConfigAccess::FollowPhoneSettings()
{
    const Settings& settings = context_.box.GetLibrary().settings;
    const bool on = settings.phoneRequests == 1;
    context_.box.Join().Show(on ? phone::PageAddress(settings) : std::string());
    // Started only when not already running, so the calls each tick makes do not restart the
    // period; each tick re-reads the address and shows it.
    if (on && !addressCheck_.isActive()) {
        addressCheck_.start();
    } else if (!on) {
        addressCheck_.stop();
    }
}

void ConfigAccess::SaveSettingsFile(MessageBoxes& messages)
{
    // An installed jukebox keeps its files in a folder that its first save makes; a folder
    // that cannot be made fails the writes, which say so.
    CreateDataDirectories(context_.location);
    const SaveResult saved = SaveSettings(context_.box.GetLibrary().settings, context_.location, messages);
    // Only the NotOurFile result gets a message here.
    if (saved == SaveResult::NotOurFile) {
        messages.Show("The settings were not saved: " + context_.location.registryFile.string() +
                          " is not a settings file of Reduduz and was left as it is.",
                      "", MessageIcon::Exclamation, MessageButtons::Ok);
    }
}

void ConfigAccess::SaveAll(MessageBoxes& messages)
{
    Library& library = context_.box.GetLibrary();
    SaveSettingsFile(messages);
    // The left-out text is shown, but the data files are still written.
    if (const std::string leftOut = LeftOutOfDataFilesText(library.directories, library.groups); !leftOut.empty()) {
        messages.Show(leftOut, "", MessageIcon::Exclamation, MessageButtons::Ok);
    }
    if (const std::optional<DataFileError> failure =
            WriteDataFiles(library.directories, library.groups, context_.location)) {
        messages.Show(DataFileFailureText(*failure, context_.location), "", MessageIcon::Exclamation,
                      MessageButtons::Ok);
    }
}

}  // namespace reduduz
