#pragma once

#include <vector>

#include "services/page_store.h"

namespace ringsweep {

// A look into the display from outside the program: what the tests and the
// benchmarks check and the icon generator draws from. The program itself
// never looks.

// What the display holds.
const PageStore& page_store();
int active_page();
// The source of the latest copy_page that copied anything; -1 before the first.
int last_copy_source();

// Records every plot_point call into `sink` while it is set (nullptr stops).
struct PlottedPoint {
  float x, y;
  int colour;
  int page;    // the active page it went to
  bool drawn;  // false when it fell off the screen
};
void trace_plots(std::vector<PlottedPoint>* sink);

}  // namespace ringsweep
