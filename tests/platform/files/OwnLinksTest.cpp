#include "platform/files/OwnLinks.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::PlantedLink;

QByteArray hostName(const QString &path) { return QFile::encodeName(path); }

bool link(const QString &text, const QString &at) { return ::symlink(hostName(text), hostName(at)) == 0; }

} // namespace

// A link is the user's own when nobody else could have put it at its name:
// it is the user's or root's, and its folder is the user's or root's with no
// write access for its group or others. Root itself is a user like any other.
TEST(OwnLinks, ALinkIsTheUsersOwnOnlyWhereNobodyElseCouldHavePutIt)
{
    constexpr uid_t me = 1000, other = 1001, root = 0;
    struct Case {
        const char *name;
        uid_t user, linkOwner, folderOwner;
        mode_t folderMode;
        const char *refusal;
    };
    const char *anotherUsers = "is a link of another user";
    const char *othersFolder = "is a link in a folder that others can write";
    const Case cases[] = {
        {"mine, in my private folder", me, me, me, 0700, nullptr},
        {"mine, in my folder others may read", me, me, me, 0755, nullptr},
        {"root's, in my folder", me, root, me, 0700, nullptr},
        {"mine, in root's folder", me, me, root, 0755, nullptr},
        {"another user's, in my folder", me, other, me, 0700, anotherUsers},
        {"mine, in a folder my group may write", me, me, me, 0770, othersFolder},
        {"mine, in a folder anyone may write", me, me, me, 0777, othersFolder},
        {"mine, in a shared folder with the sticky bit", me, me, root, 01777, othersFolder},
        {"mine, in another user's folder", me, me, other, 0755, othersFolder},
        {"root's, for root", root, root, root, 0755, nullptr},
        {"a user's, for root", root, me, root, 0755, anotherUsers},
        {"root's, in a user's folder, for root", root, root, me, 0700, othersFolder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const char *refusal = hostio::linkRefusal(c.user, c.linkOwner, c.folderOwner, c.folderMode);
        EXPECT_STREQ(refusal, c.refusal);
    }
}

// Real links on the disk: a file is reached, and opened to be written,
// through the user's own links (absolute, relative, chained, naming nothing
// yet), by a path with no link left in it; a link that others may have put
// on the way is refused, and the file it names is left as it was.
TEST(OwnLinks, AFileIsReachedThroughTheUsersOwnLinksOnly)
{
    const QString base = QDir(testsupport::tempDir()).canonicalPath();
    const QString mine = base + "/mine";
    const QString disk = base + "/disk";
    const QString shared = base + "/shared";
    const QString at = mine + "/history.csv";
    enum Expect { Reached, NotOwn, Unreachable };
    struct Case {
        const char *name;
        std::function<void()> make; // puts what the case needs at `at`
        Expect expect;
        QString reached;                 // Reached: the file's path
        QByteArray holds = "old\nnew\n"; // Reached: what it holds once a line is added
    };
    const Case cases[] = {
        {"no link", [&] { testsupport::writeFile(at, "old\n"); }, Reached, at},
        {"my link", [&] { ASSERT_TRUE(link(disk + "/history.csv", at)); }, Reached, disk + "/history.csv"},
        {"my relative link", [&] { ASSERT_TRUE(link("../disk/history.csv", at)); }, Reached, disk + "/history.csv"},
        {"my link naming nothing yet", [&] { ASSERT_TRUE(link(disk + "/new.csv", at)); }, Reached, disk + "/new.csv",
         "new\n"},
        {"a chain of my links, through a link to a folder",
         [&] {
             ASSERT_TRUE(link(disk, mine + "/disk link"));
             ASSERT_TRUE(link(disk + "/history.csv", mine + "/current"));
             ASSERT_TRUE(link("current", mine + "/via"));
             ASSERT_TRUE(link("disk link/../mine/via", at));
         },
         Reached, disk + "/history.csv"},
        {"my link in a folder others may write, at the end of my chain",
         [&] {
             ASSERT_TRUE(link(disk + "/history.csv", shared + "/history.csv"));
             ASSERT_TRUE(link(shared + "/history.csv", at));
         },
         NotOwn,
         {}},
        {"my link to a folder that is not there",
         [&] { ASSERT_TRUE(link(base + "/unmounted/history.csv", at)); },
         Unreachable,
         {}},
        {"a loop of my links",
         [&] {
             ASSERT_TRUE(link(mine + "/loop", at));
             ASSERT_TRUE(link(at, mine + "/loop"));
         },
         Unreachable,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &folder : {mine, disk, shared}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        ::chmod(hostName(shared), 0777);
        testsupport::writeFile(disk + "/history.csv", "old\n");
        c.make();

        const hostio::LinkTarget target = hostio::followOwnLinks(hostName(at));
        QByteArray why;
        const int fd = hostio::openThroughOwnLinks(hostName(at), O_WRONLY | O_APPEND | O_CREAT, 0600, &why);
        const int error = errno;
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, "new\n", 4), 4);
            ::close(fd);
        }
        switch (c.expect) {
        case Reached:
            EXPECT_EQ(target.outcome, hostio::LinkTarget::Reached) << target.why.toStdString();
            EXPECT_EQ(QFile::decodeName(target.path), c.reached);
            ASSERT_GE(fd, 0) << why.toStdString();
            EXPECT_EQ(testsupport::readFile(c.reached), c.holds);
            break;
        case NotOwn:
            EXPECT_EQ(target.outcome, hostio::LinkTarget::NotOwn);
            EXPECT_EQ(target.why, "is a link in a folder that others can write");
            EXPECT_EQ(QFile::decodeName(target.path), at) << "the path given";
            EXPECT_LT(fd, 0);
            EXPECT_EQ(error, ELOOP);
            EXPECT_EQ(why, target.why);
            EXPECT_EQ(testsupport::readFile(disk + "/history.csv"), "old\n");
            break;
        case Unreachable:
            EXPECT_EQ(target.outcome, hostio::LinkTarget::Unreachable);
            EXPECT_LT(fd, 0);
            EXPECT_TRUE(why.startsWith("is ")) << why.toStdString();
            break;
        }
        EXPECT_EQ(QFileInfo(at).isSymLink(), std::string(c.name) != "no link") << "a link stays a link";
    }
}

// A link that another user owns is refused even in the user's own folder:
// only root can make one, so elsewhere the decision's own test stands for it.
TEST(OwnLinks, AnotherUsersLinkIsRefusedInTheUsersOwnFolder)
{
    if (!PlantedLink::canGiveToAnotherUser())
        GTEST_SKIP() << "only root can give a link to another user";
    const QString at = testsupport::tempDir() + "/mine/debug.txt";
    const PlantedLink planted(at, PlantedLink::ToOwnFile);
    ASSERT_TRUE(planted.planted());
    ASSERT_TRUE(planted.giveToAnotherUser());
    EXPECT_EQ(hostio::followOwnLinks(hostName(at)).why, "is a link of another user");
    QByteArray why;
    EXPECT_LT(hostio::openThroughOwnLinks(hostName(at), O_WRONLY | O_APPEND | O_CREAT, 0600, &why), 0);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(why, "is a link of another user");
    EXPECT_TRUE(planted.untouched());
}
