/*
 * Builds the Phones tool window over a reference to the live Settings and edits them through the
 * rules in PhoneForm. Open fills the widgets from the settings. Each change in the port or name
 * box applies the typed fields to a copy and shows the resulting page address. Accept applies the
 * fields for real, writes the settings only when all of them pass, closes the window, and calls
 * the change handler only when the normalised fields differ. Cancel, the close box and a
 * successful Accept all end in Close, which hides the window and calls the closed handler.
 * Printing the table card uses the same copy-and-check step.
 */
#include "panel/PhonesWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "panel/PanelLook.h"
#include "panel/TableCard.h"
#include "phone/Addresses.h"
#include "platform/PrintDocument.h"
#include "settings/MessageBox.h"

namespace reduduz {

namespace {

// All sizes are in twips; each number row below sits 360 twips under the one before.
constexpr int WindowWidth = 6720;
constexpr int WindowHeight = 4020;
constexpr int FieldLeft = 4200;
constexpr int RowHeight = 285;

const char* const NoAddressText = "This PC has no address on a network now: phones cannot reach it.";

}  // namespace

PhonesWindow::PhonesWindow(QWidget* parent, Settings& settings, MessageBoxes& messages, PrinterSource printer)
    : QWidget(parent),
      settings_(settings),
      messages_(messages),
      printer_(std::move(printer)),
      requests_(new QCheckBox(QStringLiteral("Requests from phones"), this)),
      name_(new QLineEdit(this)),
      anyAddress_(new QCheckBox(QStringLiteral("Answer phones from any address (off: only the bar's own network)"), this)),
      address_(new QLabel(this))
{
    setObjectName(QStringLiteral("phones"));
    MakeToolWindow(*this, WindowWidth, WindowHeight, QStringLiteral("Phones"));

    requests_->setObjectName(QStringLiteral("phonerequests"));
    PlaceInTwips(*requests_, 120, 120, WindowWidth - 240, 330);
    port_ = AddNumberRow("phoneport", QStringLiteral("Port:"), 540);
    wait_ = AddNumberRow("phonewait", QStringLiteral("Minutes between two requests of one phone:"), 900);
    places_ = AddNumberRow("phoneslots", QStringLiteral("Queue places for phones (0 to 6):"), 1260);
    repeat_ = AddNumberRow("phonerepeat", QStringLiteral("Minutes before a song can be requested again:"), 1620);

    auto* nameLabel = new QLabel(QStringLiteral("Name phones use for this PC (optional):"), this);
    PlaceInTwips(*nameLabel, 120, 1980, FieldLeft - 180, RowHeight);
    name_->setObjectName(QStringLiteral("phoneaddress"));
    // 253 characters is the longest name IsHostName accepts.
    name_->setMaxLength(253);
    name_->setPlaceholderText(QStringLiteral("its address on the network"));
    PlaceInTwips(*name_, FieldLeft, 1980, WindowWidth - FieldLeft - 120, RowHeight);

    anyAddress_->setObjectName(QStringLiteral("phoneanyaddress"));
    PlaceInTwips(*anyAddress_, 120, 2370, WindowWidth - 240, 330);

    auto* addressLabel = new QLabel(QStringLiteral("Phones open:"), this);
    PlaceInTwips(*addressLabel, 120, 2790, 1200, RowHeight);
    address_->setObjectName(QStringLiteral("phonepage"));
    address_->setTextFormat(Qt::PlainText);
    // Selectable so the operator can copy the address with the mouse; plain text so a typed name
    // is never read as markup.
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address_->setFont(PanelFont(8.25, true));
    PlaceInTwips(*address_, 1320, 2790, WindowWidth - 1440, RowHeight);

    QPushButton* print = AddButton(*this, "phoneprint", 120, 3420, 1935, 375, QStringLiteral("Print table card"));
    // OK starts at 4050 twips and Cancel at 5385. Each is 1215 wide, with 120 between them and 120
    // left at the right edge: 4050 + 1215 + 120 = 5385, and 5385 + 1215 + 120 = 6720.
    QPushButton* ok = AddButton(*this, "phoneok", WindowWidth - 2 * 1215 - 240, 3420, 1215, 375, QStringLiteral("OK"));
    QPushButton* cancel = AddButton(*this, "phonecancel", WindowWidth - 1215 - 120, 3420, 1215, 375, QStringLiteral("Cancel"));

    // The address follows every keystroke: the port and the name are part of it.
    for (QLineEdit* box : {port_, name_}) {
        connect(box, &QLineEdit::textChanged, this, [this] { ShowAddress(); });
    }
    connect(print, &QPushButton::clicked, this, [this] { PrintCard(); });
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Close(); });
}

