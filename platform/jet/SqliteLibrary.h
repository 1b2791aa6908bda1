#pragma once

#include <sqlite3.h>

// The SQLite library, loaded while a connection is open and unloaded when
// the last one closes. The history is written once every few minutes and
// read when asked for; between those the library's code need not stay in
// the program's memory.
namespace jet::sqlite {

// The library's functions that the engine calls.
struct Api {
    decltype(&::sqlite3_open_v2) open_v2;
    decltype(&::sqlite3_close_v2) close_v2;
    decltype(&::sqlite3_extended_result_codes) extended_result_codes;
    decltype(&::sqlite3_busy_timeout) busy_timeout;
    decltype(&::sqlite3_extended_errcode) extended_errcode;
    decltype(&::sqlite3_errmsg) errmsg;
    decltype(&::sqlite3_exec) exec;
    decltype(&::sqlite3_prepare_v2) prepare_v2;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_reset) reset;
    decltype(&::sqlite3_clear_bindings) clear_bindings;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_bind_text) bind_text;
    decltype(&::sqlite3_bind_int64) bind_int64;
    decltype(&::sqlite3_bind_double) bind_double;
    decltype(&::sqlite3_column_int64) column_int64;
    decltype(&::sqlite3_column_double) column_double;
    decltype(&::sqlite3_column_text) column_text;
    decltype(&::sqlite3_column_bytes) column_bytes;
    decltype(&::sqlite3_column_type) column_type;
    decltype(&::sqlite3_column_value) column_value;
    decltype(&::sqlite3_value_type) value_type;
    decltype(&::sqlite3_value_int64) value_int64;
    decltype(&::sqlite3_changes64) changes64;
    decltype(&::sqlite3_progress_handler) progress_handler;
    decltype(&::sqlite3_shutdown) shutdown;
};

// Opens a connection as sqlite3_open_v2 does, loading the library first when
// no connection is open. Throws jet::Error when the library cannot be
// loaded; when the open itself fails, *db is handled as sqlite3_open_v2
// leaves it and must be closed with close().
int open(const char *path, sqlite3 **db, int flags);

// Closes a connection whose statements are all finalized; the last one
// closed unloads the library.
void close(sqlite3 *db);

// The functions, valid while a connection is open.
const Api &api();

// Whether the library is loaded by this layer at the moment (for tests).
bool loaded();

} // namespace jet::sqlite
