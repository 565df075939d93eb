// The dialog `eingabe_gruppenname` that asks for the name of a new genre group: a text box of at
// most 20 characters, "OK" (or Enter) and "Cancel" (or the close box).
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace reduduz {

class GroupNameDialog : public QWidget {
public:
    static constexpr int MaxNameLength = 20;

    /// `parent` is the window the dialog stays above (the control panel).
    explicit GroupNameDialog(QWidget* parent);

    /// Runs with the name as typed when "OK" or Enter is pressed with a name in the box.
    void OnAccepted(std::function<void(const std::string& name)> handler)
    {
        accepted_ = std::move(handler);
    }
    /// Runs when "Cancel" or the close box puts the dialog away.
    void OnCancelled(std::function<void()> handler) { cancelled_ = std::move(handler); }

    /// Empties the box and shows the dialog, centred, with the input focus in the box.
    void Open();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Accept();
    void Cancel();

    QLineEdit* name_;
    QPushButton* ok_;
    QPushButton* cancel_;
    std::function<void(const std::string&)> accepted_;
    std::function<void()> cancelled_;
};

}  // namespace reduduz
