// The Wayland window's keyboard: taking the compositor's keymap, which the
// window does once before its first page, and one key press.

#include <benchmark/benchmark.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "services/platform/keys/key_queue.h"
#include "services/platform/posix/unique_fd.h"
#include "services/platform/wayland/wayland_keyboard.h"

namespace ringsweep {
namespace {

// The "us" keymap as a compositor sends it: compiled from the installed
// keyboard data, as text with its NUL in a memory file.
UniqueFd us_keymap(std::uint32_t& size) {
  xkb_context* context = xkb_context_new(static_cast<xkb_context_flags>(
      XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
  xkb_context_include_path_append(context, RINGSWEEP_XKB_DATA);
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  UniqueFd file;
  if (keymap) {
    std::unique_ptr<char, decltype(&std::free)> text(
        xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
    const std::string keymap_text = text.get();
    size = static_cast<std::uint32_t>(keymap_text.size() + 1);
    file.reset(memfd_create("keymap", MFD_CLOEXEC));
    if (write(file.get(), keymap_text.c_str(), size) != static_cast<ssize_t>(size)) file.reset();
  }
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return file;
}

void BM_TakeTheKeymap(benchmark::State& state) {
  std::uint32_t size = 0;
  const UniqueFd file = us_keymap(size);
  if (!file) state.SkipWithError("no \"us\" keymap in the keyboard data");
  KeyQueue keys;
  WaylandKeyboard keyboard(keys);
  for (auto _ : state) benchmark::DoNotOptimize(keyboard.take_keymap(file.get(), size));
}
BENCHMARK(BM_TakeTheKeymap)->Unit(benchmark::kMillisecond);

void BM_PressAndReleaseALetter(benchmark::State& state) {
  std::uint32_t size = 0;
  const UniqueFd file = us_keymap(size);
  KeyQueue keys;
  WaylandKeyboard keyboard(keys);
  if (!file || !keyboard.take_keymap(file.get(), size))
    state.SkipWithError("no \"us\" keymap in the keyboard data");
  const WaylandKeyboard::Clock::time_point now{};
  for (auto _ : state) {
    keyboard.key(KEY_K, true, now);
    keyboard.key(KEY_K, false, now);
    benchmark::DoNotOptimize(keys.take_all());
  }
}
BENCHMARK(BM_PressAndReleaseALetter);

}  // namespace
}  // namespace ringsweep
