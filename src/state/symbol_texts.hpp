#pragma once
// The names of the symbol map's rows in one string. A replaced or removed name leaves dead
// bytes, taken back by a compaction once they outweigh the live ones.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tickerloom {

class SymbolTexts {
 public:
  // Where one row's name lies.
  struct Place {
    std::uint32_t at = 0;    // offset of the name
    std::uint32_t size = 0;  // its bytes
  };

  // The name at place; valid until the texts change.
  std::string_view name(const Place& place) const { return {bytes_.data() + place.at, place.size}; }

  // Appends name. Offsets are 32-bit: texts that would pass 4 GiB (only a feed that keeps
  // sending new long names gets there) throw std::length_error rather than wrap around.
  Place add(std::string_view name);
  // Makes name the name at place: written over the old name when no longer (not compared
  // first: stored names are mostly cold, and a compare waits for each where a write goes on),
  // else appended anew and place moves there.
  void set_name(Place& place, std::string_view name);

  // Rewrites the texts without their dead bytes once those pass the live ones (and 64 KiB);
  // place_at(i) gives each of the count places in use, which are moved.
  template <class PlaceAt>
  void compact_if_worth_it(std::size_t count, PlaceAt place_at) {
    if (dead_ <= kDeadSlack || dead_ <= bytes_.size() / 2) return;
    std::string live;
    live.reserve(bytes_.size() - dead_);
    for (std::size_t i = 0; i < count; ++i) {
      Place& place = place_at(i);
      const auto at = static_cast<std::uint32_t>(live.size());
      live.append(bytes_, place.at, place.size);
      place.at = at;
    }
    bytes_.swap(live);
    dead_ = 0;
  }

  // Forgets every text; the room stays.
  void clear() {
    bytes_.clear();
    dead_ = 0;
  }
  // Room for n bytes of texts.
  void reserve(std::size_t n) { bytes_.reserve(n); }

  // Bytes held, of which dead() are no longer used.
  std::size_t size() const { return bytes_.size(); }
  std::size_t dead() const { return dead_; }

 private:
  // Dead bytes below this are never worth a compaction.
  static constexpr std::size_t kDeadSlack = 64 * 1024;

  std::string bytes_;
  std::size_t dead_ = 0;  // bytes no place refers to
};

}  // namespace tickerloom
