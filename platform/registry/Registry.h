#pragma once

#include "platform/types/WinTypes.h"

#include <QString>

#include <cstdint>

// The registry of the emulated system: five file-backed hives under the
// platform root, with the calls and return codes of the Windows registry.
// Every call locks the hive, reads its newest state, does its one operation
// and, when it changed something, saves the hive atomically, so that several
// processes can use it at once without losing a write.

using HKEY = std::uint32_t;
using REGSAM = DWORD;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_KEY_DELETED = 1018;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyExA(HKEY hKey, const char *lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY *phkResult);
LONG RegOpenKeyA(HKEY hKey, const char *lpSubKey, HKEY *phkResult);
LONG RegCreateKeyExA(HKEY hKey, const char *lpSubKey, DWORD Reserved, const char *lpClass, DWORD dwOptions,
                     REGSAM samDesired, void *lpSecurityAttributes, HKEY *phkResult, DWORD *lpdwDisposition);
// lpValueName nullptr or "" addresses the key's default value. With lpData
// nullptr only the size (and type) is reported; a buffer that is too small
// gives ERROR_MORE_DATA with the needed size.
LONG RegQueryValueExA(HKEY hKey, const char *lpValueName, DWORD *lpReserved, DWORD *lpType, BYTE *lpData,
                      DWORD *lpcbData);
LONG RegSetValueExA(HKEY hKey, const char *lpValueName, DWORD Reserved, DWORD dwType, const BYTE *lpData, DWORD cbData);
LONG RegDeleteValueA(HKEY hKey, const char *lpValueName);
// Refuses (ERROR_ACCESS_DENIED) a key that still has subkeys.
LONG RegDeleteKeyA(HKEY hKey, const char *lpSubKey);
// Subkeys are enumerated in a stable order: by name, without regard to case.
LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, char *lpName, DWORD cchName);
LONG RegCloseKey(HKEY hKey);

namespace registry {
// The host file of a hive (under <root>/registry), for tests and tools.
QString hiveFile(HKEY root);
// A number that is another one whenever the hive may hold something else
// than when the number was last given (after a save by this process or by
// another one), and otherwise stays the same while the hive's file does (a
// hive without a file gets another number at every call); 0 when the hive
// cannot be read. While the file is unchanged it costs one stat, so that a
// value that is watched for a change need only be read when this number moved.
std::uint64_t hiveGeneration(HKEY root);
// Marks a key so that opening it with write access is refused (as for a key
// the user may only read); creates the key when missing. For tests.
bool setKeyReadOnly(HKEY root, const QString &subKey, bool readOnly);
// Forgets every cached hive and open handle (tests switch platform roots).
void resetForTests();
} // namespace registry
