#pragma once

#include <QString>

// The folder page's free-space text.
namespace setup::FreeSpace {

// "[523 MB free]" or "[1.50 GB free]" for the drive whose letter and colon
// begin the text (the drive list's text).
QString GetFreeSpaceText(const QString &Drive);

// The same text for a number of free bytes.
QString FreeSpaceText(double Bytes);

} // namespace setup::FreeSpace
