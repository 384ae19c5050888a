#pragma once
// The program's reaction to the keyboard.

#include <cstddef>

#include "state/app.hpp"
#include "term/event.hpp"

namespace tickerloom {

// Applies one key to the view state of app (tab, scroll, search, search_mode); page_size is
// the number of table lines on screen. The caller holds the state's lock. Returns true to quit.
bool handle_key(const term::KeyEvent& key, App& app, std::size_t page_size);

}  // namespace tickerloom
