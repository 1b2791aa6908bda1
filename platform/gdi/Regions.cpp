#include "platform/gdi/Regions.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <mutex>

// The drawing layer's pen release, when that layer is linked in, so that
// DeleteObject of a raw handle value frees pens too. Weak: a program that
// never creates a pen does not pull the drawing layer in for this.
namespace gdi {
extern bool deletePenObject(std::uint32_t handle) __attribute__((weak));
}

namespace {

// Region handles are 0x10000000 + serial, so they never meet the drawing
// layer's pen handles, and a freed value is not handed out again soon: a
// second DeleteObject of it fails instead of freeing someone else's region.
constexpr std::uintptr_t FirstRegionHandle = 0x10000000;
constexpr std::uintptr_t LastRegionHandle = 0x1FFFFFFF;

struct Entry {
    QRegion region;
    QWidget *owner = nullptr;
};

struct WindowRegion {
    HRGN handle = 0;
    QMetaObject::Connection destroyed;
};

struct Table {
    std::recursive_mutex mutex;
    std::map<HRGN, Entry> regions;
    std::map<QWidget *, WindowRegion> windows;
    HRGN next = FirstRegionHandle;
};

Table &table()
{
    static Table t;
    return t;
}

int kindOf(const QRegion &region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QRegion *find(Table &t, HRGN handle)
{
    auto it = t.regions.find(handle);
    return it == t.regions.end() ? nullptr : &it->second.region;
}

HRGN allocate(Table &t, const QRegion &region)
{
    for (std::uintptr_t tries = 0; tries <= LastRegionHandle - FirstRegionHandle; ++tries) {
        const HRGN handle = t.next;
        t.next = t.next == LastRegionHandle ? FirstRegionHandle : t.next + 1;
        if (!t.regions.contains(handle)) {
            t.regions.emplace(handle, Entry{region, nullptr});
            return handle;
        }
    }
    return 0;
}

// Frees the window's region, if it has one; the window's shape is not touched.
void releaseWindowRegion(Table &t, QWidget *window)
{
    auto it = t.windows.find(window);
    if (it == t.windows.end())
        return;
    QObject::disconnect(it->second.destroyed);
    t.regions.erase(it->second.handle);
    t.windows.erase(it);
}

} // namespace

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) { return gdi::createRegion(gdi::rectArea(x1, y1, x2, y2)); }

int CombineRgn(HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, int fnCombineMode)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    QRegion *dest = find(t, hrgnDest);
    const QRegion *a = find(t, hrgnSrc1);
    if (!dest || !a)
        return RGN_ERROR;
    if (fnCombineMode == RGN_COPY) {
        *dest = *a;
        return kindOf(*dest);
    }
    const QRegion *b = find(t, hrgnSrc2);
    if (!b)
        return RGN_ERROR;
    QRegion result;
    switch (fnCombineMode) {
    case RGN_AND:
        result = a->intersected(*b);
        break;
    case RGN_OR:
        result = a->united(*b);
        break;
    case RGN_XOR:
        result = a->xored(*b);
        break;
    case RGN_DIFF:
        result = a->subtracted(*b);
        break;
    default:
        return RGN_ERROR;
    }
    *dest = result;
    return kindOf(*dest);
}

int OffsetRgn(HRGN hrgn, int nXOffset, int nYOffset)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    QRegion *region = find(t, hrgn);
    if (!region)
        return RGN_ERROR;
    region->translate(nXOffset, nYOffset);
    return kindOf(*region);
}

int GetWindowRgn(QWidget *hWnd, HRGN hRgn)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.find(hWnd);
    QRegion *target = find(t, hRgn);
    if (it == t.windows.end() || !target)
        return RGN_ERROR;
    *target = *find(t, it->second.handle);
    return kindOf(*target);
}

int SetWindowRgn(QWidget *hWnd, HRGN hRgn, bool bRedraw)
{
    if (!hWnd)
        return 0;
    Table &t = table();
    std::unique_lock lock(t.mutex);
    QRegion shape;
    if (hRgn != 0) {
        auto entry = t.regions.find(hRgn);
        if (entry == t.regions.end())
            return 0;
        if (entry->second.owner && entry->second.owner != hWnd)
            return 0;
        shape = entry->second.region;
        auto current = t.windows.find(hWnd);
        if (current == t.windows.end() || current->second.handle != hRgn) {
            releaseWindowRegion(t, hWnd);
            entry->second.owner = hWnd;
            WindowRegion owned;
            owned.handle = hRgn;
            owned.destroyed = QObject::connect(hWnd, &QObject::destroyed, [hWnd] {
                Table &t = table();
                std::lock_guard lock(t.mutex);
                releaseWindowRegion(t, hWnd);
            });
            t.windows.emplace(hWnd, std::move(owned));
        }
    } else {
        releaseWindowRegion(t, hWnd);
    }
    lock.unlock();

    const auto shown = [hWnd] { return hWnd->mask().isEmpty() ? QRegion(hWnd->rect()) : hWnd->mask(); };
    const QRegion before = shown();
    if (hRgn == 0)
        hWnd->clearMask();
    else if (shape.isEmpty())
        // An empty mask would mean no mask at all; a window with an empty
        // region shows nothing, so mask it to a point outside itself.
        hWnd->setMask(QRegion(-1, -1, 1, 1));
    else
        hWnd->setMask(shape);
    // Only what the new shape shows or hides needs drawing: the rest of the
    // window looks as it did, and a window reshaped at every change of a
    // meter would otherwise repaint in full each time.
    if (bRedraw) {
        const QRegion changed = before.xored(shown());
        if (!changed.isEmpty())
            hWnd->update(changed);
    }
    return 1;
}

int DeleteObject(HGDIOBJ hObject)
{
    Table &t = table();
    {
        std::lock_guard lock(t.mutex);
        auto it = t.regions.find(hObject);
        if (it != t.regions.end()) {
            if (it->second.owner)
                return 0;
            t.regions.erase(it);
            return 1;
        }
    }
    if (gdi::deletePenObject && hObject <= UINT32_MAX && gdi::deletePenObject(static_cast<std::uint32_t>(hObject)))
        return 1;
    return 0;
}

namespace gdi {

std::size_t liveRegionCount()
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    return t.regions.size();
}

QRegion rectArea(int x1, int y1, int x2, int y2)
{
    const QRect rect = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)))
                           .adjusted(0, 0, -1, -1);
    return rect.isEmpty() ? QRegion() : QRegion(rect);
}

HRGN createRegion(const QRegion &area)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    return allocate(t, area);
}

std::optional<QRegion> regionData(HRGN hrgn)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    if (const QRegion *region = find(t, hrgn))
        return *region;
    return std::nullopt;
}

} // namespace gdi
