#pragma once

#include "common/FullRegistry.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The setup's registry helpers: the monitor's three calls, a REG_DWORD write,
// deletion of a key with all its subkeys, and subkey enumeration.
namespace setup::FullRegistry {

using ::ReadRegistry;

// AsDword false writes the text as a string value (the monitor's WriteRegistry);
// true writes the text's leading number, rounded to a whole number, as REG_DWORD.
bool WriteRegistry(HKEY hKey, const QString &SubKey, const QString &ValueName, const QString &Value, bool AsDword);

// A count kept as REG_DWORD (or as text); 0 when it is missing.
std::uint32_t ReadRegistryNumber(HKEY hKey, const QString &SubKey, const QString &ValueName);

// A value as the monitor's DeleteRegistry does. An empty ValueName deletes the
// key with everything below it (a key directly under the root is refused with
// a message); the result is then true.
bool DeleteRegistry(HKEY hKey, const QString &SubKey, const QString &ValueName);

// Deletes every key of EnumRegistryTree, the last one first, so that each key
// goes after all keys below it. Always false: callers take nothing from it.
bool DeleteRegistryTree(HKEY hKey, const QString &SubKey);
// Deletes one key that has no subkeys.
void DeleteRegistryKey(HKEY hKey, const QString &SubKey);
// The key and every key below it, breadth first: the key, its children, its
// grandchildren, ...
QStringList EnumRegistryTree(HKEY hKey, const QString &SubKey);
// The names of the key's direct subkeys; empty when the key cannot be opened.
QStringList EnumRegistryKeys(HKEY hKey, const QString &SubKey);

} // namespace setup::FullRegistry

// The setup's own keys and values.
namespace setup::SetupKeys {

// In the product's key of HKEY_LOCAL_MACHINE (ProductSettingsKey): the folder
// the product was installed into, and the folder of its outer package's
// uninstall logs.
inline constexpr QLatin1String InstallDirectory{"InstallDirectory"};
inline constexpr QLatin1String UninstallInfo{"UninstallInfo"};
// The product's uninstall entry under HKEY_LOCAL_MACHINE, and its command
// that starts the uninstaller.
QString UninstallEntry(const QString &product);
inline constexpr QLatin1String UninstallString{"UninstallString"};
// The use counts of shared libraries under HKEY_LOCAL_MACHINE, one value per library.
inline constexpr QLatin1String SharedDLLs{"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"};
// The replacements that wait for the next start: their list in the company's
// key of HKEY_CURRENT_USER (CompanyKey), and the start-up entry, in the Run
// key (common/RunKey.h), that carries them out.
inline constexpr QLatin1String Rename{"Rename"};
inline constexpr QLatin1String KLRename{"KLRename"};

} // namespace setup::SetupKeys
