#include "platform/SkinView.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/Fonts.h"
#include "screen/MainLayout.h"

namespace reduduz {

namespace {

MouseButton ModelButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return MouseButton::Left;
    }
}

unsigned HeldButtons(Qt::MouseButtons buttons)
{
    unsigned held = 0;
    if (buttons & Qt::LeftButton) held |= static_cast<unsigned>(MouseButton::Left);
    if (buttons & Qt::RightButton) held |= static_cast<unsigned>(MouseButton::Right);
    if (buttons & Qt::MiddleButton) held |= static_cast<unsigned>(MouseButton::Middle);
    return held;
}

// Pixels around the measured ink of a text that edge smoothing may touch.
constexpr qreal InkMargin = 1.5;

// The window's colour where the skin has no background picture.
const QColor NoBackground(24, 18, 30);

}  // namespace

QRect PixelRect(const TwipRect& twips)
{
    return ViewScale().ToWindow(twips);
}

SkinView::SkinView(Screen& screen, SkinPictures& pictures, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), screen_(screen), pictures_(pictures)
{
    setWindowTitle(QStringLiteral("musicbox"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Touches come here as touches, not as the mouse events Qt would make of them.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFont(QtFont({"MS Sans Serif", 12, false}));
    setMinimumSize(1, 1);
    screen_.OnChanged([this] { ScheduleFlush(); });
    // The first paint shows everything; only changes from here on need to be tracked.
    (void)screen_.TakeDirty();
    UpdatePointer();
}

void SkinView::ScheduleFlush()
{
    if (!flushScheduled_) {
        flushScheduled_ = true;
        // After the handler that changes the model has finished: one repaint for all of it.
        QTimer::singleShot(0, this, [this] { Flush(); });
    }
}

QRegion SkinView::Flush()
{
    flushScheduled_ = false;
    UpdatePointer();
    QRegion area;
    for (const TwipRect& dirty : screen_.TakeDirtyAreas()) {
        area += scale_.ToWindow(dirty);
    }
    if (!area.isEmpty()) {
        update(area);
    }
    return area;
}

void SkinView::SetScaleMode(ScaleMode mode)
{
    mode_ = mode;
    scale_ = mode_ == ScaleMode::Fit ? ViewScale::Fit(size()) : ViewScale();
    shownPointer_ = -1;  // the pointer is drawn at the scale too
    UpdatePointer();
    update();
}

void SkinView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (mode_ == ScaleMode::Fit) {
        SetScaleMode(mode_);
    }
}

qreal SkinView::PictureRatio() const
{
    return devicePixelRatioF() * scale_.Factor();
}

void SkinView::PaintPending()
{
    const QRegion area = Flush();
    if (!area.isEmpty() && isVisible()) {
        repaint(area);
    }
}

void SkinView::UpdatePointer()
{
    if (pointerHidden_) {
        return;
    }
    const int p = screen_.Pointer();
    if (p == shownPointer_ && devicePixelRatioF() == shownRatio_) {
        return;
    }
    shownPointer_ = p;
    shownRatio_ = devicePixelRatioF();
    const QPixmap& picture = pictures_.Get(PictureNameFor(IndexedName("mauszeiger", p)), PictureRatio());
    if (picture.isNull()) {
        setCursor(Qt::ArrowCursor);
    } else if (scale_.Factor() == 1.0) {
        setCursor(QCursor(picture, 0, 0));
    } else {
        // As large as the rest of the screen: the picture's size times the scale, in device pixels.
        const QSizeF size = picture.deviceIndependentSize() * scale_.Factor() * devicePixelRatioF();
        QPixmap scaled = picture.scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(devicePixelRatioF());
        setCursor(QCursor(scaled, 0, 0));
    }
}

void SkinView::paintEvent(QPaintEvent* event)
{
    UpdatePointer();  // also after a move to a screen of another pixel ratio
    QPainter painter(this);
    // Pictures are drawn 1:1 at the design size, except on screens with a fractional pixel
    // ratio; scaled to fit, they are drawn from the pictures nearest in size.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const std::vector<ElementId> order = screen_.PaintOrder();
    // Area by area, each clipped to a plain rectangle: pictures are then copied straight
    // across, where a clip of several rectangles sends every pixel through the general
    // blending path (and hands small repaints out to helper threads).
    for (const QRect& area : event->region()) {
        painter.setClipRect(area);
        PaintBackground(painter, area);
        for (ElementId id : order) {
            if (screen_.Get(id).visible && Touches(id, area)) {
                PaintElement(painter, id);
            }
        }
    }
}

void SkinView::PaintBackground(QPainter& painter, const QRect& area)
{
    const QRect design = scale_.DesignArea();
    const QPixmap& background = pictures_.Get(BackgroundPicture, PictureRatio());
    if (background.isNull()) {
        painter.fillRect(mode_ == ScaleMode::Fit ? area : design & area, NoBackground);
    } else {
        painter.fillRect(design & area, Qt::black);
        DrawPicture(painter, design.topLeft(), QSizeF(design.size()), background);
    }
    if (mode_ == ScaleMode::Design) {
        // Beyond the design size (larger screens) the window stays black.
        const QRegion outside = QRegion(area).subtracted(design);
        for (const QRect& r : outside) {
            painter.fillRect(r, Qt::black);
        }
        return;
    }
    if (background.isNull()) {
        return;
    }
    // Scaled to fit, the margins beside or above and below the design carry on its background:
    // the picture's outermost column or row, drawn across the margin.
    const QRect window = rect();
    const qreal ratio = background.devicePixelRatio();
    const QRectF picture(background.rect());
    const qreal lastColumn = picture.width() - ratio;
    const qreal lastRow = picture.height() - ratio;
    const struct {
        QRect target;
        QRectF source;
    } margins[] = {
        {QRect(QPoint(window.left(), design.top()), QPoint(design.left() - 1, design.bottom())),
         QRectF(0, 0, ratio, picture.height())},
        {QRect(QPoint(design.right() + 1, design.top()), QPoint(window.right(), design.bottom())),
         QRectF(lastColumn, 0, ratio, picture.height())},
        {QRect(QPoint(window.left(), window.top()), QPoint(window.right(), design.top() - 1)),
         QRectF(0, 0, picture.width(), ratio)},
        {QRect(QPoint(window.left(), design.bottom() + 1), QPoint(window.right(), window.bottom())),
         QRectF(0, lastRow, picture.width(), ratio)},
    };
    for (const auto& m : margins) {
        if (m.target.isValid() && m.target.intersects(area)) {
            painter.drawPixmap(QRectF(m.target), background, m.source);
        }
    }
}

const SkinView::LoadedFont& SkinView::FontFor(const Font& design)
{
    for (const LoadedFont& f : fonts_) {
        if (f.design == design) {
            return f;
        }
    }
    QFont font = QtFont(design);
    const QFontMetricsF metrics(font);
    return fonts_.emplace_back(LoadedFont{design, std::move(font), QFontMetrics(font).height(),
                                          metrics.ascent(), metrics.capHeight()});
}

void SkinView::DrawPicture(QPainter& painter, QPoint at, QSizeF size, const QPixmap& picture) const
{
    if (scale_.Factor() == 1.0) {
        // At the design size a picture is copied as it is: the scaling path would convert the
        // whole picture for every repaint, even of a few pixels of it.
        painter.drawPixmap(at, picture);
    } else {
        painter.drawPixmap(QRectF(at, size), picture, QRectF(picture.rect()));
    }
}

void SkinView::PaintElement(QPainter& painter, ElementId id)
{
    const Element& e = screen_.Get(id);
    const QRect box = scale_.ToWindow(e.rect);
    if (e.kind == ElementKind::Label) {
        PaintLabel(painter, id, box);
        return;
    }
    if (box.isEmpty()) {
        return;
    }
    if (e.cells) {
        PaintCells(painter, e.rect, *e.cells);
        return;
    }
    const QPixmap& picture = pictures_.Get(e.picture, PictureRatio());
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    if (picture.isNull()) {
        // A missing picture: a neutral placeholder the size of the element.
        painter.fillRect(box, QColor(70, 70, 78));
        painter.setPen(QColor(140, 140, 150));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    } else {
        // Drawn from its top-left corner and cut to the element's current size, so the bars
        // show as much of their picture as their width or height says.
        DrawPicture(painter, box.topLeft(), picture.deviceIndependentSize() * scale_.Factor(), picture);
    }
    painter.restore();
}

void SkinView::PaintCells(QPainter& painter, const TwipRect& rect, const CellPicture& cells) const
{
    if (cells.columns <= 0) {
        return;
    }
    const auto colour = [](Rgb c) { return QColor(c.red, c.green, c.blue); };
    painter.fillRect(scale_.ToWindow(rect), colour(cells.lightColour));
    // Each cell's edges come from its twips, rounded as every edge of the screen is: the cells
    // tile the square without gaps at any scale, sharp, none more than a pixel off the others.
    const QColor dark = colour(cells.darkColour);
    for (int row = 0; row < cells.columns; ++row) {
        const int top = rect.top + rect.height * row / cells.columns;
        const int bottom = rect.top + rect.height * (row + 1) / cells.columns;
        for (int column = 0; column < cells.columns; ++column) {
            if (cells.Dark(column, row)) {
                const int left = rect.left + rect.width * column / cells.columns;
                const int right = rect.left + rect.width * (column + 1) / cells.columns;
                painter.fillRect(scale_.ToWindow({left, top, right - left, bottom - top}), dark);
            }
        }
    }
}

bool SkinView::Touches(ElementId id, const QRect& area)
{
    const Element& e = screen_.Get(id);
    const QRect box = scale_.ToWindow(e.rect);
    if (e.kind != ElementKind::Label || e.background) {
        if (area.intersects(box)) {
            return true;
        }
        if (e.kind != ElementKind::Label) {
            return false;
        }
    }
    // The glyphs may reach beyond the box, and a label that reaches across a picture close by
    // needs no repaint for each change of the picture where its glyphs do not fall.
    if (e.DrawnCaption().empty()) {
        return false;
    }
    return area.intersects(LayOut(id).ink.translated(box.topLeft()).toAlignedRect());
}

const SkinView::LaidOutText& SkinView::LayOut(ElementId id)
{
    const Element& e = screen_.Get(id);
    const std::string& drawn = e.DrawnCaption();
    const LoadedFont& font = FontFor(e.font);
    // The text is laid out at the design size and drawn through the scale, so it is as wide as
    // it was measured and its glyphs are drawn at the size they show. A line taller than the
    // label's room has its capitals centred on the room's height.
    const double factor = scale_.Factor();
    const QTransform transform = QTransform::fromScale(factor * e.condense, factor);
    if (texts_.size() <= id) {
        texts_.resize(id + 1);
    }
    LaidOutText& laidOut = texts_[id];
    const double height = static_cast<double>(e.rect.height) / TwipsPerPixel;
    const double lift =
        (height < font.height ? std::min(0.0, (height + font.capHeight) / 2 - font.ascent) : 0.0) * factor;
    if (laidOut.caption != drawn || !(laidOut.design == e.font) || laidOut.transform != transform ||
        laidOut.lift != lift) {
        laidOut.caption = drawn;
        laidOut.design = e.font;
        laidOut.transform = transform;
        laidOut.lift = lift;
        const QString text = QString::fromStdString(drawn);
        laidOut.text = QStaticText(text);
        laidOut.text.setTextFormat(Qt::PlainText);
        laidOut.text.prepare(transform, font.font);
        // The ink from the baseline, which lies an ascent below the top of the line.
        const QRectF ink = QFontMetricsF(font.font).boundingRect(text).translated(0, font.ascent);
        laidOut.ink = transform.mapRect(ink)
                          .translated(0, lift)
                          .adjusted(-InkMargin, -InkMargin, InkMargin, InkMargin);
    }
    return laidOut;
}

void SkinView::PaintLabel(QPainter& painter, ElementId id, const QRect& box)
{
    const Element& e = screen_.Get(id);
    if (e.DrawnCaption().empty()) {
        return;
    }
    if (e.background) {
        painter.fillRect(box, QColor(e.background->red, e.background->green, e.background->blue));
    }
    const LaidOutText& laidOut = LayOut(id);
    painter.save();
    painter.setFont(FontFor(e.font).font);
    painter.setPen(QColor(e.colour.red, e.colour.green, e.colour.blue));
    painter.translate(box.left(), box.top() + laidOut.lift);
    painter.setTransform(laidOut.transform, true);
    // QStaticText places the top of its line box, not the baseline, at the point.
    painter.drawStaticText(QPointF(0, 0), laidOut.text);
    painter.restore();
}

void SkinView::mousePressEvent(QMouseEvent* event)
{
    if (MadeFromTouch(*event)) {
        return;
    }
    const QPoint p = scale_.ToTwips(event->position());
    screen_.MousePress(p.x(), p.y(), ModelButton(event->button()));
}

void SkinView::mouseMoveEvent(QMouseEvent* event)
{
    if (MadeFromTouch(*event)) {
        return;
    }
    if (event->source() == Qt::MouseEventNotSynthesized) {
        // Not a move Qt makes up when a window under a resting pointer changes.
        ShowPointer();
    }
    const QPoint p = scale_.ToTwips(event->position());
    screen_.MouseMove(p.x(), p.y(), HeldButtons(event->buttons()));
}

void SkinView::mouseReleaseEvent(QMouseEvent* event)
{
    if (MadeFromTouch(*event)) {
        return;
    }
    const QPoint p = scale_.ToTwips(event->position());
    screen_.MouseRelease(p.x(), p.y(), ModelButton(event->button()));
}

void SkinView::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

bool SkinView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        TouchEvent(static_cast<QTouchEvent*>(event));
        return true;
    default:
        break;
    }
    if (event->type() == QEvent::WindowBlocked) {
        // A modal box over the window takes the mouse: the release of a press held now goes
        // to the box, so the press ends here, or a held paging arrow would page on.
        screen_.EndCapture();
    }
    if (event->type() == QEvent::WindowActivate && activated_) {
        // Queued, so that the window is shown and painted before long work starts there.
        QTimer::singleShot(0, this, [this] {
            if (activated_) {
                activated_();
            }
        });
    }
    return QWidget::event(event);
}

}  // namespace reduduz
