#pragma once
// What command files ask of stars without a window: finding stars in an image into a star
// table, painting Gaussian stars from a table into an image, matching two star tables, and the
// record of resampling an image through a transform array (the resampling itself runs on the
// working image: TransformImageByArray in stack/accum/work_image.h). The image window's answers
// run on these.
//
// A star table has one row per star and 17 columns: x, y, then peak, FWHM, eccentricity, angle
// and quality for red, green and blue. Table positions are pixels with y from the upper image
// edge unless a flag says otherwise; image arrays keep their lowest row at index 0.

#include <cstdint>

class Arry;
class StarList;
struct StarDetectSettings;
struct StarRec;

// The eleven numbers of a star search (defaults of the script function).
struct FindStarsParams {
  double p[11] = {0, 0, 1000000, 1, 5, 1, 0, 2, 0, 0.5, 0};
  int32_t Bits(int i) const; // p[i] as an integer (saturated, NaN 0)
};

// The five numbers of star painting; q0 receives the number of stars painted.
struct PaintStarsParams {
  double q[5] = {0, 0, 1, 0, 1};
};

// Writes peak, FWHM, eccentricity, angle and quality of a star into five consecutive columns.
void SetStarValues(Arry &table, int32_t row, int32_t firstColumn, const StarRec &star);

// Fills the table from the image (two-dimensional, four 16-bit words per pixel); settings null
// builds the search header from the parameters. formatWord bit 4 marks raw Bayer data with the
// pattern in bits 5-6. The number of rows, -1 for an image that is not two-dimensional.
int FindStarsInImage(Arry &table, const Arry &image, const FindStarsParams &params,
                     const StarDetectSettings *settings, int32_t formatWord);

// Adds Gaussian stars to the red, green and blue words of the image (the area the caller
// narrowed it to). Writes the count into q0; true when at least one star was painted.
bool PaintStarsInto(Arry &image, const Arry &table, PaintStarsParams &params);

// Matches list against the reference; the result becomes the 23 numbers of the transform
// exchange form. 0 on success, -1 when the reference is empty or the match fails (the result is
// then left alone). flags: bits 0-1 scaling mode, bit 3 third-order fit.
int MatchStarLists(Arry &result, StarList &reference, StarList &list, int32_t flags,
                   int32_t deviation);
// The same on two tables, each read with the plane mask.
int MatchStarTables(Arry &result, const Arry &reference, const Arry &list, int32_t planeMask,
                    int32_t flags, int32_t deviation);

// The second field of the match request: the reference table (null when a window's stars are
// the reference), the table to match, the result array, the plane mask, the flags and the
// permissible deviation in pixels.
struct MatchRequestRecord {
  const Arry *reference = nullptr;
  const Arry *list = nullptr;
  Arry *result = nullptr;
  int32_t planeMask = 0;
  int32_t flags = 1;
  int32_t deviation = 5;
};

// The second field of the mapping request: the result array, the source (null when a window's
// image is the source), the transform, the source mode (>= 0 rendered, < 0 stored image of the
// current sub-field) and the flags of TransformImageByArray.
struct MapRequestRecord {
  Arry *result = nullptr;
  const Arry *source = nullptr;
  const Arry *transform = nullptr;
  int32_t mode = 0;
  int32_t flags = 0;
};
