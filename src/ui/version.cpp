#include "common/version.hpp"

namespace tickerloom {

// Generated at build time: the project's version and the build's commit.
extern const char* const kVersion;
extern const char* const kRevision;

std::string version_text() { return std::string(kVersion) + " (" + kRevision + ")"; }

}  // namespace tickerloom
