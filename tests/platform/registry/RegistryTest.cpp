/*
 * Exercises the registry through the Win32-style Reg* calls and the registry:: helpers. It covers
 * values read back with their exact bytes and types, names that compare without case, the rules
 * for creating, enumerating and deleting keys, and the limits on names and depth. It also covers
 * how the hive file is kept: its permissions, unreadable files moved aside, saves by forked
 * processes that race or are killed, removal of stale temporary files, hive paths that are not
 * regular files, and the generation number watchers rely on. The helpers wrap the raw calls, and
 * registry::resetForTests() makes the next call read the hive file again rather than what this
 * process holds.
 */
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Opens the key, creating any missing part of the path, with full access. A failure is recorded as
// a non-fatal expectation and returns the 0 handle. The caller closes the returned key.
HKEY create(HKEY root, const char *path)
{
    HKEY key = 0;
    DWORD disposition = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                             &key, &disposition));
    return key;
}

// Stores the bytes exactly as given, with their size as the value's length. No terminator is
// added, so a REG_SZ value that should end in NUL must carry it in bytes.
void setText(HKEY root, const char *path, const char *name, const QByteArray &bytes, DWORD type = REG_SZ)
{
    HKEY key = create(root, path);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE *>(bytes.constData()),
                                            DWORD(bytes.size())));
    RegCloseKey(key);
}

// Reads a value with the two-call size protocol: the first call, with no buffer, learns the size
// and the second fills the buffer. Absence comes back as the marker texts "<no key>" or "<no
// value>", so tests compare it with EXPECT_EQ like any value.
QByteArray query(HKEY root, const char *path, const char *name, DWORD *type = nullptr)
{
    HKEY key = 0;
    if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return "<no key>";
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return "<no value>";
    }
    // The buffer is exactly the reported size, so the result keeps any trailing or embedded NULs
    // and has the stored length.
    QByteArray data(int(size), '\0');
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE *>(data.data()), &size));
    RegCloseKey(key);
    return data;
}

} // namespace

TEST(Registry, ValuesKeepTheirExactBytesAndTypesAcrossSaves)
{
    // The cases cover a trailing NUL, a lone NUL, no terminator, quotes, backslash, control and
    // non-ASCII bytes with a NUL, and an empty value. Each must survive being written to the hive
    // file and parsed back.
    const QByteArray cases[] = {QByteArray("abc\0", 4), QByteArray("\0", 1), QByteArray("abc"),
                                QByteArray("a\"b\\c\n\t\x01\xc3\xa9\0", 11), QByteArray()};
    int i = 0;
    for (const QByteArray &bytes : cases) {
        const QByteArray name = "v" + QByteArray::number(i++);
        setText(HKEY_CURRENT_USER, "Software\\T", name.constData(), bytes);
    }
    // A four-byte REG_DWORD value, to check that a type other than REG_SZ survives the save too.
    setText(HKEY_CURRENT_USER, "Software\\T", "dw", QByteArray("\x2a\0\0\0", 4), REG_DWORD);
    registry::resetForTests(); // force a read from the file
    i = 0;
    for (const QByteArray &bytes : cases) {
        DWORD type = 0;
        const QByteArray name = "v" + QByteArray::number(i++);
        EXPECT_EQ(bytes, query(HKEY_CURRENT_USER, "Software\\T", name.constData(), &type)) << name.constData();
        EXPECT_EQ(REG_SZ, type);
    }
    DWORD type = 0;
    // After the reload the path and the name are given in other cases, so lookup must ignore case
    // for both.
    EXPECT_EQ(QByteArray("\x2a\0\0\0", 4), query(HKEY_CURRENT_USER, "software\\t", "DW", &type));
    EXPECT_EQ(REG_DWORD, type);
}

// A null name on the write and an empty name on the read reach the same default value. The second
// delete failing with ERROR_FILE_NOT_FOUND shows the first one really removed it.
TEST(Registry, DefaultValueIsTheUnnamedOne)
{
    setText(HKEY_CURRENT_USER, "Software\\T", nullptr, QByteArray("d\0", 2));
    EXPECT_EQ(QByteArray("d\0", 2), query(HKEY_CURRENT_USER, "Software\\T", ""));
    HKEY key = create(HKEY_CURRENT_USER, "Software\\T");
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(key, nullptr));
    RegCloseKey(key);
}

