#pragma once
// The system's text for an errno value, as failures show it.

#include <string>
#include <system_error>

// The text of error (an errno value), such as "Bad file descriptor".
inline std::string system_message(int error) { return std::system_category().message(error); }
