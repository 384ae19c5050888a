#pragma once
// The full-screen terminal object: two buffers, diffed, only changed cells written.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.hpp"
#include "term/buffer.hpp"
#include "term/rect.hpp"

namespace term {

// A terminal size in cells.
struct Size {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;

  bool operator==(const Size&) const = default;
};

// The size of the terminal behind fd (ioctl TIOCGWINSZ); the system's error text on failure.
Result<Size> terminal_size(int fd);

// Draws frames to a terminal over an output file descriptor it does not own. It writes
// nothing when created; every frame hides the cursor (frames never place one). Showing it
// again is part of leaving the screen mode (kScreenModes).
class Terminal {
 public:
  // How the terminal learns its size; tests inject their own.
  using SizeQuery = std::function<Result<Size>()>;

  // A terminal over fd, sized by terminal_size(fd).
  static Result<Terminal> create(int fd);
  // A terminal over fd, sized by query.
  static Result<Terminal> create(int fd, SizeQuery query);

  // Draws one frame: render(Buffer&) fills a freshly reset buffer covering the whole
  // terminal; then the changed cells are written after ESC[?25l, in one write. A
  // changed size clears the screen (ESC[2J) and writes every cell.
  template <class Render>
  Result<void> draw(Render&& render) {
    if (auto ready = start_frame(); !ready) return tl::unexpected(ready.error());
    std::forward<Render>(render)(redraw_rows(0, back_.area().height));
    return finish_frame();
  }

  // The same frame in steps, for a caller that draws under a lock and writes after releasing
  // it, and may redraw only some rows. start_frame() adapts to the current size and says
  // whether every row must be drawn (the size changed, or a failed write left the screen
  // unknown). redraw_rows(top, bottom) blanks those rows of the frame and returns it: only
  // they are compared and written, so cells drawn elsewhere are ignored; without that call
  // the frame repeats the last one and writes ESC[?25l alone. finish_frame() writes it.
  Result<bool> start_frame();
  Buffer& redraw_rows(int top, int bottom);
  Result<void> finish_frame();

  // Forgets what the screen shows, as after another program wrote over it or had the
  // terminal: the next start_frame asks for every row, and that frame clears the screen and
  // writes every cell.
  void invalidate() { full_redraw_ = true; }

  // Rings the terminal's bell (BEL), outside any frame.
  Result<void> bell();

  // The area of the last frame, at the size its start_frame asked (or the size read at
  // creation): the one size query of a frame, for callers that place input on the screen.
  Rect area() const { return front_.area(); }

 private:
  Terminal(int fd, SizeQuery query, Size size);

  int fd_ = -1;
  SizeQuery size_query_;
  Buffer front_;              // what the screen shows
  Buffer back_;               // the frame being drawn
  std::string out_;           // frame bytes, kept to reuse its memory
  bool full_redraw_ = false;  // the screen content is unknown: clear and write everything
  int band_top_ = 0;          // the rows [band_top_, band_bottom_) of this frame are redrawn
  int band_bottom_ = 0;
};

}  // namespace term
