#pragma once
// The alert log as short texts, for tests that compare what was raised.

#include <string>
#include <vector>

#include "state/alerts.hpp"

namespace tickerloom::test {

// "SYM event" for each alert of the log, newest first.
inline std::vector<std::string> logged(const Alerts& alerts) {
  std::vector<std::string> out;
  for (const Alert& a : alerts.log()) out.push_back(a.sym + " " + std::string(event_text(a.event)));
  return out;
}

}  // namespace tickerloom::test
