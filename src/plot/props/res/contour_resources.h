#pragma once
// The template of the contour dialog (2310).

inline constexpr int kContourTemplateId = 2310;
inline constexpr int kContourPlaneZ1Id = 2311;
inline constexpr int kContourPlaneZ2Id = 2312;
inline constexpr int kContourOrderId = 2313;
inline constexpr int kContourFormatId = 2314;
inline constexpr int kContourFormatHelpId = 2317;
inline constexpr int kContourLabelLikeContourId = 2318;
inline constexpr int kContourCountLabelId = 2319;
inline constexpr int kContourCountId = 2320;
inline constexpr int kContourColourDensityId = 2323;
inline constexpr int kContourMaxLinesId = 2324;
inline constexpr int kContourOwnColourId = 2326;
inline constexpr int kContourGridId = 2328; // its cell editor 2329
inline constexpr int kContourGridEditId = 2329;
inline constexpr int kContourColouringGroupId = 2330;     // 2331-2333
inline constexpr int kContourLevelGroupId = 2335;         // 2336-2339
inline constexpr int kContourInterpolationGroupId = 2340; // 2341-2343
inline constexpr int kContourFirstPlaceId = 2345;         // 2345-2359, one per placement bit
inline constexpr int kContourBoundaryColourId = 2360;
inline constexpr int kContourLabelPlaceGroupId = 2362; // 2363-2370
inline constexpr int kContourAngleId = 2372;
inline constexpr int kContourAngleFromContourId = 2373;
inline constexpr int kContourLabelSizeId = 2374;

// Where the level grid lies (dialog units: x, y, width, height).
inline constexpr int kContourGridRect[4] = {350, 107, 78, 58};

// Adds the template to the application's module (once); returns kContourTemplateId.
int RegisterContourResources();
