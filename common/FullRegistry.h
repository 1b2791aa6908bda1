#pragma once

#include "platform/registry/Registry.h"

#include <QString>

// The three registry calls the programs use. Each opens its key with full
// access, does one operation and closes the key again. The value name "*"
// stands for the key's default value.
QString ReadRegistry(HKEY hKey, const QString &SubKey, const QString &ValueName, const QString &Default);
bool WriteRegistry(HKEY hKey, const QString &SubKey, const QString &ValueName, const QString &Value);
// Writes a value of any type from its bytes, creating the key when missing.
bool WriteRegistryValue(HKEY hKey, const QString &SubKey, const QString &ValueName, DWORD Type, const QByteArray &Data);
// An empty ValueName deletes the key SubKey itself; a key directly under the
// root is refused with a message (and the call still returns true).
bool DeleteRegistry(HKEY hKey, const QString &SubKey, const QString &ValueName);

// The maker's keys, under the company name of the running program's version
// information: "Software\<company>", a product's key below it, and that
// product's "Settings" key, where the monitor keeps its settings.
QString CompanyKey();
QString ProductKey(const QString &product);
QString ProductSettingsKey(const QString &product);
// The running program's own settings key: its product name from its version information.
QString SettingsKey();
