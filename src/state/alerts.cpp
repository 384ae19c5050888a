#include "state/alerts.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include <boost/container_hash/hash.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include "state/symbol_map.hpp"

namespace tickerloom {
namespace {

// Hashes a symbol given as a string or a view, so lookups need no string.
struct SymbolHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view sym) const noexcept { return boost::hash<std::string_view>{}(sym); }
};

template <class V>
using SymbolTable = boost::unordered_flat_map<std::string, V, SymbolHash, std::equal_to<>>;

}  // namespace

struct Alerts::BySymbol {
  SymbolTable<std::array<std::optional<SteadyTime>, 2>> last_raised;  // per event, for the cooldown
  SymbolTable<SteadyTime> highlight_until;  // the highlighted symbols and when each highlight ends
};

Alerts::Alerts() : by_symbol_(std::make_unique<BySymbol>()) {}

Alerts::Alerts(const Alerts& other)
    : log_(other.log_),
      by_symbol_(std::make_unique<BySymbol>(*other.by_symbol_)),
      highlights_(other.highlights_),
      border_until_(other.border_until_),
      top_(other.top_),
      bell_due_(other.bell_due_),
      last_bell_(other.last_bell_),
      version_(other.version_) {}

Alerts::Alerts(Alerts&& other) noexcept : Alerts() { *this = std::move(other); }

Alerts::~Alerts() = default;

Alerts& Alerts::operator=(const Alerts& other) {
  if (this != &other) *this = Alerts(other);
  return *this;
}

Alerts& Alerts::operator=(Alerts&& other) noexcept {
  log_ = std::move(other.log_);
  std::swap(by_symbol_, other.by_symbol_);  // other keeps a table, so it stays usable
  highlights_ = std::move(other.highlights_);
  border_until_ = other.border_until_;
  top_ = std::move(other.top_);
  bell_due_ = other.bell_due_;
  last_bell_ = other.last_bell_;
  version_ = other.version_;
  return *this;
}

std::string_view event_text(AlertEvent event) {
  switch (event) {
    case AlertEvent::NewHigh:
      return "new high";
    case AlertEvent::TopRows:
      return "top 10";
  }
  return "";
}

static_assert(kTopRows == 10, "event_text names the top rows");

bool Alerts::check_new_high(const SymbolRow& old, const SymbolRow& row, const AlertTime& now) {
  // A first hod (old had none) is where the day starts, not a new high.
  const bool higher = row.hodc > old.hodc || (old.hod > 0.0 && row.hod > old.hod);
  return higher && raise(row, AlertEvent::NewHigh, now);
}

bool Alerts::check_top(const ShownTop& shown, const SymbolMap& rows, const AlertTime& now) {
  bool raised = false;
  if (top_ && top_->tab == shown.tab && top_->search == shown.search) {
    for (const std::string& sym : shown.syms) {
      if (std::find(top_->syms.begin(), top_->syms.end(), sym) != top_->syms.end()) continue;
      if (const std::optional<SymbolRow> row = rows.find(sym)) raised = raise(*row, AlertEvent::TopRows, now) || raised;
    }
  }
  top_ = shown;
  return raised;
}

void Alerts::reset_top() { top_.reset(); }

void Alerts::clear_marks() {
  by_symbol_->highlight_until.clear();
  highlights_.clear();
  border_until_.reset();
  bell_due_ = false;
  ++version_;
}

bool Alerts::take_bell(SteadyTime now) {
  if (!bell_due_ || (last_bell_ && now - *last_bell_ < kBellInterval)) return false;
  bell_due_ = false;
  last_bell_ = now;
  return true;
}

bool Alerts::highlighted(std::string_view sym, SteadyTime now) const {
  const auto& until = by_symbol_->highlight_until;
  if (until.empty()) return false;
  const auto it = until.find(sym);
  return it != until.end() && now < it->second;
}

const Alert* Alerts::on_border(SteadyTime now) const {
  return border_until_ && now < *border_until_ && !log_.empty() ? &log_.front() : nullptr;
}

AlertDisplay Alerts::display(SteadyTime now) const {
  // Highlights are raised in time order and all last as long, so they also end in order.
  const auto first_on = std::partition_point(highlights_.begin(), highlights_.end(),
                                             [now](const Highlight& h) { return h.until <= now; });
  return AlertDisplay{version_, static_cast<std::size_t>(highlights_.end() - first_on), on_border(now) != nullptr};
}

bool Alerts::raise(const SymbolRow& row, AlertEvent event, const AlertTime& now) {
  std::optional<SteadyTime>& last = by_symbol_->last_raised.try_emplace(row.sym).first->second[static_cast<std::size_t>(event)];
  if (last && now.at - *last < kAlertCooldown) return false;
  last = now.at;

  log_.push_front(Alert{row.sym, event, row.last, row.chg, row.rvol, now.at, now.clock});
  if (log_.size() > kAlertLogSize) log_.pop_back();

  drop_ended_highlights(now.at);
  const SteadyTime until = now.at + kRowHighlight;
  by_symbol_->highlight_until.insert_or_assign(row.sym, until);
  highlights_.push_back(Highlight{until, row.sym});

  border_until_ = now.at + kBorderTime;
  bell_due_ = true;
  ++version_;
  return true;
}

void Alerts::drop_ended_highlights(SteadyTime now) {
  auto& until = by_symbol_->highlight_until;
  while (!highlights_.empty() && highlights_.front().until <= now) {
    const auto it = until.find(highlights_.front().sym);
    // A symbol raised again since keeps its later highlight.
    if (it != until.end() && it->second <= now) until.erase(it);
    highlights_.pop_front();
  }
}

}  // namespace tickerloom
