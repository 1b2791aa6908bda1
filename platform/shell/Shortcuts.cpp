#include "platform/shell/Shortcuts.h"

#include "platform/files/Paths.h"
#include "platform/files/SafeWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

namespace {

// A value of a desktop entry key: one line, backslash escapes.
QString entryValue(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// One argument of an Exec line, quoted where the desktop entry rules need it.
QString execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    QString out;
    for (const QChar c : argument) {
        if (c == '%')
            out += QLatin1String("%%");
        else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return quote ? '"' + out + '"' : out;
}

QString hostOf(const QString &windowsPath) { return windowsPath.isEmpty() ? QString() : winpath::toHost(windowsPath); }

bool isImage(const QString &name)
{
    for (const char *suffix : {".png", ".svg", ".xpm"}) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// "C:\App\App.exe,1" names an icon by file and index. An image is the icon
// itself; a program's icons are the image beside it under its name with .png
// (App.png), whatever the index. Empty when there is no such image: a desktop
// shows no program file as an icon.
QString iconFile(const QString &iconLocation)
{
    QString file = iconLocation;
    const int comma = file.lastIndexOf(',');
    if (comma > 0) {
        bool number = false;
        file.mid(comma + 1).trimmed().toInt(&number);
        if (number)
            file.truncate(comma);
    }
    file = file.trimmed();
    if (file.isEmpty())
        return {};
    if (!isImage(file)) {
        const QString name = winpath::fileName(file);
        const int dot = name.lastIndexOf('.');
        file.chop(dot > 0 ? name.size() - dot : 0);
        file += QLatin1String(".png");
    }
    const QString host = hostOf(file);
    return QFileInfo(host).isFile() ? host : QString();
}

QByteArray desktopEntry(const ShellLink &link)
{
    const QString target = hostOf(link.TargetPath);
    QStringList exec;
    const QFileInfo info(target);
    // A program is started; anything else (a page, a document) is opened.
    if (!(info.isFile() && info.isExecutable()))
        exec << QStringLiteral("xdg-open");
    exec << target;
    exec += QProcess::splitCommand(link.Arguments);
    QStringList quoted;
    for (const QString &part : exec)
        quoted << execArgument(part);

    QString name = winpath::fileName(link.FullName());
    name.chop(4);
    QString text = QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += "Name=" + entryValue(name) + '\n';
    if (!link.Description.isEmpty())
        text += "Comment=" + entryValue(link.Description) + '\n';
    text += "Exec=" + entryValue(quoted.join(' ')) + '\n';
    if (!link.WorkingDirectory.isEmpty())
        text += "Path=" + entryValue(hostOf(link.WorkingDirectory)) + '\n';
    const QString icon = iconFile(link.IconLocation);
    if (!icon.isEmpty())
        text += "Icon=" + entryValue(icon) + '\n';
    text += QStringLiteral("Terminal=false\n");
    return text.toUtf8();
}

// "C:\..." or "C:/...": a path that names its drive and starts at its root.
bool hasDrive(const QString &path)
{
    return path.size() >= 3 && path.at(0).isLetter() && path.at(1) == ':' && (path.at(2) == '\\' || path.at(2) == '/');
}

std::function<void(const QString &)> &saveWatcher()
{
    static std::function<void(const QString &)> watcher;
    return watcher;
}

QByteArray internetShortcut(const ShellLink &link)
{
    return ("[InternetShortcut]\r\nURL=" + link.TargetPath + "\r\n").toLocal8Bit();
}

} // namespace

bool ShellLink::Save() const
{
    if (saveWatcher())
        saveWatcher()(fullName_);
    if (!hasDrive(fullName_))
        return false;
    const QString host = winpath::toHost(fullName_);
    if (host.isEmpty() || !QFileInfo(QFileInfo(host).absolutePath()).isDir())
        return false;
    const bool url = fullName_.endsWith(QLatin1String(".url"), Qt::CaseInsensitive);
    // Written anew, so that a link at the shortcut's name is replaced, never written through.
    hostio::Replacement file(QFile::encodeName(host), 0666);
    if (!file.open())
        return false;
    const QByteArray bytes = url ? internetShortcut(*this) : desktopEntry(*this);
    struct stat st {};
    // Desktops start only entries marked executable.
    if (!url && (::fstat(file.handle(), &st) != 0 || ::fchmod(file.handle(), (st.st_mode & 07777) | S_IXUSR) != 0))
        return false;
    return file.write(bytes) && file.commit();
}

void ShellLink::setSaveWatcher(std::function<void(const QString &linkPath)> watcher)
{
    saveWatcher() = std::move(watcher);
}

ShellLink CreateShortcut(const QString &linkPath) { return ShellLink(linkPath); }
