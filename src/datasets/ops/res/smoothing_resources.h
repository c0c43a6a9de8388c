#pragma once
// Template 17070: the parameters of the mean filter.

inline constexpr int kMeanFilterDialog = 17070;
inline constexpr int kMeanWeightGroupId = 17071; // radios 17072 rectangle, 17073 cone, 17074 Gauss
inline constexpr int kMeanHalfWidthId = 17075;
inline constexpr int kMeanOrderId = 17076;
inline constexpr int kMeanExtraId = 17077;

// Registers the template once; its id.
int RegisterSmoothingResources();