// A 3-byte buffer for the 6-byte value gives ERROR_MORE_DATA and writes the needed size, 6, back
// into size. A missing value is ERROR_FILE_NOT_FOUND even with no buffer, and closing a handle
// twice gives ERROR_INVALID_HANDLE.
TEST(Registry, SizeProtocolOfQueries)
{
    setText(HKEY_CURRENT_USER, "K\\S", "v", QByteArray("hello\0", 6));
    HKEY key = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "K\\S", 0, KEY_ALL_ACCESS, &key));
    BYTE small[3];
    DWORD size = sizeof small;
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(key, "v", nullptr, nullptr, small, &size));
    EXPECT_EQ(6u, size);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "missing", nullptr, nullptr, nullptr, &size));
    RegCloseKey(key);
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(key));
}

// One create builds all three levels and reports REG_CREATED_NEW_KEY. The same path in lower case
// then reports an existing key. HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER are separate trees, so
// "A" is not found under the current user.
TEST(Registry, CreateMakesEveryMissingKeyOfThePath)
{
    HKEY key = 0;
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, &disposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "a\\b\\c", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, &disposition));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
    RegCloseKey(key);
    for (const char *path : {"A", "A\\B", "A\\B\\C"}) {
        EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key)) << path;
        RegCloseKey(key);
    }
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_ALL_ACCESS, &key));
}

// beta\x makes beta a key with a subkey. Enumeration lists only direct children, sorted without
// case: Alpha, beta, zeta.
TEST(Registry, DeleteKeyRefusesKeysWithSubkeysAndEnumerationIsSorted)
{
    for (const char *path : {"P\\zeta", "P\\Alpha", "P\\beta\\x"})
        RegCloseKey(create(HKEY_CURRENT_USER, path));
    HKEY parent = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "P", &parent));
    char name[64];
    QStringList names;
    for (DWORD i = 0; RegEnumKeyA(parent, i, name, sizeof name) == ERROR_SUCCESS; ++i)
        names << QString::fromLatin1(name);
    EXPECT_EQ(QStringList({"Alpha", "beta", "zeta"}), names);
    // Index 3 is one past the three children. A 3-byte buffer cannot hold "Alpha" and its NUL, so
    // that call gives ERROR_MORE_DATA.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyA(parent, 3, name, sizeof name));
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyA(parent, 0, name, 3));

    // A key with a subkey is refused with ERROR_ACCESS_DENIED. The delete matches its name without
    // case, so "ZETA" removes zeta and a second delete finds nothing.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(parent, "beta"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(parent, "ZETA"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(parent, "zeta"));
    RegCloseKey(parent);
}

// The handle to Gone is still open when its key is deleted through the parent. A write through it
// then fails with ERROR_KEY_DELETED.
TEST(Registry, AHandleToADeletedKeyFailsCleanly)
{
    HKEY key = create(HKEY_CURRENT_USER, "Q\\Gone");
    HKEY parent = create(HKEY_CURRENT_USER, "Q");
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(parent, "Gone"));
    const QByteArray data("x\0", 2);
    EXPECT_EQ(ERROR_KEY_DELETED,
              RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE *>(data.constData()), 2));
    RegCloseKey(key);
    RegCloseKey(parent);
}

TEST(Registry, ReadOnlyKeyCannotBeOpenedWithFullAccess)
{
    // Once marked read-only, the key refuses KEY_ALL_ACCESS with ERROR_ACCESS_DENIED but still
    // opens with KEY_READ.
    ASSERT_TRUE(registry::setKeyReadOnly(HKEY_CURRENT_USER, "Locked", true));
    HKEY key = 0;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyExA(HKEY_CURRENT_USER, "Locked", 0, KEY_ALL_ACCESS, &key));
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Locked", 0, KEY_READ, &key));
    RegCloseKey(key);
}

