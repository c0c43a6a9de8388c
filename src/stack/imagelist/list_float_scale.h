#pragma once
// Float frames read by what the road knows of them. The lights of a list share one scale, the
// list's: judged from its first light (the master's entry, else the first entry) and kept, so
// that lights near the line of the rule do not fall on both sides of it. Darks and biases are
// read at the reading that lies under the lights they calibrate: a dark never lies above them.

#include <cstdint>
#include <optional>
#include <string>

class Arry;
class ImageFileIter;
class ImageList;
struct DecodeSettings;

// The list's judgement, kept with the list.
struct ListLights {
  std::string from; // the file judged, and its frame; empty: none yet
  int32_t frame = -1;
  std::optional<double> factor; // what float lights are multiplied by; unset: no float lights
  double level = -1;            // the median word of that light as read; -1: unknown
  bool levelRead = false;       // the light was read for its level
  bool choseByReach = false;    // the rule of values alone would have read it otherwise
  bool told = false;            // the user was told the reading chosen
};

// The list's judgement, made again where its first light changed; `withLevel`: its level too,
// which a light that cannot hold float values is read for only then.
const ListLights &JudgeListLights(ImageList &list, const DecodeSettings *settings,
                                  bool withLevel = false);

// The German note of the reading chosen for the list's lights where the values alone would have
// read its first light otherwise; null for none.
const char *ListLightsNote(const ListLights &lights);

// A word of an image at quantile q (0..1), over its green word; -1 for no pixels.
double ImageWordQuantile(const Arry &image, double q);

// How a dark or bias was read beside its lights.
enum class UnderLights {
  NotFloat,    // no float values
  Kept,        // the reading the road gave (a frame after the first of a master)
  OwnValues,   // no lights known: the frame's own values decided
  Values,      // read as its values
  Unit,        // read as data of 0..1: it lies under the lights so
  ValuesToFit, // its values alone read it as 0..1 data, which would lie above its lights
};

// Reads a dark or bias (a master or one of its frames) into `it` at the float reading that lies
// under lights whose median word is `lightLevel` (< 0: unknown). A factor set in `it` is kept.
// True when the load succeeded (LoadImageFile's result).
bool LoadUnderLights(ImageFileIter &it, const char *name, int32_t frame, double lightLevel,
                     UnderLights &how);

// The German note of a reading chosen where the frame alone did not settle it; null for none.
const char *UnderLightsNote(UnderLights how);
