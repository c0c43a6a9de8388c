#pragma once
// The default name a master is saved under.

#include <cstdint>
#include <string>

// The proposed file name of a master of that weight: trailing digits before the extension (with
// one '-' or '_', or an "_S", before them) and the extension are replaced by "_S<weight>".
std::string MasterSaveName(const std::string &name, int32_t weight);
