#pragma once
// What the terminal's answers to the start-up queries change in the look of the screen: a
// light background picks the light theme (unless the user chose one), a line character drawn
// two cells wide switches the lines to ASCII.

#include "state/look.hpp"
#include "term/event.hpp"

namespace tickerloom {

// The relative luminance of a background colour (WCAG 2: the sRGB channels linearised, then
// 0.2126 R + 0.7152 G + 0.0722 B), from 0 for black to 1 for white.
double relative_luminance(const term::BackgroundColorEvent& colour);

// Whether event is an answer to a query rather than input from the user.
bool is_terminal_answer(const term::Event& event);

// Reads the answers of one run into the look. The caller holds the state's lock.
class TerminalAnswers {
 public:
  // line_width_asked: the start-up queries asked how wide a line character is drawn.
  explicit TerminalAnswers(bool line_width_asked) : line_width_pending_(line_width_asked) {}

  // Applies an answer (is_terminal_answer) to look. Only the first cursor report from the
  // query's row counts for the line width: it answers our query; later ones answer nobody's.
  // True when the screen must be written afresh: the frames before drew two-cell line
  // characters where one cell was counted, so the screen is not what they drew.
  bool apply(const term::Event& answer, Look& look);

 private:
  bool line_width_pending_;  // the line-width query is asked and not yet answered
};

}  // namespace tickerloom
