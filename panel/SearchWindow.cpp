#include "panel/SearchWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "panel/PanelLook.h"
#include "screen/MusicBox.h"

namespace reduduz {

namespace {

// Ten columns of keys, five rows: the text with "Show" and "Cancel", the digits, then A to J,
// K to T, and U to Z with space, delete and clear. In twips: 64-pixel keys, 6 pixels apart.
constexpr int Margin = 180;
constexpr int Pitch = 1050;
constexpr int KeySize = 960;
constexpr int Columns = 10;
constexpr int Rows = 5;
constexpr int WindowWidth = 2 * Margin + Columns * Pitch - (Pitch - KeySize);
constexpr int WindowHeight = 2 * Margin + Rows * Pitch - (Pitch - KeySize);

struct KeyPlace {
    int column, row, columns;
};

KeyPlace PlaceOf(int index)
{
    if (index < 10) {
        return {index == 0 ? 9 : index - 1, 1, 1};  // 1 2 ... 9 0, as on a keyboard
    }
    const int letter = index - 10;
    if (letter < 26) {
        return {letter % 10, 2 + letter / 10, 1};
    }
    switch (index) {
    case SearchWindow::SpaceKey:
        return {6, 4, 2};
    case SearchWindow::DeleteKey:
        return {8, 4, 1};
    default:
        return {9, 4, 1};  // clear
    }
}

QString CaptionOf(int index)
{
    if (index < 10) {
        return QString(QChar('0' + index));
    }
    if (index < 36) {
        return QString(QChar('A' + index - 10));
    }
    return index == SearchWindow::SpaceKey ? QStringLiteral("Space")
           : index == SearchWindow::DeleteKey ? QStringLiteral("Del")
                                              : QStringLiteral("Clear");
}

QPushButton* AddKey(QWidget& window, const char* name, KeyPlace place, const QString& caption)
{
    QPushButton* key = AddButton(window, name, Margin + place.column * Pitch, Margin + place.row * Pitch,
                                 place.columns * Pitch - (Pitch - KeySize), KeySize, caption);
    key->setFocusPolicy(Qt::NoFocus);
    return key;
}

}  // namespace

SearchWindow::SearchWindow(QWidget* parent, MusicBox& box)
    : QWidget(parent), box_(box), parent_(parent), text_(new QLabel(this))
{
    setObjectName(QStringLiteral("suche"));
    MakeToolWindow(*this, WindowWidth, WindowHeight, QStringLiteral("Search songs"));
    text_->setObjectName(QStringLiteral("suchtext"));
    text_->setFont(PanelFont(20, true));
    text_->setFrameShape(QFrame::StyledPanel);
    text_->setFrameShadow(QFrame::Sunken);
    text_->setAutoFillBackground(true);
    text_->setBackgroundRole(QPalette::Base);
    text_->setTextFormat(Qt::PlainText);
    text_->setIndent(8);
    PlaceInTwips(*text_, Margin, Margin, 6 * Pitch - (Pitch - KeySize), KeySize);

    const QFont keyFont = PanelFont(16, true);
    for (int index = 0; index < KeyCount; ++index) {
        const QByteArray name = QStringLiteral("taste(%1)").arg(index).toLatin1();
        QPushButton* key = AddKey(*this, name.constData(), PlaceOf(index), CaptionOf(index));
        // The word keys of one column take a smaller face: "Clear" in the letters' size is wider.
        key->setFont(index < SpaceKey ? PanelFont(20, true) : index == SpaceKey ? keyFont : PanelFont(12, true));
        connect(key, &QPushButton::clicked, this, [this, index] { PressKey(index); });
    }
    QPushButton* show = AddKey(*this, "zeigen", {6, 0, 2}, QStringLiteral("Show"));
    show->setFont(keyFont);
    connect(show, &QPushButton::clicked, this, [this] { Show(); });
    QPushButton* cancel = AddKey(*this, "abbrechen", {8, 0, 2}, QStringLiteral("Cancel"));
    cancel->setFont(keyFont);
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });

    idle_.setSingleShot(true);
    idle_.setInterval(IdleLimit);
    connect(&idle_, &QTimer::timeout, this, [this] { Cancel(); });
    box_.OnSearchButton([this] { Open(); });
}

SearchWindow::~SearchWindow()
{
    box_.OnSearchButton({});
}

void SearchWindow::Open()
{
    typed_.clear();
    text_->clear();
    box_.Search().Begin();
    ShowToolWindow(*this);
    KeepListInSight();
    idle_.start();
}

void SearchWindow::KeepListInSight()
{
    // Centred across, but at the foot of the screen rather than in its middle: the first lines
    // of the list, where the songs found appear key by key, and its counts stay in sight above
    // the keyboard.
    const QScreen* shown = screen();
    if (shown == nullptr) {
        return;
    }
    const QRect area = shown->geometry();
    move(x(), std::max(area.top(), area.bottom() + 1 - frameGeometry().height()));
}

void SearchWindow::PressKey(int index)
{
    if (!isVisible()) {
        return;
    }
    idle_.start();
    QString text = typed_;
    if (index == DeleteKey) {
        text.chop(1);
    } else if (index == ClearKey) {
        text.clear();
    } else if (index == SpaceKey) {
        // Blanks only part words: one at a time, never first.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char(' ')) && text.size() < MaxLength) {
            text += QLatin1Char(' ');
        }
    } else if (index >= 0 && index < SpaceKey && text.size() < MaxLength) {
        text += index < 10 ? QChar('0' + index) : QChar('a' + index - 10);
    }
    if (text == typed_) {
        return;
    }
    typed_ = text;
    text_->setText(typed_);
    // A text longer than the field shows its end, where the guest types.
    const bool longer = text_->fontMetrics().horizontalAdvance(typed_) > text_->contentsRect().width() - 2 * text_->indent();
    text_->setAlignment(Qt::AlignVCenter | (longer ? Qt::AlignRight : Qt::AlignLeft));
    box_.Search().Type(typed_.toStdString());
}

void SearchWindow::Show()
{
    box_.Search().Keep();
    PutAway();
}

void SearchWindow::Cancel()
{
    box_.Search().Cancel();
    PutAway();
}

void SearchWindow::PutAway()
{
    idle_.stop();
    setEnabled(false);
    hide();
    box_.GetScreen().SetEnabled(true);
    if (parent_ != nullptr) {
        parent_->activateWindow();
        parent_->setFocus();
    }
}

void SearchWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (isVisible()) {
        Cancel();
    }
}

}  // namespace reduduz
