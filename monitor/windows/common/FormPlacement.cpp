/*
 * Stores and restores window positions and heights in the settings key under HKEY_CURRENT_USER,
 * always in twips, converting to pixels only when it moves or resizes the widget. LoadFormPosition
 * reads Top and Left, with centred defaults, and pulls any edge more than 100 twips off the screen
 * back to the centre of that axis. It records the twips it used as window properties, and
 * SaveFormPosition writes those exact values back while the window has not moved, so a position
 * that is read and saved again does not drift through pixel rounding. MakeTranslucent sets a
 * window's opacity, but only on the two Windows versions it accepts.
 */
#include "monitor/windows/common/FormPlacement.h"

#include "common/Misc.h"

#include "common/FullRegistry.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/SystemInfo.h"
#include "platform/runtime/widgets/Screen.h"

#include <QWidget>

// The version check comes first, so any other version returns 3 even when Alpha is out of range or
// the window is null. As an example, an Alpha of 128 gives an opacity of 128 / 255, about 0.502.
std::int32_t MakeTranslucent(QWidget *window, std::int16_t Alpha)
{
    const QString version = GetWindowsVersion();
    if (version != QLatin1String("Windows 2000") && version != QLatin1String("Windows XP"))
        return 3;
    if (Alpha < 0 || Alpha > 255)
        return 1;
    if (!window)
        return 2;
    // The window stays "layered" from now on; an alpha of 255 is simply opaque.
    window->setProperty("layered", true);
    window->setWindowOpacity(Alpha / 255.0);
    return 0;
}

namespace {

// Converts the widget's pixel extents to twips, the unit that every stored value uses.
int edgeTwips(int pixels) { return vb::toTwips(pixels); }

} // namespace

void LoadFormPosition(QWidget *window, const QString &section)
{
    const int screenW = vb::ScreenWidth();
    const int screenH = vb::ScreenHeight();
    const int height = edgeTwips(window->height());
    const int width = edgeTwips(window->width());
    const QString key = SettingsKey();
    // The defaults centre the window, using integer division. For example, with screenH 11520 and
    // a height of 3000 twips, the default top is 5760 - 1500 = 4260.
    double top = vb::Val(ReadRegistry(HKEY_CURRENT_USER, key, section + "Top", vb::NumText(screenH / 2 - height / 2)));
    double left = vb::Val(ReadRegistry(HKEY_CURRENT_USER, key, section + "Left", vb::NumText(screenW / 2 - width / 2)));
    bool changed = false;
    // Each axis is corrected on its own, so a top of -200 is recentred while a valid left is kept.
    // Any correction is written back once, at the end.
    if (top < -100) {
        top = screenH / 2 - height / 2;
        changed = true;
    }
    if (left < -100) {
        left = screenW / 2 - width / 2;
        changed = true;
    }
    if (top > screenH - 100) {
        top = screenH / 2 - height / 2;
        changed = true;
    }
    if (left > screenW - 100) {
        left = screenW / 2 - width / 2;
        changed = true;
    }
    window->move(vb::toPixels(left), vb::toPixels(top));
    // These exact twips are kept so that topTwips and leftTwips can tell whether the window still
    // sits where it was placed.
    window->setProperty("twipsTop", top);
    window->setProperty("twipsLeft", left);
    if (changed)
        SaveFormPosition(window, section);
}

namespace {
// The edges in twips: the exact stored value while the window has not moved
// since it was placed, so that a position survives a save unchanged.
double topTwips(QWidget *window)
{
    const QVariant stored = window->property("twipsTop");
    if (stored.isValid() && vb::toPixels(stored.toDouble()) == window->y())
        return stored.toDouble();
    return edgeTwips(window->y());
}

double leftTwips(QWidget *window)
{
    const QVariant stored = window->property("twipsLeft");
    if (stored.isValid() && vb::toPixels(stored.toDouble()) == window->x())
        return stored.toDouble();
    return edgeTwips(window->x());
}
} // namespace

void SaveFormPosition(QWidget *window, const QString &section)
{
    const QString key = SettingsKey();
    WriteRegistry(HKEY_CURRENT_USER, key, section + "Top", vb::NumText(topTwips(window)));
    WriteRegistry(HKEY_CURRENT_USER, key, section + "Left", vb::NumText(leftTwips(window)));
}

void SaveFormHeight(QWidget *window, const QString &section)
{
    WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), section + "Height", vb::NumText(edgeTwips(window->height())));
}

bool LoadFormHeight(QWidget *window, const QString &section)
{
    // StrictNumber rejects text that is not a number, and a value that converts to 0 is refused as
    // well. In both cases the window keeps its height. With nothing stored, the 5000-twip default
    // is applied.
    const auto height = vb::StrictNumber(ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), section + "Height", "5000"));
    if (!height || !vb::ToLong(*height))
        return false;
    window->resize(window->width(), vb::toPixels(*height));
    return true;
}
