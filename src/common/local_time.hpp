#pragma once
// A moment as the local wall-clock time of day, for texts shown to the user.

#include <chrono>
#include <ctime>
#include <string>

namespace tickerloom {

// "HH:MM:SS" of at in the local time zone; "--:--:--" when the system cannot convert it.
inline std::string local_time_text(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  char text[16];
  if (::localtime_r(&seconds, &local) == nullptr || std::strftime(text, sizeof text, "%H:%M:%S", &local) == 0) {
    return "--:--:--";
  }
  return text;
}

}  // namespace tickerloom
