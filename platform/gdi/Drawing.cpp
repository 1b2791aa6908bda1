#include "platform/gdi/Drawing.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

struct PenObject {
    int style = PS_SOLID;
    int width = 1;
    QRgb color = 0xFF000000u;
    bool stock = false;
};

struct ImageDC {
    QImage *target = nullptr;
    std::function<void(const QRect &)> changed;
    std::uint32_t pen = 0;
    POINT position;
};

struct Tables {
    std::unordered_map<std::uint32_t, PenObject> pens;
    std::unordered_map<std::uint32_t, ImageDC> dcs;
    std::uint32_t nextPen = gdi::PenHandleBase;
    std::uint32_t nextDC = 0x44000000u;
    std::uint32_t stockPen = 0;

    Tables()
    {
        stockPen = ++nextPen;
        pens.emplace(stockPen, PenObject{PS_SOLID, 1, 0xFF000000u, true});
    }
};

Tables &tables()
{
    static Tables t;
    return t;
}

ImageDC *findDC(HDC hdc)
{
    auto &dcs = tables().dcs;
    auto it = dcs.find(static_cast<std::uint32_t>(hdc));
    return it == dcs.end() ? nullptr : &it->second;
}

bool isSelected(std::uint32_t pen)
{
    for (const auto &[handle, dc] : tables().dcs)
        if (dc.pen == pen)
            return true;
    return false;
}

// Clips the segment p + t * d, t in [0, 1], to the box; false when nothing is left.
bool clipSegment(double x0, double y0, double dx, double dy, double xmin, double ymin, double xmax, double ymax,
                 double &t0, double &t1)
{
    t0 = 0;
    t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    return true;
}

// A one-pixel line from (x0, y0) up to (x1, y1) exclusive. The line is clipped
// to the image first, so far-away end points cost no more than near ones.
// Point k steps k pixels along the major axis and
// floor((2k * minor + major) / (2 * major)) along the minor one (halves round
// away from the start). That quotient is divided out once, for the first point
// kept by the clip, and then followed with its remainder: the products of a
// far-away end point need 128 bits, the per-pixel steps stay small.
QRect thinLine(QImage &image, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, QRgb color)
{
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    const std::int64_t adx = dx < 0 ? -dx : dx;
    const std::int64_t ady = dy < 0 ? -dy : dy;
    const std::int64_t n = std::max(adx, ady);
    if (n == 0)
        return {};
    const std::int64_t w = image.width();
    const std::int64_t h = image.height();
    double t0 = 0;
    double t1 = 1;
    if (!clipSegment(double(x0), double(y0), double(dx), double(dy), -1.0, -1.0, double(w), double(h), t0, t1))
        return {};
    const bool xMajor = adx >= ady;
    const std::int64_t minor = xMajor ? ady : adx;
    const std::int64_t stepMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t stepMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const std::int64_t majorStart = xMajor ? x0 : y0;
    const std::int64_t majorSize = xMajor ? w : h;
    const std::int64_t minorSize = xMajor ? h : w;
    // The points the clip keeps, narrowed to those whose major coordinate lies
    // in the image; along them the minor coordinate only moves one way, so the
    // points drawn are a run and their first and last bound what is touched.
    std::int64_t first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(t0 * double(n))) - 2);
    std::int64_t last = std::min<std::int64_t>(n - 1, static_cast<std::int64_t>(std::ceil(t1 * double(n))) + 2);
    first = std::max(first, stepMajor > 0 ? -majorStart : majorStart - (majorSize - 1));
    last = std::min(last, stepMajor > 0 ? majorSize - 1 - majorStart : majorStart);
    if (first > last)
        return {};
    // n and minor are below 2^33, so the remainder and its steps fit 64 bits;
    // the first numerator does too while first stays below 2^28, and needs
    // 128 bits only past a long stretch clipped before the image.
    const std::int64_t twoN = 2 * n;
    const std::int64_t twoMinor = 2 * minor;
    std::int64_t along;
    std::int64_t remainder;
    if (first < (std::int64_t(1) << 28)) {
        const std::int64_t numerator = 2 * first * minor + n;
        along = numerator / twoN;
        remainder = numerator % twoN;
    } else {
        const __int128 numerator = __int128(2) * first * minor + n;
        along = static_cast<std::int64_t>(numerator / twoN);
        remainder = static_cast<std::int64_t>(numerator % twoN);
    }
    std::int64_t major = majorStart + first * stepMajor;
    std::int64_t across = (xMajor ? y0 : x0) + along * stepMinor;

    QRgb *const pixels = reinterpret_cast<QRgb *>(image.bits());
    const std::int64_t stride = image.bytesPerLine() / std::int64_t(sizeof(QRgb));
    const std::int64_t majorOffset = stepMajor * (xMajor ? 1 : stride);
    const std::int64_t minorOffset = stepMinor * (xMajor ? stride : 1);
    std::int64_t offset = xMajor ? across * stride + major : major * stride + across;
    // The first and last points drawn, as (major, minor); major < 0: none yet.
    std::int64_t fromMajor = -1;
    std::int64_t fromMinor = 0;
    std::int64_t toMajor = -1;
    std::int64_t toMinor = 0;
    for (std::int64_t k = first; k <= last; ++k) {
        if (static_cast<std::uint64_t>(across) < static_cast<std::uint64_t>(minorSize)) {
            pixels[offset] = color;
            if (fromMajor < 0)
                fromMajor = major, fromMinor = across;
            toMajor = major;
            toMinor = across;
        }
        major += stepMajor;
        offset += majorOffset;
        remainder += twoMinor;
        if (remainder >= twoN) {
            remainder -= twoN;
            across += stepMinor;
            offset += minorOffset;
        }
    }
    if (fromMajor < 0)
        return {};
    const QPoint from = xMajor ? QPoint(int(fromMajor), int(fromMinor)) : QPoint(int(fromMinor), int(fromMajor));
    const QPoint to = xMajor ? QPoint(int(toMajor), int(toMinor)) : QPoint(int(toMinor), int(toMajor));
    return QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                 QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
}

