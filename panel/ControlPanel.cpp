#include "panel/ControlPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "catalogue/Library.h"
#include "panel/DirectoryFrame.h"
#include "panel/GroupEditor.h"
#include "panel/PanelLook.h"
#include "panel/PanelRules.h"
#include "panel/PhonesWindow.h"
#include "platform/Fonts.h"
#include "settings/MessageBox.h"
#include "settings/Password.h"

namespace reduduz {

namespace {

/// `Picture1`: the jukebox's name on a dark plate in the colours of the main screen.
class PanelPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient plate(0, 0, 0, height());
        plate.setColorAt(0, QColor(40, 40, 48));
        plate.setColorAt(1, QColor(8, 8, 12));
        painter.setPen(Qt::NoPen);
        painter.setBrush(plate);
        painter.drawRoundedRect(rect(), 6, 6);
        const int half = height() / 2;
        painter.setFont(QtFont(Font{"Institution", 20.25, true}));
        painter.setPen(QColor(255, 136, 0));
        painter.drawText(QRect(0, 2, width(), half), Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Reduduz"));
        painter.setFont(QtFont(Font{"Institution", 15.75, false}));
        painter.setPen(QColor(0, 187, 255));
        painter.drawText(QRect(0, half, width(), half - 2), Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("Zozadodo"));
    }
};

// The left edge of the fading text boxes inside their frame, in twips.
constexpr int FadingBoxLeft = 1440;
// The designed panel, and the strip below it that holds the options added since.
constexpr int OptionsTop = 7395;
constexpr int OptionsHeight = 1335;
constexpr int PanelHeight = OptionsTop + OptionsHeight + 90;
// The options strip holds three columns of check boxes, three rows deep.
constexpr int OptionColumnWidth = 3240;
constexpr int OptionRowHeight = 330;

// The check boxes reach to the right edge of the password field below them: the captions in
// the substitute font are wider than the designed 1695 twips allow.
constexpr int CheckBoxWidth = 1815;

}  // namespace

template <class Flag>
QCheckBox* ControlPanel::AddCheckBox(QWidget* parent, const char* name, const QString& text, Flag& flag)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    connect(box, &QCheckBox::toggled, this, [&flag](bool checked) { flag = checked ? 1 : 0; });
    return box;
}

ControlPanel::ControlPanel(QWidget* parent, Library& library, MessageBoxes& messages, PanelHost& host)
    : QWidget(parent), library_(library), messages_(messages), host_(host), content_(new QWidget(this))
{
    setObjectName(QStringLiteral("config"));
    MakeToolWindow(*this, 10170, PanelHeight, QStringLiteral("Reduduz control panel V1.10.2"));
    content_->setGeometry(rect());

    auto* picture = new PanelPicture(content_);
    picture->setObjectName(QStringLiteral("Picture1"));
    PlaceInTwips(*picture, 120, 110, 2055, 900);
    QPushButton* back = AddButton(*content_, "back", 240, 1200, 1695, 375, QStringLiteral("Close control panel"));
    QPushButton* quit = AddButton(*content_, "beenden", 240, 1680, 1695, 375, QStringLiteral("Quit Zozadodo"));

    PlaceInTwips(*BuildFadingFrame(content_), 120, 2200, 2055, 2295);
    PlaceInTwips(*BuildSelectionFrame(content_), 120, 4920, 2055, 950);
    PlaceInTwips(*BuildPasswordFrame(content_), 120, 6210, 2055, 1095);
    PlaceInTwips(*BuildOptionsFrame(content_), 120, OptionsTop, 9975, OptionsHeight);

    directories_ = new DirectoryFrame(content_, library_.directories, messages_);
    PlaceInTwips(*directories_, 2280, 20, 5055, 7310);
    directories_->OnChanged([this] { host_.DirectoriesChanged(); });

    groups_ = new GroupEditor(content_, this, library_.groups, library_.groupList);
    PlaceInTwips(*groups_, 7560, 20, 2535, 7310);
    groups_->OnEdited([this](const GroupEdit& edit) { host_.GroupsEdited(edit); });
    groups_->OnNameDialog([this](bool open) {
        content_->setEnabled(!open);
        if (!open) {
            activateWindow();
            setFocus();
        }
    });

    // Like the group name dialog, the Phones window holds the panel until it goes.
    phones_ = new PhonesWindow(this, library_.settings, messages_, [this] { return host_.TableCardPrinter(); });
    phones_->OnChanged([this] { host_.PhoneSettingsChanged(); });
    phones_->OnClosed([this] {
        content_->setEnabled(true);
        activateWindow();
        setFocus();
    });

    connect(back, &QPushButton::clicked, this, [this] {
        CommitPassword();
        host_.PanelBack();
    });
    connect(quit, &QPushButton::clicked, this, [this] {
        CommitPassword();
        host_.PanelQuit();
    });
}

