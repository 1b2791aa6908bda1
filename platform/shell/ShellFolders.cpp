#include "platform/shell/ShellFolders.h"

#include "platform/files/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString environmentFolder(const char *name)
{
    const QString value = QFile::decodeName(qgetenv(name));
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString homeFolder()
{
    const QString home = environmentFolder("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString withoutTrailingBackslash(QString path)
{
    while (path.size() > 3 && path.endsWith('\\'))
        path.chop(1);
    return path;
}

} // namespace

QString ShellFolderPath(int csidl)
{
    switch (csidl) {
    case CSIDL_DESKTOP: {
        QString host = environmentFolder("XDG_DESKTOP_DIR");
        if (host.isEmpty())
            host = homeFolder() + "/Desktop";
        return QFileInfo(host).isDir() ? withoutTrailingBackslash(winpath::fromHost(host)) : QString();
    }
    case CSIDL_PROGRAMS: {
        QString data = environmentFolder("XDG_DATA_HOME");
        if (data.isEmpty())
            data = homeFolder() + "/.local/share";
        const QString host = data + "/applications";
        if (!QDir().mkpath(host))
            return {};
        return withoutTrailingBackslash(winpath::fromHost(host));
    }
    case CSIDL_STARTUP: {
        QString config = environmentFolder("XDG_CONFIG_HOME");
        if (config.isEmpty())
            config = homeFolder() + "/.config";
        const QString host = config + "/autostart";
        if (!QDir().mkpath(host))
            return {};
        return withoutTrailingBackslash(winpath::fromHost(host));
    }
    case CSIDL_PROGRAM_FILES: {
        const QString path = QStringLiteral("C:\\Program Files");
        const QString host = winpath::toHost(path);
        if (host.isEmpty() || !QDir().mkpath(host))
            return {};
        return path;
    }
    default:
        return {};
    }
}
