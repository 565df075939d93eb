/*
 * Builds the window that shows one problem list's paths: the constructor places a list box and a
 * "continue" button, SetFiles replaces the list's contents, and the close box passes control to
 * the handler given through OnCloseBox.
 */
#include "tagcheck/FileListViewer.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QPushButton>

#include "base/Utf8.h"
#include "panel/PanelLook.h"
#include "tagcheck/ToolWindow.h"

namespace reduduz {

FileListViewer::FileListViewer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("anzeige_fileliste"));
    MakeToolWindow(*this, 9630, 5895, QStringLiteral("filelist"));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("fileliste"));
    PlaceInTwips(*list_, 240, 240, 9135, 5130);
    list_->setSortingEnabled(false);
    list_->setUniformItemSizes(true);  // lists of thousands of paths fill at once
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    continue_ = AddButton(*this, "Command1", 4200, 5520, 1575, 255, QStringLiteral("continue"));
}

void FileListViewer::SetFiles(const std::vector<std::string>& paths)
{
    // The whole list is built first and added in one call after the clear, so the old entries are
    // gone before the new ones appear.
    QStringList items;
    items.reserve(static_cast<qsizetype>(paths.size()));
    for (const std::string& path : paths) {
        items.append(QString::fromStdString(Utf8OrWindows1252(path)));
    }
    list_->clear();
    list_->addItems(items);
}

void FileListViewer::closeEvent(QCloseEvent* event)
{
    // Accepted, so that quitting the application is never held up by this window.
    event->accept();
    // Until OnCloseBox has been called there is no handler, and the close just goes ahead.
    if (closeBox_) {
        closeBox_();
    }
}

}  // namespace reduduz
