#pragma once
// The stored form of the decoding settings: 252 little-endian bytes, written and read field by
// field, and the upgrade of records written by older versions of the program.

#include <cstdint>

class DecodeSettings;

// The 252 bytes of the settings.
void StoreDecodeSettings(const DecodeSettings &settings, unsigned char *record);
// Every field from the 252 bytes; the curve is left alone.
void LoadDecodeSettings(DecodeSettings &settings, const unsigned char *record);
// Brings fields read from a record of an older version up to the current one.
void UpgradeDecodeSettings(DecodeSettings &settings);
