// The wait window `wartenbild`: "please wait..." and how far a repair has got (file k of n),
// with the hourglass over it. No title bar, no close box, no controls. Window thread only.
#pragma once

#include <QFrame>

class QLabel;

namespace reduduz {

class WaitWindow : public QFrame {
public:
    explicit WaitWindow(QWidget* parent = nullptr);

    /// "file k of n".
    void ShowProgress(int k, int n);
    [[nodiscard]] QString ProgressText() const;

protected:
    /// Nothing closes the window while a repair runs; the program ends after it.
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* progress_;
};

}  // namespace reduduz
