/*
 * Builds the password window from a masked field, 27 on-screen keys, and "Confirm" and "Abort"
 * buttons, all placed in twips. The keys never take the focus, so typing and Enter stay in the
 * field, and each key edits the field's text through PressKey. Both "Confirm" and "Abort" end in
 * PutAway, which disables, hides and empties the window before it reports the match result to the
 * stored callback. Open shows the window again, and ShowToolWindow enables it again.
 */
#include "panel/PasswordGate.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include "panel/PanelLook.h"
#include "settings/Password.h"

namespace reduduz {

namespace {

constexpr int KeyWidth = 495;
constexpr int KeyHeight = 450;

/// Where key `index` sits: three rows of nine, eight and eight letters, "<" at the end of the
/// third row.
QPoint KeyPlace(int index)
{
    // The delete key sits in column 8 of the third row, just after the last letter key in column
    // 7.
    if (index == PasswordGate::DeleteKey) {
        return {5040, 1800};
    }
    // Example: index 10 is row 1, column 1, placed at 840, 1200 twips; index 25 is row 2, column
    // 7, placed at 4440, 1800.
    const int row = index < 9 ? 0 : index < 18 ? 1 : 2;
    const int column = index - (row == 0 ? 0 : row == 1 ? 9 : 18);
    return {240 + 600 * column, 600 + 600 * row};
}

}  // namespace

PasswordGate::PasswordGate(QWidget* parent, const Settings& settings)
    : QWidget(parent), settings_(settings), field_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("password"));
    MakeToolWindow(*this, 5760, 3105, QStringLiteral("Enter password to open control-panel"));
    field_->setObjectName(QStringLiteral("eingabe"));
    field_->setFont(PanelFont(13.5));
    MaskWithX(*field_);
    PlaceInTwips(*field_, 960, 40, 3825, 480);
    connect(field_, &QLineEdit::returnPressed, this, [this] { Confirm(); });

    const QFont keyFont = PanelFont(18, true);
    for (int index = 0; index < KeyCount; ++index) {
        // Captions are the capitals "A" to "Z", but PressKey adds the lowercase letter of the same
        // index.
        const QString caption = index == DeleteKey ? QStringLiteral("<") : QString(QChar('A' + index));
        auto* key = new QPushButton(caption, this);
        key->setObjectName(QStringLiteral("buchstaben(%1)").arg(index));
        key->setFont(keyFont);
        key->setFocusPolicy(Qt::NoFocus);  // the typing stays in the field
        const QPoint place = KeyPlace(index);
        PlaceInTwips(*key, place.x(), place.y(), KeyWidth, KeyHeight);
        connect(key, &QPushButton::clicked, this, [this, index] { PressKey(index); });
    }
    QPushButton* confirm = AddButton(*this, "confirm", 240, 2400, 3255, 495, QStringLiteral("Confirm"));
    confirm->setFont(keyFont);
    connect(confirm, &QPushButton::clicked, this, [this] { Confirm(); });
    QPushButton* abort = AddButton(*this, "abort", 3600, 2400, 1935, 495, QStringLiteral("Abort"));
    abort->setFont(keyFont);
    connect(abort, &QPushButton::clicked, this, [this] { Abort(); });
}

void PasswordGate::Open()
{
    field_->clear();
    ShowToolWindow(*this);
    field_->setFocus();
}

void PasswordGate::PressKey(int index)
{
    QString text = field_->text();
    if (index == DeleteKey) {
        // Chopping an empty text leaves it empty.
        text.chop(1);
    } else if (index >= 0 && index < DeleteKey) {
        text += QChar('a' + index);
    }
    field_->setText(text);
}

void PasswordGate::Confirm()
{
    // The field's text is passed to PasswordMatches exactly as it stands.
    const bool matched = PasswordMatches(settings_, field_->text().toStdString());
    PutAway(matched);
}

void PasswordGate::Abort()
{
    PutAway(false);
}

void PasswordGate::PutAway(bool matched)
{
    // The window is disabled and emptied before the callback runs, so the typed password does not
    // stay in the hidden field; Open empties it again in any case.
    setEnabled(false);
    hide();
    field_->clear();
    if (closed_) {
        closed_(matched);
    }
}

void PasswordGate::closeEvent(QCloseEvent* event)
{
    // The close is refused, and the window is hidden through Abort instead, so the handler gets
    // false.
    event->ignore();
    Abort();
}

}  // namespace reduduz
