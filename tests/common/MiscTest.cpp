#include "common/Misc.h"
#include "common/FullRegistry.h"
#include "platform/files/Paths.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/SystemInfo.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

#include <gtest/gtest.h>

TEST(Misc, WindowsVersionNames)
{
    struct Case {
        std::uint32_t platform, major, minor, build;
        const char *name;
    } cases[] = {
        {1, 4, 0, 950, "Windows 95"},
        {1, 4, 0, 1000, "Windows 95 SP1"},
        {1, 4, 0, 1111, "Windows 95 OSR2"},
        {1, 4, 10, 1998, "Windows 98"},
        {1, 4, 10, 2000, "Windows 98 SP1"},
        {1, 4, 10, 2222, "Windows 98 SE"},
        {1, 4, 90, 3000, "Windows ME"},
        {2, 3, 51, 1057, "Windows NT 3.51"},
        {2, 4, 0, 1381, "Windows NT 4.0"},
        {2, 5, 0, 2195, "Windows 2000"},
        {2, 5, 1, 2600, "Windows XP"},
        {2, 5, 2, 3790, "Windows XP"},
        {2, 6, 0, 6000, ""},
        {3, 1, 0, 0, "Windows CE 1.0"},
        {3, 2, 0, 0, "Windows CE 2.0"},
        {3, 2, 11, 0, "Windows CE 2.1"},
        {3, 4, 0, 0, "Windows CE 3.0"},
        {0, 3, 1, 0, "Unable To get Windows Version"},
    };
    for (const Case &c : cases) {
        vb::setEmulatedVersion({c.platform, c.major, c.minor, c.build, false});
        EXPECT_EQ(c.name, GetWindowsVersion()) << c.platform << "." << c.major << "." << c.minor << "." << c.build;
    }
    vb::setEmulatedVersion({2, 5, 1, 2600, true});
    EXPECT_EQ("Unable To get Windows Version", GetWindowsVersion());
    vb::resetEmulatedVersion();
    EXPECT_EQ("Windows XP", GetWindowsVersion());
}

TEST(Misc, DebugLogAppendsLinesAndSafeKillIgnoresFailures)
{
    const QString host = winpath::toHost(DebugLogPath());
    QFile::remove(host);
    ASSERT_TRUE(WriteDebugLog("a"));
    ASSERT_TRUE(WriteDebugLog("b"));
    QFile log(host);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray("a\r\nb\r\n"), log.readAll());
    log.close();
    SafeKill(DebugLogPath());
    EXPECT_FALSE(QFile::exists(host));
    SafeKill(DebugLogPath()); // missing: nothing happens
    SafeKill("Q:\\bad\\path");
}

// A link at the debug log's name is followed only when it is the user's own
// (the user's, in a folder only the user may write): then lines go to the
// file it names, made when missing, and the link stays. A link that others
// may have put there (in a folder they can write, or another user's) is
// refused, whatever it names: no line goes through it, nothing is made
// where it points.
TEST(Misc, TheDebugLogGoesThroughTheUsersOwnLinksOnly)
{
    using testsupport::PlantedLink;
    const QString host = winpath::toHost(DebugLogPath());
    const QString folder = QFileInfo(host).absolutePath();
    enum Whose { Own, SharedFolder, AnotherUser };
    for (const Whose whose : {Own, SharedFolder, AnotherUser}) {
        if (whose == AnotherUser && !PlantedLink::canGiveToAnotherUser()) {
            std::printf("Links of another user are not tried: only root can make one.\n");
            continue;
        }
        for (const PlantedLink::Target target : {PlantedLink::ToOwnFile, PlantedLink::Dangling}) {
            SCOPED_TRACE(std::string(whose == Own            ? "own"
                                     : whose == SharedFolder ? "shared folder"
                                                             : "another user's") +
                         (target == PlantedLink::Dangling ? ", naming nothing" : ", naming a file"));
            QFile::remove(host);
            const PlantedLink link(host, target);
            ASSERT_TRUE(link.planted());
            std::optional<testsupport::OthersMayWrite> shared;
            if (whose == SharedFolder)
                shared.emplace(folder);
            if (whose == AnotherUser) {
                ASSERT_TRUE(link.giveToAnotherUser());
            }
            const QByteArray before = testsupport::readFile(link.target());
            EXPECT_EQ(WriteDebugLog("a line"), whose == Own);
            if (whose == Own) {
                EXPECT_EQ(testsupport::readFile(link.target()), before + "a line\r\n");
            } else {
                EXPECT_TRUE(link.untouched());
            }
            EXPECT_TRUE(link.stillThere());
        }
    }
}
