/*
 * Reads the primary screen's pixel geometry through Qt and converts each side to twips with
 * toTwips.
 */
#include "platform/runtime/widgets/Screen.h"

#include "platform/runtime/Runtime.h"

#include <QGuiApplication>
#include <QScreen>

namespace vb {

int ScreenWidth()
{
    // primaryScreen can return null, so the fallback keeps the result defined.
    QScreen *screen = QGuiApplication::primaryScreen();
    return toTwips(screen ? screen->geometry().width() : 1024);
}

int ScreenHeight()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return toTwips(screen ? screen->geometry().height() : 768);
}

} // namespace vb
