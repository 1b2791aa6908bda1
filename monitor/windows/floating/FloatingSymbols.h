#pragma once

#include <QImage>

// The pictures of the floating window's three symbols: orange flame-tailed
// arrows on white, which the symbols cut away.
namespace FloatingSymbols {

// 13 x 18: the arrow pointing down (download).
QImage Download();
// 13 x 18: the same arrow pointing up (upload).
QImage Upload();
// 21 x 18: a narrower pair side by side, down and up (ping).
QImage Ping();

} // namespace FloatingSymbols
