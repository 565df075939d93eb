#include "settings/SettingsStore.h"

#include <iostream>
#include <string>

#include "settings/Password.h"
#include "settings/Registry.h"

namespace reduduz {

namespace {

/// The nine values after Version, in their read and write order.
struct NumberSetting {
    const char* name;
    std::int16_t Settings::*field;
};

constexpr NumberSetting kNumberSettings[] = {
    {"Fading", &Settings::fading},
    {"Fading_Start", &Settings::fadingStart},
    {"Fading_Length", &Settings::fadingLength},
    {"InFading_Length", &Settings::inFadingLength},
    {"OutFading_Length", &Settings::outFadingLength},
    {"Cancel", &Settings::cancel},
    {"Extended-Mode", &Settings::extendedMode},
    {"Config-Password", &Settings::configPassword},
};

constexpr const char* kVersion = "Version";
constexpr const char* kPassstring = "Config-Passstring";

void SetDefaults(Settings& settings)
{
    Settings defaults;
    defaults.versionText = settings.versionText;
    settings = defaults;
}

/// Writes every value in the stored order; true when all of them were written.
bool WriteAll(const Settings& settings, const std::filesystem::path& store, MessageBoxes& messages)
{
    bool allWritten =
        WriteSetting(store, kSettingsKeyPath, kVersion, settings.versionText, kRegistryText, Hive::LocalMachine, messages);
    for (const auto& number : kNumberSettings) {
        allWritten &= WriteSetting(store, kSettingsKeyPath, number.name, std::int32_t{settings.*number.field},
                                   kRegistryNumber, Hive::LocalMachine, messages);
    }
    allWritten &= WriteSetting(store, kSettingsKeyPath, kPassstring, settings.configPassstring, kRegistryText,
                               Hive::LocalMachine, messages);
    return allWritten;
}

}  // namespace

LoadResult LoadSettings(Settings& settings, const DataLocation& location, MessageBoxes& messages,
                        std::ostream& diagnostics)
{
    const auto& store = location.registryFile;
    std::string problem;
    if (InspectRegistryStore(store, problem) == StoreState::NotOurs) {
        diagnostics << "Reduduz Zozadodo: " << store.string() << " is not a settings file of ours (" << problem
                    << "); using the default settings and leaving the file as it is\n";
        SetDefaults(settings);
        return LoadResult::NotOurFile;
    }

    const std::string version = ValueAsText(ReadSetting(store, kSettingsKeyPath, kVersion, Hive::LocalMachine));
    if (!version.empty()) {
        for (const auto& number : kNumberSettings) {
            settings.*number.field =
                ValueAsSetting(ReadSetting(store, kSettingsKeyPath, number.name, Hive::LocalMachine));
        }
        settings.configPassstring =
            ValueAsText(ReadSetting(store, kSettingsKeyPath, kPassstring, Hive::LocalMachine));
        return LoadResult::Loaded;
    }

    SetDefaults(settings);
    CreateSettingsKey(store, kSettingsKeyPath, Hive::LocalMachine);
    WriteAll(settings, store, messages);
    return LoadResult::CreatedDefaults;
}

LoadResult LoadSettings(Settings& settings, const DataLocation& location, MessageBoxes& messages)
{
    return LoadSettings(settings, location, messages, std::cerr);
}

void RemovePasswordTerminator(Settings& settings) noexcept
{
    // Only the zero that the read adds goes: cutting a real character would spoil the hash.
    if (!settings.configPassstring.empty() && settings.configPassstring.back() == '\0') {
        settings.configPassstring.pop_back();
    }
}

SaveResult SaveSettings(Settings& settings, const DataLocation& location, MessageBoxes& messages,
                        std::ostream& diagnostics)
{
    const auto& store = location.registryFile;
    std::string problem;
    if (InspectRegistryStore(store, problem) == StoreState::NotOurs) {
        diagnostics << "Reduduz Zozadodo: " << store.string() << " is not a settings file of ours (" << problem
                    << "); the settings were not saved, so as not to overwrite it\n";
        return SaveResult::NotOurFile;
    }
    if (!settings.configPassstring.empty() && !IsPasswordHash(settings.configPassstring)) {
        // On failure the old value is written as it was read: nothing new is exposed.
        const std::string plain = settings.configPassstring;
        (void)SetPassword(settings, plain);
    }
    return WriteAll(settings, store, messages) ? SaveResult::Saved : SaveResult::Failed;
}

SaveResult SaveSettings(Settings& settings, const DataLocation& location, MessageBoxes& messages)
{
    return SaveSettings(settings, location, messages, std::cerr);
}

}  // namespace reduduz