QRect styledLine(QImage &image, const PenObject &pen, double x0, double y0, double x1, double y1)
{
    const double margin = pen.width + 2.0;
    double t0 = 0;
    double t1 = 1;
    if (!clipSegment(x0, y0, x1 - x0, y1 - y0, -margin, -margin, image.width() + margin, image.height() + margin, t0,
                     t1))
        return {};
    const QPointF a(x0 + t0 * (x1 - x0), y0 + t0 * (y1 - y0));
    const QPointF b(x0 + t1 * (x1 - x0), y0 + t1 * (y1 - y0));
    Qt::PenStyle style = Qt::SolidLine;
    switch (pen.style) {
    case PS_DASH:
        style = Qt::DashLine;
        break;
    case PS_DOT:
        style = Qt::DotLine;
        break;
    case PS_DASHDOT:
        style = Qt::DashDotLine;
        break;
    case PS_DASHDOTDOT:
        style = Qt::DashDotDotLine;
        break;
    default:
        break;
    }
    QPainter painter(&image);
    painter.setPen(QPen(QColor::fromRgba(pen.color), pen.width, style, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(a, b);
    const int grow = pen.width + 1;
    return QRectF(a, b).normalized().toAlignedRect().adjusted(-grow, -grow, grow, grow);
}

} // namespace

HPEN CreatePen(int fnPenStyle, int nWidth, std::int32_t crColor)
{
    if (fnPenStyle < PS_SOLID || fnPenStyle > PS_NULL)
        return HPEN{};
    Tables &t = tables();
    const std::uint32_t handle = ++t.nextPen;
    const QColor color = gdi::toQColor(crColor);
    t.pens.emplace(handle, PenObject{fnPenStyle, std::max(1, nWidth), color.rgba() | 0xFF000000u, false});
    return HPEN{handle};
}

HPEN SelectObject(HDC hdc, HPEN hpen)
{
    ImageDC *dc = findDC(hdc);
    if (!dc || !gdi::isPen(static_cast<std::uint32_t>(hpen)))
        return HPEN{};
    const std::uint32_t previous = dc->pen;
    dc->pen = static_cast<std::uint32_t>(hpen);
    return HPEN{previous};
}

bool DeleteObject(HPEN hpen) { return gdi::deletePenObject(static_cast<std::uint32_t>(hpen)); }

bool MoveToEx(HDC hdc, int X, int Y, POINT *lpPoint)
{
    ImageDC *dc = findDC(hdc);
    if (!dc)
        return false;
    if (lpPoint)
        *lpPoint = dc->position;
    dc->position = POINT{X, Y};
    return true;
}

bool LineTo(HDC hdc, int X, int Y)
{
    ImageDC *dc = findDC(hdc);
    if (!dc)
        return false;
    const POINT from = dc->position;
    dc->position = POINT{X, Y};
    const auto &pens = tables().pens;
    const auto pen = pens.find(dc->pen);
    if (pen == pens.end() || pen->second.style == PS_NULL || !dc->target || dc->target->isNull())
        return true;
    QRect touched;
    if (pen->second.style == PS_SOLID && pen->second.width == 1)
        touched = thinLine(*dc->target, from.x, from.y, X, Y, pen->second.color);
    else
        touched = styledLine(*dc->target, pen->second, from.x, from.y, X, Y);
    if (dc->changed && !touched.isEmpty())
        dc->changed(touched);
    return true;
}

namespace gdi {

QColor toQColor(std::int32_t color, const QPalette &palette)
{
    const auto value = static_cast<std::uint32_t>(color);
    if (value & 0x80000000u) {
        switch (value & 0xFFu) {
        case 5:
            return palette.color(QPalette::Base); // window
        case 8:
            return palette.color(QPalette::Text); // window text
        case 13:
            return palette.color(QPalette::Highlight); // highlight
        case 14:
            return palette.color(QPalette::HighlightedText); // highlighted text
        case 16:
            return palette.color(QPalette::Dark); // button shadow
        case 18:
            return palette.color(QPalette::ButtonText); // button text
        case 20:
            return palette.color(QPalette::Light); // button highlight
        default:
            return palette.color(QPalette::Button); // button face and the rest
        }
    }
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

QColor toQColor(std::int32_t color) { return toQColor(color, QGuiApplication::palette()); }

HDC createImageDC(QImage *target, std::function<void(const QRect &)> changed)
{
    Tables &t = tables();
    const std::uint32_t handle = ++t.nextDC;
    t.dcs.emplace(handle, ImageDC{target, std::move(changed), t.stockPen, POINT{}});
    return HDC{handle};
}

void releaseImageDC(HDC hdc) { tables().dcs.erase(static_cast<std::uint32_t>(hdc)); }

HPEN selectedPen(HDC hdc)
{
    const ImageDC *dc = findDC(hdc);
    return dc ? HPEN{dc->pen} : HPEN{};
}

HPEN stockBlackPen() { return HPEN{tables().stockPen}; }

bool deletePenObject(std::uint32_t handle)
{
    Tables &t = tables();
    auto it = t.pens.find(handle);
    if (it == t.pens.end())
        return false;
    if (it->second.stock)
        return true;
    if (isSelected(handle))
        return false;
    t.pens.erase(it);
    return true;
}

bool isPen(std::uint32_t handle) { return tables().pens.count(handle) != 0; }

int livePenCount() { return int(tables().pens.size()) - 1; }

} // namespace gdi
