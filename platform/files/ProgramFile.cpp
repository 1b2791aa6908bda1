#include "platform/files/ProgramFile.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace winfile {

QString runningProgramFile()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        QByteArray path(buffer, qsizetype(n));
        // The kernel marks a file that is no longer under its name; the name
        // is still the program's own (a file really called so still exists).
        const QByteArray deleted = " (deleted)";
        struct stat st {};
        if (path.endsWith(deleted) && ::lstat(path.constData(), &st) != 0)
            path.chop(deleted.size());
        return QFile::decodeName(path);
    }
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    static bool told = false;
    if (path.isEmpty() && !std::exchange(told, true))
        std::fprintf(stderr, "The program's own file cannot be found; its folder and name are unknown\n");
    return path;
}

} // namespace winfile
