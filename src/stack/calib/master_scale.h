#pragma once
// Scaling a master flat by any factor (bilinear), for flats taken at another image size, and the
// default name a master is saved under.

#include <cstdint>
#include <string>

class Arry;

// target := source (dRGB16 pixels) scaled by factor to floor(w * factor + 0.5) x
// floor(h * factor + 0.5) pixels, sampled bilinearly at pixel centres. Throws std::bad_alloc
// when the size cannot be had.
void ScaleMasterImage(const Arry &source, Arry &target, double factor);

// The proposed file name of a master of that weight: trailing digits before the extension (with
// one '-' or '_', or an "_S", before them) and the extension are replaced by "_S<weight>".
std::string MasterSaveName(const std::string &name, int32_t weight);
