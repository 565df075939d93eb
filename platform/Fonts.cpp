/*
 * Maps the skin's design font names to installed faces and builds the Qt fonts used to draw and
 * measure text. Lookup is a linear scan of a small fixed table. Unknown families are used under
 * their own names.
 */
#include "platform/Fonts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace reduduz {

namespace {

struct Substitute {
    std::string_view design;
    const char* family;    ///< the face drawn
    const char* fallback;  ///< drawn when that face is not installed
    int stretch;           ///< QFont stretch in percent
};

// Chosen among Debian's font packages for a similar size, weight and mood.
constexpr std::array Substitutes{
    Substitute{"Institution", "Roboto Condensed", "DejaVu Sans Condensed", 100},
    Substitute{"Haettenschweiler", "Open Sans Condensed", "DejaVu Sans Condensed", 100},
    Substitute{"Shatter", "DSEG7 Classic", "DejaVu Sans Mono", 100},
    Substitute{"MS Sans Serif", "Liberation Sans", "DejaVu Sans", 100},
};

const Substitute* Find(const std::string& designFamily)
{
    for (const Substitute& s : Substitutes) {
        if (s.design == designFamily) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace

QString SubstituteFamily(const std::string& designFamily)
{
    const Substitute* s = Find(designFamily);
    return s ? QString::fromLatin1(s->family) : QString::fromStdString(designFamily);
}

QFont QtFont(const Font& font)
{
    QFont q;
    if (const Substitute* s = Find(font.family)) {
        // Qt tries the families in order, so the fallback is drawn only when the preferred face is
        // missing.
        q.setFamilies(QStringList{QString::fromLatin1(s->family), QString::fromLatin1(s->fallback)});
    } else {
        q.setFamily(QString::fromStdString(font.family));
    }
    // Points are turned into pixels at 96 per inch, so 9 points gives 12 pixels. Sizes are clamped
    // to at least 1 pixel.
    q.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSize * 96.0 / 72.0))));
    q.setBold(font.bold);
    // A stretch of 100 leaves Qt's default width untouched.
    if (const Substitute* s = Find(font.family); s && s->stretch != 100) {
        q.setStretch(s->stretch);
    }
    q.setStyleStrategy(QFont::PreferAntialias);
    return q;
}

}  // namespace reduduz
