#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct wl_output;
struct wl_registry;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace ringsweep {

// The compositor's outputs as the window needs them: the size a first
// window is chosen from, the refresh rate that paces the pages, and the
// buffer scale of the outputs the window's surface is on, followed as they
// change.
class WaylandOutputs {
 public:
  WaylandOutputs() = default;
  WaylandOutputs(const WaylandOutputs&) = delete;
  WaylandOutputs& operator=(const WaylandOutputs&) = delete;
  ~WaylandOutputs();

  // The registry's wl_output global `name`, and its going away.
  void add(wl_registry* registry, std::uint32_t name, std::uint32_t version);
  void remove(std::uint32_t name);
  // The manager of the outputs' logical sizes, when the compositor has one:
  // on a fractional scale an output's mode divided by its (whole) scale is
  // not the size windows are laid out in.
  void take_manager(zxdg_output_manager_v1* manager);

  // The window's surface entered or left `output`.
  void entered(wl_output* output);
  void left(wl_output* output);

  // The first output's size in the compositor's units; 0 x 0 without one.
  int usable_width() const;
  int usable_height() const;
  // The refresh rate in Hz of an output the surface is on (else of the first
  // output); 0 when none says.
  double refresh_rate() const;
  // The largest scale of the outputs the surface is on, so that none of
  // them shows the picture stretched; until it enters one, the first
  // output's.
  int scale() const;
  // Whether scale() has changed since the last call.
  bool take_scale_change();

 private:
  struct Output {
    WaylandOutputs* owner;
    std::uint32_t name;
    wl_output* output = nullptr;
    zxdg_output_v1* logical = nullptr;
    int scale = 1, coming_scale = 1;
    int mode_width = 0, mode_height = 0, refresh_mhz = 0;
    int logical_width = 0, logical_height = 0;
    bool entered = false;
  };

  const Output* first() const;
  void follow_logical_size(Output& output);
  static void mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                   std::int32_t height, std::int32_t refresh);
  static void scaled(void* data, wl_output*, std::int32_t factor);
  static void done(void* data, wl_output*);
  static void logical_size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height);

  zxdg_output_manager_v1* manager_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  int reported_scale_ = 1;
};

}  // namespace ringsweep