TEST(Registry, HiveFileIsPrivateAndAnUnreadableOneIsMovedAside)
{
    setText(HKEY_CURRENT_USER, "S", "v", QByteArray("1\0", 2));
    const QString file = registry::hiveFile(HKEY_CURRENT_USER);
    // Of the owner, group and other read bits and the owner write bit, only the owner's read and
    // write may be set.
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
              QFileInfo(file).permissions() &
                  (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // No resetForTests() follows the overwrite: the next query must notice the changed file by
    // itself. The unreadable text then yields an empty hive, so the key is gone.
    testsupport::writeFile(file, "garbage\n[x]\n");
    EXPECT_EQ("<no key>", query(HKEY_CURRENT_USER, "S", "v"));
    // The unreadable file is renamed to a user.reg.corrupt-* name with its contents unchanged, and
    // exactly one such file exists.
    const QStringList aside = QFileInfo(file).dir().entryList({"user.reg.corrupt-*"});
    ASSERT_EQ(1, aside.size());
    QFile kept(QFileInfo(file).dir().filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray("garbage\n[x]\n"), kept.readAll());
}

// After the fork, parent and child each store 150 values of their own in the same key, one save
// per value, at the same time. Every one of the 300 must be there afterwards, so no save may drop
// what the other process stored.
TEST(Registry, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int perProcess = 150;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    const char *who = child == 0 ? "child" : "parent";
    for (int i = 0; i < perProcess; ++i) {
        const QByteArray name = QByteArray(who) + QByteArray::number(i);
        HKEY key = 0;
        // If a create fails the loop stops early, and the checks below then report the missing
        // names.
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            break;
        RegSetValueExA(key, name.constData(), 0, REG_SZ, reinterpret_cast<const BYTE *>("x"), 2);
        RegCloseKey(key);
    }
    // _exit skips exit handlers and static destructors, so the child ends here without running the
    // rest of the test program.
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // The parent reloads from the file so that it sees the child's values, not only its own.
    registry::resetForTests();
    for (const char *w : {"child", "parent"})
        for (int i = 0; i < perProcess; ++i) {
            const QByteArray name = QByteArray(w) + QByteArray::number(i);
            EXPECT_EQ(QByteArray("x\0", 2), query(HKEY_CURRENT_USER, "Race", name.constData())) << name.constData();
        }
}

// A value read again after another process saved the hive is the saved one,
// also when each save keeps the file's size and they follow each other within
// the file system's timestamp resolution.
TEST(Registry, AReadSeesEverySaveOfAnotherProcess)
{
    // Each round a new child stores a 3-byte text without a NUL. Every save therefore has the same
    // size, and the saves follow one another closely.
    for (int i = 0; i < 20; ++i) {
        const QByteArray text = QByteArray::number(100 + i);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            HKEY key = 0;
            bool ok = RegCreateKeyExA(HKEY_CURRENT_USER, "Seen", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                      nullptr) == ERROR_SUCCESS;
            ok = ok && RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE *>(text.constData()),
                                      DWORD(text.size())) == ERROR_SUCCESS;
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child that failed to store the value exits with 1, which fails here before the read.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The query runs without resetForTests(), so the parent must detect the child's save by
        // itself.
        EXPECT_EQ(text, query(HKEY_CURRENT_USER, "Seen", "v")) << i;
    }
}

TEST(Registry, NamesCompareWithoutCaseButByteForByteOtherwise)
{
    // The two names differ only in one non-ASCII byte and must stay two values.
    setText(HKEY_CURRENT_USER, "N", "caf\xe9", QByteArray("one\0", 4));
    setText(HKEY_CURRENT_USER, "N", "caf\xe8", QByteArray("two\0", 4));
    setText(HKEY_CURRENT_USER, "N", "MiXed", QByteArray("three\0", 6));
    registry::resetForTests();
    // Both values survive the reload apart. "mixed" still finds "MiXed", so case folding applies
    // only to ASCII letters.
    EXPECT_EQ(QByteArray("one\0", 4), query(HKEY_CURRENT_USER, "N", "caf\xe9"));
    EXPECT_EQ(QByteArray("two\0", 4), query(HKEY_CURRENT_USER, "N", "caf\xe8"));
    EXPECT_EQ(QByteArray("three\0", 6), query(HKEY_CURRENT_USER, "N", "mixed"));
}

