#pragma once
// FITS header cards carried in the ImageDescription tag of TIFF files.

#include <cstdint>
#include <string>
#include <tiffio.h>

// The text to store in the description tag: a title line followed by a FITS header (its first
// card SIMPLE) is turned around, the cards first and the title line after them.
std::string FitsCardsForTiff(const char *description);

// The mosaic pattern the FITS cards of the description name for the first stored row; -1 without
// a description or without a pattern card.
int32_t TiffBayerCode(TIFF *tif);
// The same for a description text.
int32_t BayerCodeOfCards(const char *text);
