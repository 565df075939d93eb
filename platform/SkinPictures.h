// The skin's pictures, loaded once from PNG files: `name.png`, or `name@2x.png` on screens
// with more than one device pixel per pixel when that file exists.
#pragma once

#include <QPixmap>
#include <QString>
#include <map>
#include <string>

namespace reduduz {

/// The skin folder: $REDUDUZ_SKIN when set; else `skin` in the source tree beside the build
/// folder (<dir of the program>/../../skin); else <dir of the program>/../share/reduduz/skin.
/// Call after the QApplication exists.
[[nodiscard]] QString FindSkinFolder();

class SkinPictures {
public:
    explicit SkinPictures(QString folder) : folder_(std::move(folder)) {}

    /// The picture, or a null pixmap when its file is missing or unreadable.
    [[nodiscard]] const QPixmap& Get(const std::string& name, qreal devicePixelRatio);
    [[nodiscard]] const QString& Folder() const noexcept { return folder_; }

private:
    QString folder_;
    std::map<std::pair<std::string, bool>, QPixmap> cache_;
};

}  // namespace reduduz
