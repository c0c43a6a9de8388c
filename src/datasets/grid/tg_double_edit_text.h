#pragma once
// The texts of the number editor: the display format of a digits value, formatted values of any
// length, the comma rule of typed numbers and the range check with its message.
//
// Digits in the editor's convention: n >= 0 fixed point with n decimals, n < 0 -n significant
// digits. Everything the user sees uses the opposite sign (u = -n).

#include <functional>
#include <string>

// "%.<n>lf" or "%.<-n>lg" (the pattern "%%.%dl%c").
std::string DigitsFormat(int digits);
// x in the format; non-finite values as their special-value texts. No length limit.
std::string FormatWithDigits(const std::string &format, double x);

// A parser of cell text: null and the value on success, else its error text.
using CellParser = std::function<const char *(const char *text, double &value)>;
// The grid's parse with the comma rule: when it fails on a text without '.', a text with ','
// is parsed again with every ',' made '.'; a text without either that is one plain number is
// read directly. Null on success, else the first parse's error text.
const char *ParseCellText(const std::string &text, const CellParser &parse, double &value);

// NaN only with acceptSpecial; beyond a bound only with acceptSpecial and when that bound is the
// unlimited value.
bool ValueInRange(double value, double lower, double upper, bool acceptSpecial);
// "Die Eingabe liegt außerhalb des zulässigen Wertebereichs von %s bis %s!" with both bounds.
std::string RangeMessage(const std::string &format, double lower, double upper);

inline constexpr const char *kInputErrorCaption = "Eingabefehler!";
