/*
 * Turns a drive's free bytes into bracketed text: below 1,000,000,000 bytes as whole decimal
 * megabytes, from there on as gigabytes with two decimals, grouped the US way.
 */
#include "setup/FreeSpace.h"

#include "platform/files/SystemPaths.h"
#include "platform/runtime/Convert.h"

#include <QLocale>

namespace setup::FreeSpace {

namespace {
// The emulated system formats numbers the US English way: "," groups digits,
// "." separates decimals.
const QLocale &systemLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}
} // namespace

QString FreeSpaceText(double Bytes)
{
    QString text;
    // A value that rounds up crosses no unit: 999,600,000 bytes is 999.6 MB, which rounds half to
    // even to "[1,000 MB free]"; 1,500,000,000 bytes gives "[1.50 GB free]".
    if (Bytes / 1000000000.0 < 1) {
        text = systemLocale().toString(vb::RoundHalfEven(Bytes / 1000000.0), 'f', 0) + " MB free";
    } else {
        text = systemLocale().toString(vb::RoundHalfEven(Bytes / 1000000000.0, 2), 'f', 2) + " GB free";
    }
    return "[" + text + "]";
}

QString GetFreeSpaceText(const QString &Drive)
{
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    // Only the drive's first two characters, its letter and colon, are passed.
    GetDiskFreeSpaceA(Drive.left(2).toLocal8Bit().constData(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                      &totalClusters);
    // The counts start at zero; the product is taken in double, so it cannot overflow 32 bits.
    const double bytes = static_cast<double>(freeClusters) * bytesPerSector * sectorsPerCluster;
    return FreeSpaceText(bytes);
}

} // namespace setup::FreeSpace
