/*
 * Shows pages in a Win32 window and turns that window's messages into key strings, new layouts and
 * the end of the run. Each page is scaled into a bitmap in memory as large as the client area;
 * only the changed part is then copied to the window, and repaints copy from the same bitmap.
 * Posted messages are handled only when show, poll_key or a wait drains the queue, so the window
 * responds as long as the caller keeps coming back to these. The bitmap, its size and the
 * picture's place in it change together in lay_out, which any drain may trigger.
 */
#include "services/platform/windows/window.h"

#include <algorithm>
#include <string>

#include "services/platform/windows/standard_streams.h"
#include "services/platform/windows/window_keys.h"

namespace ringsweep::windows {

namespace {

constexpr wchar_t window_class[] = L"ringsweep";
constexpr DWORD windowed_style = WS_OVERLAPPEDWINDOW;
constexpr int program_icon = 1;  // the icon's number in the program's resources

double display_refresh_rate() {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  // A frequency of 0 or 1 stands for the hardware's default rate, not a real one, so both give 60,
  // as does a failed query.
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
    return mode.dmDisplayFrequency;
  return 60;
}

}  // namespace

WindowPlatform::WindowPlatform() {
  // Settled once for the whole run: when this is filled, poll_key reads from it alone and key
  // presses in the window only toggle fullscreen.
  if (input_is_redirected()) redirected_.emplace();
  // GetWindowPlacement, called in toggle_fullscreen, needs the length filled in beforehand.
  windowed_.length = sizeof windowed_;
}

WindowPlatform::~WindowPlatform() {
  close();
}

void WindowPlatform::write_line(std::string_view text) {
  // A program with a window has no console: the line goes only to a
  // redirected standard output.
  if (!output_is_redirected()) return;
  if (!write_output(std::string(text) + "\r\n")) {
    write_error("ringsweep: cannot write the start-up line\n");
  }
}

void WindowPlatform::open_display() {
  // Real pixels, so that the picture stays crisp on a scaled desktop.
  SetProcessDPIAware();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = procedure;
  type.hInstance = instance;
  type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(program_icon));
  type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  type.lpszClassName = window_class;
  if (!RegisterClassExW(&type)) fail("cannot register the window class");

  // These values stay in force when the work area cannot be queried.
  RECT usable{0, 0, 1024, 768};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &usable, 0);
  const Area client = first_window_size(usable.right - usable.left, usable.bottom - usable.top);
  // AdjustWindowRectEx grows the client rectangle outwards by the frame, so left and top go
  // negative and the outer size must be taken as differences.
  RECT outer{0, 0, client.width, client.height};
  AdjustWindowRectEx(&outer, windowed_style, FALSE, 0);
  const int outer_width = outer.right - outer.left, outer_height = outer.bottom - outer.top;
  const int usable_width = usable.right - usable.left, usable_height = usable.bottom - usable.top;
  // Centres the window in the work area: 1920 usable and 1000 outer give an offset of 460. A
  // window larger than the area starts at its top left corner, so the title bar stays within
  // reach.
  const int x = usable.left + std::max(0, (usable_width - outer_width) / 2);
  const int y = usable.top + std::max(0, (usable_height - outer_height) / 2);
  // The last argument reaches procedure in WM_NCCREATE. Messages sent during this call get default
  // handling, as window_ is still null.
  window_ = CreateWindowExW(0, window_class, L"ringsweep", windowed_style, x, y, outer_width,
                            outer_height, nullptr, nullptr, instance, this);
  if (!window_) fail("cannot open the window");
  pacer_ = FramePacer(display_refresh_rate());
  ShowWindow(window_, SW_SHOWNORMAL);
  // Called outright because a WM_SIZE sent during creation did not reach handle, and the bitmap
  // must exist before the first page.
  lay_out();
  show(Page{});
}

