/*
 * Turns numeric array error codes into fixed German messages and keeps each exception's text
 * inside the object, handing it out through one shared buffer.
 */
#include "base/text/any_error.h"

#include "base/text/text_routines.h"

namespace {
// The position is the error code, so reordering entries changes what existing throws report; code
// 5 gives "Ungleiche Arraygrößen".
const char* const kArryMessages[] = {
    "Unbekannter Fehler",
    "Ungültiger Array-Index",
    "Ungültige Array-Dimension",
    "Nicht genügend Speicher",
    "Unzulässige Arraygröße",
    "Ungleiche Arraygrößen",
    "Operation nicht zulässig für 1D-Arrays",
    "Operation nur für 1D-Arrays zulässig",
    "Operation für Datentyp nicht möglich",
    "Ungleiche Datentypen",
    "Arrayformen sind nicht kompatibel",
    "Print-Funktion nicht initialisiert",
};
constexpr int kArryMessageCount = sizeof(kArryMessages) / sizeof(kArryMessages[0]);

// Each GetText call overwrites this, whichever exception it is called on.
char g_errorText[AnyError::kMessageRoom];
} // namespace

AnyError::AnyError(const char* text) { SetText(text); }

const char* AnyError::GetText() const {
  StrCopyN(g_errorText, message, kMessageRoom);
  return g_errorText;
}

void AnyError::SetText(const char* text) { StrCopyN(message, text, kMessageRoom); }

const char* ArryError::MessageOf(int32_t code) {
  // Negative codes and codes from 12 up fall back to entry 0.
  return code >= 0 && code < kArryMessageCount ? kArryMessages[code] : kArryMessages[0];
}

ArryError::ArryError(int32_t c, const Arry* a, int32_t v) : value(v), array(a) {
  // Assigned here because a base class member cannot appear in this initializer list.
  code = c;
  SetText(MessageOf(c));
}

ArryError::ArryError(int32_t c, int32_t v) : ArryError(c, nullptr, v) {}

MathError::MathError(const char* text) : AnyError(text) {}
