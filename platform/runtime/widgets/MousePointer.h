#pragma once

#include <QImage>

#include <cstdint>

class QWidget;

namespace vb {

// The runtime's MousePointer numbers: 0 default (the parent's pointer),
// 1 arrow, 2 cross, 3 I-beam, 4 icon, 5 size, 6 NE-SW, 7 N-S, 8 NW-SE, 9 W-E,
// 10 up arrow, 11 hourglass, 12 no drop, 13 arrow and hourglass, 14 arrow and
// question mark, 15 size all, 99 custom (the MouseIcon picture).
constexpr std::int16_t vbDefault = 0;
constexpr std::int16_t vbSizeNS = 7;
constexpr std::int16_t vbCustom = 99;

// Gives the widget the pointer shape of a MousePointer number; 0, an unknown
// number and 99 without a MouseIcon give it back its parent's pointer.
void ApplyMousePointer(QWidget *widget, std::int16_t MousePointer, const QImage &MouseIcon = QImage());

} // namespace vb
