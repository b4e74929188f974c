#pragma once

struct wl_display;
struct wl_event_queue;

namespace ringsweep {

// Sends what this process has asked the compositor for, waits up to
// `timeout_ms` for what it sends back, reads that into the queues it is for
// and handles the events of `queue` (the connection's default queue when
// null). False when the connection has failed.
bool exchange_events(wl_display* display, wl_event_queue* queue, int timeout_ms);

}  // namespace ringsweep
