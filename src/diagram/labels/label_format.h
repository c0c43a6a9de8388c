#pragma once
// Free label formats: printf-like texts that replace the automatic labels of an axis or form the
// data labels of a curve. Alternatives are separated by "%|" and used by successive labels in
// turn. A conversion names a source (a letter of the allowed set: lower case the displayed
// value, upper case the unscaled value; 'i'/'I' the label number; '+'/'-' and a letter the
// error values of data labels; an expression in parentheses), then a date/time part in square
// brackets or a number part ending in one of "feEgGpP" (numbers), '!' (the automatic label) or
// "iIxX" (integers). Expressions are evaluated without side effects, so formats read from files
// cannot run commands.

#include "diagram/labels/tick_labels.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ScriptEnv;

// Flags CheckLabelFormat returns beside its estimate.
enum : uint32_t {
  LabelFormatText = 1,      // literal text
  LabelFormatNumber = 2,    // a number or date conversion
  LabelFormatAutomatic = 4, // the automatic label
  LabelFormatIndex = 8,     // a label number
};

// Checks a format against a set of source letters (null: "xXyYzZ"; a set beginning with '-'
// allows the error sources of data labels). Returns the estimated length of the longest label,
// or -1 with the German message in message (room bytes).
int32_t CheckLabelFormat(uint32_t &flags, char *message, size_t room, const char *format,
                         const char *letters);
// The same with the axis's own pair of letters; false with the message when invalid.
bool CheckLabelFormat(const Axis &axis, const char *format, char *message, size_t room);

// Largest number of "\n" line breaks in one alternative of a format.
int32_t LabelFormatLineBreaks(const char *format);
// True when some conversion asks for the power-of-ten form ('^' before its type letter), so
// labels need room for a superscript.
bool LabelFormatHasPowerForm(const char *format);

// Expands label formats for one label pass. The contexts are the source axes in X, Y, Z order.
class LabelFactory {
public:
  LabelFactory(LabelContext *contexts, int32_t count, const LabelStyle &labelStyle);
  virtual ~LabelFactory() = default;

  // Checks the format (letters null: "xXyYzZ") and remembers the letter set. Returns the
  // estimate, or -1 with the message in text.
  int32_t Compile(const char *format, const char *letters);
  // Expands the alternative that starts at `alternative` (see SelectAlternative) into text.
  void Expand(const char *alternative, bool dataLabels);
  // Context i's value becomes the display value at fraction f of its axis.
  void SetFraction(int32_t i, double f);

  // Value of a source letter ('i'/'I' the label number); raw: the unscaled value.
  virtual double GetValue(bool raw, char letter);

  std::string text;          // the expanded label, or the checker's message
  int32_t index[2] = {0, 0}; // label number per data dimension
  LabelContext *lists;
  int32_t listCount;
  int32_t current = 0;
  ScriptEnv *env = nullptr; // the curve's bound columns while data labels are made, or null

private:
  struct Source;
  bool IsSourceLetter(char c) const;
  const char *ReadSource(const char *p, bool dataLabels, Source &source);
  const char *Expression(const char *p, Source &source);
  void PutNumber(const char *&p, const Source &source);
  const Axis *CurrentAxis() const;

  const LabelStyle &style;
  std::string letterSet = "xXyYzZ";
};
