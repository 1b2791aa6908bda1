/*
 * Checks how ShellFolderPath(CSIDL_DESKTOP) finds the desktop folder from a user-dirs.dirs file,
 * the XDG_DESKTOP_DIR variable or ~/Desktop, and which source wins when several exist. Every table
 * case runs in turn inside one test and shares the test's folder and the process environment. So
 * each case first rebuilds the home, elsewhere and config folders, then writes the file or makes a
 * pipe in its place, and sets or unsets the variables. It then compares the found path, in host
 * form, with the expected one.
 */
#include "platform/shell/ShellFolders.h"
#include "platform/files/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The desktop folder as the user's desktop names it. "@" stands for this
// test's folder, whose home/Desktop exists and is named by XDG_DESKTOP_DIR
// unless a case says otherwise.
struct DesktopCase {
    const char *what;
    const char *userDirs;    // the file's text; nullptr: no file, "fifo": a named pipe
    bool inConfigHome;       // the file in $XDG_CONFIG_HOME (else $XDG_CONFIG_HOME unset, ~/.config)
    const char *environment; // XDG_DESKTOP_DIR; nullptr: unset
    bool homeDesktop;        // ~/Desktop exists
    const char *folders;     // more folders that exist, separated by "|"
    // An empty expected value matches only when nothing is found, because the check turns an empty
    // result into an empty QString instead of converting it to a host path.
    const char *expected;    // the host folder found; "" for none
};

const DesktopCase kDesktopCases[] = {
    {"user-dirs names it",
     "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
     "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
     true, "@/home/Desktop", true, "@/home/Bureau|@/home/Docs", "@/home/Bureau"},
    {"an absolute path", "XDG_DESKTOP_DIR=\"@/elsewhere/Desk\"\r\n", true, "@/home/Desktop", true, "@/elsewhere/Desk",
     "@/elsewhere/Desk"},
    {"the last line counts", "XDG_DESKTOP_DIR=\"$HOME/One\"\n  XDG_DESKTOP_DIR = \"$HOME/Two\"\n", true, nullptr, true,
     "@/home/One|@/home/Two", "@/home/Two"},
    {"escapes", "XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", true, nullptr, true, "@/home/My \"Desk\"",
     "@/home/My \"Desk\""},
    {"the home itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", true, nullptr, true, "", "@/home"},
    {"in ~/.config", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", false, "@/home/Desktop", true, "@/home/Bureau",
     "@/home/Bureau"},
    {"named but missing", "XDG_DESKTOP_DIR=\"$HOME/Gone\"\n", true, "@/home/Desktop", true, "", ""},
    {"a line of neither form", "XDG_DESKTOP_DIR=\"Bureau\"\n# XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", true,
     "@/home/Desktop", true, "@/home/Bureau", "@/home/Desktop"},
    {"a named pipe in the file's place", "fifo", true, "@/home/Desktop", true, "", "@/home/Desktop"},
    {"the environment names it", nullptr, true, "@/elsewhere/Desk", true, "@/elsewhere/Desk", "@/elsewhere/Desk"},
    {"the environment names a missing one", nullptr, true, "@/elsewhere/Gone", true, "", ""},
    {"~/Desktop", nullptr, true, nullptr, true, "", "@/home/Desktop"},
    {"no desktop at all", nullptr, true, nullptr, false, "", ""},
};

// Replaces every "@", so with a temp folder of /t, "@/home/Bureau" becomes "/t/home/Bureau".
QString inTest(const char *text) { return QString::fromUtf8(text).replace('@', testsupport::tempDir()); }

} // namespace

TEST(ShellFolders, TheDesktopIsTheFolderTheUsersDesktopNames)
{
    const QString base = testsupport::tempDir();
    for (const DesktopCase &c : kDesktopCases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's folders, which could otherwise stand in for this case's
        // missing desktop.
        for (const char *folder : {"home", "elsewhere", "config"})
            QDir(base + '/' + folder).removeRecursively();
        QDir().mkpath(base + "/home");
        QDir().mkpath(base + "/config");
        if (c.homeDesktop)
            QDir().mkpath(base + "/home/Desktop");
        // SkipEmptyParts keeps an empty folder list from making a folder named "".
        for (const QString &folder : inTest(c.folders).split('|', Qt::SkipEmptyParts))
            QDir().mkpath(folder);
        if (c.inConfigHome)
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/config"));
        else
            qunsetenv("XDG_CONFIG_HOME");
        // With XDG_CONFIG_HOME unset, the file goes to home/.config, which stands for ~/.config in
        // these cases.
        const QString file = (c.inConfigHome ? base + "/config" : base + "/home/.config") + "/user-dirs.dirs";
        if (c.userDirs && QByteArray(c.userDirs) == "fifo") {
            // The parent folder is made here because mkfifo, unlike writeFile, does not create it.
            QDir().mkpath(QFileInfo(file).path());
            // The named pipe has no writer, so the desktop lookup must pass it by without blocking
            // on a read.
            ASSERT_EQ(0, ::mkfifo(QFile::encodeName(file).constData(), 0600));
        } else if (c.userDirs) {
            testsupport::writeFile(file, inTest(c.userDirs).toUtf8());
        }
        if (c.environment)
            qputenv("XDG_DESKTOP_DIR", QFile::encodeName(inTest(c.environment)));
        else
            qunsetenv("XDG_DESKTOP_DIR");

        // The lookup runs only after all folders, the file and the variables for this case are in
        // place.
        const QString found = ShellFolderPath(CSIDL_DESKTOP);
        EXPECT_EQ((found.isEmpty() ? QString() : winpath::toHost(found)).toStdString(),
                  inTest(c.expected).toStdString());
        // A desktop that is named but missing is not made.
        EXPECT_FALSE(QFileInfo::exists(base + "/home/Gone"));
        EXPECT_FALSE(QFileInfo::exists(base + "/elsewhere/Gone"));
    }
}
