#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace vb {

// A program's version information: CompanyName, ProductName, FileDescription,
// Comments, LegalCopyright, FileVersion, ProductVersion, Major, Minor, Revision.
// The build embeds it in every program as a text record between the markers
// below, so that it can be read back from the file by any other program.
class VersionInfo final {
public:
    // The markers are completed at run time so that this code's own copy of
    // them never looks like a record to a scan of the binary.
    static QByteArray beginMarker();
    static QByteArray endMarker();

    // Called by the generated record of the running program.
    static bool registerOwn(const char *record);
    // The running program's record (empty when none was embedded).
    static const VersionInfo &own();
    // The first record found in the bytes of a file, or an empty one.
    static VersionInfo fromFile(const QString &hostPath);
    static VersionInfo parse(const QByteArray &record);

    bool isEmpty() const { return fields_.isEmpty(); }
    QString value(const QString &key) const { return fields_.value(key); }
    int number(const QString &key) const { return fields_.value(key).toInt(); }
    const QMap<QString, QString> &fields() const { return fields_; }

private:
    QMap<QString, QString> fields_;
};

} // namespace vb
