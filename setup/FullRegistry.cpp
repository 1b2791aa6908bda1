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
    const auto data = static_cast<std::uint32_t>(*number);
    const BYTE bytes[4] = {static_cast<BYTE>(data & 0xFF), static_cast<BYTE>((data >> 8) & 0xFF),
                           static_cast<BYTE>((data >> 16) & 0xFF), static_cast<BYTE>((data >> 24) & 0xFF)};

    HKEY key = 0;
    DWORD disposition = 0;
    if (RegCreateKeyExA(hKey, SubKey.toLocal8Bit().constData(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) != ERROR_SUCCESS)
        return false;
    const QByteArray name = valueNameBytes(ValueName);
    const bool stored = RegSetValueExA(key, name.isEmpty() ? nullptr : name.constData(), 0, REG_DWORD, bytes,
                                       sizeof bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return stored;
}

bool DeleteRegistry(HKEY hKey, const QString &SubKey, const QString &ValueName)
{
    if (!ValueName.isEmpty() || !SubKey.contains('\\'))
        return ::DeleteRegistry(hKey, SubKey, ValueName);
    DeleteRegistryTree(hKey, SubKey);
    return true;
}

bool DeleteRegistryTree(HKEY hKey, const QString &SubKey)
{
    const QStringList keys = EnumRegistryTree(hKey, SubKey);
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
        std::memset(name, 0, sizeof name);
        if (RegEnumKeyA(key, index, name, sizeof name) != ERROR_SUCCESS)
            break;
        names.append(QString::fromLocal8Bit(name, static_cast<qsizetype>(::strnlen(name, sizeof name))));
    }
    RegCloseKey(key);
    return names;
}

} // namespace setup::FullRegistry
