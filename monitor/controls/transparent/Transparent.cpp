#include "monitor/controls/transparent/Transparent.h"

#include "platform/gdi/SystemMetrics.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/widgets/MousePointer.h"
#include "platform/runtime/widgets/MouseRelay.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <exception>

namespace {

constexpr std::int32_t ButtonFace = static_cast<std::int32_t>(0x8000000Fu);
// A new control's size in its host, in twips.
constexpr float DesignSize = 480;

// The pixel that holds a point given in twips.
int pixelAt(float twips) { return static_cast<int>(std::floor(twips / 15.0f)); }

std::int32_t toColorNumber(const QColor &color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

std::int32_t toColor(const QVariant &value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.toLongLong()));
}

QImage toImage(const QVariant &value) { return value.canConvert<QImage>() ? value.value<QImage>() : QImage(); }

// The pixels of the picture whose colour differs from the mask colour (and
// that are not fully transparent), one rectangle per run of a row.
HRGN regionOfPicture(const QImage &picture, QRgb mask)
{
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (region == 0)
        return 0;
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const auto kept = [&image, mask](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        return qAlpha(pixel) != 0 && (pixel & 0xFFFFFFu) != (mask & 0xFFFFFFu);
    };
    for (int y = 0; y < image.height(); ++y) {
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && !kept(x, y))
                ++x;
            const int start = x;
            while (x < image.width() && kept(x, y))
                ++x;
            if (x > start) {
                const HRGN run = CreateRectRgn(start, y, x, y + 1);
                CombineRgn(region, region, run, RGN_OR);
                DeleteObject(run);
            }
        }
    }
    return region;
}

// Hands a region to a window; a region the window refuses is freed here.
void giveToWindow(QWidget *window, HRGN region)
{
    if (region != 0 && !SetWindowRgn(window, region, true))
        DeleteObject(region);
}

} // namespace

Transparent::Transparent(QWidget *parent) : vb::TwipsControl(parent)
{
    setObjectName("Transparent");
    setMouseTracking(true);
    drawing_ = QImage(QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    drawing_.fill(Qt::transparent);
    dc_ = gdi::createImageDC(&drawing_, [this](const QRect &rect) { update(rect); });
    setExtent(DesignSize, DesignSize);
}

// The control holds no region of its own: the one its window has is freed
// with the window.
Transparent::~Transparent() { gdi::releaseImageDC(dc_); }

// ---- drawing surface ----

void Transparent::PSet_(float &X, float &y, std::int32_t &Color)
{
    const int px = pixelAt(X);
    const int py = pixelAt(y);
    if (!drawing_.rect().contains(px, py))
        return;
    drawing_.setPixelColor(px, py, gdi::toQColor(Color, palette()));
    update(px, py, 1, 1);
}

void Transparent::Cls()
{
    drawing_.fill(Qt::transparent);
    update();
}

std::int32_t Transparent::Point_(std::int32_t X, std::int32_t y) const
{
    const int px = pixelAt(static_cast<float>(X));
    const int py = pixelAt(static_cast<float>(y));
    if (!rect().contains(px, py))
        return -1;
    if (drawing_.rect().contains(px, py)) {
        const QColor drawn = drawing_.pixelColor(px, py);
        if (drawn.alpha() != 0)
            return toColorNumber(drawn);
    }
    if (maskPicture_.rect().contains(px, py))
        return toColorNumber(maskPicture_.pixelColor(px, py));
    return toColorNumber(gdi::toQColor(ButtonFace, palette()));
}

void Transparent::paintEvent(QPaintEvent *)
{
    // The background is transparent: only the picture and the drawing show,
    // and the window region cuts the picture down to its shape.
    {
        QPainter painter(this);
        if (!maskPicture_.isNull())
            painter.drawImage(0, 0, maskPicture_);
        painter.drawImage(0, 0, drawing_);
    }
    Q_EMIT Repaint();
}

// ---- properties ----

void Transparent::setMaskColor(std::int32_t New_MaskColor)
{
    maskColor_ = New_MaskColor;
    Refresh();
    Q_EMIT PropertyChanged("MaskColor");
}

void Transparent::setMaskPicture(const QImage &New_MaskPicture)
{
    maskPicture_ = New_MaskPicture;
    Refresh();
    update();
    Q_EMIT PropertyChanged("MaskPicture");
}

void Transparent::setEnabled(bool New_Enabled)
{
    QWidget::setEnabled(New_Enabled);
    Q_EMIT PropertyChanged("Enabled");
}

void Transparent::setMousePointer(std::int16_t New_MousePointer)
{
    mousePointer_ = New_MousePointer;
    vb::ApplyMousePointer(this, mousePointer_, mouseIcon_);
    Q_EMIT PropertyChanged("MousePointer");
}

void Transparent::setMouseIcon(const QImage &New_MouseIcon)
{
    mouseIcon_ = New_MouseIcon;
    vb::ApplyMousePointer(this, mousePointer_, mouseIcon_);
    Q_EMIT PropertyChanged("MouseIcon");
}

// ---- shape ----

void Transparent::Refresh()
{
    try {
        if (maskPicture_.isNull()) {
            // Without a picture nothing of the control is left, and the host
            // window gets its whole rectangle back.
            giveToWindow(this, CreateRectRgn(0, 0, 0, 0));
            QWidget *host = parentWidget() ? window() : nullptr;
            if (host)
                giveToWindow(host, CreateRectRgn(0, 0, host->width(), host->height()));
            return;
        }
        setExtent(static_cast<float>(vb::toTwips(maskPicture_.width())),
                  static_cast<float>(vb::toTwips(maskPicture_.height())));
        // Lets the new size take effect before the shape follows it.
        vb::DoEvents();
        reshape();
    } catch (const std::exception &) {
    }
}

void Transparent::reshape()
{
    const QRgb mask = gdi::toQColor(maskColor_, palette()).rgb();
    giveToWindow(this, regionOfPicture(maskPicture_, mask));
}

HRGN Transparent::hRgn() const
{
    const double dx = Left() / 15.0 + GetSystemMetrics(SM_CXFRAME);
    const double dy = Top() / 15.0 + (GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME));
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    // A control without a window region leaves the new region empty.
    GetWindowRgn(const_cast<Transparent *>(this), region);
    OffsetRgn(region, static_cast<int>(std::nearbyint(dx)), static_cast<int>(std::nearbyint(dy)));
    return region;
}

