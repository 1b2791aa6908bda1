/*
 * Answers GetSystemMetrics from the primary screen and the application's style, falling back to
 * fixed pixel sizes when either is missing; an index it does not know gives 0.
 */
#include "platform/gdi/SystemMetrics.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

int GetSystemMetrics(int nIndex)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // With no application object the style stays null, so the caption and frame sizes fall back to
    // 19 and 4 pixels.
    QStyle *style = qApp ? QApplication::style() : nullptr;
    switch (nIndex) {
    case SM_CXSCREEN:
        return screen ? screen->geometry().width() : 0;
    case SM_CYSCREEN:
        return screen ? screen->geometry().height() : 0;
    case SM_CYCAPTION:
        return style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return style ? style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) : 4;
    default:
        return 0;
    }
}
