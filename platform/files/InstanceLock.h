#pragma once

#include <QString>

namespace winfile {

// The mark a running program leaves in the platform root, one per program
// name (letter case ignored), that tells a second start of it and anyone who
// asks that it runs. It is a lock on a folder, never on a file of its own: a
// folder, a named pipe or any other file put where such a lock file would be
// cannot hide a running program. The mark is kept in the root's folder "run",
// which only its owner may open; where something else stands in that folder's
// place (a file, a link, a folder of another user), it is kept on the root
// folder itself, and the obstacle is reported once. Opening never waits on
// what it finds.
class InstanceLock final {
public:
    enum Result {
        Taken,         // this object now holds the program's mark
        HeldByAnother, // another process (or another object) holds it
        Unavailable    // it cannot be kept here (reported once)
    };

    InstanceLock() = default;
    ~InstanceLock(); // lets go of the mark
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the mark of the program named name unless someone holds it; kept
    // until this object goes (a process's end lets go of it too).
    Result take(const QString &name);

    // Whether someone holds the mark of the program named name. A start that
    // is taking it at this very moment is waited for and seen.
    static bool isHeld(const QString &name);

private:
    int fd_ = -1;
};

} // namespace winfile
