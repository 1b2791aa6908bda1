#pragma once

#include <QString>

namespace winfile {

// The host path of the running program's file. A program whose file was
// deleted or replaced while it runs still names that file by its path (the
// system reports it as ".../Vantrel (deleted)"), so that its folder and name
// stay what they were at its start. Empty only when the system tells nothing.
QString runningProgramFile();

} // namespace winfile
