/*
 * Picks the folder for all emulated state: VANTREL_ROOT when set and non-empty, else a vantrel
 * folder under XDG_DATA_HOME or ~/.local/share.
 */
#include "platform/files/Root.h"

#include <QDir>
#include <QStandardPaths>

namespace vb {

QString platformRoot()
{
    const QByteArray overridden = qgetenv("VANTREL_ROOT");
    if (!overridden.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(overridden));
    QByteArray data = qgetenv("XDG_DATA_HOME");
    QString base = data.isEmpty() ? QDir::homePath() + "/.local/share" : QString::fromLocal8Bit(data);
    return QDir::cleanPath(base + "/vantrel");
}

} // namespace vb
