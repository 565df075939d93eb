// The Phones window, opened from the control panel's Options strip: whether guests may request
// songs from their phones and the limits they keep to, the name phones use for this PC, the
// page's address as it will be shown, and the table card. "OK" takes the values (refusing a
// value it cannot take, with a message), "Cancel" and the close box drop them. Window thread.
#pragma once

#include <QPrinter>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "panel/PhoneForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace reduduz {

class MessageBoxes;
struct Settings;

class PhonesWindow : public QWidget {
public:
    using PrinterSource = std::function<std::unique_ptr<QPrinter>()>;

    /// `parent` is the window it stays above (the control panel); the settings, the messages
    /// and the printer source must outlive it.
    PhonesWindow(QWidget* parent, Settings& settings, MessageBoxes& messages, PrinterSource printer);

    /// Runs after "OK" has written changed values into the settings.
    void OnChanged(std::function<void()> handler) { changed_ = std::move(handler); }
    /// Runs whenever the window goes away ("OK", "Cancel", the close box).
    void OnClosed(std::function<void()> handler) { closed_ = std::move(handler); }

    /// Fills the fields from the settings and shows the window, centred.
    void Open();

    /// The fields as they stand.
    [[nodiscard]] PhoneFields Fields() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* AddNumberRow(const char* name, const QString& label, int top);
    void ShowAddress();
    void Accept();
    void Close();
    void PrintCard();

    Settings& settings_;
    MessageBoxes& messages_;
    PrinterSource printer_;
    QCheckBox* requests_;
    QLineEdit* port_ = nullptr;
    QLineEdit* wait_ = nullptr;
    QLineEdit* places_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QLineEdit* name_;
    QCheckBox* anyAddress_;
    QLabel* address_;
    std::function<void()> changed_;
    std::function<void()> closed_;
};

}  // namespace reduduz
