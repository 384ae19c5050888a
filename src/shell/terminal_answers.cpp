#include "shell/terminal_answers.hpp"

#include <cmath>
#include <variant>

#include "term/startup_queries.hpp"

namespace tickerloom {

namespace {

// Above this the background is light: black text reads better on it than white.
constexpr double kLightLuminance = 0.5;

double linear(std::uint16_t channel) {
  const double c = channel / 65535.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double relative_luminance(const term::BackgroundColorEvent& colour) {
  return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

bool is_terminal_answer(const term::Event& event) {
  return std::holds_alternative<term::BackgroundColorEvent>(event) ||
         std::holds_alternative<term::CursorPositionEvent>(event);
}

bool TerminalAnswers::apply(const term::Event& answer, Look& look) {
  if (const auto* background = std::get_if<term::BackgroundColorEvent>(&answer)) {
    if (look.theme_chosen) return false;
    look.theme = relative_luminance(*background) > kLightLuminance ? Theme::Light : Theme::Dark;
    return false;
  }
  const auto* report = std::get_if<term::CursorPositionEvent>(&answer);
  if (report == nullptr || !line_width_pending_) return false;
  const auto cells = term::line_width_cells(*report);
  if (!cells) return false;  // a late answer to a query of the program before us, on another row
  line_width_pending_ = false;
  const bool ascii_before = look.ascii_lines;
  if (cells == 1) look.ascii_lines = false;
  if (cells == 2) look.ascii_lines = true;
  return look.ascii_lines != ascii_before;
}

}  // namespace tickerloom
