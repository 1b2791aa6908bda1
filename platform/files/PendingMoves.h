#pragma once

#include "platform/files/SystemPaths.h"

#include <QList>
#include <QString>

// MoveFileExA and the system's list of file moves that wait for the next
// restart. This platform has no restart of its own: the list is carried out
// when either program starts (RunPendingMoves), which is also where a file
// that was in use while it was replaced finally changes.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;

// Moves a file (Windows paths). With MOVEFILE_DELAY_UNTIL_REBOOT nothing moves
// now: the move is appended to the pending list (an empty new name deletes the
// file then). Returns non-zero on success.
int MoveFileExA(const char *lpExistingFileName, const char *lpNewFileName, DWORD dwFlags);

namespace winfile {

struct PendingMove {
    QString From; // Windows path
    QString To;   // Windows path; empty: delete From
    bool Replace = false;
};

// The moves waiting for the next restart, in the order they were recorded.
QList<PendingMove> PendingMoves();

// Carries out every pending move in order and empties the list; a move that
// fails is dropped, as the system does at boot. A replaced program that is
// still running keeps running from its old file. Returns the number of moves
// done. Safe to call from two processes at once: the list is locked. What is
// not a list (a link, a named pipe, a folder, a device, a file of more than a
// megabyte) is left alone: nothing is carried out, and MoveFileExA records
// nothing, until it is moved away.
int RunPendingMoves();

// The same pass as a program's start, before it opens anything else. When the
// moves replace the running program's own file, the new file is run in this
// process's place with the same arguments (argv as main received it), so that
// the start runs the program now installed: its version, its folder, its
// instance. Returns when the program's file stays as it was, or when the new
// file cannot be started (the old program then runs on).
void RunPendingMovesAtStart(char **argv);

} // namespace winfile
