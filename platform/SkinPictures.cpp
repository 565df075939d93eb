/*
 * Finds the skin folder, lists the pictures a screen needs that the folder lacks, and words that
 * lack for the user. SkinPictures loads pictures from the folder on first request and caches them
 * by name and by whether a doubled picture was wanted.
 */
#include "platform/SkinPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <set>

#include "screen/MainLayout.h"
#include "screen/Screen.h"

namespace reduduz {

QString FindSkinFolder(const QString& programDirectory, const QString& fromEnvironment)
{
    // An environment setting wins even when the folder does not exist, so the problem text then
    // names that folder.
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    const QDir programDir(programDirectory);
    QString first;
    for (const char* relative : {"../share/reduduz/skin", "../skin", "../../skin"}) {
        const QString candidate = QDir::cleanPath(programDir.filePath(QString::fromLatin1(relative)));
        if (QFileInfo(candidate).isDir()) {
            return candidate;
        }
        if (first.isEmpty()) {
            first = candidate;
        }
    }
    // When no candidate exists, the first is returned so the problem text names the installed
    // location.
    return first;
}

QString FindSkinFolder()
{
    return FindSkinFolder(QCoreApplication::applicationDirPath(), qEnvironmentVariable("REDUDUZ_SKIN"));
}

std::vector<std::string> MissingSkinPictures(const Screen& screen, const QString& folder)
{
    // A set removes duplicate names and keeps the report sorted.
    std::set<std::string> wanted{BackgroundPicture};
    for (int p = 0; p < Screen::PointerCount; ++p) {
        // One pointer picture is needed for each pointer index of the screen.
        wanted.insert(PictureNameFor(IndexedName("mauszeiger", p)));
    }
    for (const Element& element : screen.Elements()) {
        if (element.kind == ElementKind::Picture && !element.picture.empty()) {
            wanted.insert(element.picture);
        }
    }
    const QDir dir(folder);
    std::vector<std::string> missing;
    for (const std::string& name : wanted) {
        if (!QFileInfo(dir.filePath(QString::fromStdString(name) + QStringLiteral(".png"))).isFile()) {
            missing.push_back(name);
        }
    }
    return missing;
}

std::string SkinProblemText(const QString& folder, const std::vector<std::string>& missing)
{
    // An empty text means nothing is missing.
    if (missing.empty()) {
        return {};
    }
    const std::string where = QFile::encodeName(folder).toStdString();
    // A missing folder gets a single message instead of a list of every picture.
    if (!QFileInfo(folder).isDir()) {
        return "The skin was not found: there is no folder " + where +
               ".\nThe jukebox draws grey boxes in place of its pictures. Set REDUDUZ_SKIN to the skin "
               "folder, or install the jukebox again.";
    }
    constexpr std::size_t kNamesShown = 8;
    std::string names;
    // At most eight names are listed. With 11 missing, eight are named, followed by "and 3 more".
    for (std::size_t i = 0; i < missing.size() && i < kNamesShown; ++i) {
        names += (i == 0 ? "" : ", ") + missing[i] + ".png";
    }
    if (missing.size() > kNamesShown) {
        names += " and " + std::to_string(missing.size() - kNamesShown) + " more";
    }
    return "The skin in " + where + " lacks " + std::to_string(missing.size()) +
           (missing.size() == 1 ? " picture: " : " pictures: ") + names +
           ".\nThe jukebox draws grey boxes in their place.";
}

const QPixmap& SkinPictures::Get(const std::string& name, qreal devicePixelRatio)
{
    // Any ratio above 1 counts as doubled; the key then keeps doubled and plain loads apart.
    const bool doubled = devicePixelRatio > 1.0;
    const auto key = std::make_pair(name, doubled);
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        return it->second;
    }
    const QDir dir(folder_);
    const QString base = QString::fromStdString(name);
    QPixmap pixmap;
    // The @2x picture is drawn at ratio 2; when it is missing, the plain picture is loaded
    // instead.
    if (doubled && pixmap.load(dir.filePath(base + QStringLiteral("@2x.png")))) {
        pixmap.setDevicePixelRatio(2.0);
    } else if (!pixmap.load(dir.filePath(base + QStringLiteral(".png")))) {
        // A null pixmap is cached too, so a missing file is not looked up again.
        pixmap = QPixmap();
    }
    return cache_.emplace(key, std::move(pixmap)).first->second;
}

}  // namespace reduduz