QLineEdit* PhonesWindow::AddNumberRow(const char* name, const QString& label, int top)
{
    auto* caption = new QLabel(label, this);
    PlaceInTwips(*caption, 120, top, FieldLeft - 180, RowHeight);
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    // Nine characters is the most that WholeNumber accepts.
    box->setMaxLength(9);
    PlaceInTwips(*box, FieldLeft, top, 900, RowHeight);
    return box;
}

void PhonesWindow::Open()
{
    // The fields are filled from the saved settings each time, so anything typed before a Cancel
    // is gone.
    const PhoneFields fields = PhoneFieldsOf(settings_);
    requests_->setChecked(fields.requests);
    port_->setText(QString::fromStdString(fields.port));
    wait_->setText(QString::fromStdString(fields.wait));
    places_->setText(QString::fromStdString(fields.places));
    repeat_->setText(QString::fromStdString(fields.repeat));
    name_->setText(QString::fromStdString(fields.name));
    anyAddress_->setChecked(fields.anyAddress);
    // Setting the port above already ran ShowAddress before the name was filled in, so this call
    // shows the address for the complete set of fields.
    ShowAddress();
    ShowToolWindow(*this);
    requests_->setFocus();
}

PhoneFields PhonesWindow::Fields() const
{
    PhoneFields fields;
    fields.requests = requests_->isChecked();
    fields.port = port_->text().toStdString();
    fields.wait = wait_->text().toStdString();
    fields.places = places_->text().toStdString();
    fields.repeat = repeat_->text().toStdString();
    fields.name = name_->text().toStdString();
    fields.anyAddress = anyAddress_->isChecked();
    return fields;
}

void PhonesWindow::ShowAddress()
{
    // Works on a copy, so typing never changes the saved settings.
    Settings typed = settings_;
    if (const std::string problem = ApplyPhoneFields(Fields(), typed); !problem.empty()) {
        // An invalid field shows "-", with the reason in the tooltip.
        address_->setText(QStringLiteral("-"));
        address_->setToolTip(QString::fromStdString(problem));
        return;
    }
    const std::string page = phone::PageAddress(typed);
    // An empty page address means no network address was found.
    address_->setText(page.empty() ? QString::fromUtf8(NoAddressText) : QString::fromStdString(page));
    address_->setToolTip({});
}

void PhonesWindow::Accept()
{
    Settings typed = settings_;
    if (const std::string problem = ApplyPhoneFields(Fields(), typed); !problem.empty()) {
        // The window stays open with the typed values, and activateWindow brings it back to the
        // front after the message.
        messages_.Show(problem, "", MessageIcon::Exclamation, MessageButtons::Ok);
        activateWindow();
        return;
    }
    // The fields are compared in normalised form, so retyping "080" for a stored 80, or adding
    // spaces, counts as no change and does not call the handler.
    const bool changed = !(PhoneFieldsOf(settings_) == PhoneFieldsOf(typed));
    settings_ = std::move(typed);
    // Close, and with it the closed handler, runs before the change handler.
    Close();
    if (changed && changed_) {
        changed_();
    }
}

void PhonesWindow::Close()
{
    hide();
    if (closed_) {
        closed_();
    }
}

void PhonesWindow::closeEvent(QCloseEvent* event)
{
    // The close is refused, so the window is only hidden and the closed handler runs, just as with
    // Cancel.
    event->ignore();
    Close();
}

void PhonesWindow::PrintCard()
{
    Settings typed = settings_;
    // The card uses the typed values without saving them.
    const bool valid = ApplyPhoneFields(Fields(), typed).empty();
    const std::string page = valid ? phone::PageAddress(typed) : std::string();
    if (page.empty()) {
        messages_.Show(std::string("There is no address to print. ") +
                           (valid ? NoAddressText : "Please correct the values first."),
                       "", MessageIcon::Exclamation, MessageButtons::Ok);
        activateWindow();
        return;
    }
    // If there is no printer source, or the source returns no printer, the set-up message is
    // shown.
    const std::unique_ptr<QPrinter> printer = printer_ ? printer_() : nullptr;
    if (!printer) {
        messages_.Show("No printer is set up. Please set up a default printer, then print the card again.", "",
                       MessageIcon::Exclamation, MessageButtons::Ok);
    } else if (const PrintOutcome outcome = PrintDocumentOn(*printer, QString::fromUtf8(TableCardDocument),
                                                            [&page](QPrinter& pages) { return PaintTableCard(pages, page); });
               !outcome.printed) {
        std::string text = "The table card could not be printed. Please check the printer, then print it again.";
        // The reason from PrintDocumentOn, when there is one, is added after a blank line.
        if (!outcome.reason.empty()) {
            text += "\n\n" + outcome.reason;
        }
        messages_.Show(text, "", MessageIcon::Stop, MessageButtons::Ok);
    }
    // The window is brought back to the front in every case, after any message.
    activateWindow();
}

}  // namespace reduduz
