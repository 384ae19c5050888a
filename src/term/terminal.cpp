#include "term/terminal.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "term/diff.hpp"

namespace term {
namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClearScreen = "\x1b[2J";

std::string system_message(int error) { return std::system_category().message(error); }

Rect full_area(Size size) { return Rect{0, 0, size.columns, size.rows}; }

}  // namespace

Result<Size> terminal_size(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return fail(system_message(errno));
  return Size{ws.ws_col, ws.ws_row};
}

Result<Terminal> Terminal::create(int fd) {
  return create(fd, [fd] { return terminal_size(fd); });
}

Result<Terminal> Terminal::create(int fd, SizeQuery query) {
  auto size = query();
  if (!size) return tl::unexpected(size.error());
  return Terminal(fd, std::move(query), *size);
}

Terminal::Terminal(int fd, SizeQuery query, Size size)
    : fd_(fd),
      size_query_(std::move(query)),
      front_(Buffer::empty(full_area(size))),
      back_(Buffer::empty(full_area(size))) {}

Terminal::Terminal(Terminal&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_query_(std::move(other.size_query_)),
      front_(std::move(other.front_)),
      back_(std::move(other.back_)),
      out_(std::move(other.out_)),
      full_redraw_(other.full_redraw_),
      cursor_hidden_(std::exchange(other.cursor_hidden_, false)) {}

Terminal& Terminal::operator=(Terminal&& other) noexcept {
  if (this != &other) {
    restore_cursor();
    fd_ = std::exchange(other.fd_, -1);
    size_query_ = std::move(other.size_query_);
    front_ = std::move(other.front_);
    back_ = std::move(other.back_);
    out_ = std::move(other.out_);
    full_redraw_ = other.full_redraw_;
    cursor_hidden_ = std::exchange(other.cursor_hidden_, false);
  }
  return *this;
}

Terminal::~Terminal() { restore_cursor(); }

void Terminal::restore_cursor() noexcept {
  if (!cursor_hidden_) return;
  if (auto shown = show_cursor(); !shown) {
    const std::string line = "Failed to show the cursor: " + shown.error().message + "\n";
    std::fputs(line.c_str(), stderr);
  }
  cursor_hidden_ = false;
}

Result<bool> Terminal::start_frame() {
  auto size = size_query_();
  if (!size) return tl::unexpected(size.error());
  const Rect area = full_area(*size);
  if (area != front_.area()) {
    front_.resize(area);
    back_.resize(area);
    full_redraw_ = true;
  }
  band_top_ = band_bottom_ = 0;
  return full_redraw_;
}

Buffer& Terminal::redraw_rows(int top, int bottom) {
  const Rect area = back_.area();
  band_top_ = std::clamp(top, area.top(), area.bottom());
  band_bottom_ = std::clamp(bottom, band_top_, area.bottom());
  if (band_top_ == area.top() && band_bottom_ == area.bottom()) {
    back_.reset();
  } else {
    back_.reset_rows(band_top_, band_bottom_);
  }
  return back_;
}

Result<void> Terminal::finish_frame() {
  const Rect area = back_.area();
  const bool whole = band_top_ == area.top() && band_bottom_ == area.bottom();
  out_.assign(kHideCursor);
  if (full_redraw_) {
    // Only a whole frame can repaint an unknown screen; a caller that drew less is told so by
    // start_frame and the screen stays unknown until it draws everything.
    if (!whole) return write_all(out_);
    out_ += kClearScreen;
    append_full(back_, out_);
  } else if (band_top_ < band_bottom_) {
    append_diff_rows(front_, back_, band_top_, band_bottom_, out_);
  }
  if (whole) {
    std::swap(front_, back_);
  } else {
    front_.swap_rows(back_, band_top_, band_bottom_);
  }
  band_top_ = band_bottom_ = 0;
  // Whatever part of the frame reached the screen, the cursor may now be hidden.
  cursor_hidden_ = true;
  auto written = write_all(out_);
  // After a failed write the screen content is unknown; the next frame starts over.
  full_redraw_ = !written;
  return written;
}

Result<void> Terminal::show_cursor() {
  auto written = write_all(kShowCursor);
  if (written) cursor_hidden_ = false;
  return written;
}

Result<void> Terminal::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A non-blocking descriptor: wait until it takes more.
      pollfd pfd{fd_, POLLOUT, 0};
      if (::poll(&pfd, 1, -1) >= 0 || errno == EINTR) continue;
    }
    return fail(system_message(errno));
  }
  return {};
}

}  // namespace term
