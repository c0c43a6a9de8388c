#pragma once
// Weight matrices for FilterArray: radial profiles over an array of any rank.

class Arry;

// Profile types of MakeFilterWeights; 4 and any other value give the squared distance.
enum FilterWeightType : int {
  WeightUniform = 0,
  WeightCone = 1,
  WeightGauss = 2,
  WeightDistance = 3,
  WeightSquaredDistance = 4,
};

// Fills every element of weights (any shape, a floating-point array) with the
// profile of type and normalises the sum to 1. Distances are measured in
// units of each dimension's extent from the centre of the matrix.
void MakeFilterWeights(Arry &weights, int type);
