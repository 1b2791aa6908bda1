#pragma once

#include <QLatin1String>
#include <QString>

// What the main window's files share about its design.
namespace formdesign {

// The window as designed, in twips.
inline constexpr int kFormWidth = 10200;
inline constexpr int kFormHeight = 6315;

// The fastest link whose figures the live view makes room for: 10 Gbit/s,
// in kilobits (of 1024) per second.
inline constexpr int kFastestLinkKbps = 9765625;

// The object name of a control array's member: "name(index)".
inline QString indexed(const char *name, int index) { return QString("%1(%2)").arg(QLatin1String(name)).arg(index); }

} // namespace formdesign
