// The password window `password` in front of a locked control panel: 26 letter keys and a delete
// key spell the password into a masked field; "Confirm" opens the panel when it matches,
// "Abort" and the close box go back to the main screen.
#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

namespace reduduz {

struct Settings;

class PasswordGate : public QWidget {
public:
    static constexpr int KeyCount = 27;  ///< "A" to "Z" and the delete key "<"
    static constexpr int DeleteKey = 26;

    /// `parent` is the main window, which the gate stays above; the settings must outlive it.
    PasswordGate(QWidget* parent, const Settings& settings);

    /// Runs after the gate is put away: with true when the password matched (the panel opens),
    /// with false after a wrong password, "Abort" or the close box (back to the main screen).
    void OnClosed(std::function<void(bool matched)> handler) { closed_ = std::move(handler); }

    /// Shows the gate, centred, with an empty field that has the input focus.
    void Open();

    /// Key `index`: 0 to 25 types "a" to "z", 26 deletes the last character.
    void PressKey(int index);
    /// "Confirm": the field, trimmed of spaces, against the stored password.
    void Confirm();
    /// "Abort" and the close box.
    void Abort();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void PutAway(bool matched);

    const Settings& settings_;
    QLineEdit* field_;
    std::function<void(bool)> closed_;
};

}  // namespace reduduz
