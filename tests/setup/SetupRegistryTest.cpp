/*
 * Exercises the FullRegistry wrapper against the registry API. DWORD and string values are written
 * through FullRegistry and read back raw with RegOpenKeyExA and RegQueryValueExA, so the tests see
 * the exact type and bytes stored. Key trees are built with RegCreateKeyExA, then enumerated and
 * deleted through FullRegistry, with keyExists checking what is left.
 */
#include "platform/registry/Registry.h"
#include "setup/FullRegistry.h"
#include "tests/setup/SetupTests.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace setup;

namespace {

using setuptests::keyExists;

// RegCreateKeyExA also creates missing parent keys. ASSERT_EQ in a void helper returns only from
// the helper, so the calling test goes on after a failure.
void createKey(HKEY root, const QString &path)
{
    HKEY key = 0;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(root, path.toLocal8Bit().constData(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

struct Stored {
    DWORD type = REG_NONE;
    QByteArray data;
};

// Returns REG_NONE with empty data when the key or value is missing, so tests can check for
// absence through the type; only values that fit the 64-byte buffer are read.
Stored query(HKEY root, const QString &path, const char *name)
{
    Stored stored;
    HKEY key = 0;
    if (RegOpenKeyExA(root, path.toLocal8Bit().constData(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return stored;
    BYTE buffer[64] = {};
    DWORD size = sizeof buffer;
    if (RegQueryValueExA(key, name, nullptr, &stored.type, buffer, &size) == ERROR_SUCCESS)
        stored.data = QByteArray(reinterpret_cast<const char *>(buffer), static_cast<int>(size));
    RegCloseKey(key);
    return stored;
}

// Value names under this key may hold backslashes, as the first test's file path shows.
const QString kShared = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

TEST(SetupRegistry, DwordWriteStoresFourBytes)
{
    ASSERT_TRUE(FullRegistry::WriteRegistry(HKEY_LOCAL_MACHINE, kShared, "C:\\Windows\\System32\\a.dll", "49", true));
    const Stored stored = query(HKEY_LOCAL_MACHINE, kShared, "C:\\Windows\\System32\\a.dll");
    EXPECT_EQ(stored.type, REG_DWORD);
    // 49 is stored little-endian in four bytes: 0x31, then three zeros.
    EXPECT_EQ(stored.data, QByteArray("\x31\x00\x00\x00", 4));
}

// The text's leading number is rounded with halves to even, so 2.5 gives 2 and 3.5 gives 4. Text
// with no number gives 0, -1 gives all bits set, and 70000 = 0x00011170 is stored as 70 11 01 00.
TEST(SetupRegistry, DwordWriteRoundsTheLeadingNumber)
{
    const struct {
        const char *text;
        QByteArray bytes;
    } cases[] = {
        {"2.5", QByteArray("\x02\x00\x00\x00", 4)},   {" 3.5 copies", QByteArray("\x04\x00\x00\x00", 4)},
        {"none", QByteArray("\x00\x00\x00\x00", 4)},  {"-1", QByteArray("\xff\xff\xff\xff", 4)},
        {"70000", QByteArray("\x70\x11\x01\x00", 4)},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(FullRegistry::WriteRegistry(HKEY_LOCAL_MACHINE, kShared, "v", c.text, true)) << c.text;
        const Stored stored = query(HKEY_LOCAL_MACHINE, kShared, "v");
        EXPECT_EQ(stored.type, REG_DWORD) << c.text;
        EXPECT_EQ(stored.data, c.bytes) << c.text;
    }
}

// 99999999999 does not fit in 32 bits, so the write fails and nothing is stored, seen as REG_NONE.
TEST(SetupRegistry, DwordOutsideThirtyTwoBitsIsRefused)
{
    EXPECT_FALSE(FullRegistry::WriteRegistry(HKEY_LOCAL_MACHINE, kShared, "v", "99999999999", true));
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, kShared, "v").type, REG_NONE);
}

TEST(SetupRegistry, StringWriteWithoutTheFlag)
{
    ASSERT_TRUE(FullRegistry::WriteRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename", "abc", false));
    const Stored stored = query(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename");
    EXPECT_EQ(stored.type, REG_SZ);
    // REG_SZ data carries its terminating zero, so abc takes four bytes.
    EXPECT_EQ(stored.data, QByteArray("abc\0", 4));
    EXPECT_EQ(FullRegistry::ReadRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename", "x"), "abc");
}

TEST(SetupRegistry, TreeIsEnumeratedBreadthFirst)
{
    for (const char *path : {"Software\\T\\A\\B\\D", "Software\\T\\A\\C"})
        createKey(HKEY_CURRENT_USER, path);
    // Breadth-first order: the starting key, then B and C, then D under B. EnumRegistryKeys gives
    // only the direct children, and an empty list for a missing key.
    EXPECT_EQ(FullRegistry::EnumRegistryTree(HKEY_CURRENT_USER, "Software\\T\\A"),
              QStringList({"Software\\T\\A", "Software\\T\\A\\B", "Software\\T\\A\\C", "Software\\T\\A\\B\\D"}));
    EXPECT_EQ(FullRegistry::EnumRegistryKeys(HKEY_CURRENT_USER, "Software\\T\\A"), QStringList({"B", "C"}));
    EXPECT_TRUE(FullRegistry::EnumRegistryKeys(HKEY_CURRENT_USER, "Software\\Missing").isEmpty());
}

TEST(SetupRegistry, EmptyValueNameDeletesTheWholeTree)
{
    for (const char *path : {"Software\\T\\A\\B\\D", "Software\\T\\A\\C", "Software\\T\\Z"})
        createKey(HKEY_CURRENT_USER, path);
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, "Software\\T\\A\\B\\D", "v", "1"));
    // An empty value name deletes the key and everything below it, while the parent and its
    // sibling Z stay; no message box is shown.
    EXPECT_TRUE(FullRegistry::DeleteRegistry(HKEY_CURRENT_USER, "Software\\T\\A", ""));
    // Every key goes only after the keys below it, or the parent would refuse.
    for (const char *path : {"Software\\T\\A", "Software\\T\\A\\B", "Software\\T\\A\\C", "Software\\T\\A\\B\\D"})
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, path)) << path;
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Software\\T"));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Software\\T\\Z"));
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
}

TEST(SetupRegistry, TreeDeletionReportsFalse)
{
    createKey(HKEY_CURRENT_USER, "Software\\T\\A");
    // DeleteRegistryTree returns false here even though the key is gone.
    EXPECT_FALSE(FullRegistry::DeleteRegistryTree(HKEY_CURRENT_USER, "Software\\T\\A"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\T\\A"));
}

TEST(SetupRegistry, KeyDirectlyUnderTheRootIsRefused)
{
    createKey(HKEY_CURRENT_USER, "Software\\T");
    // A key directly under the root is refused and one message box is shown, yet the call still
    // returns true.
    EXPECT_TRUE(FullRegistry::DeleteRegistry(HKEY_CURRENT_USER, "Software", ""));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Software\\T"));
    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes().shown()[0].prompt, "Carefull You don't want to delete that!");
}

TEST(SetupRegistry, ValueDeletionAsTheMonitorDoesIt)
{
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename", "x"));
    EXPECT_TRUE(FullRegistry::DeleteRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename"));
    // Deleting a value that is already gone returns false, and the key itself stays.
    EXPECT_FALSE(FullRegistry::DeleteRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename"));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Software\\Kelmora"));
}

} // namespace
