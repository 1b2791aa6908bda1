/*
 * Loads the SQLite shared library at run time on the first open and resolves the functions this
 * layer calls into one Api table. It counts connections and unloads the library after the last
 * close. open, close and loaded take the library's mutex, so loading, counting and unloading
 * happen in order across threads.
 */
#include "platform/jet/SqliteLibrary.h"

#include "platform/jet/JetError.h"

#include <QString>

#include <dlfcn.h>

#include <mutex>

namespace jet::sqlite {

namespace {

constexpr const char *LibraryName = "libsqlite3.so.0";

struct Library {
    std::mutex mutex;
    void *handle = nullptr;
    // Loaded by this layer alone: the last close also shuts SQLite down,
    // so that unloading it leaves none of its memory behind. When the
    // program itself links SQLite, it stays loaded and is left running.
    bool own = false;
    // Handles handed out by open, failed opens included. The library is loaded exactly while this
    // is above zero.
    int connections = 0;
    Api api{};
};

Library &library()
{
    static Library *lib = new Library; // kept to the end: connections may close late
    return *lib;
}

// Stores the dlsym result as the slot's function pointer type and reports whether the name was
// found.
template <typename F> bool find(void *handle, const char *name, F &slot)
{
    slot = reinterpret_cast<F>(::dlsym(handle, name));
    return slot != nullptr;
}

// Under the lock, with no connection open.
void load(Library &lib)
{
    // RTLD_NOLOAD returns a handle only when the library is already in the process, as when the
    // program links it. In that case this layer does not own it.
    void *present = ::dlopen(LibraryName, RTLD_NOW | RTLD_NOLOAD);
    lib.own = present == nullptr;
    // RTLD_LOCAL keeps the library's symbols out of the global namespace.
    lib.handle = present ? present : ::dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) {
        const char *why = ::dlerror();
        throw Error(ErrEngineUnavailable, QStringLiteral("The database engine (%1) cannot be loaded: %2")
                                              .arg(QLatin1String(LibraryName), QString::fromLocal8Bit(why ? why : "")));
    }
    Api &a = lib.api;
    void *h = lib.handle;
    // The && chain stops at the first missing name.
    const bool all = find(h, "sqlite3_open_v2", a.open_v2) && find(h, "sqlite3_close_v2", a.close_v2) &&
                     find(h, "sqlite3_extended_result_codes", a.extended_result_codes) &&
                     find(h, "sqlite3_busy_timeout", a.busy_timeout) &&
                     find(h, "sqlite3_extended_errcode", a.extended_errcode) && find(h, "sqlite3_errmsg", a.errmsg) &&
                     find(h, "sqlite3_exec", a.exec) && find(h, "sqlite3_prepare_v2", a.prepare_v2) &&
                     find(h, "sqlite3_step", a.step) && find(h, "sqlite3_reset", a.reset) &&
                     find(h, "sqlite3_clear_bindings", a.clear_bindings) && find(h, "sqlite3_finalize", a.finalize) &&
                     find(h, "sqlite3_bind_text", a.bind_text) && find(h, "sqlite3_bind_int64", a.bind_int64) &&
                     find(h, "sqlite3_bind_double", a.bind_double) && find(h, "sqlite3_column_int64", a.column_int64) &&
                     find(h, "sqlite3_column_double", a.column_double) &&
                     find(h, "sqlite3_column_text", a.column_text) && find(h, "sqlite3_column_bytes", a.column_bytes) &&
                     find(h, "sqlite3_column_type", a.column_type) && find(h, "sqlite3_column_value", a.column_value) &&
                     find(h, "sqlite3_value_type", a.value_type) && find(h, "sqlite3_value_int64", a.value_int64) &&
                     find(h, "sqlite3_changes64", a.changes64) &&
                     find(h, "sqlite3_progress_handler", a.progress_handler) && find(h, "sqlite3_shutdown", a.shutdown);
    // The handle is closed and cleared, and the count is still zero, so the next open tries the
    // whole load again.
    if (!all) {
        ::dlclose(lib.handle);
        lib.handle = nullptr;
        throw Error(
            ErrEngineUnavailable,
            QStringLiteral("The database engine (%1) lacks a function it needs.").arg(QLatin1String(LibraryName)));
    }
}

// Under the lock, once the last connection has closed.
void unload(Library &lib)
{
    // Shut down only when this layer loaded the library.
    if (lib.own)
        lib.api.shutdown();
    ::dlclose(lib.handle);
    lib.handle = nullptr;
    // Clearing the table leaves no pointers into the unloaded library.
    lib.api = Api{};
}

} // namespace

int open(const char *path, sqlite3 **db, int flags)
{
    Library &lib = library();
    std::lock_guard guard(lib.mutex);
    // A load failure throws here, before the count is raised.
    if (lib.connections == 0)
        load(lib);
    ++lib.connections; // also for a failed open: its handle is closed like any other
    return lib.api.open_v2(path, db, flags, nullptr);
}

void close(sqlite3 *db)
{
    Library &lib = library();
    std::lock_guard guard(lib.mutex);
    // With no connection counted, there is no library to call into.
    if (lib.connections == 0)
        return;
    lib.api.close_v2(db);
    if (--lib.connections == 0)
        unload(lib);
}

// Reads the table without the lock; it is filled while a connection is open.
const Api &api() { return library().api; }

bool loaded()
{
    Library &lib = library();
    std::lock_guard guard(lib.mutex);
    return lib.handle != nullptr;
}

} // namespace jet::sqlite
