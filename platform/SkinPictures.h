// The skin's pictures, loaded once from PNG files: `name.png`, or `name@2x.png` on screens
// with more than one device pixel per pixel when that file exists.
#pragma once

#include <QPixmap>
#include <QString>
#include <map>
#include <string>
#include <vector>

namespace reduduz {

class Screen;

/// The skin folder: $REDUDUZ_SKIN when set; else, from the directory of the program, the
/// installed skin (../share/reduduz/skin), the skin of the build folder (../skin, which the
/// build links to the source tree's) or the skin of the source tree around a build folder
/// inside it (../../skin). When none of them exists, the first place looked (installed).
/// Call after the QApplication exists.
[[nodiscard]] QString FindSkinFolder();

/// The same for a given program directory and value of $REDUDUZ_SKIN (empty when unset).
[[nodiscard]] QString FindSkinFolder(const QString& programDirectory, const QString& fromEnvironment);

/// The names of the pictures the screen paints (its pictures, the background and the
/// pointers) that have no `name.png` in `folder`; all of them when the folder is missing.
[[nodiscard]] std::vector<std::string> MissingSkinPictures(const Screen& screen, const QString& folder);

/// The message for a skin folder that is missing or lacks pictures; empty when none is missing.
[[nodiscard]] std::string SkinProblemText(const QString& folder, const std::vector<std::string>& missing);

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
