#pragma once

#include <QRegion>

#include <cstddef>
#include <cstdint>
#include <optional>

class QWidget;

// GDI region handles over QRegion. Every region lives in one table until
// DeleteObject frees it or the window that owns it (SetWindowRgn) lets it go,
// so who frees which region is real: a handle freed twice or never freed is
// visible through gdi::liveRegionCount and the return value of DeleteObject.
using HGDIOBJ = std::uintptr_t;
using HRGN = std::uintptr_t;

// CombineRgn modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Region kinds returned by CombineRgn, OffsetRgn and GetWindowRgn.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// A new rectangle region; corners given in either order. Returns 0 on failure.
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
// hrgnDest = hrgnSrc1 <mode> hrgnSrc2 (hrgnSrc2 is not read for RGN_COPY).
// Any of the three may be the same handle.
int CombineRgn(HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, int fnCombineMode);
int OffsetRgn(HRGN hrgn, int nXOffset, int nYOffset);

// Copies the window's region into hRgn (a region of the caller's); RGN_ERROR
// when the window has none.
int GetWindowRgn(QWidget *hWnd, HRGN hRgn);
// Shapes the window with the region (QWidget::setMask) and takes the handle
// over: from then on the window frees it, when it gets another region or is
// destroyed. hRgn 0 removes the shape. Returns 0 when hRgn is not a live region.
int SetWindowRgn(QWidget *hWnd, HRGN hRgn, bool bRedraw);

// Frees a region, or a pen of the drawing layer given as a raw handle value
// (region handles start at 0x10000000, pens elsewhere). Returns 0 for a handle that
// is not live, for one already freed and for a region that a window owns.
int DeleteObject(HGDIOBJ hObject);

namespace gdi {

// The area CreateRectRgn gives for these corners (given in either order).
QRegion rectArea(int x1, int y1, int x2, int y2);
// A new region handle holding the area, for code that builds an area of many
// pieces without a handle per piece; 0 on failure.
HRGN createRegion(const QRegion &area);

// Region handles not yet freed, window-owned ones included.
std::size_t liveRegionCount();
// The area of a live region; nothing for a dead handle.
std::optional<QRegion> regionData(HRGN hrgn);

} // namespace gdi