TEST(Registry, KeyNamesAndDepthHaveTheirLimits)
{
    HKEY key = 0;
    // A 256-character key name is too long and is refused with ERROR_INVALID_PARAMETER.
    const QByteArray longName(256, 'k');
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyExA(HKEY_CURRENT_USER, longName.constData(), 0, nullptr, 0,
                                                       KEY_ALL_ACCESS, nullptr, &key, nullptr));
    QByteArray deep = "a";
    // The path grows to 601 levels, one "a" plus 600 more, which is deeper than a create accepts.
    for (int i = 0; i < 600; ++i)
        deep += "\\a";
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyExA(HKEY_CURRENT_USER, deep.constData(), 0, nullptr, 0,
                                                       KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // A hive file holding such a key is unreadable: it is moved aside, not loaded.
    testsupport::writeFile(registry::hiveFile(HKEY_CURRENT_USER),
                           "VANTREL REGISTRY 1\n[" + deep.replace("\\", "\\\\") + "]\n");
    // deep.replace changes deep in place, doubling each backslash as the file's escaping. The key
    // written that way cannot be loaded, so the hive reads as empty and the file is moved aside.
    EXPECT_EQ("<no key>", query(HKEY_CURRENT_USER, "a", "v"));
    EXPECT_EQ(1, QFileInfo(registry::hiveFile(HKEY_CURRENT_USER)).dir().entryList({"user.reg.corrupt-*"}).size());
}

TEST(Registry, AKeyWithManyValuesLoadsAndChanges)
{
    // The file is written directly with 20000 values in one key, to check loading and saving at
    // that size.
    QByteArray text = "VANTREL REGISTRY 1\n[Many]\n";
    for (int i = 0; i < 20000; ++i)
        text += "\"v" + QByteArray::number(i) + "\"=\"x\"\n";
    testsupport::writeFile(registry::hiveFile(HKEY_CURRENT_USER), text);
    // The name is asked for in upper case, to check that lookup among this many values still
    // ignores case.
    EXPECT_EQ(QByteArray("x\0", 2), query(HKEY_CURRENT_USER, "Many", "V19999"));
    HKEY key = create(HKEY_CURRENT_USER, "Many");
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, "v1500"));
    RegCloseKey(key);
    // After one value is deleted and the file reloaded, only that value is missing. Its neighbour
    // v1501 and the first value are still there.
    registry::resetForTests();
    EXPECT_EQ("<no value>", query(HKEY_CURRENT_USER, "Many", "v1500"));
    EXPECT_EQ(QByteArray("x\0", 2), query(HKEY_CURRENT_USER, "Many", "v1501"));
    EXPECT_EQ(QByteArray("x\0", 2), query(HKEY_CURRENT_USER, "Many", "v0"));
}

namespace {

// The temporary file the tests expect a saving process to use: the hive path with ".tmp" and that
// process's id appended.
QString temporaryOf(pid_t pid) { return registry::hiveFile(HKEY_CURRENT_USER) + ".tmp" + QString::number(pid); }

// The names of the hive's temporary files, for messages.
std::string temporaries()
{
    // QDir::System is included so that sockets, pipes and other non-regular entries are listed
    // too. The result is an empty string when no temporary file is left.
    const QDir folder = QFileInfo(registry::hiveFile(HKEY_CURRENT_USER)).dir();
    return folder.entryList({"user.reg.tmp*"}, QDir::AllEntries | QDir::System).join(' ').toStdString();
}

} // namespace

