#pragma once

#include <cstdint>
#include <vector>

#include "services/page_store.h"

namespace ringsweep::page_runs {

// A page as the runs of equal pixels along its rows, top left first. A run of
// 1 to 15 pixels of a colour (0 to 15) is one byte, the colour in the low
// four bits and the length in the high four; any other run is a zero byte,
// the value and the length in two bytes, low byte first. A page of colours
// never takes more bytes than it has pixels, and the form is a page's alone:
// two pages have the same runs exactly when they have the same pixels.
void write(const Page& page, std::vector<std::uint8_t>& runs);

// Whether `runs`, as write() makes them, are those of `page`.
bool hold(const std::vector<std::uint8_t>& runs, const Page& page);

}  // namespace ringsweep::page_runs
