// Objects through the clipboard: arrays and data sets pasted from blocks. Objects of xdf files
// copied to blocks or plain text are in exchange/clipboard_objects.cpp.

#include "base/datafile/clipboard_file.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/curve_data.h"
#include "base/text/new_str.h"

#include <utility>

namespace {

constexpr char kNoSuitableData[] = "Die Zwischenablage enthält keine geeigneten Daten!";
constexpr char kNoConversion[] =
    "Die Konvertierung eines Datensatzes in den gewünschten Typ ist noch nicht implementiert!";
constexpr char kAccessError[] = "Fehler beim Zugriff auf die Zwischenablage!";
constexpr char kNoArrays[] = "Das Objekt in der Zwischenablage enthält keine Datenfelder!";

constexpr int kSetArrays = 3;

// The array of a set member when it has one, else null.
Arry *TakeMember(Arry &member) { return member.Dims() ? new Arry(std::move(member)) : nullptr; }

} // namespace

const char *PasteDataSetArrays(platform::Window *window, Arry **arrays, int type, char *name) {
  const int kind = FindClipFormat();
  if (kind < 0)
    return kClipNoFormat;
  XtdClipbdFile clip(window, kind);
  if (!clip.Holds())
    return kNoSuitableData;
  if (kind == CLIP_DATASET_OBJECT) {
    if (type >= 0 && type != ArrDouble)
      return kNoConversion;
    d2DSet set;
    if (const char *error = clip.ReadAppDataSet(0, set, name, nullptr))
      return error;
    arrays[0] = TakeMember(set.X);
    arrays[1] = TakeMember(set.Y);
    arrays[2] = TakeMember(set.Z);
    return nullptr;
  }
  if (ClipFormatHasFlag(kind, CLIP_DATASET))
    return clip.ReadDataSetArrays(0, arrays, -kSetArrays, type, name, nullptr) ? kAccessError
                                                                               : nullptr;
  if (ClipFormatHasFlag(kind, CLIP_ARRAY))
    return clip.ReadArray(0, arrays[0], false, type);
  return kNoArrays;
}

const char *PasteCurveData(platform::Window *window, CurveData &curve, char *name) {
  curve.Clear();
  Arry *read[kSetArrays] = {};
  const char *error = PasteDataSetArrays(window, read, ArrDouble, name);
  for (int i = 0; i < kSetArrays; ++i)
    if (read[i]) {
      curve.arrays[i] = read[i]; // also an empty one: it was read, and is the curve's now
      curve.SetOwned(i, true);
    }
  return error;
}
