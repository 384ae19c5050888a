#include "ui/screen.hpp"

#include <mutex>

#include "term/layout.hpp"
#include "ui/scanner_table.hpp"
#include "ui/summary.hpp"

namespace tickerloom::ui {

void render_screen(Shared& shared, term::Buffer& frame) {
  const auto [summary, lower] =
      term::split_vertical(frame.area(), {term::Constraint::length(kSummaryHeight), term::Constraint::fill()});
  std::lock_guard lock(shared.m);
  render_summary(shared.app, summary, frame);
  render_table(shared.app, lower, frame);
}

}  // namespace tickerloom::ui
