#pragma once
// The template of the free-text dialog (2440).

inline constexpr int kTexteTemplateId = 2440;
inline constexpr int kTexteColourId = 2441;
inline constexpr int kTexteInCurveColourId = 2443;
inline constexpr int kTexteCurveListId = 2444;
inline constexpr int kTexteXFirstId = 2980;        // 2980-2982
inline constexpr int kTexteYFirstId = 2453;        // 2453-2455
inline constexpr int kTexteRelativeFirstId = 2456; // 2456-2458
inline constexpr int kTexteChainedFirstId = 2459;  // 2459, 2460: texts 2 and 3
inline constexpr int kTexteTextFirstId = 2462;     // 2462-2464

// Adds the template to the application's module (once); returns kTexteTemplateId.
int RegisterTexteResources();
