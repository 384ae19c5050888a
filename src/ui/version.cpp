#include "common/version.hpp"

namespace tickerloom {

extern const char* const kRevision;  // generated at build time

std::string version_text() { return std::string("0.9.1 (") + kRevision + ")"; }

}  // namespace tickerloom
