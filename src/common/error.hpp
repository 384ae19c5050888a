#pragma once
// Errors as values, shared by every layer.

#include <string>

#include <tl/expected.hpp>

// A failure with the text shown to the user (or dropped by the feed task).
struct Error {
  std::string message;
};

// A value or the reason there is none.
template <class T>
using Result = tl::expected<T, Error>;

// Shorthand for returning an error from a function that gives a Result.
inline tl::unexpected<Error> fail(std::string message) {
  return tl::unexpected<Error>(Error{std::move(message)});
}
