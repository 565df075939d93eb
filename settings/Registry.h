// The registry layer of the jukebox: the operations on its one settings key, kept in a .reg
// text file (see RegistryDocument.h). Each operation opens the key anew - reads the file - and
// closes it before it returns; a value that is stored is written to disk at once, atomically.
// Results are 0 or an errno value of the failing file operation.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <span>
#include <string_view>
#include <variant>

#include "settings/RegistryDocument.h"

namespace reduduz {

class MessageBoxes;

enum class Hive { LocalMachine };

inline constexpr const char* kSettingsKeyPath = "software\\Zazozazi\\Reduduz";

/// Result of opening a key in a file that is not a settings file of this format.
inline constexpr int kNotOurRegistryFile = EBADMSG;
/// Result of reading a value type other than text and number.
inline constexpr int kUnsupportedValueType = -1;

/// A value as the layer hands it out: empty, a text (with its terminating zero, as stored)
/// or a signed 32-bit number.
using RegistryValue = std::variant<std::monostate, std::string, std::int32_t>;

/// One value of a write of several.
struct NamedValue {
    std::string_view name;
    RegistryValue value;
    std::uint32_t type = kRegistryText;  ///< kRegistryText or kRegistryNumber; others store nothing
};

/// An open key: the store's contents as they were when it was opened. An invalid key is what
/// a failed open leaves; every operation on it fails with EBADF.
class RegistryKey {
public:
    [[nodiscard]] bool IsValid() const noexcept { return valid_; }

private:
    friend int OpenRegistryKey(const std::filesystem::path&, std::string_view, Hive, RegistryKey&);
    friend int QueryStoredValue(const RegistryKey&, std::string_view, RegistryValue&);
    friend int StoreValues(RegistryKey&, std::span<const NamedValue>);

    bool valid_ = false;
    std::filesystem::path store_;
    std::string sectionPath_;
    RegistryDocument document_;
};

enum class StoreState { Missing, Ours, NotOurs, Unreadable };

/// What the store file is; problem says why when it is not ours or cannot be read. An empty
/// file counts as missing: it holds nothing that could be lost.
[[nodiscard]] StoreState InspectRegistryStore(const std::filesystem::path& store, std::string& problem);

/// Opens an existing key; key stays invalid on failure (ENOENT when the file or the key is
/// missing, kNotOurRegistryFile when the file is not ours).
int OpenRegistryKey(const std::filesystem::path& store, std::string_view keyPath, Hive hive,
                    RegistryKey& key);

/// Creates the key, and the store with its directory when they are missing; an existing key is
/// left as it is, and so is a store that is not ours.
int CreateSettingsKey(const std::filesystem::path& store, std::string_view keyPath, Hive hive);

/// The value, or empty when the key or the value cannot be read. A text comes with its
/// terminating zero: a stored "1.0" reads as four characters.
[[nodiscard]] RegistryValue ReadSetting(const std::filesystem::path& store, std::string_view keyPath,
                                        std::string_view valueName, Hive hive);

/// Reads one value of an open key. ENOENT when the value does not exist, EINVAL for a number
/// whose data is not four bytes, kUnsupportedValueType for other types; value stays empty then.
int QueryStoredValue(const RegistryKey& key, std::string_view valueName, RegistryValue& value);

/// Opens the key and stores the value; shows "RegOpenKey error - N (reason)" when the open
/// fails and "SetValue error - N (reason)" when the store fails (both, when the open failed),
/// the reason in words as ErrorText gives it. Returns true when the value was stored.
bool WriteSetting(const std::filesystem::path& store, std::string_view keyPath,
                  std::string_view valueName, const RegistryValue& value, std::uint32_t type,
                  Hive hive, MessageBoxes& messages);

/// WriteSetting for several values at once: the key is opened once and the store file replaced
/// once, so afterwards it holds all of the values or none of them. The two messages are shown
/// once for the whole write. Returns true when every value was stored.
bool WriteSettings(const std::filesystem::path& store, std::string_view keyPath,
                   std::span<const NamedValue> values, Hive hive, MessageBoxes& messages);

/// Type 1: the text and one zero character; type 4: the value as a signed 32-bit number. Other
/// types store nothing and return 0. The store file is rewritten atomically with mode 0600.
int StoreValue(RegistryKey& key, std::string_view valueName, std::uint32_t type, const RegistryValue& value);

/// StoreValue for several values in one atomic rewrite of the store file: all or none are stored.
int StoreValues(RegistryKey& key, std::span<const NamedValue> values);

/// A value read as text: a number gives its decimal digits, empty gives "".
[[nodiscard]] std::string ValueAsText(const RegistryValue& value);

/// A value read as a signed 16-bit setting: numbers outside the range are clamped to it, a text
/// holding a whole number (terminating zero and blanks aside) gives that number, anything
/// else 0.
[[nodiscard]] std::int16_t ValueAsSetting(const RegistryValue& value) noexcept;

}  // namespace reduduz