void WindowPlatform::show(const Page& page) {
  // Comes first because a resize handled here replaces pixels_, width_ and fitted_, which the loop
  // below relies on.
  take_pending_messages();
  if (pixels_) {
    GdiFlush();  // GDI is done with the pixels before they change
    RECT changed{};
    for (const Area& area : scaler_.changed_areas(on_view_, page)) {
      // Areas are relative to the fitted picture. With fitted_ at (100, 0) and width_ 1000, area
      // (20, 10) starts at client pixel (120, 10), word 10120 of the bitmap.
      const int x = fitted_.x + area.x, y = fitted_.y + area.y;
      scaler_.scale_area(page, area, pixels_ + static_cast<std::ptrdiff_t>(y) * width_ + x, width_);
      const RECT part{x, y, x + area.width, y + area.height};
      // UnionRect ignores an empty rectangle, so the first part does not stretch the union to the
      // client area's corner.
      UnionRect(&changed, &changed, &part);
    }
    // One copy for the whole change, so that the page goes on view at once.
    if (!IsRectEmpty(&changed)) send(changed);
  }
  // Recorded even with no bitmap (minimised), so that lay_out draws the latest page on restoring;
  // and before the wait, as a resize during it redraws from on_view_.
  on_view_ = page;
  wait_until(pacer_.hold_until(Clock::now()));
}

KeyPoll WindowPlatform::poll_key(KeyLook look) {
  // Needed with redirected keys too: otherwise a program that only polls would leave the window
  // frozen and its closing unnoticed.
  take_pending_messages();
  if (redirected_) return redirected_->poll();
  if (std::optional<std::string> key = window_keys_.take(look)) {
    return {KeyPoll::Kind::key, std::move(*key)};
  }
  return {};
}

void WindowPlatform::pause_for(std::chrono::milliseconds duration) {
  pacer_.pausing();
  wait_until(Clock::now() + duration, /*enter_or_escape_ends_it=*/true);
}

void WindowPlatform::end_process(int status, std::string_view message) {
  close();
  exit_process(status, message);
}

LRESULT CALLBACK WindowPlatform::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* self = reinterpret_cast<WindowPlatform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Default handling applies before WM_NCCREATE has stored the pointer, until CreateWindowExW has
  // returned, and once close has cleared window_.
  if (!self || self->window_ != window) return DefWindowProcW(window, message, w, l);
  return self->handle(message, w, l);
}

LRESULT WindowPlatform::handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CLOSE:
      // Returning 0 also keeps the default handling from destroying the window while this object
      // still uses it.
      closing_ = true;  // ended once the message has been handled
      return 0;
    case WM_SIZE:
      lay_out();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the picture and its bars cover the whole client area
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint and EndPaint run even without a bitmap, since they mark the area as painted;
      // without them WM_PAINT would keep coming.
      const HDC screen = BeginPaint(window_, &paint);
      const RECT& r = paint.rcPaint;
      if (memory_)
        BitBlt(screen, r.left, r.top, r.right - r.left, r.bottom - r.top, memory_, r.left, r.top,
               SRCCOPY);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_KEYDOWN:
      key_pressed(w, l, false);
      return 0;
    case WM_SYSKEYDOWN:
      if (w != VK_RETURN) break;  // Alt+F4 and the window menu are the system's
      key_pressed(w, l, true);
      return 0;
    case WM_SYSCHAR:
      if (w == '\r') return 0;  // Alt+Enter, taken: no warning beep
      break;
    case WM_CHAR:
      if (std::optional<std::string> key = character_key(static_cast<unsigned>(w));
          key && !redirected_) {
        // Bit 30 is set when the key was already down, which marks an auto-repeat.
        if (l & (1 << 30)) {
          window_keys_.push_repeat(*key);
        } else {
          window_keys_.push(*key);
        }
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, w, l);
}

void WindowPlatform::key_pressed(WPARAM virtual_key, LPARAM flags, bool alt) {
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool repeat = (flags & (1 << 30)) != 0;  // the key was down already
  const WindowKey key = key_down(static_cast<unsigned>(virtual_key), alt, ctrl);
  if (key.kind == WindowKey::Kind::fullscreen_toggle) {
    // A held Alt+Enter or F11 toggles once, not at the repeat rate.
    if (!repeat) toggle_fullscreen();
  } else if (key.kind == WindowKey::Kind::key && !redirected_) {
    if (repeat) {
      window_keys_.push_repeat(key.key);
    } else {
      window_keys_.push(key.key);
    }
  }
}

