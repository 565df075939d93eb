// The settings key on disk: a text file in the Windows .reg export format,
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\software\Zazozazi\Reduduz]
//   "Version"="1.0"
//   "Fading"=dword:00000000
//
// Values keep their registry type and raw data bytes, so a text value holds its terminating
// zero just as the registry does. Texts are bytes in the system's encoding, as the data files
// are. Files of other writers may begin with a UTF-8 byte order mark, or be UTF-16LE with one
// (the format's own export encoding); they are read into the same bytes. Writing is always
// 8-bit, without a mark.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reduduz {

inline constexpr std::uint32_t kRegistryText = 1;     // REG_SZ
inline constexpr std::uint32_t kRegistryBinary = 3;   // REG_BINARY
inline constexpr std::uint32_t kRegistryNumber = 4;   // REG_DWORD, little-endian

struct RegistryEntry {
    std::string name;  ///< empty for the key's default value ("@")
    std::uint32_t type = kRegistryText;
    std::string data;  ///< the raw bytes, a text with its terminating zero
};

struct RegistrySection {
    std::string path;  ///< "HKEY_LOCAL_MACHINE\software\..."
    std::vector<RegistryEntry> values;

    /// Value names compare without regard to ASCII case, as in the registry.
    [[nodiscard]] const RegistryEntry* Find(std::string_view name) const;
    /// Replaces the value of that name, or adds it at the end.
    void Set(RegistryEntry entry);
};

struct RegistryDocument {
    std::vector<RegistrySection> sections;

    /// Key paths compare without regard to ASCII case.
    [[nodiscard]] const RegistrySection* FindSection(std::string_view path) const;
    [[nodiscard]] RegistrySection* FindSection(std::string_view path);
};

struct RegistryParse {
    std::optional<RegistryDocument> document;  ///< nullopt: the text is not a file of this format
    std::string problem;                       ///< why not, with the line number
};

/// Reads the .reg text (CR LF or LF line ends; blank lines and ";" comment lines are skipped).
/// A text of blanks only is an empty document. Any other line this format does not describe -
/// a wrong header, deletions, garbage - makes the whole text "not ours".
[[nodiscard]] RegistryParse ParseRegistryDocument(std::string_view text);

/// Writes the document in the same format with CR LF line ends. Texts that are one zero-ended
/// line are written as "...", other texts as hex(1):..; numbers of four bytes as dword:.
[[nodiscard]] std::string SerializeRegistryDocument(const RegistryDocument& document);

[[nodiscard]] bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept;

}  // namespace reduduz
