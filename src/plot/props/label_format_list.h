#pragma once
// The predefined free label formats that the format boxes of the curve, contour and axis
// dialogs offer; the text after "\{" is a comment of the format.

// Null-terminated.
extern const char *const kPredefinedLabelFormats[];
