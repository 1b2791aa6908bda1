#pragma once

#include "tests/support/FileModes.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// A symbolic link put where a program writes one of its files, naming a file
// of the user's own, or naming nothing (a dangling link). Whatever the
// program does at the link's name, what the link names must stay as it was:
// the same bytes and the same mode, or still missing.
namespace testsupport {

// Makes a folder writable by everyone for one scope, as a shared folder is:
// whoever may write it may put a link at any name in it.
class OthersMayWrite {
public:
    explicit OthersMayWrite(const QString &folder) : folder_(QFile::encodeName(folder)), mode_(modeOf(folder))
    {
        ::chmod(folder_.constData(), 0777);
    }
    ~OthersMayWrite() { ::chmod(folder_.constData(), mode_); }
    OthersMayWrite(const OthersMayWrite &) = delete;
    OthersMayWrite &operator=(const OthersMayWrite &) = delete;

private:
    QByteArray folder_;
    mode_t mode_;
};

class PlantedLink {
public:
    enum Target { ToOwnFile, Dangling };

    // A file of the user's own outside every folder a program writes, with
    // bytes of its own and a mode no program gives its files.
    static QString ownFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = testsupport::writeFile(ownPlace(name), bytes);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        return path;
    }

    // A name of its own for a file of the user's, where nothing is yet.
    static QString ownPlace(const QString &name)
    {
        static int named = 0;
        return tempDir() + "/home/own/" + QString::number(++named) + '-' + name;
    }

    // Plants a link at `at` (a host path; its folder is made) naming `target`,
    // which may be missing. What the target holds now is what untouched()
    // expects later.
    PlantedLink(const QString &at, const QString &target) : at_(at), target_(target)
    {
        QDir().mkpath(QFileInfo(at).absolutePath());
        existed_ = QFileInfo::exists(target);
        bytes_ = readFile(target);
        mode_ = modeOf(target);
        planted_ = QFile::link(target, at);
    }
    // Plants a link at `at` naming a new file of the user's own, or nothing.
    PlantedLink(const QString &at, Target target)
        : PlantedLink(at, target == ToOwnFile ? ownFile(QFileInfo(at).fileName() + ".own",
                                                        "the user's own file, not " + QFile::encodeName(at) + "\n")
                                              : ownPlace("nothing"))
    {
    }

    const QString &at() const { return at_; }
    const QString &target() const { return target_; }
    bool planted() const { return planted_; }

    // Gives the link itself to another user (nobody), as only root can: a
    // link that user could have put there. False where it cannot be done.
    bool giveToAnotherUser() const { return ::lchown(QFile::encodeName(at_).constData(), 65534, 65534) == 0; }
    static bool canGiveToAnotherUser() { return ::geteuid() == 0; }

    // Whether the link still stands at its name.
    bool stillThere() const { return QFileInfo(at_).isSymLink(); }
    // Whether a regular file of its own has taken the link's name.
    bool replacedByAFile() const
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(at_).constData(), &st) == 0 && S_ISREG(st.st_mode);
    }

    ::testing::AssertionResult untouched() const
    {
        if (!existed_) {
            if (QFileInfo::exists(target_) || QFileInfo(target_).isSymLink())
                return ::testing::AssertionFailure() << target_.toStdString() << " was made through the link";
            return ::testing::AssertionSuccess();
        }
        const QByteArray now = readFile(target_);
        if (now != bytes_)
            return ::testing::AssertionFailure() << target_.toStdString() << " was written through the link: \""
                                                 << now.left(120).toStdString() << "\"";
        if (modeOf(target_) != mode_)
            return ::testing::AssertionFailure() << target_.toStdString() << " changed its mode to " << std::oct
                                                 << modeOf(target_) << " through the link";
        return ::testing::AssertionSuccess();
    }

private:
    QString at_;
    QString target_;
    bool existed_ = false;
    QByteArray bytes_;
    mode_t mode_ = 0;
    bool planted_ = false;
};

} // namespace testsupport