void WindowPlatform::take_pending_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Posts a WM_CHAR for a key press that makes a character; this same loop then picks it up.
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Checked after the loop, outside the window procedure; end_process does not return.
  if (closing_) end_process(0, {});
}

void WindowPlatform::wait_until(Clock::time_point deadline, bool enter_or_escape_ends_it) {
  take_pending_messages();
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    // Redirected runs put nothing in window_keys_, so their pauses last in full.
    if (enter_or_escape_ends_it && window_keys_.holds_enter_or_escape()) return;
    // Rounded up: 0.4 ms left becomes 1 ms, where rounding down to 0 would spin until the
    // deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    // MWMO_INPUTAVAILABLE makes the wait return for input already in the queue, even if an earlier
    // look has seen it.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    take_pending_messages();
  }
}

void WindowPlatform::lay_out() {
  if (!window_) return;
  RECT client{};
  GetClientRect(window_, &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  // A call at an unchanged size keeps the bitmap and only redraws it.
  if (width != width_ || height != height_ || !memory_) {
    if (memory_) {
      // GDI does not delete a bitmap still selected into a device context, so the earlier one goes
      // back first.
      SelectObject(memory_, bitmap_before_);
      DeleteObject(bitmap_);
      DeleteDC(memory_);
    }
    memory_ = nullptr;
    bitmap_ = nullptr;
    pixels_ = nullptr;
    width_ = width;
    height_ = height;
    if (width <= 0 || height <= 0) return;  // minimised
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;  // top row first, as the scaler writes
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;  // the scaler's 0xAARRGGBB words, as they are
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC screen = GetDC(window_);
    memory_ = CreateCompatibleDC(screen);
    bitmap_ = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(window_, screen);
    if (!memory_ || !bitmap_) fail("cannot make the window's picture");
    bitmap_before_ = SelectObject(memory_, bitmap_);
    pixels_ = static_cast<std::uint32_t*>(bits);
  }
  GdiFlush();
  // Blackens everything, so that no remains of an earlier layout show in the bars.
  std::fill(pixels_, pixels_ + static_cast<std::ptrdiff_t>(width_) * height_, 0xff000000u);
  fitted_ = fit_picture(width_, height_);
  scaler_.resize(fitted_.width, fitted_.height);
  if (fitted_.width > 0 && fitted_.height > 0) {
    scaler_.scale(on_view_, pixels_ + static_cast<std::ptrdiff_t>(fitted_.y) * width_ + fitted_.x,
                  width_);
  }
  InvalidateRect(window_, nullptr, FALSE);
}

void WindowPlatform::send(const RECT& area) {
  const HDC screen = GetDC(window_);
  BitBlt(screen, area.left, area.top, area.right - area.left, area.bottom - area.top, memory_,
         area.left, area.top, SRCCOPY);
  ReleaseDC(window_, screen);
}

void WindowPlatform::toggle_fullscreen() {
  if (!fullscreen_) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // Saved only on the way in, for the way back; if either query fails, the window stays as it
    // is.
    if (!GetWindowPlacement(window_, &windowed_) ||
        !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
      return;
    }
    const RECT& m = monitor.rcMonitor;
    SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(window_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else {
    SetWindowLongPtrW(window_, GWL_STYLE, windowed_style | WS_VISIBLE);
    SetWindowPlacement(window_, &windowed_);
    // Makes the system apply the new frame style without disturbing the position and size just
    // restored.
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
  }
  fullscreen_ = !fullscreen_;
  lay_out();
}

// Does nothing the second time, so end_process and the destructor may both call it.
void WindowPlatform::close() {
  if (window_) {
    const HWND window = window_;
    window_ = nullptr;  // no more messages reach `handle`
    DestroyWindow(window);
  }
  if (memory_) {
    SelectObject(memory_, bitmap_before_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
    memory_ = nullptr;
  }
}

void WindowPlatform::fail(const char* what) {
  end_process(1, std::string("ringsweep: ") + what);
}

}  // namespace ringsweep::windows
