// The search window in front of the main screen: a keyboard sized for a finger (A to Z, 0 to
// 9, space, delete and clear), the text typed so far, "Show" and "Cancel". The main list
// follows every key (screen/ListSearch.h); "Show" keeps what it found, "Cancel", the close box
// and 30 seconds without a key bring back the list from before. Opened by the main screen's
// search button; the main screen is disabled while it is open. Window thread only.
#pragma once

#include <QTimer>
#include <QWidget>
#include <chrono>

class QLabel;

namespace reduduz {

class MusicBox;

class SearchWindow : public QWidget {
public:
    /// Keys: 0 .. 9 type the digits "0" .. "9", 10 .. 35 the letters "a" .. "z".
    static constexpr int SpaceKey = 36;
    static constexpr int DeleteKey = 37;
    static constexpr int ClearKey = 38;
    static constexpr int KeyCount = 39;
    /// The most characters the text takes: more finds nothing a shorter text would not.
    static constexpr int MaxLength = 40;
    static constexpr std::chrono::milliseconds IdleLimit{30000};

    /// Attaches itself to the search button of `box`. `parent` is the main window, which the
    /// search window stays above and which gets the input focus back when it closes; the box
    /// must outlive the window.
    SearchWindow(QWidget* parent, MusicBox& box);
    ~SearchWindow() override;

    /// Shows the window, centred, with no text typed.
    void Open();
    /// Key `index` (see above): the text changes and the main list follows it.
    void PressKey(int index);
    /// "Show": the window goes, the list stays.
    void Show();
    /// "Cancel", the close box and the time-out: the window goes and the list from before comes back.
    void Cancel();

    [[nodiscard]] QString Text() const { return typed_; }
    /// How long the window waits for a key before it cancels (tests shorten it).
    void SetIdleLimit(std::chrono::milliseconds limit) { idle_.setInterval(limit); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void PutAway();
    void KeepListInSight();

    MusicBox& box_;
    QWidget* parent_;
    QLabel* text_;
    QString typed_;
    QTimer idle_;
};

}  // namespace reduduz
