#pragma once
// The font faces the system offers, for the program's own font dialog.

#include <string>
#include <vector>

namespace platform {

// The faces in alphabetical order, each once; empty when the system lists none.
std::vector<std::string> FontFamilies();

} // namespace platform
