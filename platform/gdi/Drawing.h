#pragma once

#include <QColor>
#include <QPalette>

#include <QRect>

#include <cstdint>
#include <functional>

class QImage;

// Pens and line drawing on device contexts. Handles are distinct types so that
// SelectObject and DeleteObject overload on them; the value 0 is "no object".
// Pen handles live in their own table, numbered from PenHandleBase, so that a
// generic DeleteObject elsewhere can hand an unknown handle to
// gdi::deletePenObject. Everything runs on the user-interface thread.
enum class HPEN : std::uint32_t {};
enum class HDC : std::uint32_t {};

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;

// A pen of a style, a width in pixels (0 means 1) and a colour (&HBBGGRR or a
// system colour). Returns 0 for an unknown style.
HPEN CreatePen(int fnPenStyle, int nWidth, std::int32_t crColor);
// Selects a pen into a device context and returns the pen it replaces; returns
// 0 and changes nothing when either handle is not valid.
HPEN SelectObject(HDC hdc, HPEN hpen);
// Frees a pen. Fails (false) for an unknown handle and for a pen that is still
// selected into a device context; deleting the stock pen does nothing.
bool DeleteObject(HPEN hpen);
// Sets the current position; the previous one goes to lpPoint when given.
bool MoveToEx(HDC hdc, int X, int Y, POINT *lpPoint);
// Draws a line with the selected pen from the current position up to, but not
// including, (X, Y), which becomes the current position.
bool LineTo(HDC hdc, int X, int Y);

namespace gdi {

constexpr std::uint32_t PenHandleBase = 0x50000000u;

// A colour as the windowing runtime gives it (&HBBGGRR, or &H800000nn for the
// system colour nn) as a Qt colour.
QColor toQColor(std::int32_t color);
// The same with the system colours (&H800000xx) taken from a widget's palette.
QColor toQColor(std::int32_t color, const QPalette &palette);

// A device context that draws into an image; changed (may be empty) is told
// which part of the image each drawing call touched. The image must outlive
// the context.
HDC createImageDC(QImage *target, std::function<void(const QRect &)> changed = {});
void releaseImageDC(HDC hdc);
// The pen selected into a device context (the stock black pen at first).
HPEN selectedPen(HDC hdc);
// The stock black pen every device context starts with.
HPEN stockBlackPen();

// DeleteObject for a raw handle value: frees it when it is a pen.
bool deletePenObject(std::uint32_t handle);
bool isPen(std::uint32_t handle);
// Pens that exist, the stock pen not counted (lets tests see leaks).
int livePenCount();

} // namespace gdi
