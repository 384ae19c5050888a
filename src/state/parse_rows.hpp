#pragma once
// The message reader's row readers: one message's list of rows, from a parsed simdjson
// document into reused SymbolRow and AhRow records. Only the message reader includes this.

#include <simdjson.h>

#include <cstddef>
#include <vector>

#include "state/records.hpp"

namespace tickerloom::parse_rows {

// What one walk over a parsed document learnt besides the message.
struct Walk {
  const char* why = "";           // the first broken rule
  bool saw_integer_zero = false;  // a field read the integer 0, which may have been "-0"

  // Records reason as the first broken rule and returns false, for `return w.reject(...)`.
  bool reject(const char* reason) {
    why = reason;
    return false;
  }
};

// The rows of a snapshot or update into records [0, count) of rows, reusing the records
// already there; false (and w.why) at the first broken rule.
bool read_symbol_rows(simdjson::dom::element e, std::vector<SymbolRow>& rows, std::size_t& count, Walk& w);

// The rows of an after-hours list, likewise.
bool read_ah_rows(simdjson::dom::element e, std::vector<AhRow>& rows, std::size_t& count, Walk& w);

}  // namespace tickerloom::parse_rows
