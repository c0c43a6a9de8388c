/*
 * Keeps the most serious drawing error of a diagram with a German text for the user, and grows
 * page rectangles. Set, SetText and Merge replace the record when the new severity is higher, so
 * among equals the first one stays until Clear.
 */
#include "diagram/draw_error.h"

#include "base/text/text_encoding.h"

#include <algorithm>
#include <cstdio>

namespace {
// Indexed by the Ctx constants, so the order must match theirs.
constexpr const char *kContexts[] = {
    "Zeichnen der Achse",
    "Zeichnen von Kurve",
    "Berechnen der Achse",
    "Vorbereiten der Ausgabe",
    "Nicht genug Speicher, um neue Kurven zu erzeugen!",
    "Zugriff auf Kurve",
};
} // namespace

void DrawError::Set(int32_t newCode, int32_t newSeverity, int context, int32_t number,
                    const char *message) {
  if (severity >= newSeverity)
    return;
  value = 0;
  code = newCode;
  severity = newSeverity;
  const char *name =
      context >= 0 && context < static_cast<int>(std::size(kContexts)) ? kContexts[context] : "";
  // Without a message the context text stands alone and no number is added.
  if (!message) {
    text = name;
    return;
  }
  // Callers pass the 0-based index or id; users count from 1.
  text = message;
  text += " beim ";
  text += name;
  text += ' ';
  // Widened before adding 1, so the largest index cannot overflow. Index 2 gives "beim Zeichnen
  // von Kurve 3".
  text += std::to_string(static_cast<int64_t>(number) + 1);
}

void DrawError::SetText(int32_t newCode, int32_t newSeverity, const char *message,
                        int32_t newValue) {
  if (severity >= newSeverity)
    return;
  code = newCode;
  severity = newSeverity;
  value = newValue;
  text = message ? message : "";
}

void DrawError::Merge(const DrawError &other) {
  if (other.severity <= severity)
    return;
  text = other.text;
  severity = other.severity;
  value = other.value;
  code = other.code;
}

void DrawError::Clear() {
  text.clear();
  severity = DrawErrNone;
  value = 0;
  code = 0;
}

std::string DrawError::Text() const { return text.substr(0, Utf8FitLength(text, kTextRoom)); }

// A cleared rectangle is the point 0, 0 and not empty, so a union with it takes in the origin;
// FromPoint gives a start without it.
void PageRect::Union(const PageRect &other) {
  x0 = std::min(x0, other.x0);
  y0 = std::min(y0, other.y0);
  x1 = std::max(x1, other.x1);
  y1 = std::max(y1, other.y1);
}

void PageRect::Include(double px, double py) {
  x0 = std::min(x0, px);
  y0 = std::min(y0, py);
  x1 = std::max(x1, px);
  y1 = std::max(y1, py);
}
