#include "settings/SettingsStore.h"

#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/Password.h"
#include "settings/Registry.h"

namespace reduduz {

namespace {

/// A number of the newer values: one missing or out of its range reads as its default, so
/// that an older key, or a value set by hand to something unusable, still works.
struct BoundedNumber {
    std::int32_t Settings::*field;
    std::int32_t lowest;
    std::int32_t highest;
};

/// A text of the newer values: read without the terminating zero.
struct PlainText {
    std::string Settings::*field;
};

/// A value of the settings key and the field of Settings that holds it: a text or a number.
struct StoredSetting {
    const char* name;
    std::variant<std::string Settings::*, std::int16_t Settings::*, BoundedNumber, PlainText> field;
};

/// The values of the settings key in their read and write order; Version comes first.
/// A new value is one line here and its field in Settings.
constexpr StoredSetting kStoredSettings[] = {
    {"Version", &Settings::versionText},
    {"Fading", &Settings::fading},
    {"Fading_Start", &Settings::fadingStart},
    {"Fading_Length", &Settings::fadingLength},
    {"InFading_Length", &Settings::inFadingLength},
    {"OutFading_Length", &Settings::outFadingLength},
    {"Cancel", &Settings::cancel},
    {"Extended-Mode", &Settings::extendedMode},
    {"Config-Password", &Settings::configPassword},
    {"Config-Passstring", &Settings::configPassstring},
    {"Read-ID3v2", &Settings::readId3v2},
    {"Auto-Play", &Settings::autoPlay},
    {"Resume", &Settings::resume},
    {"Even-Loudness", &Settings::evenLoudness},
    {"Other-Formats", &Settings::otherFormats},
    {"Phone-Requests", BoundedNumber{&Settings::phoneRequests, 0, 1}},
    {"Phone-Port", BoundedNumber{&Settings::phonePort, 1, 65535}},
    {"Phone-Wait", BoundedNumber{&Settings::phoneWait, 0, 1440}},
    {"Phone-Slots", BoundedNumber{&Settings::phoneSlots, 0, 6}},
    {"Phone-Repeat", BoundedNumber{&Settings::phoneRepeat, 0, 1440}},
    {"Phone-Address", PlainText{&Settings::phoneAddress}},
    {"Phone-Any-Address", BoundedNumber{&Settings::phoneAnyAddress, 0, 1}},
    {"Search-Button", BoundedNumber{&Settings::searchButton, 0, 1}},
};
static_assert(std::string_view(kStoredSettings[0].name) == "Version");

void SetDefaults(Settings& settings)
{
    Settings defaults;
    defaults.versionText = settings.versionText;
    settings = defaults;
}

/// Every value in the stored order, as one replacement of the store file: a crash or a failed
/// write leaves the values of the last complete save. True when all of them were written.
bool WriteAll(const Settings& settings, const std::filesystem::path& store, MessageBoxes& messages)
{
    std::vector<NamedValue> values;
    for (const auto& stored : kStoredSettings) {
        if (const auto* text = std::get_if<std::string Settings::*>(&stored.field)) {
            values.push_back({stored.name, settings.**text, kRegistryText});
        } else if (const auto* number = std::get_if<std::int16_t Settings::*>(&stored.field)) {
            values.push_back({stored.name, std::int32_t{settings.**number}, kRegistryNumber});
        } else if (const auto* bounded = std::get_if<BoundedNumber>(&stored.field)) {
            values.push_back({stored.name, settings.*bounded->field, kRegistryNumber});
        } else {
            values.push_back({stored.name, settings.*std::get<PlainText>(stored.field).field, kRegistryText});
        }
    }
    return WriteSettings(store, kSettingsKeyPath, values, Hive::LocalMachine, messages);
}

/// The number a bounded value holds, or its default when it is missing or out of range.
std::int32_t BoundedValue(const RegistryValue& value, std::int32_t lowest, std::int32_t highest,
                          std::int32_t fallback) noexcept
{
    std::int32_t number = fallback;
    if (const auto* stored = std::get_if<std::int32_t>(&value)) {
        number = *stored;
    } else if (std::holds_alternative<std::string>(value)) {
        number = ValueAsSetting(value);
    }
    return number >= lowest && number <= highest ? number : fallback;
}

/// Reads every value after Version into its field; a missing number of the older values gives
/// 0, a missing text "", a missing newer value its default.
void ReadAllButVersion(Settings& settings, const std::filesystem::path& store)
{
    const Settings defaults;
    for (const auto& stored : std::span(kStoredSettings).subspan(1)) {
        const RegistryValue value = ReadSetting(store, kSettingsKeyPath, stored.name, Hive::LocalMachine);
        if (const auto* text = std::get_if<std::string Settings::*>(&stored.field)) {
            settings.**text = ValueAsText(value);
        } else if (const auto* number = std::get_if<std::int16_t Settings::*>(&stored.field)) {
            settings.**number = ValueAsSetting(value);
        } else if (const auto* bounded = std::get_if<BoundedNumber>(&stored.field)) {
            settings.*bounded->field =
                BoundedValue(value, bounded->lowest, bounded->highest, defaults.*bounded->field);
        } else {
            std::string plain = ValueAsText(value);
            while (!plain.empty() && plain.back() == '\0') {
                plain.pop_back();
            }
            settings.*std::get<PlainText>(stored.field).field = plain;
        }
    }
}

/// LoadSettings with the reason why the file is not ours, when it is not.
LoadResult LoadOrCreate(Settings& settings, const DataLocation& location, MessageBoxes& messages,
                        std::ostream& diagnostics, std::string& problem)
{
    const auto& store = location.registryFile;
    if (InspectRegistryStore(store, problem) == StoreState::NotOurs) {
        diagnostics << "Reduduz Zozadodo: " << store.string() << " is not a settings file of ours (" << problem
                    << "); using the default settings and leaving the file as it is\n";
        SetDefaults(settings);
        return LoadResult::NotOurFile;
    }

    const std::string version =
        ValueAsText(ReadSetting(store, kSettingsKeyPath, kStoredSettings[0].name, Hive::LocalMachine));
    if (!version.empty()) {
        ReadAllButVersion(settings, store);
        return LoadResult::Loaded;
    }

    SetDefaults(settings);
    CreateSettingsKey(store, kSettingsKeyPath, Hive::LocalMachine);
    WriteAll(settings, store, messages);
    return LoadResult::CreatedDefaults;
}

}  // namespace

LoadResult LoadSettings(Settings& settings, const DataLocation& location, MessageBoxes& messages,
                        std::ostream& diagnostics)
{
    std::string problem;
    return LoadOrCreate(settings, location, messages, diagnostics, problem);
}

LoadResult LoadSettings(Settings& settings, const DataLocation& location, MessageBoxes& messages,
                        std::vector<FileDamage>& damage)
{
    std::string problem;
    const LoadResult result = LoadOrCreate(settings, location, messages, std::cerr, problem);
    if (result == LoadResult::NotOurFile) {
        damage.push_back({location.registryFile,
                          {"it is not a settings file of Reduduz (" + problem + ")"},
                          "The default settings are used, and the file is left as it is: the settings "
                          "are not saved over it."});
    }
    return result;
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