// ---- design data ----

void Transparent::UserControl_ReadProperties(const vb::PropertyBag &PropBag)
{
    maskColor_ = toColor(PropBag.ReadProperty("MaskColor", ButtonFace));
    setMaskPicture(toImage(PropBag.ReadProperty("MaskPicture")));
    QWidget::setEnabled(PropBag.ReadProperty("Enabled", true).toBool());
    mousePointer_ = static_cast<std::int16_t>(PropBag.ReadProperty("MousePointer", 0).toInt());
    setMouseIcon(toImage(PropBag.ReadProperty("MouseIcon")));
}

void Transparent::UserControl_WriteProperties(vb::PropertyBag &PropBag) const
{
    PropBag.WriteProperty("MaskColor", maskColor_, ButtonFace);
    PropBag.WriteProperty("MaskPicture", QVariant::fromValue(maskPicture_), QVariant::fromValue(QImage()));
    PropBag.WriteProperty("Enabled", Enabled(), true);
    PropBag.WriteProperty("MousePointer", int(mousePointer_), 0);
    PropBag.WriteProperty("MouseIcon", QVariant::fromValue(mouseIcon_), QVariant::fromValue(QImage()));
}

// ---- size ----

void Transparent::resized()
{
    const QSize size = QWidget::size();
    if (size == size_)
        return;
    size_ = size;
    Q_EMIT Resize();
    const QSize surface = size.expandedTo(QSize(1, 1));
    if (surface != drawing_.size()) {
        // The device context keeps a pointer to drawing_, which is replaced in place.
        QImage grown(surface, QImage::Format_ARGB32_Premultiplied);
        grown.fill(Qt::transparent);
        QPainter(&grown).drawImage(0, 0, drawing_);
        drawing_ = grown;
    }
}

void Transparent::resizeEvent(QResizeEvent *event)
{
    vb::TwipsControl::resizeEvent(event);
    // Any size the widget takes, one it takes while being placed too
    // (setExtent tells it as well: a hidden widget hears of its new size only
    // when it is shown).
    resized();
}

// ---- mouse ----

void Transparent::mousePressEvent(QMouseEvent *event) { relayMouse(event); }

void Transparent::mouseMoveEvent(QMouseEvent *event) { relayMouse(event); }

void Transparent::mouseReleaseEvent(QMouseEvent *event) { relayMouse(event); }

void Transparent::mouseDoubleClickEvent(QMouseEvent *event) { relayMouse(event); }

void Transparent::relayMouse(QMouseEvent *event)
{
    mouse_.relay(*this, event, this, QPointF(), [this](QWidget *) { Q_EMIT Click(); });
}
