/*
 * Reads version records, key=value lines between a begin and an end marker. parse takes the first
 * record in some bytes, fromFile scans a file in blocks, and registerOwn stores the running
 * program's record for own().
 */
#include "platform/runtime/VersionInfo.h"

#include <QFile>

namespace vb {

namespace {
VersionInfo &ownStorage()
{
    static VersionInfo info;
    return info;
}
} // namespace

QByteArray VersionInfo::beginMarker() { return QByteArray("\x01KLVERSIONINFO") + '\x01'; }
QByteArray VersionInfo::endMarker() { return QByteArray("\x01KLVERSIONEND") + '\x01'; }

bool VersionInfo::registerOwn(const char *record)
{
    ownStorage() = parse(QByteArray(record));
    return true;
}

const VersionInfo &VersionInfo::own() { return ownStorage(); }

VersionInfo VersionInfo::parse(const QByteArray &record)
{
    VersionInfo info;
    QByteArray body = record;
    const int begin = body.indexOf(beginMarker());
    if (begin < 0)
        return info;
    body = body.mid(begin + beginMarker().size());
    const int end = body.indexOf(endMarker());
    if (end < 0)
        return info;
    body.truncate(end);
    for (const QByteArray &line : body.split('\n')) {
        const int eq = line.indexOf('=');
        // eq > 0 skips lines without '=' and lines with an empty key; a repeated key keeps its
        // last value.
        if (eq > 0)
            info.fields_.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return info;
}

VersionInfo VersionInfo::fromFile(const QString &hostPath)
{
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read in blocks, keeping an overlap so that a record split across two
    // blocks is still found.
    const qint64 block = 1 << 20;
    const int overlap = 4096;
    QByteArray window;
    while (!file.atEnd()) {
        window += file.read(block);
        const int begin = window.indexOf(beginMarker());
        if (begin >= 0) {
            QByteArray rest = window.mid(begin);
            // Once the begin marker is found, reading goes on in 4096-byte steps until the end
            // marker appears or the file ends; parse then returns empty if it never appeared.
            while (rest.indexOf(endMarker()) < 0 && !file.atEnd())
                rest += file.read(overlap);
            return parse(rest);
        }
        // After a block with no begin marker only the last 4096 bytes are kept, so a marker cut at
        // the block's end is completed by the next read.
        if (window.size() > overlap)
            window = window.right(overlap);
    }
    return {};
}

} // namespace vb
