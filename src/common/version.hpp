#pragma once
// The program's version text, shared by the command line and the screen.

#include <string>

namespace tickerloom {

// "0.9.1 (REV)", REV being the build's short commit (see cmake/revision.cmake).
std::string version_text();

}  // namespace tickerloom
