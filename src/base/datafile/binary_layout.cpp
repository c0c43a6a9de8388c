/*
 * Looks up names and sizes of the binary element types in one fixed table and checks a layout
 * against it, giving a message for the first rule it breaks.
 */
#include "base/datafile/binary_layout.h"

const char *const kBadBinaryTypeText = "Unbekannter Datentyp der Binärdaten!";
const char *const kNegativeStartText = "Die Startposition darf nicht negativ sein!";
const char *const kNegativeGapText = "Der Zwischenraum der Datenwerte darf nicht negativ sein!";

namespace {

struct TypeRow {
  const char *name;
  int size;
};

constexpr TypeRow kTypes[kBinaryTypeCount] = {
    {"Byte", 1}, {"Short", 2}, {"Int", 4},    {"uByte", 1},   {"uShort", 2},
    {"uInt", 4}, {"Float", 4}, {"Double", 8}, {"LDouble", 8},
};

bool InTable(int index) { return index >= 0 && index < kBinaryTypeCount; }

} // namespace

const char *BinaryTypeName(int index) { return InTable(index) ? kTypes[index].name : nullptr; }

int BinaryTypeSize(int index) { return InTable(index) ? kTypes[index].size : 0; }

// The table is not consulted: -1 or 9 also answers true, so the index has to be checked
// beforehand.
bool IsSignedBinaryType(int index) { return index < 3 || index > 5; }

const char *CheckBinaryLayout(const BinaryLayout &layout) {
  if (!InTable(layout.type))
    return kBadBinaryTypeText;
  if (layout.start < 0)
    return kNegativeStartText;
  if (layout.gap < 0)
    return kNegativeGapText;
  return nullptr;
}

BinaryLayout &ClientBinaryLayout() {
  // Handed out by reference, so a caller's changes last until the program ends.
  static BinaryLayout layout = DefaultBinaryLayout;
  return layout;
}
