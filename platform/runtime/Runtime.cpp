#include "platform/runtime/Runtime.h"

#include "platform/runtime/SystemInfo.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include <ctime>

namespace vb {

namespace {
std::function<std::uint32_t()> &tickSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}
} // namespace

void DoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::uint32_t GetTickCount()
{
    if (tickSource())
        return tickSource()();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

void setTickSource(std::function<std::uint32_t()> source) { tickSource() = std::move(source); }

int ScreenWidth()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return toTwips(screen ? screen->geometry().width() : 1024);
}

int ScreenHeight()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return toTwips(screen ? screen->geometry().height() : 768);
}

QString Environ(const QString &name)
{
    if (name.compare(QLatin1String("OS"), Qt::CaseInsensitive) == 0) {
        // Only the NT family sets OS; Windows 95, 98 and ME leave it unset.
        OSVERSIONINFO info;
        const bool nt = GetVersionExA(&info) == 0 || info.dwPlatformId == VER_PLATFORM_WIN32_NT;
        return nt ? QStringLiteral("Windows_NT") : QString();
    }
    if (name.compare(QLatin1String("WinDir"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("C:\\Windows");
    return QString::fromLocal8Bit(qgetenv(name.toLocal8Bit().constData()));
}

int toPixels(double twips)
{
    const double px = std::nearbyint(twips / TwipsPerPixelX);
    if (!(px > -1e9))
        return -1000000000;
    return px < 1e9 ? static_cast<int>(px) : 1000000000;
}

} // namespace vb
