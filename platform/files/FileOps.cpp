#include "platform/files/FileOps.h"

#include "platform/files/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
    QFile file(host);
    // A new file is readable by its owner only: logs may name hosts and addresses.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QByteArray bytes = line.toLocal8Bit() + "\r\n";
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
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
