#include "common/VersionLargerThan.h"
#include "platform/files/Paths.h"
#include "platform/files/SafeWrite.h"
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

// Whether the file under the destination's name may be written: 0 when it
// may (or when no regular file has the name), otherwise the errno of an open
// for writing that changes nothing. A program that is running cannot be
// written (ETXTBSY, the system's path/file access error). A link under the
// name is not asked about: the copy replaces the link, never what it names.
int destinationRefusal(const QByteArray &name)
{
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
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
    const QByteArray destinationName = QFile::encodeName(destinationHost);
    const int refusal = destinationRefusal(destinationName);
    if (refusal == ETXTBSY) {
        source.close();
        Module1::ReplaceOnRestart(Source, Destination);
        state.RestartNeeded = true;
        return FileScheduled;
    }
    if (refusal != 0)
        return FileFailed;
    // The copy is a new file that takes the destination's name only once it
    // is whole, so the name holds the old file (or none) until then: the
    // setup may end at any yield of the copy (Cancel, the session's end).
    // Where the file system allows it the new file has no name while it is
    // written, and an end in between leaves nothing behind. A new file gets
    // the mode an emptied one would have had: its old one, or 0666 less the umask.
    hostio::Replacement copy(destinationName, 0666);
    if (!copy.open())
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
        ok = bytes.size() == chunk && copy.write(bytes);
        vb::DoEvents();
    }
    if (ok) {
        const QByteArray bytes = source.read(remainder);
        ok = bytes.size() == remainder && copy.write(bytes);
        vb::DoEvents();
    }
    // Programs stay programs on this system: whoever may read the copy may run
    // it where the source could be run.
    struct stat copyStat {};
    if (ok && sourceMode && (sourceStat.st_mode & 0111) != 0) {
        ok = ::fstat(copy.handle(), &copyStat) == 0 &&
             ::fchmod(copy.handle(),
                      (copyStat.st_mode | (sourceStat.st_mode & (copyStat.st_mode >> 2) & 0111)) & 07777) == 0;
    }
    ok = ok && copy.commit();
    source.close();
    // A copy that failed is dropped: the destination stays as it was.
    return ok ? FileCopied : FileFailed;
}

} // namespace setup::modMyWizard
