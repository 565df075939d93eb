/*
 * Keeps registry-style keys and values in one text file. Every operation loads and parses the
 * whole file into a RegistryDocument and works on the section named by hive and key path.
 * StoreValues writes the whole document back atomically with owner-only access. A RegistryKey
 * carries the store path, the section path and its own copy of the document, so queries read that
 * copy and not the file. Numbers are kept as four little-endian bytes and text with a closing NUL.
 * Failures come back as errno values, kNotOurRegistryFile or kUnsupportedValueType, and the two
 * WriteSetting functions also show them in a message box.
 */
#include "settings/Registry.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/ErrorText.h"
#include "settings/ItemReader.h"
#include "settings/MessageBox.h"

namespace reduduz {

namespace {

/// Far beyond any settings file of ours; a larger file is not one.
constexpr std::size_t kStoreSizeLimit = 1 << 20;

// The only hive is LocalMachine, so every key path is put under the "HKEY_LOCAL_MACHINE\" prefix.
std::string SectionPath(Hive hive, std::string_view keyPath)
{
    switch (hive) {
    case Hive::LocalMachine:
        break;
    }
    return "HKEY_LOCAL_MACHINE\\" + std::string(keyPath);
}

/// Reads and parses the store. Returns 0, an errno, or kNotOurRegistryFile.
int LoadStore(const std::filesystem::path& store, RegistryDocument& document, std::string& problem)
{
    std::string text;
    // Files over 1 << 20 bytes (1 MiB) come back as EFBIG and are treated as belonging to some
    // other program.
    if (int error = ReadWholeFile(store, text, kStoreSizeLimit); error != 0) {
        if (error == EFBIG) {
            problem = "far too long for a settings file";
            return kNotOurRegistryFile;
        }
        if (error == kNotAPlainFile) {
            // Refused as a file of another program is: read as absent, never written over.
            problem = "not a plain file, but a folder, a named pipe or a device";
            return kNotOurRegistryFile;
        }
        // Any other error, ENOENT included, is passed back with its text in problem.
        problem = ErrorText(error);
        return error;
    }
    auto parsed = ParseRegistryDocument(text);
    // On a parse failure the caller's document is left untouched.
    if (!parsed.document) {
        problem = parsed.problem;
        return kNotOurRegistryFile;
    }
    document = std::move(*parsed.document);
    return 0;
}

int SaveStore(const std::filesystem::path& store, const RegistryDocument& document)
{
    // The error code of the atomic write is returned as is; 0 means the whole document was
    // written.
    return WriteFileAtomically(store, SerializeRegistryDocument(document), FileAccess::OwnerOnly, AtLink::WriteTarget);
}

void ShowError(MessageBoxes& messages, const char* what, int error)
{
    // The caption carries the error number's text, and the answer is not used.
    messages.Show(std::string(what) + ErrorNumberText(error), kApplicationTitle, MessageIcon::None,
                  MessageButtons::Ok);
}

std::int16_t Clamp16(std::int64_t n) noexcept
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(n, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

/// The entry that stores the value as its type says; nullopt for a type that stores nothing.
std::optional<RegistryEntry> EntryToStore(const NamedValue& value)
{
    // Text keeps a closing NUL in its stored bytes, and QueryStoredValue returns it with that NUL.
    RegistryEntry entry{std::string(value.name), value.type, {}};
    if (value.type == kRegistryText) {
        entry.data = ValueAsText(value.value);
        entry.data.push_back('\0');
    } else if (value.type == kRegistryNumber) {
        const auto* number = std::get_if<std::int32_t>(&value.value);
        // A stored int32 is kept as is; anything else goes through ValueAsSetting and is limited
        // to 16 bits. Example: "300" gives bytes 2C 01 00 00, and -1 gives FF FF FF FF.
        const auto bits = static_cast<std::uint32_t>(number != nullptr ? *number : ValueAsSetting(value.value));
        for (int shift = 0; shift < 32; shift += 8) {
            entry.data.push_back(static_cast<char>((bits >> shift) & 0xFF));
        }
    } else {
        return std::nullopt;
    }
    return entry;
}

}  // namespace

StoreState InspectRegistryStore(const std::filesystem::path& store, std::string& problem)
{
    RegistryDocument document;
    const int result = LoadStore(store, document, problem);
    if (result == 0) {
        // A parsed file with no sections counts as Missing, the same as no file at all.
        return document.sections.empty() ? StoreState::Missing : StoreState::Ours;
    }
    if (result == ENOENT) {
        return StoreState::Missing;
    }
    return result == kNotOurRegistryFile ? StoreState::NotOurs : StoreState::Unreadable;
}

int OpenRegistryKey(const std::filesystem::path& store, std::string_view keyPath, Hive hive, RegistryKey& key)
{
    // Clearing the key first means that every failure below leaves it invalid.
    key = RegistryKey{};
    RegistryDocument document;
    std::string problem;
    if (int error = LoadStore(store, document, problem); error != 0) {
        return error;
    }
    std::string path = SectionPath(hive, keyPath);
    if (document.FindSection(path) == nullptr) {
        return ENOENT;
    }
    key.valid_ = true;
    key.store_ = store;
    key.sectionPath_ = std::move(path);
    key.document_ = std::move(document);
    return 0;
}

int CreateSettingsKey(const std::filesystem::path& store, std::string_view keyPath, Hive hive)
{
    RegistryDocument document;
    std::string problem;
    const int loaded = LoadStore(store, document, problem);
    // A missing file starts from an empty document, while any other failure, including a file that
    // is not ours, leaves the file unwritten.
    if (loaded != 0 && loaded != ENOENT) {
        return loaded;
    }
    const std::string path = SectionPath(hive, keyPath);
    // When the section already exists, nothing is written.
    if (document.FindSection(path) != nullptr) {
        return 0;
    }
    document.sections.push_back({path, {}});
    if (store.has_parent_path()) {
        std::error_code error;
        // The parents are made with create_directories' default permissions, subject to the umask,
        // not with mode 0700.
        std::filesystem::create_directories(store.parent_path(), error);
        if (error) {
            return error.value();
        }
    }
    return SaveStore(store, document);
}

RegistryValue ReadSetting(const std::filesystem::path& store, std::string_view keyPath,
                          std::string_view valueName, Hive hive)
{
    RegistryKey key;
    // A failed open leaves an invalid key, and the query on it fails: the value stays empty.
    OpenRegistryKey(store, keyPath, hive, key);
    RegistryValue value;
    QueryStoredValue(key, valueName, value);
    return value;
}

int QueryStoredValue(const RegistryKey& key, std::string_view valueName, RegistryValue& value)
{
    // Resetting the value first means that every failure leaves it empty.
    value = std::monostate{};
    if (!key.valid_) {
        return EBADF;
    }
    const RegistrySection* section = key.document_.FindSection(key.sectionPath_);
    const RegistryEntry* entry = section != nullptr ? section->Find(valueName) : nullptr;
    if (entry == nullptr) {
        return ENOENT;
    }
    switch (entry->type) {
    case kRegistryText:
        value = entry->data;
        return 0;
    case kRegistryNumber: {
        // The number has to be exactly four bytes, rebuilt from the last byte down: 2C 01 00 00
        // gives 0x12C, which is 300.
        if (entry->data.size() != 4) {
            return EINVAL;
        }
        std::uint32_t bits = 0;
        for (int i = 3; i >= 0; --i) {
            bits = (bits << 8) | static_cast<unsigned char>(entry->data[static_cast<std::size_t>(i)]);
        }
        value = static_cast<std::int32_t>(bits);
        return 0;
    }
    default:
        return kUnsupportedValueType;
    }
}

bool WriteSetting(const std::filesystem::path& store, std::string_view keyPath, std::string_view valueName,
                  const RegistryValue& value, std::uint32_t type, Hive hive, MessageBoxes& messages)
{
    const NamedValue one{valueName, value, type};
    return WriteSettings(store, keyPath, std::span(&one, 1), hive, messages);
}

bool WriteSettings(const std::filesystem::path& store, std::string_view keyPath, std::span<const NamedValue> values,
                   Hive hive, MessageBoxes& messages)
{
    RegistryKey key;
    // When the open fails, its error is shown and StoreValues then returns EBADF for the invalid
    // key, so a second box follows.
    if (int error = OpenRegistryKey(store, keyPath, hive, key); error != 0) {
        ShowError(messages, "RegOpenKey error - ", error);
    }
    const int error = StoreValues(key, values);
    if (error != 0) {
        ShowError(messages, "SetValue error - ", error);
    }
    return key.IsValid() && error == 0;
}

int StoreValue(RegistryKey& key, std::string_view valueName, std::uint32_t type, const RegistryValue& value)
{
    const NamedValue one{valueName, value, type};
    return StoreValues(key, std::span(&one, 1));
}

int StoreValues(RegistryKey& key, std::span<const NamedValue> values)
{
    if (!key.valid_) {
        return EBADF;
    }
    // Working on a copy means a failed save leaves the key's document as it was; it is replaced
    // only after the write succeeds.
    RegistryDocument updated = key.document_;
    // The section exists because OpenRegistryKey found it before it marked the key valid.
    RegistrySection& section = *updated.FindSection(key.sectionPath_);
    bool changed = false;
    for (const auto& value : values) {
        // Values whose type stores nothing are skipped, and when none is left the file is not
        // written at all.
        if (auto entry = EntryToStore(value)) {
            section.Set(std::move(*entry));
            changed = true;
        }
    }
    if (!changed) {
        return 0;
    }
    if (int error = SaveStore(key.store_, updated); error != 0) {
        return error;
    }
    key.document_ = std::move(updated);
    return 0;
}

std::string ValueAsText(const RegistryValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        // A number becomes its decimal text.
        return std::to_string(*number);
    }
    return {};
}

std::int16_t ValueAsSetting(const RegistryValue& value) noexcept
{
    // Examples: 70000 clamps to 32767, "  42\0" parses as 42, and "abc" gives 0.
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return Clamp16(*number);
    }
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) {
        return 0;
    }
    std::string_view digits(*text);
    // The explicit length of 3 puts the NUL into the set of trimmed characters alongside space and
    // tab.
    const auto first = digits.find_first_not_of(std::string_view(" \t\0", 3));
    if (first == std::string_view::npos) {
        return 0;
    }
    return ParseClampedInt16(
        digits.substr(first, digits.find_last_not_of(std::string_view(" \t\0", 3)) - first + 1));
}

}  // namespace reduduz
