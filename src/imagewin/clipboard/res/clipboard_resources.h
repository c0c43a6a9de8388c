#pragma once
// The templates of "Farbton und Intensität kombinieren" and of the plane-mixing rows (the row
// dialog's controls, with room for the long first labels).

inline constexpr int kHueTemplateId = 18690;
inline constexpr int kHueHelp = 7651;
inline constexpr int kHueOkId = 18691;     // 18691 OK, 18692 Abbrechen
inline constexpr int kHueFirstCheckId = 18700; // bits 0-7: 18700-18707
inline constexpr int kHueOffsetId = 18710;

inline constexpr int kMixTemplateId = 18680;

// Register both templates (once); return the hue template's id.
int RegisterClipboardResources();
