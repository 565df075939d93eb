/*
 * Maps the three URL paths the page is served at to the embedded files and their Content-Types;
 * any other path, or a route whose file is missing from EmbeddedPageFiles, gives nullopt.
 */
#include "phone/PhonePage.h"

#include <array>

namespace reduduz::phone {

std::optional<PageFile> PageFileAt(std::string_view path) noexcept
{
    struct Route {
        std::string_view path;
        std::string_view name;
        std::string_view type;
    };
    static constexpr std::array<Route, 3> kRoutes{{
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/page.js", "page.js", "text/javascript; charset=utf-8"},
        {"/page.css", "page.css", "text/css; charset=utf-8"},
    }};
    for (const Route& route : kRoutes) {
        if (route.path != path)
            continue;
        // The route only names a file: its bytes are looked up by that name among the embedded
        // files.
        for (const EmbeddedFile& file : EmbeddedPageFiles()) {
            if (file.name == route.name)
                return PageFile{route.type, file.bytes};
        }
    }
    return std::nullopt;
}

}  // namespace reduduz::phone
