#include "tests/support/TestSupport.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Service.h"
#include "platform/runtime/SystemInfo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
struct PerTest {
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<vb::ScriptedMessageBoxes> boxes;
};

PerTest &current()
{
    static PerTest state;
    return state;
}

void setEnv(const char *name, const QString &value) { qputenv(name, QFile::encodeName(value)); }

class FreshRootListener final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        PerTest &s = current();
        s.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vantrel-test-XXXXXX");
        const QString base = s.dir->path();
        for (const char *sub : {"root", "home", "home/Desktop", "data", "config", "cache", "runtime"})
            QDir().mkpath(base + '/' + sub);
        setEnv("VANTREL_ROOT", base + "/root");
        setEnv("HOME", base + "/home");
        setEnv("XDG_DATA_HOME", base + "/data");
        setEnv("XDG_CONFIG_HOME", base + "/config");
        setEnv("XDG_CACHE_HOME", base + "/cache");
        setEnv("XDG_DESKTOP_DIR", base + "/home/Desktop");
        QFile::setPermissions(base + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setEnv("XDG_RUNTIME_DIR", base + "/runtime");
        // The program folder (App.Path) is the test's own too: the history
        // store, Temp.ico and the debug log live there.
        QDir().mkpath(base + "/prog");
        vb::App::setHostExecutable(base + "/prog/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // Every swappable service starts as the real one; the message boxes are scripted.
        vb::resetServices();
        s.boxes = std::make_shared<vb::ScriptedMessageBoxes>();
        vb::MessageBoxService::setInstance(s.boxes);
        vb::setTickSource(nullptr);
        vb::resetEmulatedVersion();
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        PerTest &s = current();
        vb::resetServices();
        vb::setTickSource(nullptr);
        vb::resetEmulatedVersion();
        QDir::setCurrent(QDir::tempPath());
        s.boxes.reset();
        s.dir.reset();
    }
};
} // namespace

QString tempDir() { return current().dir ? current().dir->path() : QString(); }
QString platformRoot() { return tempDir() + "/root"; }
vb::ScriptedMessageBoxes &messageBoxes() { return *current().boxes; }

QString writeFile(const QString &hostPath, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(hostPath).absolutePath());
    QFile file(hostPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return hostPath;
}

QByteArray readFile(const QString &hostPath)
{
    QFile file(hostPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool waitUntil(const std::function<bool()> &done, int milliseconds)
{
    QTimer wake; // no wait for more events lasts long
    wake.start(10);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int killAfter(const std::function<void(const std::function<void()> &ready)> &work, int delayUs)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::close(ready[0]);
        work([&] {
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1)
                ::_exit(1);
        });
        ::_exit(0);
    }
    ::close(ready[1]);
    char go = 0;
    [[maybe_unused]] const ssize_t n = ::read(ready[0], &go, 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(delayUs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace testsupport

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::FreshRootListener);
    return RUN_ALL_TESTS();
}
