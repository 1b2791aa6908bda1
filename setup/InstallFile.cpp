#include "common/VersionLargerThan.h"
#include "platform/files/Paths.h"
#include "platform/files/WriteAll.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Runtime.h"
#include "setup/Module1.h"
#include "setup/modMyWizard.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup::modMyWizard {

namespace {

void show(const std::function<void(int)> &bar, int value)
{
    if (bar)
        bar(value);
}

// Opens the destination for writing, emptied. A program that is running
// cannot be written (the system's path/file access error): `busy` says so.
int openDestination(const QString &host, bool &busy)
{
    const QByteArray name = QFile::encodeName(host);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    busy = fd < 0 && errno == ETXTBSY;
    return fd;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    return hostio::writeAll(fd, bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

InstallFileResult InstallFile(const QString &Source, const QString &Destination, std::int16_t StartPercent,
                              std::int16_t EndPercent, bool Force, Globals &state, const CopyBars &Bars)
{
    vb::DoEvents();
    const double share = (EndPercent - StartPercent) / 50.0;

    const QString sourceHost = winpath::toHost(Source);
    const QString destinationHost = winpath::toHost(Destination);
    const QFileInfo destinationInfo(destinationHost);
    if (!destinationHost.isEmpty() && destinationInfo.isFile() && !Force) {
        const QString vs = Module1::GetFileVersion(Source);
        const QString vd = Module1::GetFileVersion(Destination);
        if (vs == vd && QFileInfo(sourceHost).size() == destinationInfo.size())
            return FileSame;
        if (!VersionLargerThan(vs, vd))
            return FileNewer;
    }

    QFile source(sourceHost);
    if (sourceHost.isEmpty() || destinationHost.isEmpty() || !source.open(QIODevice::ReadOnly))
        return FileFailed;
    bool busy = false;
    const int fd = openDestination(destinationHost, busy);
    if (busy) {
        source.close();
        Module1::ReplaceOnRestart(Source, Destination);
        state.RestartNeeded = true;
        return FileScheduled;
    }
    if (fd < 0)
        return FileFailed;

    // The source's mode is taken from the open file: Cancel deletes the
    // package's files while the copy yields, and the copy goes on from the
    // open source to its end.
    struct stat sourceStat {};
    const bool sourceMode = ::fstat(source.handle(), &sourceStat) == 0;

    show(Bars.FileMax, 49);
    const qint64 length = source.size();
    const qint64 chunk = length / 50;
    const qint64 remainder = length - 50 * chunk;
    bool ok = true;
    for (int i = 0; i < 50 && ok; ++i) {
        show(Bars.Total, static_cast<int>(vb::RoundHalfEven(StartPercent + share * i)));
        show(Bars.File, i);
        const QByteArray bytes = source.read(chunk);
        ok = bytes.size() == chunk && writeAll(fd, bytes);
        vb::DoEvents();
    }
    if (ok) {
        const QByteArray bytes = source.read(remainder);
        ok = bytes.size() == remainder && writeAll(fd, bytes);
        vb::DoEvents();
    }
    // Programs stay programs on this system: whoever may read the copy may run
    // it where the source could be run.
    struct stat copyStat {};
    if (ok && sourceMode && (sourceStat.st_mode & 0111) != 0) {
        ok = ::fstat(fd, &copyStat) == 0 &&
             ::fchmod(fd, (copyStat.st_mode | (sourceStat.st_mode & (copyStat.st_mode >> 2) & 0111)) & 07777) == 0;
    }
    ok = ::close(fd) == 0 && ok;
    source.close();
    if (!ok) {
        // A program written part-way would start and fail in odd ways; better none.
        QFile::remove(destinationHost);
        return FileFailed;
    }
    return FileCopied;
}

} // namespace setup::modMyWizard
