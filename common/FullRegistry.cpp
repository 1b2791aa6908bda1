/*
 * Wraps the ANSI registry calls into whole-value read, write and delete helpers on text key paths,
 * and builds the company, product and settings key paths from the running program's version
 * information. Each helper opens its own key, does one operation and closes the key. Value names
 * pass through nameBytes and namePointer so that "*" reaches the default value. ReadRegistry falls
 * back to its Default on any failure. The write and delete helpers report success as a bool.
 */
#include "common/FullRegistry.h"

#include "platform/runtime/App.h"
#include "platform/runtime/MsgBox.h"

namespace {

// "*" addresses the key's default value, which the calls reach with no name.
QByteArray nameBytes(const QString &valueName)
{
    return valueName == QLatin1String("*") ? QByteArray() : valueName.toLocal8Bit();
}

// The name pointer handed to the calls: null for "*", else the bytes from nameBytes. Those bytes
// must outlive the call, so each caller keeps them in a local.
const char *namePointer(const QString &valueName, const QByteArray &bytes)
{
    return valueName == QLatin1String("*") ? nullptr : bytes.constData();
}

} // namespace

QString ReadRegistry(HKEY hKey, const QString &SubKey, const QString &ValueName, const QString &Default)
{
    // The result starts as Default, so a failed open, a missing value or a zero-length value all
    // return it.
    QString result = Default;
    HKEY key = 0;
    if (RegOpenKeyExA(hKey, SubKey.toLocal8Bit().constData(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return result;
    const QByteArray name = nameBytes(ValueName);
    DWORD size = 0;
    // The first query passes no buffer only to learn the value's length in bytes.
    LONG rc = RegQueryValueExA(key, namePointer(ValueName, name), nullptr, nullptr, nullptr, &size);
    // Another process may lengthen the value between the two queries: ask again with the new size.
    for (int attempt = 0; rc == ERROR_SUCCESS && size > 0 && attempt < 4; ++attempt) {
        QByteArray data(int(size), '\0');
        rc = RegQueryValueExA(key, namePointer(ValueName, name), nullptr, nullptr,
                              reinterpret_cast<BYTE *>(data.data()), &size);
        // ERROR_MORE_DATA leaves the larger length in size, and the loop allocates again. After
        // four such answers the result stays Default.
        if (rc == ERROR_MORE_DATA) {
            rc = ERROR_SUCCESS;
            continue;
        }
        // Example: "True" stored with its NUL has size 5; the data is truncated to 5 bytes and
        // chop(1) leaves "True". A value of size 1 gives an empty string, not Default.
        if (rc == ERROR_SUCCESS && size > 0) {
            data.truncate(int(size));
            data.chop(1); // the terminating NUL, or the last character of a text stored without one
            result = QString::fromLocal8Bit(data);
        }
        break;
    }
    RegCloseKey(key);
    return result;
}

bool WriteRegistry(HKEY hKey, const QString &SubKey, const QString &ValueName, const QString &Value)
{
    // The NUL is appended so that the stored REG_SZ bytes carry their terminator; "True" is
    // written as 5 bytes.
    return WriteRegistryValue(hKey, SubKey, ValueName, REG_SZ, Value.toLocal8Bit() + '\0');
}

bool WriteRegistryValue(HKEY hKey, const QString &SubKey, const QString &ValueName, DWORD Type, const QByteArray &Data)
{
    HKEY key = 0;
    DWORD disposition = 0;
    // RegCreateKeyExA opens an existing key or creates the whole missing path, so writing never
    // needs the key to exist first.
    if (RegCreateKeyExA(hKey, SubKey.toLocal8Bit().constData(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) != ERROR_SUCCESS)
        return false;
    const QByteArray name = nameBytes(ValueName);
    const bool stored =
        RegSetValueExA(key, namePointer(ValueName, name), 0, Type, reinterpret_cast<const BYTE *>(Data.constData()),
                       DWORD(Data.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
    return stored;
}

bool DeleteRegistry(HKEY hKey, const QString &SubKey, const QString &ValueName)
{
    if (!ValueName.isEmpty()) {
        HKEY key = 0;
        if (RegOpenKeyExA(hKey, SubKey.toLocal8Bit().constData(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return false;
        const QByteArray name = nameBytes(ValueName);
        const bool deleted = RegDeleteValueA(key, namePointer(ValueName, name)) == ERROR_SUCCESS;
        RegCloseKey(key);
        return deleted;
    }
    // Deleting a key opens its parent and removes the last part. For example, "Software\A\B" opens
    // "Software\A" and deletes "B".
    const int cut = SubKey.lastIndexOf('\\');
    if (cut < 0) {
        vb::MsgBox(QStringLiteral("Carefull You don't want to delete that!"), vb::vbOKOnly);
        return true;
    }
    HKEY parent = 0;
    if (RegOpenKeyExA(hKey, SubKey.left(cut).toLocal8Bit().constData(), 0, KEY_ALL_ACCESS, &parent) != ERROR_SUCCESS)
        return false;
    const bool deleted = RegDeleteKeyA(parent, SubKey.mid(cut + 1).toLocal8Bit().constData()) == ERROR_SUCCESS;
    RegCloseKey(parent);
    return deleted;
}

QString CompanyKey() { return "Software\\" + vb::App::CompanyName(); }

QString ProductKey(const QString &product) { return CompanyKey() + "\\" + product; }

// Example: product "X" gives "Software\<company>\X\Settings".
QString ProductSettingsKey(const QString &product) { return ProductKey(product) + "\\Settings"; }

QString SettingsKey() { return ProductSettingsKey(vb::App::ProductName()); }
