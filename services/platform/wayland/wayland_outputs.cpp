/*
 * Keeps one record for each bound compositor output and answers the window's questions about size,
 * refresh rate and scale from those records. Listener callbacks fill a record in through its own
 * address, so the records live on the heap and stay put while the list grows. A new scale is held
 * back until the output's done event, whereas modes and logical sizes count at once. The output
 * global and the logical-size manager may arrive in either order. Refresh rate and scale prefer
 * outputs the surface has entered and fall back to the first in the list, while the usable size
 * comes from the first alone.
 */
#include "services/platform/wayland/wayland_outputs.h"

#include <wayland-client.h>
#include <xdg-output-unstable-v1-client-protocol.h>

#include <algorithm>

namespace ringsweep {

namespace {

// Every slot of a listener needs a function, because libwayland aborts on an event whose handler
// is null.
void ignore_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, const char*, const char*, std::int32_t) {}
void ignore_text(void*, wl_output*, const char*) {}
void ignore_position(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void ignore_done(void*, zxdg_output_v1*) {}
void ignore_logical_text(void*, zxdg_output_v1*, const char*) {}

}  // namespace

WaylandOutputs::~WaylandOutputs() {
  for (const std::unique_ptr<Output>& o : outputs_) {
    if (o->logical) zxdg_output_v1_destroy(o->logical);
    wl_output_destroy(o->output);
  }
  if (manager_) zxdg_output_manager_v1_destroy(manager_);
}

void WaylandOutputs::add(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
  // Version 2 is the first to tell the scale.
  if (version < 2) return;
  static const wl_output_listener listener = {ignore_geometry,       &WaylandOutputs::mode,
                                              &WaylandOutputs::done, &WaylandOutputs::scaled,
                                              ignore_text,           ignore_text};
  // The record's address becomes the listener's data below, so it must outlive the proxy and never
  // move.
  auto output = std::make_unique<Output>(Output{this, name});
  // Capped at 4 because the listener's six handlers cover the events up to that version; a higher
  // one could bring events without a handler.
  output->output = static_cast<wl_output*>(
      wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 4)));
  wl_output_add_listener(output->output, &listener, output.get());
  if (manager_) follow_logical_size(*output);
  outputs_.push_back(std::move(output));
}

void WaylandOutputs::remove(std::uint32_t name) {
  // A name that was never added, such as an output below version 2, matches nothing. A removed
  // output takes its entered flag with it, so scale() may change here.
  std::erase_if(outputs_, [&](const std::unique_ptr<Output>& o) {
    if (o->name != name) return false;
    if (o->logical) zxdg_output_v1_destroy(o->logical);
    wl_output_destroy(o->output);
    return true;
  });
}

void WaylandOutputs::take_manager(zxdg_output_manager_v1* manager) {
  manager_ = manager;
  // Catches up on outputs added before the manager came; add() handles the later ones.
  for (const std::unique_ptr<Output>& o : outputs_) follow_logical_size(*o);
}

void WaylandOutputs::follow_logical_size(Output& output) {
  static const zxdg_output_v1_listener listener = {ignore_position, &WaylandOutputs::logical_size,
                                                   ignore_done, ignore_logical_text,
                                                   ignore_logical_text};
  output.logical = zxdg_output_manager_v1_get_xdg_output(manager_, output.output);
  zxdg_output_v1_add_listener(output.logical, &listener, &output);
}

void WaylandOutputs::mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                          std::int32_t height, std::int32_t refresh) {
  // A compositor may also list modes that are not in use, and those must not overwrite the current
  // one.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* output = static_cast<Output*>(data);
  output->mode_width = width;
  output->mode_height = height;
  output->refresh_mhz = refresh;
}

void WaylandOutputs::scaled(void* data, wl_output*, std::int32_t factor) {
  // At least 1, since the usable size is divided by it.
  static_cast<Output*>(data)->coming_scale = std::max(factor, 1);
}

// An output's properties come in a batch that this ends.
void WaylandOutputs::done(void* data, wl_output*) {
  auto* output = static_cast<Output*>(data);
  output->scale = output->coming_scale;
}

void WaylandOutputs::logical_size(void* data, zxdg_output_v1*, std::int32_t width,
                                  std::int32_t height) {
  auto* output = static_cast<Output*>(data);
  output->logical_width = width;
  output->logical_height = height;
}

void WaylandOutputs::entered(wl_output* output) {
  for (const std::unique_ptr<Output>& o : outputs_) {
    if (o->output == output) o->entered = true;
  }
}

void WaylandOutputs::left(wl_output* output) {
  for (const std::unique_ptr<Output>& o : outputs_) {
    if (o->output == output) o->entered = false;
  }
}

const WaylandOutputs::Output* WaylandOutputs::first() const {
  return outputs_.empty() ? nullptr : outputs_.front().get();
}

int WaylandOutputs::usable_width() const {
  const Output* o = first();
  if (!o) return 0;
  // A mode 3840 wide at scale 2 gives 1920, but under a fractional scale of 1.5 the logical width
  // of 2560 is the one to use.
  return o->logical_width > 0 ? o->logical_width : o->mode_width / o->scale;
}

int WaylandOutputs::usable_height() const {
  const Output* o = first();
  if (!o) return 0;
  return o->logical_height > 0 ? o->logical_height : o->mode_height / o->scale;
}

double WaylandOutputs::refresh_rate() const {
  const Output* shown_on = first();
  for (const std::unique_ptr<Output>& o : outputs_) {
    if (o->entered) {
      shown_on = o.get();
      break;
    }
  }
  // The mode's rate is in millihertz: 59940 becomes 59.94.
  return shown_on ? shown_on->refresh_mhz / 1000.0 : 0;
}

int WaylandOutputs::scale() const {
  // Scales are never below 1, so 0 can stand for no output entered.
  int largest = 0;
  for (const std::unique_ptr<Output>& o : outputs_) {
    if (o->entered) largest = std::max(largest, o->scale);
  }
  if (largest > 0) return largest;
  const Output* o = first();
  return o ? o->scale : 1;
}

bool WaylandOutputs::take_scale_change() {
  const int now = scale();
  // Compares with the last scale reported, at first 1: a change that is undone between two calls
  // goes unreported, and a first scale of 1 is no change.
  if (now == reported_scale_) return false;
  reported_scale_ = now;
  return true;
}

}  // namespace ringsweep
