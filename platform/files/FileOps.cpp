#include "platform/files/FileOps.h"

#include "platform/files/OwnLinks.h"
#include "platform/files/Paths.h"
#include "platform/files/WriteAll.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace winfile {

namespace {
// "*" any run of characters, "?" one character, everything else literal;
// "*.*" matches every name, with or without a dot.
QRegularExpression wildcardPattern(const QString &wildcard)
{
    const QString spec = wildcard == QLatin1String("*.*") ? QStringLiteral("*") : wildcard;
    QString expression;
    for (const QChar ch : spec) {
        if (ch == '*')
            expression += QLatin1String(".*");
        else if (ch == '?')
            expression += '.';
        else
            expression += QRegularExpression::escape(QString(ch));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::CaseInsensitiveOption);
}

// Says once per process why lines are not appended to a file. Nothing at its
// path is touched: it was put there by someone else, and may be theirs.
void reportRefused(const QString &path, const QByteArray &why)
{
    static bool reported = false;
    if (std::exchange(reported, true))
        return;
    std::fprintf(stderr, "%s: %s; no lines are added to it until it is moved away\n",
                 QFile::encodeName(path).constData(), why.constData());
}

} // namespace

int Kill(const QString &windowsPath)
{
    const QString leaf = winpath::fileName(windowsPath);
    if (leaf.isEmpty())
        return 0;
    if (!leaf.contains('*') && !leaf.contains('?')) {
        const QString host = winpath::toHost(windowsPath);
        QFileInfo info(host);
        if (host.isEmpty() || !info.isFile())
            return 0;
        return QFile::remove(host) ? 1 : 0;
    }
    const QString parent = winpath::parentOf(windowsPath);
    const QString hostDir = parent.isEmpty() ? QDir::currentPath() : winpath::toHost(parent + '\\');
    if (hostDir.isEmpty())
        return 0;
    int removed = 0;
    // Name filters on Linux match with letter case; the Windows namespace does not.
    QDir all(hostDir, QString(), QDir::Name, QDir::Files | QDir::Hidden | QDir::System);
    const QRegularExpression pattern = wildcardPattern(leaf);
    for (const QString &entry : all.entryList()) {
        if (pattern.match(entry).hasMatch() && QFile::remove(all.filePath(entry)))
            ++removed;
    }
    return removed;
}

bool AppendLine(const QString &windowsPath, const QString &line)
{
    const QString host = winpath::toHost(windowsPath);
    if (host.isEmpty())
        return false;
    // A new file is readable by its owner only: logs may name hosts and
    // addresses. A link at its name is followed only where it is the user's own.
    QByteArray why;
    const int fd = hostio::openThroughOwnLinks(QFile::encodeName(host), O_WRONLY | O_APPEND | O_CREAT, 0600, &why);
    if (fd < 0) {
        if (errno == ELOOP || errno == EINVAL)
            reportRefused(host, why);
        return false;
    }
    const QByteArray bytes = line.toLocal8Bit() + "\r\n";
    const bool written = hostio::writeAll(fd, bytes.constData(), std::size_t(bytes.size()));
    return ::close(fd) == 0 && written;
}

bool Exists(const QString &windowsPath)
{
    const QString host = winpath::toHost(windowsPath);
    return !host.isEmpty() && QFileInfo::exists(host);
}

bool DirExists(const QString &windowsPath)
{
    const QString host = winpath::toHost(windowsPath);
    return !host.isEmpty() && QFileInfo(host).isDir();
}

} // namespace winfile
