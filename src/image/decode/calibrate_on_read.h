#pragma once
// Calibration folded into the copy of a loaded image into its working array: every pixel is
// converted and corrected by the correction iterator in one pass.

class CorrIter;
class ImageFileIter;

// Streams the loaded image through corr into an owned dRGB16 array, which becomes the
// iterator's source (an owned array is corrected in place). Signed results (with sign bits)
// when corr keeps signs. False when the target array cannot be made, a bitmap conversion fails,
// or the masters do not cover the image (error text set).
bool ApplyCalibration(ImageFileIter &iter, CorrIter *corr);
