#pragma once
// The 290-byte legend record that goes on the clipboard when the legend is copied: position,
// style words, background, heading and flags, little-endian at fixed offsets.

#include "diagram/diagram.h"

#include <cstdint>

inline constexpr uint32_t kLegendRecordSize = 290;

void WriteLegendRecord(const LegendSettings &legend, unsigned char *p);
void ReadLegendRecord(const unsigned char *p, LegendSettings &legend);
