#pragma once
// Numbered names for a batch of saves: a decimal field of a fixed width right before the
// extension of an FName's name ("img.fit", "img001.fit", "img002.fit", ...).

#include <cstdint>

class FName;

class FNameCounter {
public:
  // Binds the counter to name and a digit width (3 in all uses). In save mode 5 the field is
  // located at once; otherwise the first name is to be written as it is.
  void Init(FName &name, unsigned width);

  // Null when the name in use may be written, "" when the user cancelled, else the message.
  // The first call leaves the name as given; then the field is located (or "001" inserted) and
  // counted on: in mode 1 without looking, otherwise past every existing file; mode 6 asks
  // once, by SaveAppDialog over the whole save flags, which the answer replaces: cancel ends
  // with "", "&Überschreiben" writes the name (mode 1 from then on), numbering goes on without
  // asking again.
  const char *Next();
  // Finds the field of width digits before the extension (outside mode 5 counting it on at
  // once) or inserts one reading 1; null or the overflow message.
  const char *Locate();
  // The field + 1, in place; the overflow message when it holds only nines (or has no digits).
  const char *Increment();

  // -2 not located and the first name unused, -1 to be located, else the field's offset.
  int Position() const { return position_; }

private:
  FName *name_ = nullptr;
  unsigned width_ = 3;
  int position_ = -2;
};

extern const char *const kNumberingOverflow;
