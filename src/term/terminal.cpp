#include "term/terminal.hpp"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

#include "common/system_message.hpp"
#include "term/diff.hpp"
#include "term/write_all.hpp"

namespace term {
namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kClearScreen = "\x1b[2J";
// A frame that writes cells is sent as one synchronized update: terminals that know the mode
// show it at once instead of half-drawn, the others ignore it.
constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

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
  out_.assign(kBeginUpdate);
  out_ += kHideCursor;
  const std::size_t head = out_.size();
  if (full_redraw_) {
    // Only a whole frame can repaint an unknown screen; a caller that drew less is told so by
    // start_frame and the screen stays unknown until it draws everything.
    if (!whole) return write_all(fd_, kHideCursor);
    out_ += kClearScreen;
    append_full(back_, out_);
  } else if (band_top_ < band_bottom_) {
    append_diff_rows(front_, back_, band_top_, band_bottom_, out_);
  }
  if (out_.size() == head) {
    out_.erase(0, kBeginUpdate.size());  // no cell changed: the cursor hide alone
  } else {
    out_ += kEndUpdate;
  }
  if (whole) {
    std::swap(front_, back_);
  } else {
    front_.swap_rows(back_, band_top_, band_bottom_);
  }
  band_top_ = band_bottom_ = 0;
  auto written = write_all(fd_, out_);
  // After a failed write the screen content is unknown; the next frame starts over.
  full_redraw_ = !written;
  return written;
}

Result<void> Terminal::bell() { return write_all(fd_, "\a"); }

}  // namespace term
