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
    QString From;   // Windows path
    QString To;     // Windows path; empty: delete From
    bool Replace = false;
};

// The moves waiting for the next restart, in the order they were recorded.
QList<PendingMove> PendingMoves();

// Carries out every pending move in order and empties the list; a move that
// fails is dropped, as the system does at boot. A replaced program that is
// still running keeps running from its old file. Returns the number of moves
// done. Safe to call from two processes at once: the list is locked.
int RunPendingMoves();

} // namespace winfile
