#pragma once

#include <cstdint>

#include "services/page_store.h"

namespace ringsweep {

// The paged 320 x 200 16-colour display. Drawing goes to the active page;
// whatever page 0 holds is on view. A value outside a service's range ends
// the run with "Illegal function call".

// The 320 x 200 16-colour mode with its eight pages, the only graphics mode.
inline constexpr std::int16_t graphics_mode = 7;

// The first call leaves text mode with all pages blank, later calls only
// choose the pages.
void select_screen(std::int16_t mode, std::int16_t colour_switch, std::int16_t active_page,
                   std::int16_t visible_page);
void copy_page(std::int16_t source, std::int16_t destination);
// Blanks the text screen before the first select_screen, the active page after.
void clear_screen();
void set_foreground(std::int16_t colour);
// Lays the world window over the pixel grid; flag 0 makes y grow upward.
void set_world_window(float x1, float y1, float x2, float y2, std::int16_t flag);
// Sets the pixel that the world point falls on, if it is on the screen.
void plot_point(float x, float y, std::int16_t colour);

// Back to text mode with every page blank; done once as the run starts.
void reset_display();

}  // namespace ringsweep
