#include "platform/files/Paths.h"

#include "platform/files/Root.h"

#include <QDir>
#include <QFileInfo>

namespace winpath {

namespace {

QString matchEntry(const QString &hostDir, const QString &name)
{
    if (QFileInfo::exists(hostDir + '/' + name))
        return name;
    const QStringList entries =
        QDir(hostDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

// "." and ".." name the folder itself and its parent on the host; a rewritten
// name must never become one of them, or "C:\\...exe" would climb out of its drive.
bool isDotName(const QString &name) { return name == QLatin1String(".") || name == QLatin1String(".."); }

// The host name of the last part of a path: X.lnk is the desktop entry
// X.desktop, and X.exe is the host executable X unless X.exe itself exists.
// A name whose rewritten form would be empty, "." or ".." is kept as given.
QString hostLeafName(const QString &hostDir, const QString &name)
{
    if (name.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive)) {
        QString entry = name.chopped(4) + ".desktop";
        QString found = matchEntry(hostDir, entry);
        return found.isEmpty() ? entry : found;
    }
    QString found = matchEntry(hostDir, name);
    if (!found.isEmpty())
        return found;
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        QString bare = name.chopped(4);
        if (bare.isEmpty() || isDotName(bare))
            return name;
        QString foundBare = matchEntry(hostDir, bare);
        return foundBare.isEmpty() ? bare : foundBare;
    }
    return name;
}

} // namespace

QStringList drives() { return {QStringLiteral("C:"), QStringLiteral("Z:")}; }

QString driveHostFolder(const QString &drive)
{
    if (drive.isEmpty())
        return {};
    const QChar letter = drive.at(0).toUpper();
    if (letter == 'C') {
        const QString folder = vb::platformRoot() + "/drive_c";
        QDir().mkpath(folder);
        return folder;
    }
    if (letter == 'Z')
        return QStringLiteral("/");
    return {};
}

QString toHost(const QString &windowsPath)
{
    // No Windows name holds a NUL, and the host would cut the path there.
    if (windowsPath.contains(QChar(0)))
        return {};
    QString path = windowsPath;
    path.replace('/', '\\');
    QString base;
    bool driveRelative = true;
    if (path.size() >= 2 && path.at(1) == ':' && path.at(0).isLetter()) {
        base = driveHostFolder(path.left(2));
        if (base.isEmpty())
            return {};
        path = path.mid(2);
    } else if (path.startsWith(QLatin1String("\\\\"))) {
        return {}; // network paths have no host form
    } else if (path.startsWith('\\')) {
        base = QStringLiteral("/");
    } else {
        base = QDir::currentPath();
        driveRelative = false;
    }

    const QStringList parts = path.split('\\', Qt::SkipEmptyParts);
    QString host = QDir::cleanPath(base);
    // A drive's root is the top of its path, as on Windows: ".." stops there.
    const QString top = driveRelative ? host : QString();
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (host != top)
                host = QFileInfo(host).path();
            continue;
        }
        const bool last = i == parts.size() - 1;
        QString name;
        if (last)
            name = hostLeafName(host, part);
        else {
            name = matchEntry(host, part);
            if (name.isEmpty())
                name = part;
        }
        host = host == QLatin1String("/") ? "/" + name : host + '/' + name;
    }
    return host;
}

QString fromHost(const QString &hostPath)
{
    const QString clean =
        QDir::cleanPath(QFileInfo(hostPath).isRelative() ? QDir::current().absoluteFilePath(hostPath) : hostPath);
    const QString driveC = QDir::cleanPath(vb::platformRoot() + "/drive_c");
    if (clean == driveC)
        return QStringLiteral("C:\\");
    if (clean.startsWith(driveC + '/'))
        return "C:" + QString(clean.mid(driveC.size())).replace('/', '\\');
    if (clean == QLatin1String("/"))
        return QStringLiteral("Z:\\");
    return "Z:" + QString(clean).replace('/', '\\');
}

QString fileName(const QString &windowsPath)
{
    QString path = windowsPath;
    path.replace('/', '\\');
    const int cut = path.lastIndexOf('\\');
    return cut < 0 ? path : path.mid(cut + 1);
}

QString parentOf(const QString &windowsPath)
{
    QString path = windowsPath;
    path.replace('/', '\\');
    const int cut = path.lastIndexOf('\\');
    return cut < 0 ? QString() : path.left(cut);
}

} // namespace winpath
