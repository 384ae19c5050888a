/*
 * Turns symbol updates and drawn top rows into alerts, and answers what the screen and bell should
 * show of them at a given time. The checks all funnel into raise, which applies the cooldown and
 * then updates the log, highlight, border time, pending bell and version together. The const
 * queries compare stored end times with the caller's now, so marks expire without a timer. There
 * is no locking here, so callers must serialise access.
 */
#include "state/alerts.hpp"

#include <algorithm>

#include "state/symbol_map.hpp"

namespace tickerloom {

std::string_view event_text(AlertEvent event) {
  switch (event) {
    case AlertEvent::NewHigh:
      return "new high";
    case AlertEvent::TopRows:
      return "top 10";
    case AlertEvent::ScanEntry:
      return "enters scan";
  }
  return "";
}

static_assert(kTopRows == 10, "event_text names the top rows");

bool Alerts::check_new_high(SymbolId id, const SymbolRow& old, const SymbolRow& row, const AlertTime& now) {
  // A first hod (old had none) is where the day starts, not a new high.
  const bool higher = row.hodc > old.hodc || (old.hod > 0.0 && row.hod > old.hod);
  return higher && raise(id, row, AlertEvent::NewHigh, now);
}

bool Alerts::enter_scan(SymbolId id, const SymbolRow& row, const AlertTime& now) {
  return raise(id, row, AlertEvent::ScanEntry, now);
}

bool Alerts::check_top(const std::vector<ShownTop>& shown, const SymbolMap& rows, const AlertTime& now) {
  // The views point into the strings of shown, which outlive this call.
  std::vector<std::string_view> entered;  // in the order met, each symbol once
  for (const ShownTop& top : shown) {
    // Growing comes before the reference below is taken, since a resize may move the elements.
    if (top.pane >= tops_.size()) tops_.resize(top.pane + 1);
    std::optional<ShownTop>& last = tops_[top.pane];
    if (last && last->tab == top.tab && last->search == top.search) {
      for (const std::string& sym : top.syms) {
        if (std::find(last->syms.begin(), last->syms.end(), sym) != last->syms.end()) continue;
        if (std::find(entered.begin(), entered.end(), sym) == entered.end()) entered.push_back(sym);
      }
    }
  }
  bool raised = false;
  for (std::string_view sym : entered) {
    if (const std::optional<std::size_t> slot = rows.slot_of(sym)) {
      // raise stands left of the || so that it runs for every symbol; the other way round, the
      // first success would skip the rest.
      raised = raise(rows.id(*slot), rows.row(*slot), AlertEvent::TopRows, now) || raised;
    }
  }
  // Baselines change only after all comparisons, and also when nothing was raised, so a symbol
  // held back by its cooldown is not tried again while it stays in the top rows.
  for (const ShownTop& top : shown) tops_[top.pane] = top;
  return raised;
}

void Alerts::reset_top() { tops_.clear(); }

void Alerts::reset_top(std::size_t pane) {
  if (pane < tops_.size()) tops_[pane].reset();
}

void Alerts::clear_marks() {
  highlight_until_.clear();
  highlights_.clear();
  border_until_.reset();
  bell_due_ = false;
  ++version_;
}

bool Alerts::take_bell(SteadyTime now) {
  // A refusal leaves bell_due_ set: after a bell at 10.0 s, an alert at 10.5 s rings at the first
  // call from 12.0 s on.
  if (!bell_due_ || (last_bell_ && now - *last_bell_ < kBellInterval)) return false;
  bell_due_ = false;
  last_bell_ = now;
  return true;
}

bool Alerts::highlighted(SymbolId id, SteadyTime now) const {
  return id < highlight_until_.size() && highlight_until_[id] && now < *highlight_until_[id];
}

const Alert* Alerts::on_border(SteadyTime now) const {
  return border_until_ && now < *border_until_ && !log_.empty() ? &log_.front() : nullptr;
}

AlertDisplay Alerts::display(SteadyTime now) const {
  // Highlights are raised in time order and all last as long, so they also end in order.
  const auto first_on = std::partition_point(highlights_.begin(), highlights_.end(),
                                             [now](const Highlight& h) { return h.until <= now; });
  // Counts highlights, not symbols: one raised for two events within three seconds counts twice.
  return AlertDisplay{version_, static_cast<std::size_t>(highlights_.end() - first_on), on_border(now) != nullptr};
}

bool Alerts::raise(SymbolId id, const SymbolRow& row, AlertEvent event, const AlertTime& now) {
  if (id >= last_raised_.size()) last_raised_.resize(id + 1);
  std::optional<SteadyTime>& last = last_raised_[id][static_cast<std::size_t>(event)];
  // A refused alert does not restart the cooldown: after one at 0 s, a try at 59 s fails and one
  // at 60 s succeeds.
  if (last && now.at - *last < kAlertCooldown) return false;
  last = now.at;

  log_.push_front(Alert{row.sym, event, row.last, row.chg, row.rvol, now.at, now.clock});
  if (log_.size() > kAlertLogSize) log_.pop_back();

  drop_ended_highlights(now.at);
  const SteadyTime until = now.at + kRowHighlight;
  if (id >= highlight_until_.size()) highlight_until_.resize(id + 1);
  highlight_until_[id] = until;
  highlights_.push_back(Highlight{until, id});

  border_until_ = now.at + kBorderTime;
  bell_due_ = true;
  ++version_;
  ++raised_;
  return true;
}

void Alerts::drop_ended_highlights(SteadyTime now) {
  while (!highlights_.empty() && highlights_.front().until <= now) {
    // A symbol raised again since keeps its later highlight.
    std::optional<SteadyTime>& until = highlight_until_[highlights_.front().id];
    if (until && *until <= now) until.reset();
    highlights_.pop_front();
  }
}

}  // namespace tickerloom
