#pragma once

#include "monitor/controls/graph/PointTable.h"
#include "platform/gdi/Drawing.h"

#include <cstdint>
#include <vector>

// The state of one graph: its series, the ring of points, the page scrolling
// and the scale factors the layout derives.
struct GraphData {
    std::int32_t Cursors = 0;              // number of series
    std::int32_t Length = 0;               // samples per page
    std::int32_t Max = 0;                  // top of the value scale
    std::int32_t Min = 0;                  // bottom of the value scale
    std::vector<std::int32_t> CursorColor; // line colour per series
    std::vector<HPEN> Pens;                // one solid pen per series; an entry may be 0
    PointTable Points;                     // (series, slot 0 to 2 * Length)
    PointTable Snapshot;                   // copy of Points after every write, for the paint handler
    std::vector<std::int32_t> MaxValue;    // largest drawn value per series, never below 0
    std::int32_t RingPos = 0;              // next slot to write
    std::int16_t CurPage = 0;              // the page that receives new points
    bool Wrapped = false;                  // the pages scroll
    float PageLeft[2] = {0, 0};            // twips, kept in fractions
    std::int16_t PageWidth = 0;            // twips
    std::int32_t LeftMargin = 0;           // twips reserved for the axis labels
    float XStep = 0;                       // pixels between neighbouring samples
    float YScale = 0;                      // pixels per value unit
    std::int16_t BaseY = 0;                // pixel row of Min
    std::int16_t DrawnSeries = 0;          // series the paint handler draws
    bool Ready = false;
    bool Busy = false;
    bool LimitsLayout = false;
};