// Each round a child stores v0 to v1999 under its own key, one save each, and reports each stored
// index through the pipe. The parent waits for a few reports, then kills the child as soon as its
// temporary file exists. Every value reported as stored must be readable afterwards, whether or
// not the kill left a temporary behind.
TEST(Registry, SavesKilledMidWriteLeaveNoTemporariesAndLoseNothing)
{
    // A sizeable value makes every save take a while, so that a kill lands inside one.
    setText(HKEY_CURRENT_USER, "Big", "blob", QByteArray(64 * 1024, '\x5a'), REG_BINARY);
    constexpr int rounds = 8;
    int leftBehind = 0;
    for (int round = 0; round < rounds; ++round) {
        int report[2];
        ASSERT_EQ(0, ::pipe(report));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            const QByteArray path = "Killed\\r" + QByteArray::number(round);
            for (int i = 0; i < 2000; ++i) {
                HKEY key = 0;
                if (RegCreateKeyExA(HKEY_CURRENT_USER, path.constData(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr) != ERROR_SUCCESS)
                    _exit(1);
                const QByteArray name = "v" + QByteArray::number(i);
                const LONG rc =
                    RegSetValueExA(key, name.constData(), 0, REG_SZ, reinterpret_cast<const BYTE *>("x"), 2);
                RegCloseKey(key);
                // The index is written only after RegSetValueExA has succeeded, so every reported
                // index is a value the child has saved.
                if (rc != ERROR_SUCCESS || ::write(report[1], &i, sizeof i) != sizeof i)
                    _exit(1);
            }
            _exit(0);
        }
        ::close(report[1]);
        // Let the writer store a few values, then kill it while its temporary
        // file exists: inside a save.
        int stored = -1, i = 0;
        // The parent waits for index round, so round 0 waits for one value and round 7 for eight.
        // A read that fails or reaches end of file also ends the wait.
        while (stored < round && ::read(report[0], &i, sizeof i) == sizeof i)
            stored = i;
        const QByteArray temp = QFile::encodeName(temporaryOf(child));
        int status = 0;
        bool exited = false;
        // The parent polls until the child's temporary file appears. If the child exits first, it
        // is reaped here and is not killed.
        while (::access(temp.constData(), F_OK) != 0)
            if (::waitpid(child, &status, WNOHANG) == child) {
                exited = true;
                break;
            }
        if (!exited) {
            ::kill(child, SIGKILL);
            ASSERT_EQ(child, ::waitpid(child, &status, 0));
        }
        // A temporary still present after the kill is one left by a save cut short, and leftBehind
        // counts those rounds.
        if (QFileInfo::exists(temporaryOf(child)))
            ++leftBehind;
        // The parent closed its own write end before reading. Once the child is dead, the read
        // therefore reaches end of file after the last report, and stored becomes the last index
        // the child sent.
        while (::read(report[0], &i, sizeof i) == sizeof i)
            stored = i;
        ::close(report[0]);
        registry::resetForTests();
        const QByteArray path = "Killed\\r" + QByteArray::number(round);
        for (int v = 0; v <= stored; ++v) {
            const QByteArray name = "v" + QByteArray::number(v);
            EXPECT_EQ(QByteArray("x\0", 2), query(HKEY_CURRENT_USER, path.constData(), name.constData()))
                << "round " << round << " value " << v;
        }
    }
    EXPECT_GT(leftBehind, 0); // the fault did happen

    // The next save of the hive removes what the killed writers left.
    setText(HKEY_CURRENT_USER, "After", "v", QByteArray("1\0", 2));
    // The save above must have removed every temporary left by the killed children.
    EXPECT_EQ("", temporaries());
    registry::resetForTests();
    // The 64 KiB value survives every round of killed saves.
    EXPECT_EQ(QByteArray(64 * 1024, '\x5a'), query(HKEY_CURRENT_USER, "Big", "blob"));
    EXPECT_EQ(QByteArray("1\0", 2), query(HKEY_CURRENT_USER, "After", "v"));
}

