/*
 * Tests the registry helpers in the current user's hive: writing, reading and deleting values and
 * keys, and when reads fall back to their default. rawBytes reads a value's stored bytes straight
 * through the Win32 API, so the first test can check exactly what WriteRegistry stored, including
 * the terminating NUL. The key-deletion test reads the message-box recorder from the test support
 * to see the warning shown for a refused delete.
 */
#include "common/FullRegistry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {
const QString kKey = "Software\\Kelmora\\Vantrel\\Settings";

// Returns the value's bytes up to the size the query reports. It gives an empty array when the key
// cannot be opened, and "<missing>" when the query fails, for example for a value larger than the
// 64-byte buffer.
QByteArray rawBytes(const char *name)
{
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey.toLatin1().constData(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD size = 64;
    QByteArray data(64, '\0');
    const LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(data.data()), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? data.left(int(size)) : QByteArray("<missing>");
}
} // namespace

TEST(FullRegistry, TextsAreStoredWithTheirNulAndReadBack)
{
    EXPECT_EQ(kKey, SettingsKey());
    EXPECT_TRUE(WriteRegistry(HKEY_CURRENT_USER, kKey, "abc", "abc"));
    EXPECT_EQ(QByteArray("abc\0", 4), rawBytes("abc"));
    EXPECT_EQ("abc", ReadRegistry(HKEY_CURRENT_USER, kKey, "abc", "dflt"));

    EXPECT_TRUE(WriteRegistry(HKEY_CURRENT_USER, kKey, "empty", ""));
    EXPECT_EQ(QByteArray("\0", 1), rawBytes("empty"));
    EXPECT_EQ("", ReadRegistry(HKEY_CURRENT_USER, kKey, "empty", "dflt"));

    HKEY key = 0;
    RegOpenKeyExA(HKEY_CURRENT_USER, kKey.toLatin1().constData(), 0, KEY_ALL_ACCESS, &key);
    // Stores three bytes with no terminating NUL; the read below expects only "xy" back, so the
    // last stored byte is lost.
    RegSetValueExA(key, "nonul", 0, REG_SZ, reinterpret_cast<const BYTE *>("xyz"), 3);
    // A REG_SZ of zero bytes reads back as the default, not as an empty text.
    RegSetValueExA(key, "zero", 0, REG_SZ, nullptr, 0);
    RegCloseKey(key);
    EXPECT_EQ("xy", ReadRegistry(HKEY_CURRENT_USER, kKey, "nonul", "dflt"));
    EXPECT_EQ("dflt", ReadRegistry(HKEY_CURRENT_USER, kKey, "zero", "dflt"));
    EXPECT_EQ("dflt", ReadRegistry(HKEY_CURRENT_USER, kKey, "missing", "dflt"));
    EXPECT_EQ("dflt", ReadRegistry(HKEY_CURRENT_USER, "Software\\Nowhere", "abc", "dflt"));
}

TEST(FullRegistry, StarIsTheDefaultValue)
{
    // The name "*" addresses the key's default value. Deleting it once succeeds and a second
    // delete reports false.
    EXPECT_TRUE(WriteRegistry(HKEY_CURRENT_USER, "Software\\X", "*", "dv"));
    EXPECT_EQ("dv", ReadRegistry(HKEY_CURRENT_USER, "Software\\X", "*", ""));
    EXPECT_TRUE(DeleteRegistry(HKEY_CURRENT_USER, "Software\\X", "*"));
    EXPECT_EQ("gone", ReadRegistry(HKEY_CURRENT_USER, "Software\\X", "*", "gone"));
    EXPECT_FALSE(DeleteRegistry(HKEY_CURRENT_USER, "Software\\X", "*"));
}

TEST(FullRegistry, DeletingKeys)
{
    WriteRegistry(HKEY_CURRENT_USER, "Software\\Y\\Z", "v", "1");
    // Deleting the top-level Software key shows the warning box and still returns true. The subkey
    // and its value are left in place.
    EXPECT_TRUE(DeleteRegistry(HKEY_CURRENT_USER, "Software", ""));
    ASSERT_EQ(1, testsupport::messageBoxes().shown().size());
    EXPECT_EQ("Carefull You don't want to delete that!", testsupport::messageBoxes().shown()[0].prompt);
    EXPECT_EQ("1", ReadRegistry(HKEY_CURRENT_USER, "Software\\Y\\Z", "v", ""));

    EXPECT_FALSE(DeleteRegistry(HKEY_CURRENT_USER, "Software\\Y", "")); // still has a subkey
    EXPECT_TRUE(DeleteRegistry(HKEY_CURRENT_USER, "Software\\Y\\Z", ""));
    EXPECT_EQ("d", ReadRegistry(HKEY_CURRENT_USER, "Software\\Y\\Z", "v", "d"));
    // A value name that does not exist under an existing key is not deleted and reports false.
    EXPECT_FALSE(DeleteRegistry(HKEY_CURRENT_USER, "Software\\Y", "missing"));
}

TEST(FullRegistry, AKeyThatCannotBeOpenedWithFullAccessReadsAsMissing)
{
    WriteRegistry(HKEY_CURRENT_USER, "Software\\Locked", "v", "1");
    // Once the test support marks the key read-only, even a read falls back to the default, so
    // reading needs the same full access as writing.
    registry::setKeyReadOnly(HKEY_CURRENT_USER, "Software\\Locked", true);
    EXPECT_EQ("d", ReadRegistry(HKEY_CURRENT_USER, "Software\\Locked", "v", "d"));
    EXPECT_FALSE(WriteRegistry(HKEY_CURRENT_USER, "Software\\Locked", "v", "2"));
}
