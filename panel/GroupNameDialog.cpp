/*
 * Builds the dialog that asks for a new group's name and reports the outcome through two stored
 * callbacks: the accept handler gets the typed name, and the cancel handler runs for "Cancel" or
 * the close box. The window is hidden, not destroyed, between uses, and each use starts with Open,
 * which empties the box.
 */
#include "panel/GroupNameDialog.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include "panel/PanelLook.h"

namespace reduduz {

GroupNameDialog::GroupNameDialog(QWidget* parent)
    : QWidget(parent),
      name_(new QLineEdit(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("eingabe_gruppenname"));
    MakeToolWindow(*this, 3420, 855, QStringLiteral("Please enter groupname (max 20 chars):"));
    name_->setObjectName(QStringLiteral("Text1"));
    // The box cuts input off at MaxNameLength characters, so Accept never sees a longer name.
    name_->setMaxLength(MaxNameLength);
    PlaceInTwips(*name_, 120, 270, 1815, 285);
    ok_->setObjectName(QStringLiteral("ok"));
    PlaceInTwips(*ok_, 2160, 120, 1095, 255);
    cancel_->setObjectName(QStringLiteral("cancel"));
    PlaceInTwips(*cancel_, 2160, 480, 1095, 255);

    connect(ok_, &QPushButton::clicked, this, [this] { Accept(); });
    // With an empty box Enter does nothing more than a text box does with it.
    connect(name_, &QLineEdit::returnPressed, this, [this] { Accept(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
}

void GroupNameDialog::Open()
{
    name_->clear();
    ShowToolWindow(*this);
    name_->setFocus();
}

void GroupNameDialog::Accept()
{
    // An empty box leaves the dialog open and calls no handler, so the accept handler never gets
    // an empty name.
    if (name_->text().isEmpty()) {
        return;
    }
    const std::string name = name_->text().toStdString();
    // The dialog is hidden before the handler runs, so it is already out of the way when the
    // handler acts.
    hide();
    if (accepted_) {
        accepted_(name);
    }
}

void GroupNameDialog::Cancel()
{
    hide();
    if (cancelled_) {
        cancelled_();
    }
}

void GroupNameDialog::closeEvent(QCloseEvent* event)
{
    // The close goes ahead and the window hides; unlike Cancel, this path does not call hide()
    // itself.
    event->accept();
    if (cancelled_) {
        cancelled_();
    }
}

}  // namespace reduduz
