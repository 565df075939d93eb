#include "platform/SkinPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace reduduz {

QString FindSkinFolder()
{
    const QByteArray fromEnvironment = qgetenv("REDUDUZ_SKIN");
    if (!fromEnvironment.isEmpty()) {
        return QString::fromLocal8Bit(fromEnvironment);
    }
    const QDir programDir(QCoreApplication::applicationDirPath());
    for (const char* relative : {"../../skin", "../share/reduduz/skin"}) {
        const QString candidate = QDir::cleanPath(programDir.filePath(QString::fromLatin1(relative)));
        if (QFileInfo(candidate).isDir()) {
            return candidate;
        }
    }
    return QDir::cleanPath(programDir.filePath(QStringLiteral("../../skin")));
}

const QPixmap& SkinPictures::Get(const std::string& name, qreal devicePixelRatio)
{
    const bool doubled = devicePixelRatio > 1.0;
    const auto key = std::make_pair(name, doubled);
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        return it->second;
    }
    const QDir dir(folder_);
    const QString base = QString::fromStdString(name);
    QPixmap pixmap;
    if (doubled && pixmap.load(dir.filePath(base + QStringLiteral("@2x.png")))) {
        pixmap.setDevicePixelRatio(2.0);
    } else if (!pixmap.load(dir.filePath(base + QStringLiteral(".png")))) {
        pixmap = QPixmap();
    }
    return cache_.emplace(key, std::move(pixmap)).first->second;
}

}  // namespace reduduz