TEST(Registry, OnlyTemporariesOfDeadProcessesAreRemoved)
{
    int hold[2];
    ASSERT_EQ(0, ::pipe(hold));
    const pid_t alive = fork();
    ASSERT_GE(alive, 0);
    // The alive child's id belongs to a running process until the parent closes the write end of
    // the pipe.
    if (alive == 0) { // lives until the pipe closes
        ::close(hold[1]);
        char c;
        while (::read(hold[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    ::close(hold[0]);
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        _exit(0);
    // The dead child is reaped here, so its id no longer belongs to a running process.
    ASSERT_EQ(dead, ::waitpid(dead, nullptr, 0));

    setText(HKEY_CURRENT_USER, "S", "v", QByteArray("1\0", 2));
    const QDir folder = QFileInfo(registry::hiveFile(HKEY_CURRENT_USER)).dir();
    // Of these files, only temporaryOf(alive) names a process. Each of the others differs from
    // temporaryOf(dead) by a prefix, a suffix, another hive's name or the corrupt-file name. None
    // of them may be removed.
    const QString kept[] = {temporaryOf(alive),
                            folder.filePath("user.reg.tmp"),
                            folder.filePath("user.reg.tmpx" + QString::number(dead)),
                            folder.filePath("user.reg.tmp" + QString::number(dead) + "x"),
                            folder.filePath("system.reg.tmp" + QString::number(dead)),
                            folder.filePath("user.reg.corrupt-20240101-000000-" + QString::number(dead))};
    for (const QString &file : kept)
        testsupport::writeFile(file, "partial");
    testsupport::writeFile(temporaryOf(dead), "partial");

    // This save removes only temporaryOf(dead), the exact temporary name of a process that no
    // longer runs.
    setText(HKEY_CURRENT_USER, "S", "v", QByteArray("2\0", 2));
    EXPECT_FALSE(QFileInfo::exists(temporaryOf(dead)));
    for (const QString &file : kept)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();

    ::close(hold[1]);
    // Once the alive child has exited and been reaped, the next save removes its temporary file
    // too.
    ASSERT_EQ(alive, ::waitpid(alive, nullptr, 0));
    setText(HKEY_CURRENT_USER, "S", "v", QByteArray("3\0", 2));
    EXPECT_FALSE(QFileInfo::exists(temporaryOf(alive)));
    EXPECT_EQ(QByteArray("3\0", 2), query(HKEY_CURRENT_USER, "S", "v"));
}

TEST(Registry, EveryFileAndTheFolderAreTheOwnersAloneWhateverTheUmask)
{
    // A umask of 0 would add group and other bits, 022 is common, and 0277 would strip the owner's
    // own write bit. Folder and files must end up with the same modes under all three.
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        const QString folder = QFileInfo(registry::hiveFile(HKEY_CURRENT_USER)).absolutePath();
        // Removing the folder and the cached state makes the first save below create the folder
        // and its files anew.
        QDir(folder).removeRecursively();
        registry::resetForTests();
        const mode_t saved = ::umask(mask);
        for (int i = 0; i < 2; ++i) // once into a new folder, once into the existing files
            setText(HKEY_CURRENT_USER, "S", "v", QByteArray::number(i) + '\0');
        ::umask(saved);
        struct stat st {};
        ASSERT_EQ(0, ::stat(QFile::encodeName(folder).constData(), &st));
        EXPECT_EQ(0700u, st.st_mode & 07777) << "umask " << mask;
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // Only the hive and its lock file are left in the folder, with no temporary files.
        EXPECT_EQ(QStringList({"user.reg", "user.reg.lock"}), files);
        for (const QString &file : files) {
            ASSERT_EQ(0, ::stat(QFile::encodeName(folder + '/' + file).constData(), &st));
            EXPECT_EQ(0600u, st.st_mode & 07777) << file.toStdString() << " umask " << mask;
        }
        // The second save, with i equal to 1, is the one that must be read back.
        EXPECT_EQ(QByteArray("1\0", 2), query(HKEY_CURRENT_USER, "S", "v"));
    }
}

TEST(Registry, AHiveThatIsNotAFileFailsEveryCallAndSaysSoOnce)
{
    // Each case puts something other than a regular file at the hive's path and runs the calls in
    // a child. The child's stderr goes to a file and its return codes to another.
    const QString hive = registry::hiveFile(HKEY_CURRENT_USER);
    const QByteArray hivePath = QFile::encodeName(hive);
    const QString fifo = testsupport::tempDir() + "/pipe";
    // This pipe lives elsewhere in the temporary folder and is the target of the last case's link.
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
    struct Case {
        const char *name;
        std::function<void()> make;
        const char *says;
    };
    const Case cases[] = {
        {"named pipe", [&] { ::mkfifo(hivePath.constData(), 0600); }, "is a named pipe"},
        {"folder",
         [&] {
             QDir().mkpath(hive);
             testsupport::writeFile(hive + "/keep.txt", "mine");
         },
         "is a folder"},
        {"link to /dev/zero", [&] { ::symlink("/dev/zero", hivePath.constData()); }, "is a device"},
        {"link to a named pipe", [&] { ::symlink(QFile::encodeName(fifo).constData(), hivePath.constData()); },
         "is a named pipe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RegCloseKey(create(HKEY_CURRENT_USER, "Software\\T")); // makes the folder
        // The regular hive file is removed so that the case can put its own object at that path.
        QFile::remove(hive);
        c.make();
        QFileInfo before(hive);
        const QString errors = testsupport::tempDir() + "/stderr.txt";
        const QString results = testsupport::tempDir() + "/results.txt";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A call that blocks ends here rather than hanging the suite.
            ::alarm(30);
            // Descriptor 2 is pointed at the errors file, so whatever the registry writes to
            // stderr in the child can be read by the parent.
            const int err = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, 2);
            HKEY key = 0;
            QByteArray out;
            out += QByteArray::number(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\T", 0, KEY_ALL_ACCESS, &key)) + ' ';
            out += QByteArray::number(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                                      nullptr, &key, nullptr)) +
                   ' ';
            out += QByteArray::number(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\T", 0, KEY_READ, &key)) + ' ';
            out += QByteArray(registry::setKeyReadOnly(HKEY_CURRENT_USER, "Software\\T", true) ? "1" : "0") + ' ';
            // Another hive is not affected.
            out += QByteArray::number(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\T", 0, nullptr, 0, KEY_ALL_ACCESS,
                                                      nullptr, &key, nullptr));
            testsupport::writeFile(results, out);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << "the calls did not return";
        QFile resultFile(results);
        ASSERT_TRUE(resultFile.open(QIODevice::ReadOnly));
        // Reading, creating and opening for reading all give ERROR_BADDB, setKeyReadOnly reports
        // false, and the create in the other hive succeeds.
        const QByteArray expected = QByteArray::number(ERROR_BADDB) + ' ' + QByteArray::number(ERROR_BADDB) + ' ' +
                                    QByteArray::number(ERROR_BADDB) + " 0 " + QByteArray::number(ERROR_SUCCESS);
        EXPECT_EQ(expected, resultFile.readAll());

        QFile errorFile(errors);
        ASSERT_TRUE(errorFile.open(QIODevice::ReadOnly));
        // Splitting on newlines leaves an empty piece after the last line, which is dropped.
        // Exactly one message must remain for all four failed calls.
        QList<QByteArray> told = errorFile.readAll().split('\n');
        told.removeAll(QByteArray());
        ASSERT_EQ(1, told.size()) << errorFile.fileName().toStdString();
        // The message starts with the hive's path and then says what kind of object is at that
        // path.
        EXPECT_TRUE(told.first().startsWith(hivePath + ": " + c.says)) << told.first().constData();

        // What stood in the hive's place is left as it was.
        const QFileInfo after(hive);
        EXPECT_EQ(before.isSymLink(), after.isSymLink());
        EXPECT_EQ(before.isDir(), after.isDir());
        EXPECT_EQ(before.isFile(), after.isFile());
        // QFile::remove does not remove a folder, so the folder case clears it here, after
        // checking that the file inside it is still there.
        if (after.isDir()) {
            EXPECT_TRUE(QFileInfo::exists(hive + "/keep.txt"));
            QDir(hive).removeRecursively();
        }
        QFile::remove(hive);
        // Once it is gone the hive works again.
        setText(HKEY_CURRENT_USER, "Software\\T", "v", QByteArray("1\0", 2));
        EXPECT_EQ(QByteArray("1\0", 2), query(HKEY_CURRENT_USER, "Software\\T", "v"));
    }
}

namespace {

// Rewrites a hive file in place, as a tool outside the registry might: same
// file, same size, and its modification time put back afterwards.
void rewriteInPlaceKeepingSizeAndTime(const QString &file, const QByteArray &from, const QByteArray &to)
{
    // The replacement must be the same length as the text it replaces, so the file keeps its size.
    ASSERT_EQ(from.size(), to.size());
    const QByteArray path = QFile::encodeName(file);
    struct stat before {};
    ASSERT_EQ(0, ::stat(path.constData(), &before));
    // The file system's clock moves on first, so that the rewrite shows in
    // the change time (only that) however soon it follows the last save.
    const QByteArray probe = path + ".probe";
    const auto later = [](const timespec &a, const timespec &b) {
        return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
    };
    // The probe is rewritten until its change time is later than the hive's. Once the clock has
    // passed the last save, the rewrite below gets a different change time.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            testsupport::writeFile(QFile::decodeName(probe), "x");
            struct stat st {};
            return ::stat(probe.constData(), &st) == 0 && later(st.st_ctim, before.st_ctim);
        },
        10000));
    ::unlink(probe.constData());
    QByteArray text = testsupport::readFile(file);
    ASSERT_TRUE(text.contains(from));
    text.replace(from, to);
    // The file is opened without O_TRUNC and written at offset 0, so the same inode is overwritten
    // over its full, unchanged length.
    const int fd = ::open(path.constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ssize_t(text.size()), ::pwrite(fd, text.constData(), size_t(text.size()), 0));
    // futimens puts back the old access and modification times. The change time cannot be set this
    // way, so it keeps the rewrite's time.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(0, ::futimens(fd, times));
    ::close(fd);
    struct stat after {};
    ASSERT_EQ(0, ::stat(path.constData(), &after));
    // The rewrite must have left the inode, the size and the nanosecond part of the modification
    // time unchanged.
    ASSERT_EQ(before.st_ino, after.st_ino);
    ASSERT_EQ(before.st_size, after.st_size);
    ASSERT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

} // namespace

// A watcher reads a value again only when the hive's generation moved: it
// must move at every change, whoever made it and however, and it must hold
// still while nothing changes.
TEST(Registry, TheGenerationMovesWithEveryChangeAndHoldsStillOtherwise)
{
    setText(HKEY_CURRENT_USER, "Watch", "v", QByteArray("0\0", 2));
    const std::uint64_t first = registry::hiveGeneration(HKEY_CURRENT_USER);
    // A readable hive has a nonzero generation, and it does not change on a repeated call or on a
    // read.
    EXPECT_NE(0u, first);
    EXPECT_EQ(first, registry::hiveGeneration(HKEY_CURRENT_USER));
    EXPECT_EQ(QByteArray("0\0", 2), query(HKEY_CURRENT_USER, "Watch", "v"));
    EXPECT_EQ(first, registry::hiveGeneration(HKEY_CURRENT_USER)) << "a read changes nothing";

    // A save by another process, of a value of the same size.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HKEY key = 0;
        bool ok = RegCreateKeyExA(HKEY_CURRENT_USER, "Watch", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
                  ERROR_SUCCESS;
        ok = ok && RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE *>("1"), 2) == ERROR_SUCCESS;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent's generation must move for the child's save even though the value kept its size.
    const std::uint64_t second = registry::hiveGeneration(HKEY_CURRENT_USER);
    EXPECT_NE(first, second);
    EXPECT_EQ(QByteArray("1\0", 2), query(HKEY_CURRENT_USER, "Watch", "v"));
    EXPECT_EQ(second, registry::hiveGeneration(HKEY_CURRENT_USER));

    // The same file rewritten in place: its size and modification time tell nothing.
    rewriteInPlaceKeepingSizeAndTime(registry::hiveFile(HKEY_CURRENT_USER), "\"v\"=\"1\"", "\"v\"=\"2\"");
    const std::uint64_t third = registry::hiveGeneration(HKEY_CURRENT_USER);
    EXPECT_NE(second, third);
    // The query sees the rewritten value without resetForTests(), so the in-place change is picked
    // up on its own.
    EXPECT_EQ(QByteArray("2\0", 2), query(HKEY_CURRENT_USER, "Watch", "v"));

    // A save of this process.
    setText(HKEY_CURRENT_USER, "Watch", "v", QByteArray("3\0", 2));
    const std::uint64_t fourth = registry::hiveGeneration(HKEY_CURRENT_USER);
    EXPECT_NE(third, fourth);
    // The fourth generation differs from the first as well as from the third.
    EXPECT_NE(first, fourth);
    EXPECT_EQ(fourth, registry::hiveGeneration(HKEY_CURRENT_USER));
}

TEST(Registry, AHiveThatCannotBeReadHasNoGeneration)
{
    const QString file = registry::hiveFile(HKEY_CURRENT_USER);
    // The folder may not exist yet, so it is made before the pipe is put where the hive file goes.
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(file).constData(), 0600));
    // A hive that cannot be read reports generation 0, which no readable hive has.
    EXPECT_EQ(0u, registry::hiveGeneration(HKEY_CURRENT_USER));
}
