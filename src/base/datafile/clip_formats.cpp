/*
 * Keeps the fixed properties of each private clipboard format in one table indexed by kind, and
 * the system's numbers for them in a parallel array filled on demand. GetClipFormat registers a
 * name the first time its number is wanted; FindClipFormat makes sure all are registered before it
 * asks the clipboard which is present. The other functions are range-checked table lookups, apart
 * from EntryTypeClipKind, which searches a separate list from entry type to kind.
 */
#include "base/datafile/clip_formats.h"

#include "base/datafile/xdf_entry_type.h"

#include <array>
#include <initializer_list>

namespace {

// Sets one bit per listed kind: Kinds({0, 5}) gives 0x21. Kinds must stay below 32 to fit the
// mask.
constexpr uint32_t Kinds(std::initializer_list<int> kinds) {
  uint32_t mask = 0;
  for (int k : kinds)
    mask |= 1u << k;
  return mask;
}

// Both ends are included: KindRange(4, 11) gives 0xFF0.
constexpr uint32_t KindRange(int first, int last) {
  uint32_t mask = 0;
  for (int k = first; k <= last; ++k)
    mask |= 1u << k;
  return mask;
}

struct KindRow {
  const char *name;
  const char *plural;
  uint16_t entryType;
  uint32_t contentMask;
};

// The position of a row is its kind number, so the rows must keep the order of ObjectKind. A row
// moved or inserted alone would shift the names, entry types and masks of the kinds after it.
constexpr std::array<KindRow, kClipKinds> kKinds = {{
    {"Brelix-Achse", "Achsen", XDF_AXIS, Kinds({0, 5})},
    {"Brelix-Kurve", "Kurven", XDF_CURVE, Kinds({1, 10, 11, 13})},
    {"Brelix-Diagramm", "Diagramme", XDF_DIAGRAM, Kinds({0, 1, 2, 13}) | KindRange(4, 11)},
    {"Brelix-Plot", "Plots", XDF_PLOT, KindRange(0, 11) | Kinds({13})},
    {"Brelix-Legende", "Legenden", XDF_STRINGS, Kinds({4})},
    {"Brelix-AText", "Achsentitel", XDF_STRINGS, Kinds({5})},
    {"Brelix-KText", "Kurventexte", XDF_STRINGS, Kinds({6})},
    {"Brelix-Titel", "Titel", XDF_STRINGS, Kinds({7})},
    {"Brelix-UTitel", "Untertitel", XDF_STRINGS, Kinds({8})},
    {"Brelix-Farbref", "Farbreferenzen", XDF_FREE, Kinds({9})},
    {"Brelix-Polynom", "Polynome", XDF_FREE, Kinds({10})},
    {"Brelix-Datensatz", "Datensätze", XDF_DATASET, Kinds({11, 13})},
    {"Brelix-Datensatzobjekt", "Datensatzobjekte", XDF_APP_DATASET, Kinds({11, 12, 13})},
    {"Brelix-Array", "Arrays", XDF_ARRAY, Kinds({13})},
    {"Brelix-Kurvenfit", "Kurvenfits", XDF_CURVE_FIT, Kinds({11, 13, 14})},
    {"Brelix-Optikauswertung", "Optikauswertungen", XDF_OPTICS_EVAL, Kinds({11, 13, 15})},
    {"Brelix-Datenansicht", "Datenansichten", XDF_FREE, Kinds({16})},
    {"Brelix-Dateiliste", "Dateilisten", XDF_FILE_LIST, Kinds({17})},
    {"Brelix-Bilderliste", "Bilderlisten", XDF_IMAGE_FILE_LIST, Kinds({17, 18})},
    {"Brelix-Farbeinstellungen", "Farbeinstellungen", XDF_COLOR_SETTINGS, Kinds({19})},
    {"Brelix-Bitmapansicht", "Bitmapansichten", XDF_IMAGE_EDIT, Kinds({18, 19, 20})},
}};

// Entry types whose objects are copied under a kind of their own (not the inverse of the table:
// the texts of type 31 go as plain text, not as one of the five text kinds).
struct TypeKind {
  uint16_t type;
  int kind;
};
constexpr TypeKind kTypeKinds[] = {
    {XDF_STRING, kClipAsText},
    {XDF_ARRAY, CLIP_ARRAY},
    {XDF_DATASET, CLIP_DATASET},
    {XDF_DIAGRAM, CLIP_DIAGRAM},
    {XDF_AXIS, CLIP_AXIS},
    {XDF_OPTICS_EVAL, CLIP_OPTICS_EVAL},
    {XDF_CURVE, CLIP_CURVE},
    {XDF_PLOT, CLIP_PLOT},
    {XDF_CURVE_FIT, CLIP_CURVE_FIT},
    {XDF_APP_DATASET, CLIP_DATASET_OBJECT},
    {XDF_STRINGS, kClipAsText},
    {XDF_RTF, kClipAsText},
    {XDF_FILE_LIST, CLIP_FILE_LIST},
    {XDF_IMAGE_FILE_LIST, CLIP_IMAGE_LIST},
    {XDF_COLOR_SETTINGS, CLIP_COLOR_SETTINGS},
    {XDF_IMAGE_EDIT, CLIP_BITMAP_VIEW},
};

bool InTable(int kind) { return kind >= 0 && kind < kClipKinds; }

const KindRow &Row(int kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// 0 marks a kind that has no number yet, which is how the array starts out.
std::array<platform::ClipFormat, kClipKinds> &Numbers() {
  static std::array<platform::ClipFormat, kClipKinds> numbers{};
  return numbers;
}

} // namespace

const char *ClipFormatRegName(int kind) { return InTable(kind) ? Row(kind).name : nullptr; }

void RegisterClipFormats() {
  for (int k = 0; k < kClipKinds; ++k)
    GetClipFormat(k);
}

platform::ClipFormat GetClipFormat(int kind) {
  if (!InTable(kind))
    return 0;
  auto &n = Numbers()[static_cast<std::size_t>(kind)];
  // A number that is still 0 after this is requested again on the next call.
  if (n == 0)
    n = platform::Clipboard::Get().RegisterFormat(Row(kind).name);
  return n;
}

int FindClipFormat() {
  RegisterClipFormats();
  // The array is passed in kind order, which is what gives lower kinds their priority.
  const platform::ClipFormat first = platform::Clipboard::Get().FirstAvailable(Numbers());
  if (first == 0)
    return -1;
  // The clipboard answers with a format number, so it is looked up to get back to the kind.
  for (int k = 0; k < kClipKinds; ++k)
    if (Numbers()[static_cast<std::size_t>(k)] == first)
      return k;
  return -1;
}

const char *ClipFormatName(int kind) { return InTable(kind) ? Row(kind).plural : "???"; }

bool IsTextClipFormat(int kind) { return kind >= CLIP_LEGEND && kind <= CLIP_SUBTITLE; }

uint32_t ClipContentMask(int kind) { return InTable(kind) ? Row(kind).contentMask : 0; }

bool ClipFormatHasFlag(int kind, int k) {
  // The bounds on k come first because shifting a 32-bit value by 32 or more, or by a negative
  // count, is undefined.
  return k >= 0 && k < 32 && (ClipContentMask(kind) >> k & 1u) != 0;
}

uint16_t ClipKindEntryType(int kind) { return InTable(kind) ? Row(kind).entryType : 0; }

int EntryTypeClipKind(uint32_t type) {
  for (const TypeKind &t : kTypeKinds)
    if (t.type == type)
      return t.kind;
  return kClipNotCopied;
}
