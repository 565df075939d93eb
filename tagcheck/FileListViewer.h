// The viewer `anzeige_fileliste`: one list box `fileliste` with the paths of one problem list,
// in list order, and "continue". What "continue" and the close box do is the TagChecker's.
// Window thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace reduduz {

class FileListViewer : public QWidget {
public:
    explicit FileListViewer(QWidget* parent = nullptr);

    /// Empties the list box and fills it with these paths, one entry each, in order. Bytes
    /// that are not UTF-8 are shown as Windows-1252 characters (see Utf8OrWindows1252).
    void SetFiles(const std::vector<std::string>& paths);

    [[nodiscard]] QListWidget* List() const noexcept { return list_; }
    [[nodiscard]] QPushButton* ContinueButton() const noexcept { return continue_; }

    /// The close box: runs the handler, which hides the window.
    void OnCloseBox(std::function<void()> handler) { closeBox_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QListWidget* list_;
    QPushButton* continue_;
    std::function<void()> closeBox_;
};

}  // namespace reduduz
