#pragma once
// The information text of a JPEG file's metadata: camera and exposure data from Exif, the IPTC
// records of a Photoshop resource block and the XMP packet line by line. Lines end "\r\n".

#include "base/text/new_str.h"
#include "platform/exif_parse.h"

#include <cstdint>

// Appends the whole text (the caller has emptied the string); true.
bool WriteExifText(const platform::ExifInfo &info, NewStr &text);
// Appends the IPTC part of an APP13 section (its data begin with "Photoshop 3.0").
void WriteIptcText(NewStr &text, const uint8_t *data, uint32_t size);
