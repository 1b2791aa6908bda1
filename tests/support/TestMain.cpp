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
#include <string>
#include <string_view>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
struct PerTest {
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<vb::ScriptedMessageBoxes> boxes;
    int processEnds = 0;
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
        s.processEnds = 0;
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        PerTest &s = current();
        // A test that ended its program (QCoreApplication::exit, as the
        // setup's end does) leaves every later event loop of this process
        // returning at once; a run of the event loop of its own undoes that
        // for the next test.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        vb::resetServices();
        // A test that shows real boxes, or watches them, leaves nothing of it behind.
        vb::MessageBoxService::setReal(nullptr);
        vb::MessageBoxService::watchBoxesOnScreen({});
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
int processEnds() { return current().processEnds; }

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

QString lockPlace() { return platformRoot() + "/run/vantrel.instance"; }

std::vector<StrayAtLockPlace> straysAtLockPlace()
{
    return {
        {"a folder", [] { return QDir().mkpath(lockPlace()); }},
        {"a named pipe",
         [] {
             return QDir().mkpath(platformRoot() + "/run") &&
                    ::mkfifo(QFile::encodeName(lockPlace()).constData(), 0600) == 0;
         }},
    };
}

void clearLockPlace()
{
    QDir(lockPlace()).removeRecursively();
    QFile::remove(lockPlace());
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

namespace {
// Qt's thread pools are torn down by their owners' static destructors when
// the program ends: each pool waits for its threads and deletes them, but a
// thread can still be on its way out, its thread record held only by the
// thread itself, when the sanitizer's leak check runs, which then reports
// that record as lost. Run after those destructors (it is registered first,
// so it is called last but for the leak check), this lets such threads
// finish, for two seconds at most. Qt itself may be half torn down by then:
// it reads the thread names with the C library only.
bool poolThreadEnding()
{
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return false;
    const std::string self = std::to_string(::gettid());
    bool ending = false;
    while (const dirent *task = ::readdir(tasks)) {
        if (task->d_name[0] == '.' || self == task->d_name)
            continue;
        const std::string path = std::string("/proc/self/task/") + task->d_name + "/comm";
        char name[32] = {};
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = ::read(fd, name, sizeof name - 1);
        ::close(fd);
        if (n > 0 && std::string_view(name, std::size_t(n)).starts_with("Thread (pooled)")) {
            ending = true;
            break;
        }
    }
    ::closedir(tasks);
    return ending;
}

void awaitEndingPoolThreads()
{
    for (int waited = 0; waited < 2000 && poolThreadEnding(); ++waited)
        ::usleep(1000);
}
} // namespace

int main(int argc, char **argv)
{
    std::atexit(awaitEndingPoolThreads);
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A program that ends from inside a wait ends its process there; a test
    // program goes on, and counts it.
    vb::setProcessEnd([] { ++testsupport::current().processEnds; });
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::FreshRootListener);
    return RUN_ALL_TESTS();
}