QWidget* ControlPanel::BuildFadingFrame(QWidget* parent)
{
    auto* frame = new PanelFrame(QStringLiteral("Fading"), parent);
    frame->setObjectName(QStringLiteral("Frame3"));
    Settings& s = library_.settings;
    fading_ = AddCheckBox(frame, "fading", QStringLiteral("Auto-Fading enabled"), s.fading);
    PlaceInTwips(*fading_, 120, 240, 1815, 375);
    QLineEdit* start = AddFadingBox(frame, "eingabe_fading_start", QStringLiteral("Auto-Fading-start:"),
                                    135, 720, s.fadingStart);
    QLineEdit* length = AddFadingBox(frame, "eingabe_fading_laenge", QStringLiteral("Fading-length:"),
                                     360, 1080, s.fadingLength);
    QLineEdit* out = AddFadingBox(frame, "eingabe_fadingout_laenge", QStringLiteral("FadingOut-length:"),
                                  120, 1440, s.outFadingLength);
    QLineEdit* in = AddFadingBox(frame, "eingabe_fadingin_laenge", QStringLiteral("FadingIn-length:"),
                                 225, 1800, s.inFadingLength);
    fadingStart_ = {start, &s.fadingStart};
    fadingLength_ = {length, &s.fadingLength};
    fadingOut_ = {out, &s.outFadingLength};
    fadingIn_ = {in, &s.inFadingLength};
    return frame;
}

QWidget* ControlPanel::BuildSelectionFrame(QWidget* parent)
{
    auto* frame = new PanelFrame(QStringLiteral("Song selection"), parent);
    frame->setObjectName(QStringLiteral("Frame9"));
    Settings& s = library_.settings;
    extended_ = AddCheckBox(frame, "erweitert", QStringLiteral("Extended-Mode"), s.extendedMode);
    PlaceInTwips(*extended_, 120, 240, CheckBoxWidth, 375);
    quickCancel_ = AddCheckBox(frame, "cancelok", QStringLiteral("Quick-Cancel"), s.cancel);
    PlaceInTwips(*quickCancel_, 120, 540, CheckBoxWidth, 375);
    return frame;
}

QWidget* ControlPanel::BuildPasswordFrame(QWidget* parent)
{
    auto* frame = new PanelFrame(QStringLiteral("Config-Password"), parent);
    frame->setObjectName(QStringLiteral("Frame8"));
    locked_ = AddCheckBox(frame, "password", QStringLiteral("Password requiered"),
                          library_.settings.configPassword);
    PlaceInTwips(*locked_, 120, 240, CheckBoxWidth, 375);
    password_ = new QLineEdit(frame);
    password_->setObjectName(QStringLiteral("password_string"));
    password_->setMaxLength(PasswordMaxLength);
    MaskWithX(*password_);
    PlaceInTwips(*password_, 120, 600, 1815, 285);
    password_->installEventFilter(this);
    // Only an edit by the user replaces the password; the text is hashed when the panel goes.
    connect(password_, &QLineEdit::textEdited, this, [this] { passwordEdited_ = true; });
    return frame;
}

