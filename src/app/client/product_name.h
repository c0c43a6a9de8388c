#pragma once
// Texts that name the sibling product show this program's name in its place.

#include <string>

class NewStr;

class ProductNameHolder {
public:
  // The text to show: the caller's text, or the rewritten copy the holder keeps.
  const char *Result() const { return result_; }

private:
  friend bool SubstituteProductName(ProductNameHolder &holder, const char *text);
  const char *result_ = nullptr;
  std::string buffer_;
};

// Every "Brelix" (case-sensitive, also inside longer words) becomes "Orvalis". False, with the
// result pointing at text, when text is null or does not contain the name.
bool SubstituteProductName(ProductNameHolder &holder, const char *text);
// The counted-string form: the string takes the rewritten text when there was something to do.
bool SubstituteProductName(NewStr &text);
// A copy with the rewrite applied (empty for null).
std::string WithProductName(const char *text);
