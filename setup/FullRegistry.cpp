/*
 * Registry helpers built on the Win32-style registry calls: numbers go in and out as four
 * little-endian REG_DWORD bytes, and a whole key is removed by listing its tree breadth first and
 * deleting that list from its end. WriteRegistry and DeleteRegistry hand their plain cases to the
 * global functions of the same name, and each key opened here is closed before the function
 * returns.
 */
#include "setup/FullRegistry.h"

#include "platform/runtime/Convert.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <optional>

namespace setup::FullRegistry {

namespace {
QByteArray valueNameBytes(const QString &ValueName)
{
    // The name "*" stands for the key's default value: it becomes an empty name, which the query
    // below passes as nullptr.
    return ValueName == QLatin1String("*") ? QByteArray() : ValueName.toLocal8Bit();
}
} // namespace

bool WriteRegistry(HKEY hKey, const QString &SubKey, const QString &ValueName, const QString &Value, bool AsDword)
{
    if (!AsDword)
        return ::WriteRegistry(hKey, SubKey, ValueName, Value);

    // A number outside 32 bits cannot be stored as REG_DWORD.
    const std::optional<std::int32_t> number = vb::ToLong(vb::Val(Value));
    if (!number)
        return false;
    // A negative number keeps its bit pattern: -1 is stored as 0xFFFFFFFF.
    const auto data = static_cast<std::uint32_t>(*number);
    // Least significant byte first, as REG_DWORD lays it out: 258 is stored as 02 01 00 00.
    const char bytes[4] = {static_cast<char>(data & 0xFF), static_cast<char>((data >> 8) & 0xFF),
                           static_cast<char>((data >> 16) & 0xFF), static_cast<char>((data >> 24) & 0xFF)};
    return WriteRegistryValue(hKey, SubKey, ValueName, REG_DWORD, QByteArray(bytes, sizeof bytes));
}

std::uint32_t ReadRegistryNumber(HKEY hKey, const QString &SubKey, const QString &ValueName)
{
    HKEY key = 0;
    if (RegOpenKeyExA(hKey, SubKey.toLocal8Bit().constData(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;
    const QByteArray name = valueNameBytes(ValueName);
    DWORD type = 0;
    BYTE data[64] = {};
    DWORD size = sizeof data;
    const LONG rc = RegQueryValueExA(key, name.isEmpty() ? nullptr : name.constData(), nullptr, &type, data, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return 0;
    // A REG_DWORD of any other size is not taken as a number and ends as 0.
    if (type == REG_DWORD && size == 4)
        return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
               static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    if (type == REG_SZ) {
        const std::optional<std::int32_t> number = vb::ToLong(vb::Val(QString::fromLocal8Bit(
            reinterpret_cast<const char *>(data), qsizetype(::strnlen(reinterpret_cast<const char *>(data), size)))));
        // Text holding zero, a negative number or no number gives 0, as a missing value does.
        return number && *number > 0 ? static_cast<std::uint32_t>(*number) : 0;
    }
    return 0;
}

bool DeleteRegistry(HKEY hKey, const QString &SubKey, const QString &ValueName)
{
    // A named value, or a key with no backslash (directly under the root), goes to the global
    // DeleteRegistry; only deeper keys are removed as whole trees.
    if (!ValueName.isEmpty() || !SubKey.contains('\\'))
        return ::DeleteRegistry(hKey, SubKey, ValueName);
    DeleteRegistryTree(hKey, SubKey);
    return true;
}

bool DeleteRegistryTree(HKEY hKey, const QString &SubKey)
{
    const QStringList keys = EnumRegistryTree(hKey, SubKey);
    // Breadth-first order reversed puts deeper keys first: A, A\B, A\B\C is deleted as A\B\C, then
    // A\B, then A.
    for (auto key = keys.crbegin(); key != keys.crend(); ++key)
        DeleteRegistryKey(hKey, *key);
    return false;
}

void DeleteRegistryKey(HKEY hKey, const QString &SubKey) { RegDeleteKeyA(hKey, SubKey.toLocal8Bit().constData()); }

QStringList EnumRegistryTree(HKEY hKey, const QString &SubKey)
{
    QStringList keys{SubKey};
    // The list grows while it is walked, which makes the order breadth first.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString entry = keys.at(i);
        for (const QString &name : EnumRegistryKeys(hKey, entry))
            keys.append(entry + '\\' + name);
    }
    return keys;
}

QStringList EnumRegistryKeys(HKEY hKey, const QString &SubKey)
{
    QStringList names;
    HKEY key = 0;
    if (RegOpenKeyA(hKey, SubKey.toLocal8Bit().constData(), &key) != ERROR_SUCCESS)
        return names;
    char name[256];
    for (DWORD index = 0;; ++index) {
        // Cleared each time so that strnlen finds the name's end within the buffer.
        std::memset(name, 0, sizeof name);
        if (RegEnumKeyA(key, index, name, sizeof name) != ERROR_SUCCESS)
            break;
        names.append(QString::fromLocal8Bit(name, static_cast<qsizetype>(::strnlen(name, sizeof name))));
    }
    RegCloseKey(key);
    return names;
}

} // namespace setup::FullRegistry

namespace setup::SetupKeys {

QString UninstallEntry(const QString &product)
{
    // For example, "Foo" gives the key ending in Uninstall\Foo_is1.
    return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product + "_is1";
}

} // namespace setup::SetupKeys
