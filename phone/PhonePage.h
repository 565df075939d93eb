// The phone page's files, compiled into the program from phone/page/, and the paths they are
// served at. Nothing is read from disk: a path that is not one of these is not found.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace reduduz::phone {

struct EmbeddedFile {
    std::string_view name;   ///< its name in phone/page/
    std::string_view bytes;
};

/// Every file of phone/page/ that is served (generated at build time).
[[nodiscard]] std::span<const EmbeddedFile> EmbeddedPageFiles() noexcept;

struct PageFile {
    std::string_view type;   ///< Content-Type
    std::string_view bytes;
};

/// The file served at the URL path `path` ("/", "/page.js", "/page.css"); nullopt for any other.
[[nodiscard]] std::optional<PageFile> PageFileAt(std::string_view path) noexcept;

}  // namespace reduduz::phone
