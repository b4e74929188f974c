#pragma once

// Where the 320 x 200 picture goes in a window: it was made for 4:3 screens,
// so each of its pixels is 1.2 times as tall as it is wide.

namespace ringsweep {

struct Area {
  int x, y, width, height;
  friend bool operator==(const Area&, const Area&) = default;
};

// The largest centred 4:3 area of a `width` x `height` drawable.
Area fit_picture(int width, int height);

// The first client size on a desktop whose usable part is `usable_width` x
// `usable_height`: 960 x 720, larger in whole multiples of 320 x 240 on a
// large desktop, smaller (still 4:3) where 960 x 720 does not fit.
Area first_window_size(int usable_width, int usable_height);

}  // namespace ringsweep