QWidget* ControlPanel::BuildOptionsFrame(QWidget* parent)
{
    auto* frame = new PanelFrame(QStringLiteral("Options"), parent);
    frame->setObjectName(QStringLiteral("optionen"));
    Settings& s = library_.settings;
    const auto place = [](QCheckBox& box, int column, int row) {
        PlaceInTwips(box, 120 + column * OptionColumnWidth, 240 + row * OptionRowHeight,
                     OptionColumnWidth - 120, OptionRowHeight);
    };
    readId3v2_ = AddCheckBox(frame, "id3v2", QStringLiteral("Read ID3v2 tags (at the next start)"), s.readId3v2);
    place(*readId3v2_, 0, 0);
    autoPlay_ = AddCheckBox(frame, "autoplay", QStringLiteral("Play on when the queue is empty"), s.autoPlay);
    place(*autoPlay_, 0, 1);
    resume_ = AddCheckBox(frame, "resume", QStringLiteral("Resume after restart"), s.resume);
    place(*resume_, 1, 0);
    evenLoudness_ = AddCheckBox(frame, "evenloudness", QStringLiteral("Even loudness"), s.evenLoudness);
    place(*evenLoudness_, 1, 1);
    // Like Read-ID3v2, it changes what the scan at start lists: it takes effect then.
    otherFormats_ = AddCheckBox(frame, "otherformats", QStringLiteral("Play FLAC, Ogg, Opus and M4A"), s.otherFormats);
    otherFormats_->setToolTip(QStringLiteral("At the next start"));
    place(*otherFormats_, 2, 0);
    // The settings for guests' phones are too many for the strip: they have a window of their
    // own, opened from the strip's last free place.
    QPushButton* phones = AddButton(*frame, "phones", 120 + 2 * OptionColumnWidth, 240 + OptionRowHeight, 1335,
                                    OptionRowHeight, QStringLiteral("Phones..."));
    connect(phones, &QPushButton::clicked, this, [this] {
        content_->setEnabled(false);
        phones_->Open();
    });
    // In force when the panel goes: the main screen shows or hides the button then.
    searchButton_ = AddCheckBox(frame, "suchbutton", QStringLiteral("Search button on the main screen"), s.searchButton);
    place(*searchButton_, 0, 2);
    return frame;
}

QLineEdit* ControlPanel::AddFadingBox(QWidget* parent, const char* name, const QString& label,
                                      int labelLeft, int top, std::int16_t& value)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    PlaceInTwips(*box, FadingBoxLeft, top, 495, 285);
    auto* caption = new QLabel(label, parent);
    // The captions end just before their boxes, however wide the font draws them.
    const int right = TwipsToPixels(FadingBoxLeft) - 4;
    const int left = std::min(TwipsToPixels(labelLeft), right - caption->sizeHint().width());
    caption->setGeometry(std::max(2, left), box->y(), right - std::max(2, left), box->height());
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(box, &QLineEdit::textChanged, this, [&value](const QString& text) {
        if (const std::optional<std::int16_t> number = FadingValue(text.toStdString())) {
            value = *number;
        }
    });
    return box;
}

void ControlPanel::Fill(const std::filesystem::path& start)
{
    const Settings& s = library_.settings;
    fading_->setChecked(s.fading == 1);
    extended_->setChecked(s.extendedMode == 1);
    quickCancel_->setChecked(s.cancel == 1);
    locked_->setChecked(s.configPassword == 1);
    readId3v2_->setChecked(s.readId3v2 == 1);
    autoPlay_->setChecked(s.autoPlay == 1);
    resume_->setChecked(s.resume == 1);
    evenLoudness_->setChecked(s.evenLoudness == 1);
    otherFormats_->setChecked(s.otherFormats == 1);
    searchButton_->setChecked(s.searchButton == 1);
    // The password is kept as a hash: the field opens empty and stays out of it until edited.
    password_->clear();
    passwordEdited_ = false;
    for (const FadingBox& f : {fadingLength_, fadingStart_, fadingOut_, fadingIn_}) {
        f.box->setText(QString::number(*f.value));
    }
    directories_->Fill(start);
    groups_->Fill();
}

bool ControlPanel::CommitPassword()
{
    if (!passwordEdited_) {
        return true;
    }
    passwordEdited_ = false;
    const std::string typed = password_->text().toStdString();
    password_->clear();
    if (!SetPassword(library_.settings, typed)) {
        messages_.Show("The new password could not be stored; the old one stays in force.", "",
                       MessageIcon::Exclamation, MessageButtons::Ok);
        return false;
    }
    return true;
}

void ControlPanel::closeEvent(QCloseEvent* event)
{
    // The host hides and discards the window itself; while the name dialog is open the panel
    // is disabled and its close box does nothing.
    event->ignore();
    if (content_->isEnabled()) {
        CommitPassword();
        host_.PanelCloseBox();
    }
}

bool ControlPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == password_ && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!std::all_of(text.begin(), text.end(),
                         [](QChar c) { return PasswordKeyPasses(c.unicode()); })) {
            return true;  // discarded without a sound
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace reduduz
