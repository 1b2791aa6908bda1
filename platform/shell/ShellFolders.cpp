#include "platform/shell/ShellFolders.h"

#include "platform/files/Paths.h"
#include "platform/files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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

// The value of the XDG_DESKTOP_DIR line of the user's user-dirs.dirs, which
// the desktop's own tools write: "$HOME/Path" or "/Path", in double quotes
// with backslash escapes. The last such line counts, as when a shell sources
// the file; "" when there is none or it has neither form.
QString userDirsDesktop(const QString &home)
{
    QString config = environmentFolder("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = home + "/.config";
    // A file of a few lines: a larger one, or a pipe in its place, is not it.
    const hostio::RegularRead read = hostio::readRegular(QFile::encodeName(config + "/user-dirs.dirs"), 65536);
    if (read.result != hostio::RegularRead::Read)
        return {};
    static const QLatin1String key("XDG_DESKTOP_DIR");
    QString found;
    const QStringList lines = QString::fromLocal8Bit(read.bytes).split('\n');
    for (const QString &line : lines) {
        QString value = line.trimmed();
        if (!value.startsWith(key))
            continue;
        value = value.mid(key.size()).trimmed();
        if (!value.startsWith('='))
            continue;
        value = value.mid(1).trimmed();
        QString text;
        if (value.startsWith('"')) {
            bool closed = false;
            for (qsizetype i = 1; i < value.size() && !closed; ++i) {
                if (value.at(i) == '\\' && i + 1 < value.size())
                    text += value.at(++i);
                else if (value.at(i) == '"')
                    closed = true;
                else
                    text += value.at(i);
            }
            if (!closed)
                continue;
        } else {
            text = value;
        }
        if (text == QLatin1String("$HOME") || text.startsWith(QLatin1String("$HOME/")))
            found = home + text.mid(5);
        else if (text.startsWith('/'))
            found = text;
    }
    return found.isEmpty() ? QString() : QDir::cleanPath(found);
}

// The user's desktop folder on the host: the one user-dirs.dirs names, else
// the one the environment names (as the desktop's xdg-user-dir tool reads
// both), else ~/Desktop. A folder that is named but missing is no desktop:
// it is neither created nor replaced by another.
QString desktopFolder()
{
    const QString home = homeFolder();
    QString host = userDirsDesktop(home);
    if (host.isEmpty())
        host = environmentFolder("XDG_DESKTOP_DIR");
    if (host.isEmpty())
        host = home + "/Desktop";
    return QFileInfo(host).isDir() ? host : QString();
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
        const QString host = desktopFolder();
        return host.isEmpty() ? QString() : withoutTrailingBackslash(winpath::fromHost(host));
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

QString PathInShellFolder(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? QString() : folder + "\\" + name;
}
