#pragma once

namespace ringsweep {

// Which of the program's looks at the keyboard a key poll is. A key typed by
// a person waits for the look that acts on it rather than being lost to one
// that cannot; the bytes of a redirected input take no notice of it, and
// each poll takes the next byte whichever look it is.
enum class KeyLook {
  drawing,      // acts on Enter; every other key is dropped
  pace,         // acts on Escape and the arrows; an Enter waits for the look after the pause
  after_pause,  // acts on Enter; Escape and the arrows wait for the next pace look
};

}  // namespace ringsweep
