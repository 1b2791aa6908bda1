#include "platform/inet/NetModule.h"

#include "platform/files/WriteAll.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

// The module's file, carried in the program (see CMakeLists.txt).
extern "C" const char vantrel_net_module[];
extern "C" const char vantrel_net_module_end[];

namespace inet::module {

namespace {

struct Loaded {
    const Api *api = nullptr;
    QString why;
};

QString systemError(const char *what)
{
    return QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

// Writes the module into an anonymous in-memory file and loads it from there.
Loaded load()
{
    Loaded loaded;
    const int fd = ::memfd_create("vantrel-net", MFD_CLOEXEC);
    if (fd < 0) {
        loaded.why = systemError("memfd_create");
        return loaded;
    }
    if (!hostio::writeAll(fd, vantrel_net_module, std::size_t(vantrel_net_module_end - vantrel_net_module))) {
        loaded.why = systemError("write");
        ::close(fd);
        return loaded;
    }
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    void *handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    // The loaded module keeps its own mappings; the descriptor is no longer needed.
    ::close(fd);
    if (!handle) {
        const char *error = ::dlerror();
        loaded.why = QString::fromLocal8Bit(error ? error : "dlopen failed");
        return loaded;
    }
    using Entry = const Api *(*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "vantrel_net_api"));
    const Api *api = entry ? entry() : nullptr;
    if (!api || api->version != ApiVersion || !api->newTransfer || !api->newSocket || !api->lookUp) {
        loaded.why = QStringLiteral("the network module does not match the program");
        return loaded; // never unloaded: nothing of it is used
    }
    loaded.api = api;
    return loaded;
}

} // namespace

const Api *api(QString *why)
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.api && why)
        *why = QStringLiteral("Network support could not be loaded (") + loaded.why + ')';
    return loaded.api;
}

} // namespace inet::module
