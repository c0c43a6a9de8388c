// The legend entry and the three free texts of a curve; a long text continues through the
// following texts, marked by their chain bits.

#include "diagram/curve.h"

#include "base/text/escape_text.h"
#include "base/text/new_str.h"
#include "diagram/record_text.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace {
// Stores long strings in the fixed-size text fields of a curve and joins them again. SetTextString
// and SetChainedText cut a string by the count that StoreCharField reports as lost and carry that
// tail into the next text; GetText appends texts for as long as their chain bits are set. Both
// kinds of flag share textFlags: the absolute bit of text i is bit i, its chain bit is bit 8 + i,
// so text 1 uses 2 and 512.
constexpr int kChainBit = 8;

// An index out of range falls back to text 0, whereas SetTextString and the flag setters ignore
// it.
int TextIndex(int i) { return (i < 0 || i > 2) ? 0 : i; }

// A file path: ":\" somewhere but at the start, followed by a letter, digit or underscore.
bool LooksLikePath(const char *text) {
  for (const char *p = std::strstr(text, ":\\"); p; p = std::strstr(p + 1, ":\\")) {
    // p[2] is at worst the terminating zero, because the two characters before it matched.
    const auto next = static_cast<unsigned char>(p[2]);
    if (p != text && (std::isalnum(next) || next == '_'))
      return true;
  }
  return false;
}
} // namespace

int32_t Curve::SetLegendText(const char *text, int escapeMode) {
  if (!text)
    return static_cast<int32_t>(StoreCharField(legend, kTextRoom, nullptr));
  int flags = 0;
  // Mode 2 escapes only texts that look like paths; modes below 1 store the text unchanged.
  if (escapeMode == 1 || (escapeMode == 2 && LooksLikePath(text)))
    flags = kEscapeBackslash | kEscapeBackspace;
  else if (escapeMode >= 3)
    flags = kEscapeBackslash | kEscapeBackspace | kEscapeLineEnds | kEscapeTab;
  if (!flags)
    return static_cast<int32_t>(StoreCharField(legend, kTextRoom, text));
  NewStr escaped;
  EscapeText(text, escaped, flags);
  return static_cast<int32_t>(StoreCharField(legend, kTextRoom, escaped.text));
}

bool Curve::IsTextChained(int i) const {
  return i >= 0 && i < kTexts && (textFlags >> (kChainBit + i)) & 1;
}

void Curve::SetTextChained(int i, bool on) {
  if (i < 0 || i >= kTexts)
    return;
  const int bit = 1 << (kChainBit + i);
  textFlags = static_cast<int16_t>(on ? (textFlags | bit) : (textFlags & ~bit));
}

void Curve::SetTextAbsolute(int i, bool on) {
  if (i < 0 || i >= kTexts)
    return;
  const int bit = 1 << i;
  textFlags = static_cast<int16_t>(on ? (textFlags | bit) : (textFlags & ~bit));
}

int32_t Curve::SetTextString(int i, const char *text) {
  if (i < 0 || i >= kTexts)
    return 0;
  std::string_view rest = text ? std::string_view(text) : std::string_view();
  int j = i;
  for (;;) {
    // The copy supplies the terminating zero that a view into the middle of the string lacks.
    const std::string part(rest);
    const size_t lost = StoreCharField(texts[j].text, kTextRoom, part.c_str());
    // Keeps just the lost tail: with 300 characters and 100 lost, the last 100 go on to the next
    // text.
    rest = rest.substr(rest.size() - lost);
    if (rest.empty() || j + 1 >= kTexts)
      break;
    const int next = j + 1;
    if (!IsTextChained(next) && texts[next].text[0])
      break; // a text of its own stops the chain; the rest is lost
    SetTextChained(next, true);
    j = next;
  }
  // Texts that continued an older, longer chain are no longer needed.
  for (int k = j + 1; k < kTexts && IsTextChained(k); ++k) {
    std::memset(texts[k].text, 0, kTextRoom);
    SetTextChained(k, false);
  }
  // The count of characters that found no room; 0 means all were stored, or that the index was
  // invalid.
  return static_cast<int32_t>(rest.size());
}

void Curve::SetChainedText(const char *text) {
  std::string_view rest = text ? std::string_view(text) : std::string_view();
  for (int k = 0; k < kTexts; ++k) {
    const std::string part(rest);
    const size_t lost = StoreCharField(texts[k].text, kTextRoom, part.c_str());
    rest = rest.substr(rest.size() - lost);
    // Text 0 gets the bit too, so loops that walk a chain must not rely on it there.
    SetTextChained(k, true);
  }
}

int Curve::GetText(int i, std::string &out) const {
  const int start = TextIndex(i);
  out.clear();
  out.reserve(3 * (kTextRoom - 1));
  out += texts[start].text;
  int parts = 1;
  for (int k = start + 1; k < kTexts && IsTextChained(k); ++k, ++parts)
    out += texts[k].text;
  return parts;
}

void Curve::GetTextPos(int i, double &px, double &py) const {
  const int k = TextIndex(i);
  px = texts[k].x;
  py = texts[k].y;
}

void Curve::SetTextPos(int i, double px, double py) {
  const int k = TextIndex(i);
  texts[k].x = px;
  texts[k].y = py;
}

void Curve::SetText(int i, double px, double py, const char *text) {
  SetTextPos(i, px, py);
  // The index is clamped here so that text and position land in the same slot.
  SetTextString(TextIndex(i), text);
}

void Curve::MoveText(int i, double dx, double dy) {
  int k = TextIndex(i);
  // Moves the text that heads the chain, since its position places the whole: with texts 1 and 2
  // chained, index 2 moves text 0.
  while (k > 0 && IsTextChained(k))
    --k;
  texts[k].x += dx;
  texts[k].y += dy;
}
