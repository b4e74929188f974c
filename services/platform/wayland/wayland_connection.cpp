/*
 * Runs one turn of libwayland's read sequence, on a given queue or the default one: prepare,
 * flush, poll, read or cancel, dispatch.
 */
#include "services/platform/wayland/wayland_connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>

namespace ringsweep {

namespace {

int prepare_read(wl_display* display, wl_event_queue* queue) {
  return queue ? wl_display_prepare_read_queue(display, queue) : wl_display_prepare_read(display);
}

int dispatch_pending(wl_display* display, wl_event_queue* queue) {
  return queue ? wl_display_dispatch_queue_pending(display, queue)
               : wl_display_dispatch_pending(display);
}

}  // namespace

bool exchange_events(wl_display* display, wl_event_queue* queue, int timeout_ms) {
  // Events already read are handled first: reading waits for a queue with none.
  while (prepare_read(display, queue) != 0) {
    if (dispatch_pending(display, queue) < 0) return false;
  }
  // EAGAIN means the socket is full: the unsent requests stay buffered for a later flush.
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display);
    return false;
  }
  pollfd connection{wl_display_get_fd(display), POLLIN, 0};
  if (poll(&connection, 1, timeout_ms) > 0) {
    if (wl_display_read_events(display) < 0) return false;
  } else {
    // A prepared read must end in a read or a cancel, or other reading threads would block. A
    // timeout is no failure.
    wl_display_cancel_read(display);
  }
  return dispatch_pending(display, queue) >= 0;
}

}  // namespace ringsweep
