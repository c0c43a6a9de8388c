/*
 * Drives a spreadsheet office through a child process, the bridge, that exchanges one line of JSON
 * per request and reply. A call on an ObjectRef finds the current BridgeSession, encodes its
 * Variant arguments, sends the line and decodes the answer, in which remote objects become new
 * references. One session exists at a time, and its generation number keeps references of an ended
 * one from reaching a later one. References that die are queued and reported with the next
 * request. ShutdownAutomation ends the session in order, while a protocol failure or timeout kills
 * it at once.
 */
#include "platform/automation.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cctype>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

namespace platform {

// ---- Variant ----

struct Variant::ArrayData {
  // Elements lie row after row in one vector that must hold count[0] * count[1] entries, since At
  // checks indexes against the counts and not against the vector. The second count starts at 1, so
  // the product also holds for one dimension.
  int dims = 1;
  int32_t lower[2] = {0, 0};
  uint32_t count[2] = {0, 1};
  std::vector<Variant> elements;
};

namespace {

[[noreturn]] void TypeMismatch(uint16_t have, const char *want) {
  throw AutomationError("Falscher Werttyp: " + std::string(want) + " erwartet, Typ " +
                        std::to_string(have) + " erhalten.");
}

} // namespace

// The payload is copied whole first, which completes plain numbers; for text, objects and arrays
// the copied pointer is then replaced by a deep copy. If that allocation throws, the destructor
// does not run, so the pointer of other is not freed twice.
Variant::Variant(const Variant &other) : type_(other.type_), u_(other.u_) {
  if (type_ == VT_BSTR)
    u_.text = new std::string(*other.u_.text);
  else if (type_ == VT_DISPATCH)
    u_.object = new ObjectRef(*other.u_.object);
  else if (IsArray())
    u_.array = new ArrayData(*other.u_.array);
}

Variant::Variant(Variant &&other) noexcept : type_(other.type_), u_(other.u_) {
  // The source becomes VT_EMPTY, so its destructor does not free the payload that now belongs
  // here.
  other.type_ = VT_EMPTY;
  other.u_ = Payload();
}

Variant &Variant::operator=(const Variant &other) {
  if (this != &other) {
    // The copy is complete before the old value goes: a failed allocation leaves this value as it
    // was, and an element of this value's own array can be assigned to it.
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant &Variant::operator=(Variant &&other) noexcept {
  if (this != &other) {
    // Frees the old payload before taking the new one, so other must not lie inside this value's
    // own array.
    Clear();
    type_ = other.type_;
    u_ = other.u_;
    other.type_ = VT_EMPTY;
    other.u_ = Payload();
  }
  return *this;
}

Variant::~Variant() { Clear(); }

// Frees the payload that the type tag says is owned, then resets to VT_EMPTY, which makes a second
// call harmless. The tag and the union must therefore change together everywhere. An array's
// elements are cleared in turn by their own destructors.
void Variant::Clear() noexcept {
  if (type_ == VT_BSTR)
    delete u_.text;
  else if (type_ == VT_DISPATCH)
    delete u_.object;
  else if (IsArray())
    delete u_.array;
  type_ = VT_EMPTY;
  u_ = Payload();
}

// Integer types, the error code, the currency and the Boolean share the 64-bit integer slot; their
// getters narrow it back without loss because the factories stored a value of that width.
Variant Variant::Scalar(uint16_t type, int64_t bits) {
  Variant v;
  v.type_ = type;
  v.u_.i64 = bits;
  return v;
}

// VT_R4 is widened to double here and narrowed in R4Value, which gives back the same float.
Variant Variant::Real(uint16_t type, double value) {
  Variant v;
  v.type_ = type;
  v.u_.r8 = value;
  return v;
}

Variant Variant::Null() { return Scalar(VT_NULL, 0); }
Variant Variant::Missing() { return Error(kDispParamNotFound); }
Variant Variant::Error(int32_t code) { return Scalar(VT_ERROR, code); }
Variant Variant::I2(int16_t value) { return Scalar(VT_I2, value); }
Variant Variant::I4(int32_t value) { return Scalar(VT_I4, value); }
Variant Variant::R4(float value) { return Real(VT_R4, value); }
Variant Variant::R8(double value) { return Real(VT_R8, value); }
// Fixed point with four decimals: 12.5 is passed as 125000.
Variant Variant::Currency(int64_t tenThousandths) { return Scalar(VT_CY, tenThousandths); }
Variant Variant::Date(double days) { return Real(VT_DATE, days); }
// True is stored as -1, the all-bits-set value of an automation Boolean; BoolValue accepts any
// number but 0.
Variant Variant::Bool(bool value) { return Scalar(VT_BOOL, value ? -1 : 0); }
Variant Variant::UI1(uint8_t value) { return Scalar(VT_UI1, value); }

Variant Variant::Text(std::string_view utf8) {
  Variant v;
  v.type_ = VT_BSTR;
  v.u_.text = new std::string(utf8);
  return v;
}

Variant Variant::Object(ObjectRef ref) {
  Variant v;
  v.type_ = VT_DISPATCH;
  v.u_.object = new ObjectRef(std::move(ref));
  return v;
}

Variant Variant::Array1D(int32_t lower, uint32_t count) {
  Variant v;
  v.type_ = VT_ARRAY | VT_VARIANT;
  // The array belongs to v before it is resized, so v's destructor frees it when the allocation
  // fails. New elements are VT_EMPTY.
  v.u_.array = new ArrayData;
  v.u_.array->lower[0] = lower;
  v.u_.array->count[0] = count;
  v.u_.array->elements.resize(count);
  return v;
}

Variant Variant::Array2D(int32_t rowLower, uint32_t rows, int32_t columnLower, uint32_t columns) {
  Variant v;
  v.type_ = VT_ARRAY | VT_VARIANT;
  v.u_.array = new ArrayData;
  v.u_.array->dims = 2;
  v.u_.array->lower[0] = rowLower;
  v.u_.array->count[0] = rows;
  v.u_.array->lower[1] = columnLower;
  v.u_.array->count[1] = columns;
  // Widened before multiplying: 70000 rows of 70000 columns are 4.9 billion cells, more than 32
  // bits hold.
  v.u_.array->elements.resize(static_cast<size_t>(rows) * columns);
  return v;
}

// The type must match exactly and nothing is converted: I4Value on a VT_I2 throws, even though the
// number would fit.
void Variant::Require(uint16_t type, const char *name) const {
  if (type_ != type)
    TypeMismatch(type_, name);
}

int16_t Variant::I2Value() const {
  Require(VT_I2, "VT_I2");
  return static_cast<int16_t>(u_.i64);
}
int32_t Variant::I4Value() const {
  Require(VT_I4, "VT_I4");
  return static_cast<int32_t>(u_.i64);
}
float Variant::R4Value() const {
  Require(VT_R4, "VT_R4");
  return static_cast<float>(u_.r8);
}
double Variant::R8Value() const {
  Require(VT_R8, "VT_R8");
  return u_.r8;
}
int64_t Variant::CurrencyValue() const {
  Require(VT_CY, "VT_CY");
  return u_.i64;
}
double Variant::DateValue() const {
  Require(VT_DATE, "VT_DATE");
  return u_.r8;
}
bool Variant::BoolValue() const {
  Require(VT_BOOL, "VT_BOOL");
  return u_.i64 != 0;
}
uint8_t Variant::UI1Value() const {
  Require(VT_UI1, "VT_UI1");
  return static_cast<uint8_t>(u_.i64);
}
int32_t Variant::ErrorValue() const {
  Require(VT_ERROR, "VT_ERROR");
  return static_cast<int32_t>(u_.i64);
}

const std::string &Variant::TextValue() const {
  Require(VT_BSTR, "VT_BSTR");
  return *u_.text;
}

const ObjectRef &Variant::ObjectValue() const {
  Require(VT_DISPATCH, "VT_DISPATCH");
  return *u_.object;
}

int Variant::Dimensions() const { return IsArray() ? u_.array->dims : 0; }

int32_t Variant::LowerBound(int d) const {
  if (!IsArray() || d < 0 || d >= u_.array->dims)
    throw AutomationError("Feld ohne Dimension " + std::to_string(d) + ".");
  return u_.array->lower[d];
}

uint32_t Variant::Count(int d) const {
  if (!IsArray() || d < 0 || d >= u_.array->dims)
    throw AutomationError("Feld ohne Dimension " + std::to_string(d) + ".");
  return u_.array->count[d];
}

namespace {

[[noreturn]] void OutOfBounds() { throw AutomationError("Feldindex außerhalb der Grenzen."); }

// Turns an index counted from the array's lower bound into one from 0. With lower 1 and count 3,
// index 3 gives 2, while 0 and 4 throw.
size_t Offset(int64_t i, int32_t lower, uint32_t count) {
  const int64_t k = i - lower;
  if (k < 0 || k >= static_cast<int64_t>(count))
    OutOfBounds();
  return static_cast<size_t>(k);
}

} // namespace

const Variant &Variant::At(int64_t i) const {
  if (!IsArray() || u_.array->dims != 1)
    TypeMismatch(type_, "1-D-Feld");
  return u_.array->elements[Offset(i, u_.array->lower[0], u_.array->count[0])];
}

Variant &Variant::At(int64_t i) {
  // Shares the checks of the const version; dropping the const is allowed because this object is
  // not const.
  return const_cast<Variant &>(static_cast<const Variant &>(*this).At(i));
}

const Variant &Variant::At(int64_t row, int64_t column) const {
  if (!IsArray() || u_.array->dims != 2)
    TypeMismatch(type_, "2-D-Feld");
  const size_t r = Offset(row, u_.array->lower[0], u_.array->count[0]);
  const size_t c = Offset(column, u_.array->lower[1], u_.array->count[1]);
  // Row-major order: in a 2 x 3 array, row offset 1 and column offset 2 give element 1 * 3 + 2 =
  // 5.
  return u_.array->elements[r * u_.array->count[1] + c];
}

Variant &Variant::At(int64_t row, int64_t column) {
  return const_cast<Variant &>(static_cast<const Variant &>(*this).At(row, column));
}

const std::vector<Variant> &Variant::Elements() const {
  if (!IsArray())
    TypeMismatch(type_, "Feld");
  return u_.array->elements;
}

// Gives the vector itself for filling or moving out. Whoever replaces it must keep its size,
// because the stored counts do not follow.
std::vector<Variant> &Variant::Elements() {
  if (!IsArray())
    TypeMismatch(type_, "Feld");
  return u_.array->elements;
}

// ---- The bridge's JSON ----

namespace {

// Value, Items and Typed call one another for nested input, so this bounds the stack that a reply
// can use. The outermost value has depth 0, and one at depth 65 is refused.
constexpr int kMaxDepth = 64;
// The bit pattern of a text cell among packed doubles (a quiet NaN no computation makes).
constexpr uint64_t kTextCell = 0x7FF80000000000A5ull;

[[noreturn]] void Malformed() {
  throw AutomationError("Ungültige Antwort der Tabellenkalkulation.");
}

// Declared ahead because a decoded reference needs the session, which is defined further down.
ObjectRef MakeRef(int64_t id);

// A recursive-descent reader for the bridge's dialect: JSON plus NaN and the infinities, where an
// object is always a tagged value and never a general map. The methods share the position p_ and
// leave it just behind what they read. The text is not copied, so it must outlive the reader.
// Input that does not fit throws through Malformed.
class JsonReader {
public:
  explicit JsonReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  Variant Document() {
    Variant v = Value(0);
    Blanks();
    // One value must fill the whole text; anything but blanks behind it is refused.
    if (p_ != end_)
      Malformed();
    return v;
  }

  Variant Value(int depth) {
    if (depth > kMaxDepth)
      Malformed();
    Blanks();
    if (p_ == end_)
      Malformed();
    switch (*p_) {
    case '[':
      return List(depth);
    case '{':
      return Typed(depth);
    case '"':
      return Variant::Text(String());
    case 't':
      Word("true");
      return Variant::Bool(true);
    case 'f':
      Word("false");
      return Variant::Bool(false);
    case 'n':
      Word("null");
      // Plain null becomes VT_EMPTY; VT_NULL has a tagged form of its own, read in Typed.
      return Variant();
    default:
      return Number();
    }
  }

private:
  void Blanks() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
      ++p_;
  }

  void Expect(char c) {
    Blanks();
    if (p_ == end_ || *p_ != c)
      Malformed();
    ++p_;
  }

  bool Take(char c) {
    Blanks();
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }

  void Word(std::string_view w) {
    if (static_cast<size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w)
      Malformed();
    p_ += w.size();
  }

  // Decides between integer and real by spelling and size: 12 becomes VT_I4, 12.0 becomes VT_R8,
  // and 3000000000 becomes VT_R8 too because it exceeds 32 bits.
  Variant Number() {
    if (Starts("NaN")) {
      p_ += 3;
      return Variant::R8(std::numeric_limits<double>::quiet_NaN());
    }
    const bool minus = p_ != end_ && *p_ == '-';
    if (Starts(minus ? "-Infinity" : "Infinity")) {
      p_ += minus ? 9 : 8;
      const double inf = std::numeric_limits<double>::infinity();
      return Variant::R8(minus ? -inf : inf);
    }
    const char *start = p_;
    bool integral = true;
    // Collects the characters that can occur in a number without checking their order. from_chars
    // then has to use them up entirely, which refuses forms such as 1-2 or a leading plus.
    while (p_ != end_ && (std::isdigit(static_cast<unsigned char>(*p_)) || *p_ == '-' ||
                          *p_ == '+' || *p_ == '.' || *p_ == 'e' || *p_ == 'E')) {
      if (*p_ == '.' || *p_ == 'e' || *p_ == 'E')
        integral = false;
      ++p_;
    }
    if (start == p_)
      Malformed();
    if (integral) {
      int64_t i = 0;
      const auto [q, ec] = std::from_chars(start, p_, i);
      if (ec == std::errc() && q == p_ && i >= INT32_MIN && i <= INT32_MAX)
        return Variant::I4(static_cast<int32_t>(i));
    }
    double d = 0;
    const auto [q, ec] = std::from_chars(start, p_, d);
    if (q != p_ || (ec != std::errc() && ec != std::errc::result_out_of_range))
      Malformed();
    return Variant::R8(d);
  }

  bool Starts(std::string_view w) const {
    return static_cast<size_t>(end_ - p_) >= w.size() && std::string_view(p_, w.size()) == w;
  }

  // Writes a code point in one to four bytes: U+00E4 becomes C3 A4. The caller has already joined
  // surrogate pairs and replaced lone ones.
  static void PutUtf8(std::string &out, uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  // Takes exactly four hexadecimal digits of either case and leaves p_ behind them; the caller has
  // consumed the backslash and the u.
  uint32_t Hex4() {
    if (end_ - p_ < 4)
      Malformed();
    uint32_t c = 0;
    for (int k = 0; k < 4; ++k, ++p_) {
      const char h = *p_;
      c <<= 4;
      if (h >= '0' && h <= '9')
        c |= h - '0';
      else if (h >= 'a' && h <= 'f')
        c |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F')
        c |= h - 'A' + 10;
      else
        Malformed();
    }
    return c;
  }

  std::string String() {
    Expect('"');
    std::string out;
    while (true) {
      // Text up to the next quote or backslash is appended in one go, so only escapes are handled
      // one character at a time.
      const char *run = p_;
      while (p_ != end_ && *p_ != '"' && *p_ != '\\')
        ++p_;
      out.append(run, p_);
      if (p_ == end_)
        Malformed();
      if (*p_++ == '"')
        return out;
      if (p_ == end_)
        Malformed();
      const char e = *p_++;
      switch (e) {
      case '"':
      case '\\':
      case '/':
        out += e;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        uint32_t c = Hex4();
        // Characters above U+FFFF come as two escapes: D83D and DE00 give 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. A high half followed by an escape that is no low half is malformed,
        // while one with no escape behind it becomes U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && Starts("\\u")) {
          p_ += 2;
          const uint32_t low = Hex4();
          if (low < 0xDC00 || low >= 0xE000)
            Malformed();
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
          c = 0xFFFD; // a lone surrogate
        }
        PutUtf8(out, c);
        break;
      }
      default:
        Malformed();
      }
    }
  }

  // A string without escapes (base64), in place.
  std::string_view RawString() {
    // The result points into the reply, so megabytes of cells are not copied before decoding; it
    // is valid only while the reply text lives. A backslash ends the scan and is refused.
    Expect('"');
    const char *start = p_;
    while (p_ != end_ && *p_ != '"' && *p_ != '\\')
      ++p_;
    if (p_ == end_ || *p_ != '"')
      Malformed();
    return std::string_view(start, static_cast<size_t>(p_++ - start));
  }

  // An empty list is handled first; after a comma another value must follow, so a trailing comma
  // ends in Malformed inside Number.
  std::vector<Variant> Items(int depth) {
    Expect('[');
    std::vector<Variant> items;
    if (Take(']'))
      return items;
    do
      items.push_back(Value(depth + 1));
    while (Take(','));
    Expect(']');
    return items;
  }

  static Variant FromItems(std::vector<Variant> items, int32_t lower) {
    // The count is kept in 32 bits, so a longer list is refused before the cast could cut it.
    if (items.size() > UINT32_MAX)
      Malformed();
    Variant v = Variant::Array1D(lower, static_cast<uint32_t>(items.size()));
    v.Elements() = std::move(items);
    return v;
  }

  Variant List(int depth) { return FromItems(Items(depth), 0); }

  // Undoes the choice made in Number: an integer beyond 32 bits arrives as VT_R8 and is accepted
  // here when it is whole. Below 9.0e15 a double still holds each integer exactly.
  static int64_t Integer(const Variant &v) {
    if (v.Type() == VT_I4)
      return v.I4Value();
    if (v.Type() == VT_R8 && std::isfinite(v.R8Value()) && v.R8Value() == std::floor(v.R8Value()) &&
        std::fabs(v.R8Value()) < 9.0e15)
      return static_cast<int64_t>(v.R8Value());
    Malformed();
  }

  static double Real(const Variant &v) {
    if (v.Type() == VT_I4)
      return v.I4Value();
    if (v.Type() == VT_R8)
      return v.R8Value();
    Malformed();
  }

  static int32_t Int32(int64_t i) {
    if (i < INT32_MIN || i > INT32_MAX)
      Malformed();
    return static_cast<int32_t>(i);
  }

  // Works in two stages: it first collects the keys in whatever order they come, then builds the
  // value that the tag "t" names. This is needed because counts or bounds may follow the data they
  // describe. An unknown tag, or a missing value where the tag needs one, is malformed.
  Variant Typed(int depth) {
    Expect('{');
    std::string kind;
    std::string_view packed;
    Variant value, bounds, counts, texts;
    bool haveValue = false, havePacked = false;
    if (!Take('}')) {
      do {
        const std::string key = String();
        Expect(':');
        if (key == "t") {
          Blanks();
          kind = String();
        } else if (key == "v" || key == "h") {
          value = Value(depth + 1);
          haveValue = true;
        } else if (key == "l") {
          bounds = Value(depth + 1);
        } else if (key == "n") {
          counts = Value(depth + 1);
        } else if (key == "b") {
          Blanks();
          packed = RawString();
          havePacked = true;
        } else if (key == "s") {
          texts = Value(depth + 1);
        } else {
          // An unknown key's value is still parsed, as that is the way to get past it; the result
          // is dropped.
          Value(depth + 1);
        }
      } while (Take(','));
      Expect('}');
    }
    if (kind == "null")
      return Variant::Null();
    // Packed cells come in "b" instead of "v", so they are handled before the check for a value.
    if (kind == "d2" && havePacked)
      return CellRows(counts, packed, texts);
    if (!haveValue)
      Malformed();
    // Gives the object number a handle of the current session; when the last copy of the reference
    // goes, the number is queued for release.
    if (kind == "o")
      return Variant::Object(MakeRef(Integer(value)));
    if (kind == "i2") {
      const int64_t i = Integer(value);
      if (i < INT16_MIN || i > INT16_MAX)
        Malformed();
      return Variant::I2(static_cast<int16_t>(i));
    }
    if (kind == "ui1") {
      const int64_t i = Integer(value);
      if (i < 0 || i > 255)
        Malformed();
      return Variant::UI1(static_cast<uint8_t>(i));
    }
    if (kind == "r4")
      return Variant::R4(static_cast<float>(Real(value)));
    if (kind == "date")
      return Variant::Date(Real(value));
    if (kind == "cy")
      return Variant::Currency(Integer(value));
    if (kind == "err")
      return Variant::Error(Int32(Integer(value)));
    if (kind == "a1") {
      if (!value.IsArray() || value.Dimensions() != 1)
        Malformed();
      // A missing "l" leaves bounds VT_EMPTY, which Integer refuses, so the lower bound is
      // required here.
      return FromItems(std::move(value.Elements()), Int32(Integer(bounds)));
    }
    if (kind == "a2") {
      if (!value.IsArray() || !bounds.IsArray() || !counts.IsArray() ||
          bounds.Elements().size() != 2 || counts.Elements().size() != 2)
        Malformed();
      const int64_t rows = Integer(counts.Elements()[0]);
      const int64_t columns = Integer(counts.Elements()[1]);
      const size_t cells = value.Elements().size();
      // Both counts fit 32 bits by the time they are multiplied, so the product fits 64 bits. It
      // must equal the number of elements, because At relies on that.
      if (rows < 0 || columns < 0 || rows > UINT32_MAX || columns > UINT32_MAX ||
          static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns) != cells)
        Malformed();
      Variant shaped =
          Variant::Array2D(Int32(Integer(bounds.Elements()[0])), static_cast<uint32_t>(rows),
                           Int32(Integer(bounds.Elements()[1])), static_cast<uint32_t>(columns));
      shaped.Elements() = std::move(value.Elements());
      return shaped;
    }
    Malformed();
  }

  static uint64_t ByteSwapped(uint64_t v) {
    uint64_t r = 0;
    for (int k = 0; k < 8; ++k, v >>= 8)
      r = r << 8 | (v & 0xFF);
    return r;
  }

  // Base64 digits; 0xFF for bytes outside the alphabet ('=' among them).
  static constexpr std::array<uint8_t, 256> kDigits = [] {
    std::array<uint8_t, 256> d{};
    d.fill(0xFF);
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int k = 0; k < 64; ++k)
      d[static_cast<unsigned char>(alphabet[k])] = static_cast<uint8_t>(k);
    return d;
  }();

  // Groups of four digits into three bytes each; false when a digit is outside the alphabet.
  static bool DecodeGroups(const unsigned char *in, size_t groups, unsigned char *out) {
    // Digits are at most 63 and never have bit 7 set, while the 0xFF of a foreign byte does.
    // Gathering all of them with OR lets one test at the end cover the run; the output is
    // meaningless when it fails.
    uint32_t bad = 0;
    for (size_t g = 0; g < groups; ++g, in += 4, out += 3) {
      const uint32_t a = kDigits[in[0]], b = kDigits[in[1]], c = kDigits[in[2]], d = kDigits[in[3]];
      bad |= a | b | c | d;
      // Four digits of six bits make 24 bits: TWFu has the digits 19, 22, 5 and 46, which give 4D
      // 61 6E, the bytes of Man.
      const uint32_t v = a << 18 | b << 12 | c << 6 | d;
      out[0] = static_cast<unsigned char>(v >> 16);
      out[1] = static_cast<unsigned char>(v >> 8);
      out[2] = static_cast<unsigned char>(v);
    }
    return (bad & 0x80) == 0;
  }

  // Equal rows of cells: "n" the counts, the cells as base64 of little-endian doubles where
  // kTextCell marks a text, the texts in their order. The rows are arrays of cells, as the
  // office gives a range's values. The base64 is decoded a piece at a time straight into the
  // cells.
  static Variant CellRows(const Variant &counts, std::string_view packed, Variant &texts) {
    if (!counts.IsArray() || counts.Elements().size() != 2 || !texts.IsArray() ||
        texts.Dimensions() != 1)
      Malformed();
    const int64_t rows = Integer(counts.Elements()[0]);
    const int64_t columns = Integer(counts.Elements()[1]);
    // Rows and columns both: rows of no cells would cost memory that no byte of input paid for.
    if (rows < 1 || columns < 1 || rows > UINT32_MAX || columns > UINT32_MAX)
      Malformed();
    // Strict base64 of exactly the cells: groups of four, '=' only where the last one is short.
    const uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns);
    // A cell takes more than eight base64 characters, so this refuses impossible counts before
    // anything is allocated and keeps the multiplication by 8 from overflowing.
    if (cells > packed.size() / 8)
      Malformed();
    const size_t bytes = static_cast<size_t>(cells) * 8;
    // One cell is 8 bytes: 3 groups, 1 padding character and 12 characters in all. Two cells need
    // 6 groups with 2 padding characters, and three cells fill 8 groups exactly.
    const size_t groups = (bytes + 2) / 3;
    const size_t pad = groups * 3 - bytes;
    if (packed.size() != groups * 4 ||
        packed.find_last_not_of('=') + 1 + pad != packed.size())
      Malformed();
    // The texts are moved out of this array one by one as marker cells turn up, so their order
    // must be that of the cells, row by row.
    std::vector<Variant> &textCells = texts.Elements();
    size_t nextText = 0;
    Variant out = Variant::Array1D(0, static_cast<uint32_t>(rows));
    for (Variant &row : out.Elements())
      row = Variant::Array1D(0, static_cast<uint32_t>(columns));
    auto rowAt = out.Elements().begin();
    // Reading the first row here relies on the check above that rows and columns are at least 1.
    Variant *cell = rowAt->Elements().data();
    size_t column = 0;
    // Pieces of 1024 groups: 3072 bytes, whole cells.
    constexpr size_t kPieceGroups = 1024;
    unsigned char piece[kPieceGroups * 3];
    const auto *in = reinterpret_cast<const unsigned char *>(packed.data());
    for (size_t g = 0; g < groups;) {
      const size_t take = std::min(kPieceGroups, groups - g);
      // Only the piece that holds the very last group can need padding. That group is kept out of
      // DecodeGroups, which would refuse its '='.
      const bool short_ = g + take == groups && pad > 0;
      const size_t plain = short_ ? take - 1 : take;
      if (!DecodeGroups(in + 4 * g, plain, piece))
        Malformed();
      size_t have = plain * 3;
      if (short_) { // the last group: its digits before the padding
        const unsigned char *last = in + 4 * (g + plain);
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
          // Padding places count as zero digits. An '=' in an earlier place still looks up 0xFF
          // and is refused.
          const uint32_t digit = k < 4 - pad ? kDigits[last[k]] : 0;
          if (digit & 0x80)
            Malformed();
          group = group << 6 | digit;
        }
        // One padding character leaves two bytes, taken with shifts 16 and 8; two leave one byte.
        for (size_t k = 0; k < 3 - pad; ++k)
          piece[have++] = static_cast<unsigned char>(group >> (16 - 8 * k));
      }
      g += take;
      // A full piece holds 384 cells and the last one ends with the data, so no cell is split
      // between two pieces.
      for (size_t at = 0; at + 8 <= have; at += 8) {
        uint64_t bits;
        // Copied because the bytes in piece need not be aligned for a 64-bit read.
        std::memcpy(&bits, piece + at, 8);
        if constexpr (std::endian::native == std::endian::big)
          bits = ByteSwapped(bits);
        // Compared as bits, since a NaN never equals another as a double and other NaNs must stay
        // numbers.
        if (bits == kTextCell) {
          if (nextText == textCells.size() || textCells[nextText].Type() != VT_BSTR)
            Malformed();
          *cell = std::move(textCells[nextText++]);
        } else {
          *cell = Variant::R8(std::bit_cast<double>(bits));
        }
        ++cell;
        // At the end of a row the output moves to the next. Behind the last row cell is left past
        // its end, which is not touched again because the length check fixed the number of cells.
        if (++column == static_cast<size_t>(columns) && ++rowAt != out.Elements().end()) {
          column = 0;
          cell = rowAt->Elements().data();
        }
      }
    }
    // Markers and texts must match in number: too few are caught at the marker, too many here.
    if (nextText != textCells.size())
      Malformed();
    return out;
  }

  const char *p_;
  const char *end_;
};

void EncodeString(std::string &out, std::string_view text) {
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  out += '"';
}

void EncodeDouble(std::string &out, double d) {
  if (std::isnan(d)) {
    out += "NaN";
    return;
  }
  if (std::isinf(d)) {
    out += d < 0 ? "-Infinity" : "Infinity";
    return;
  }
  char buf[32];
  // Writes the shortest text that reads back as the same double, which fits well within 32 bytes.
  const auto [q, ec] = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view text(buf, static_cast<size_t>(q - buf));
  out += text;
  // 2.0 is printed as 2 and would be taken for an integer, so .0 is added; 1e+20 already shows by
  // its exponent that it is real.
  if (text.find_first_of(".eE") == std::string_view::npos)
    out += ".0"; // stays a real number on the other side
}

// The value is inserted as it stands, so it must already be valid JSON.
void EncodeTyped(std::string &out, const char *kind, const std::string &value) {
  out += "{\"t\":\"";
  out += kind;
  out += "\",\"v\":";
  out += value;
  out += '}';
}

int64_t HandleId(const ObjectRef &ref);

// Appends the JSON form of a value, in the notation that JsonReader reads back to the same type.
// Types that plain JSON can tell apart go untagged, the others get a "t" tag. A throw leaves out
// half written, so the caller has to discard it.
void Encode(std::string &out, const Variant &v) {
  switch (v.Type()) {
  case VT_EMPTY:
    out += "null";
    return;
  case VT_NULL:
    out += "{\"t\":\"null\"}";
    return;
  case VT_I2:
    EncodeTyped(out, "i2", std::to_string(v.I2Value()));
    return;
  case VT_I4:
    out += std::to_string(v.I4Value());
    return;
  case VT_R4: {
    std::string d;
    EncodeDouble(d, v.R4Value());
    EncodeTyped(out, "r4", d);
    return;
  }
  case VT_R8:
    EncodeDouble(out, v.R8Value());
    return;
  case VT_CY:
    EncodeTyped(out, "cy", std::to_string(v.CurrencyValue()));
    return;
  case VT_DATE: {
    std::string d;
    EncodeDouble(d, v.DateValue());
    EncodeTyped(out, "date", d);
    return;
  }
  case VT_BSTR:
    EncodeString(out, v.TextValue());
    return;
  case VT_DISPATCH:
    // HandleId throws for a reference whose session has ended, so an outdated object number is not
    // sent as an argument.
    out += "{\"t\":\"o\",\"h\":" + std::to_string(HandleId(v.ObjectValue())) + "}";
    return;
  case VT_ERROR:
    EncodeTyped(out, "err", std::to_string(v.ErrorValue()));
    return;
  case VT_BOOL:
    out += v.BoolValue() ? "true" : "false";
    return;
  case VT_UI1:
    EncodeTyped(out, "ui1", std::to_string(v.UI1Value()));
    return;
  default:
    break;
  }
  if (!v.IsArray())
    throw AutomationError("Werttyp " + std::to_string(v.Type()) + " kann nicht übergeben werden.");
  // Lists the elements in storage order and calls Encode for each, so arrays may hold arrays.
  const auto list = [&out](const std::vector<Variant> &items) {
    out += '[';
    for (size_t k = 0; k < items.size(); ++k) {
      if (k)
        out += ',';
      Encode(out, items[k]);
    }
    out += ']';
  };
  // A list counted from 0 needs no tag because the reader gives plain lists the lower bound 0.
  // Another lower bound, or a second dimension, would be lost without one.
  if (v.Dimensions() == 1 && v.LowerBound(0) == 0) {
    list(v.Elements());
  } else if (v.Dimensions() == 1) {
    out += "{\"t\":\"a1\",\"l\":" + std::to_string(v.LowerBound(0)) + ",\"v\":";
    list(v.Elements());
    out += '}';
  } else {
    out += "{\"t\":\"a2\",\"l\":[" + std::to_string(v.LowerBound(0)) + "," +
           std::to_string(v.LowerBound(1)) + "],\"n\":[" + std::to_string(v.Count(0)) + "," +
           std::to_string(v.Count(1)) + "],\"v\":";
    list(v.Elements());
    out += '}';
  }
}

} // namespace

// Decides whether the office runs without windows. The environment setting wins, then a missing
// display settles it; otherwise headless is cleared only when a window plug-in lies beside the
// office program.
OfficeDisplay OfficeDisplayMode() {
  OfficeDisplay mode;
  const char *forced = std::getenv("ORVALIS_OFFICE_HEADLESS");
  if (forced && std::string_view(forced) == "1") {
    mode.forced = true;
    return mode;
  }
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    return mode;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char *program : {"/usr/bin/soffice", "/usr/lib/libreoffice/program/soffice",
                              "/opt/libreoffice/program/soffice"}) {
    // Links are resolved first, because the plug-ins lie beside the real program and not beside a
    // link to it. A program that does not exist is skipped.
    const fs::path real = fs::canonical(program, ec);
    if (ec)
      continue;
    // The "nogui" packages have no window plug-in: such an office runs headless only.
    for (const fs::directory_entry &e : fs::directory_iterator(real.parent_path(), ec))
      if (e.path().filename().string().rfind("libvclplug_", 0) == 0) {
        mode.headless = false;
        break;
      }
    // The first installation found decides, even if a later one in the list has window plug-ins.
    break;
  }
  return mode;
}

// Compares byte by byte and ignores case as tolower sees it; different lengths are never equal.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(a[k])) !=
        std::tolower(static_cast<unsigned char>(b[k])))
      return false;
  return true;
}

Variant DecodeBridgeValue(std::string_view json) { return JsonReader(json).Document(); }

// Takes the next whole line out of the received bytes, without its newline. Pending asks the
// caller to append more and try again; TooLong means that the bound is passed and leaves the
// buffer as it is.
BridgeReplyLines::Take BridgeReplyLines::Next(std::string &line) {
  // A reply of megabytes comes in many pieces: only the new piece is searched for its end.
  const size_t end = buffer_.find('\n', searched_);
  if (end == std::string::npos) {
    searched_ = buffer_.size();
    // A buffer of exactly max_ bytes still waits, since the newline may come next; one byte more
    // without a newline is too long.
    return buffer_.size() > max_ ? Take::TooLong : Take::Pending;
  }
  if (end > max_)
    return Take::TooLong;
  // The search starts at the front again, as the remaining bytes may already hold another whole
  // line.
  searched_ = 0;
  if (end + 1 == buffer_.size()) {
    // Swapping hands over the bytes without copying them; clear then drops whatever line held
    // before.
    line.swap(buffer_); // the usual case: the whole buffer is the reply
    line.pop_back();
    buffer_.clear();
  } else {
    line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
  }
  return Take::Line;
}

std::string BridgeReplyLines::TooLongText() const {
  // The bound is shown in whole megabytes, and one below a megabyte is shown as 1 and not 0.
  return "Zu viele Datenwerte gefunden: die Antwort der Tabellenkalkulation ist größer als " +
         std::to_string(std::max<size_t>(max_ >> 20, 1)) + " MB.";
}

std::string EncodeBridgeValue(const Variant &value) {
  std::string out;
  Encode(out, value);
  return out;
}

// ---- The bridge process ----

struct ObjectHandle {
  // What a reference keeps of a remote object: the bridge's number for it and the session that the
  // number belongs to. Copies of an ObjectRef share one handle, and the end of the last one
  // reports the number as released.
  uint64_t generation = 0;
  int64_t id = 0;
  ~ObjectHandle();
};

namespace {

using Clock = std::chrono::steady_clock;

const char kServiceManager[] = "com.sun.star.ServiceManager";

// What the system tells of a process: its parent, its group and when it started.
struct ProcessRecord {
  // Set only when all the needed fields were read; the other members mean nothing without it.
  bool known = false;
  int64_t parent = 0;
  int64_t group = 0;
  uint64_t start = 0; // clock ticks after boot: tells the process from a later one of its number
  bool ended = false;  // a zombie: it runs no more
};

// Reads a process's line under /proc. A process that is gone, or a line that breaks off early,
// gives a record with known still false.
ProcessRecord ProcessRecordOf(int64_t pid) {
  ProcessRecord record;
  if (pid <= 0)
    return record;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line))
    return record;
  // "pid (name) state parent group ..." where the name may hold blanks and brackets.
  const size_t close = line.rfind(')');
  if (close == std::string::npos)
    return record;
  // Parsing starts behind the last closing bracket, so a name such as a) b cannot shift the
  // fields. What follows is field 3, the state, and the start time is field 22.
  std::istringstream fields(line.substr(close + 1));
  std::string state;
  fields >> state >> record.parent >> record.group;
  record.ended = state == "Z" || state == "X";
  std::string skipped;
  for (int k = 0; k < 16 && fields; ++k) // fields 6 to 21
    fields >> skipped;
  fields >> record.start;
  record.known = static_cast<bool>(fields);
  return record;
}

// Whether a process of the group still runs (a zombie does not: nobody may reap it soon).
bool GroupRuns(int64_t group) {
  // Walks all numbered entries of /proc. A process that ends between the listing and the read
  // comes back unknown and is passed over.
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
      continue;
    const ProcessRecord record = ProcessRecordOf(std::strtoll(name.c_str(), nullptr, 10));
    if (record.known && record.group == group && !record.ended)
      return true;
  }
  return false;
}

// A folder of the bridge's office in the temporary folder, made here: its canonical path.
std::string MakeProfileFolder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Made canonical so that RemoveProfileFolder can later compare the stored path with a resolved
  // one; a link in the temporary path would make them differ.
  const fs::path temp = fs::canonical(fs::temp_directory_path(ec), ec);
  if (ec)
    throw AutomationError("Der temporäre Ordner für die Tabellenkalkulation fehlt.");
  std::string name = (temp / "orvalis-office-XXXXXX").string();
  // Replaces the six X in name with a unique ending and creates the folder in the same step, open
  // to its owner only.
  if (!::mkdtemp(name.data()))
    throw AutomationError("Der Ordner für die Tabellenkalkulation kann nicht angelegt werden (" +
                          name + ").");
  return name;
}

// Removes a folder that MakeProfileFolder made, when it is still that folder: a link put in its
// place (to a folder of the user's) goes, but not what it points to.
void RemoveProfileFolder(const std::string &made) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path(made);
  const fs::path temp = fs::canonical(fs::temp_directory_path(ec), ec);
  // Deletion is recursive, so the path must lie directly in the temporary folder and carry the
  // prefix given by MakeProfileFolder; any other path is left alone.
  if (ec || path.parent_path() != temp || path.filename().string().rfind("orvalis-office-", 0) != 0)
    return;
  // Looks at the entry itself and does not follow a link, which is what lets the two cases below
  // be told apart.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (fs::is_symlink(status))
    fs::remove(path, ec);
  else if (fs::is_directory(status) && fs::canonical(path, ec) == path)
    fs::remove_all(path, ec);
}

// Zero stands for the default bound. The constructor and Matches both go through this, so leaving
// the option at 0 and giving the default count as the same setting.
size_t MaxReplyOf(const AutomationOptions &options) {
  return options.maxReplyBytes > 0 ? options.maxReplyBytes : AutomationOptions().maxReplyBytes;
}

// Chooses the interpreter: the configured one, then the system's, then whatever python3 the search
// path yields. Matches compares the chosen one, so naming the system's interpreter does not
// restart a session that picked it by itself.
std::string PythonOf(const AutomationOptions &options) {
  if (!options.python.empty())
    return options.python;
  // The office's Python module belongs to the system's interpreter, not to one a user installed.
  if (::access("/usr/bin/python3", X_OK) == 0)
    return "/usr/bin/python3";
  return "python3";
}

// One bridge process with its office and profile folder. Replies come in the order of the
// requests, so each request first takes the replies still owed to posted ones. Stop asks the
// bridge to quit before killing what is left, and the destructor kills at once. Fail may delete
// the session, so no member may be used after it.
class BridgeSession {
public:
  BridgeSession(const AutomationOptions &options, uint64_t generation)
      : python_(PythonOf(options)), script_(options.script),
        timeoutMs_(options.timeoutMs > 0 ? options.timeoutMs : 60000),
        maxReply_(MaxReplyOf(options)), generation_(generation) {}

  ~BridgeSession() { Kill(); }

  // Compares the settings in effect, after defaults are filled in, so a session is replaced only
  // when something it was started with would differ.
  bool Matches(const AutomationOptions &options) const {
    return python_ == PythonOf(options) && script_ == options.script &&
           timeoutMs_ == (options.timeoutMs > 0 ? options.timeoutMs : 60000) &&
           maxReply_ == MaxReplyOf(options);
  }
  uint64_t Generation() const { return generation_; }
  bool Running() const { return process_.state() == QProcess::Running; }
  // Only queues the number, which Line sends with the next request; a reference can thus be
  // destroyed at any moment without traffic to the bridge.
  void Forget(int64_t id) { released_.push_back(id); }

  void Start() {
    if (script_.empty() || !std::filesystem::exists(script_))
      throw AutomationError("Die Brücke zur Tabellenkalkulation fehlt (" +
                            (script_.empty() ? std::string("kein Pfad") : script_) + ").");
    // Made before the process starts because its path goes into the environment. When a later step
    // fails, Kill removes it again.
    profile_ = MakeProfileFolder();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PYTHONIOENCODING", "utf-8");
    env.insert("ORVALIS_OFFICE_HEADLESS", OfficeDisplayMode().headless ? "1" : "0");
    env.insert("ORVALIS_OFFICE_PROFILE", QString::fromStdString(profile_));
    env.insert("ORVALIS_BRIDGE_MAX_REPLY", QString::number(static_cast<qulonglong>(maxReply_)));
    process_.setProcessEnvironment(env);
    process_.setProgram(QString::fromStdString(python_));
    process_.setArguments({QString::fromStdString(script_)});
    process_.start();
    if (!process_.waitForStarted(timeoutMs_)) {
      // Read before Kill, since ending the process can replace the error text.
      const std::string why = process_.errorString().toStdString();
      Kill();
      throw AutomationError("Die Brücke zur Tabellenkalkulation startet nicht (" + python_ +
                            "): " + why);
    }
  }

  // Sends one request and waits for its reply, at most the timeout.
  Variant Request(std::string_view op, int64_t handle, std::string_view name,
                  const std::vector<Variant> &args, const char *progId = nullptr) {
    // Replies carry no request number, so those owed to posted requests must be read first, or
    // this request would take one of them as its own. An error of a posted request is thrown here,
    // before this one is sent.
    CollectPosted();
    const std::string line = Line(op, handle, name, args, progId);
    // One deadline covers both sending and waiting, so a slow send leaves less time for the reply.
    const auto deadline = Deadline();
    Send(line, deadline);
    return Answer(ReadReply(deadline));
  }

  // Sends one request without waiting for its reply, which the next request takes first.
  void Post(std::string_view op, int64_t handle, std::string_view name,
            const std::vector<Variant> &args) {
    // Earlier posted replies are taken first, so at most one stays owed between calls.
    CollectPosted();
    Send(Line(op, handle, name, args, nullptr), Deadline());
    ++posted_;
  }

  // The office the bridge started: believed only of a child of the bridge, whose group then
  // ends with the session.
  void NoteOffice(int64_t pid) {
    const ProcessRecord record = ProcessRecordOf(pid);
    // Numbers up to 1 are refused because the office's number is negated to signal its group, and
    // -1 would address every process that may be signalled.
    if (pid <= 1 || !record.known || record.parent != process_.processId())
      return;
    // Stored with the start time, by which Kill recognises the office even if its number has been
    // given to another process.
    officePid_ = pid;
    officeStart_ = record.start;
  }

  // Asks the bridge to end the office, then makes sure both are gone.
  void Stop() {
    if (Running()) {
      process_.write("{\"op\":\"quit\"}\n");
      // Closing the input also lets a bridge that reads to the end of its input see that nothing
      // more comes.
      process_.closeWriteChannel();
      process_.waitForFinished(std::min(timeoutMs_, 20000));
    }
    Kill();
  }

private:
  using TimePoint = Clock::time_point;

  TimePoint Deadline() const { return Clock::now() + std::chrono::milliseconds(timeoutMs_); }

  static int Left(TimePoint deadline) {
    // Never negative: Qt's waiting calls take -1 as no limit, so a passed deadline must give 0.
    return static_cast<int>(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
  }

  // Builds one request line, for example {"op":"get","h":3,"n":"Count","a":[1]}. Empty parts are
  // left out, and a negative handle stands for a request without an object. The op is written
  // unescaped, so it must be a plain word.
  std::string Line(std::string_view op, int64_t handle, std::string_view name,
                   const std::vector<Variant> &args, const char *progId) {
    std::string line = "{\"op\":\"";
    line += op;
    line += '"';
    if (handle >= 0)
      line += ",\"h\":" + std::to_string(handle);
    if (progId) {
      line += ",\"progid\":";
      EncodeString(line, progId);
    }
    if (!name.empty()) {
      line += ",\"n\":";
      EncodeString(line, name);
    }
    if (!args.empty()) {
      line += ",\"a\":[";
      for (size_t k = 0; k < args.size(); ++k) {
        if (k)
          line += ',';
        Encode(line, args[k]);
      }
      line += ']';
    }
    // Queued releases travel with this request and are cleared once written, so the returned line
    // has to be sent. If encoding an argument throws before this point, they stay queued for the
    // next line.
    if (!released_.empty()) {
      line += ",\"rel\":[";
      for (size_t k = 0; k < released_.size(); ++k) {
        if (k)
          line += ',';
        line += std::to_string(released_[k]);
      }
      line += ']';
      released_.clear();
    }
    line += "}\n";
    return line;
  }

  // An error reply is the letter E followed by a JSON string; a body of another type is reported
  // as a question mark.
  static std::string ErrorText(std::string_view reply) {
    const Variant text = DecodeBridgeValue(reply.substr(1));
    return text.Type() == VT_BSTR ? text.TextValue() : std::string("?");
  }

  // The value of a reply; the server's error as AutomationError.
  Variant Answer(const std::string &reply) {
    // The first letter tells the outcome: R precedes a value, E an error of the server that leaves
    // the session running. Anything else means the two sides are out of step, so the session is
    // ended.
    if (!reply.empty() && reply[0] == 'R')
      return DecodeBridgeValue(std::string_view(reply).substr(1));
    if (!reply.empty() && reply[0] == 'E')
      throw AutomationError(ErrorText(reply));
    Fail("Ungültige Antwort der Tabellenkalkulation.");
  }

  // Takes the replies of posted requests, each wait bounded as a request's. The first error
  // among them is thrown here, before the next request is sent: it is not lost, and the bridge
  // serves the requests after it.
  void CollectPosted() {
    std::string error;
    while (posted_ > 0) {
      // Counted off before reading, so the count is still right when decoding that reply throws.
      --posted_;
      const std::string reply = ReadReply(Deadline());
      if (!reply.empty() && reply[0] == 'E') {
        // Later errors are dropped in favour of the first, but their replies are still read to
        // keep the stream in step.
        if (error.empty())
          error = ErrorText(reply);
        continue;
      }
      Answer(reply); // a value is dropped (references in it are forgotten)
    }
    if (!error.empty())
      throw AutomationError(error);
  }

  void Send(const std::string &line, TimePoint deadline) {
    if (!Running())
      Fail("Die Verbindung zur Tabellenkalkulation ist beendet.");
    process_.write(line.data(), static_cast<qint64>(line.size()));
    // write only fills Qt's buffer; the loop waits until the pipe has taken it all. A wait that
    // fails while the bridge still runs is tried again until the deadline.
    while (process_.bytesToWrite() > 0) {
      if (Left(deadline) == 0)
        TimedOut();
      if (!process_.waitForBytesWritten(Left(deadline)) && !Running())
        Died();
    }
  }

  // Alternates between looking for a complete line and reading what has arrived, and waits only
  // when neither gives anything. Bytes behind the line stay in lines_ for the next call.
  std::string ReadReply(TimePoint deadline) {
    std::string reply;
    for (;;) {
      const BridgeReplyLines::Take taken = lines_.Next(reply);
      if (taken == BridgeReplyLines::Take::Line)
        return reply;
      // A line beyond the bound is not read further: the bridge that sends it ends.
      if (taken == BridgeReplyLines::Take::TooLong)
        Fail(lines_.TooLongText());
      // Each read is limited to the room left under the bound and to 16 MB, so an endless line
      // cannot fill the memory before TooLong is noticed.
      const QByteArray more =
          process_.read(static_cast<qint64>(std::min(lines_.Room(), size_t{1} << 24)));
      if (!more.isEmpty()) {
        lines_.Append(more.constData(), static_cast<size_t>(more.size()));
        continue;
      }
      // Checked after reading, so a reply written just before the bridge ended is still delivered.
      if (!Running())
        Died();
      if (Left(deadline) == 0)
        TimedOut();
      // Waits at most a second at a time, then looks again at the data, the process and the
      // deadline.
      process_.waitForReadyRead(std::min(Left(deadline), 1000));
    }
  }

  [[noreturn]] void TimedOut() {
    Fail("Die Tabellenkalkulation antwortet nicht (keine Antwort nach " +
         std::to_string((timeoutMs_ + 999) / 1000) + " s).");
  }

  [[noreturn]] void Died() {
    std::string text = "Die Verbindung zur Tabellenkalkulation ist abgebrochen (Brücke beendet";
    // The exit code has a meaning only after a normal exit, so it is left out after a crash.
    if (process_.exitStatus() == QProcess::NormalExit)
      text += ", Code " + std::to_string(process_.exitCode());
    text += ").";
    const std::string err = process_.readAllStandardError().trimmed().toStdString();
    // Only the last 400 bytes are shown, as a Python traceback ends with the error itself.
    if (!err.empty())
      text += "\n" + (err.size() > 400 ? err.substr(err.size() - 400) : err);
    Fail(text);
  }

  [[noreturn]] void Fail(const std::string &text);

  // Ends the bridge, then the office, then removes the profile folder, in this order because a
  // running process could still write to the folder. What is done is reset, so the destructor can
  // call it again after Stop.
  void Kill() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
    if (officePid_ > 0) {
      // Still the office (not a process that took its number after it ended): its group, which
      // it leads, holds the office's own processes.
      const ProcessRecord record = ProcessRecordOf(officePid_);
      // The start time identifies the office here. Its parent no longer can, because the system
      // gives it another one once the bridge has ended.
      if (record.known && record.start == officeStart_) {
        // A negative number signals the whole group, which is right only if the office leads it;
        // otherwise the group may hold unrelated processes and the office alone is signalled.
        const bool leads = record.group == officePid_;
        ::kill(static_cast<pid_t>(leads ? -officePid_ : officePid_), SIGKILL);
        // An office still ending would write its profile again after the folder went.
        const auto until = Clock::now() + std::chrono::seconds(5);
        // Looks every 10 ms for at most 5 s, so an office that cannot end does not block the
        // program for good.
        while (leads && GroupRuns(officePid_) && Clock::now() < until)
          ::usleep(10000);
      }
    }
    officePid_ = 0;
    if (!profile_.empty())
      RemoveProfileFolder(profile_);
    profile_.clear();
  }

  QProcess process_;
  std::string python_, script_;
  int timeoutMs_;
  size_t maxReply_;
  uint64_t generation_;
  // Initialised from maxReply_, which must stay declared above it because members are built in the
  // order of declaration.
  BridgeReplyLines lines_{maxReply_};
  std::vector<int64_t> released_;
  int posted_ = 0; // requests sent whose replies are not taken yet
  int64_t officePid_ = 0;
  uint64_t officeStart_ = 0;
  std::string profile_; // the office's profile folder, made here
};

// The current session, owned here, or null. The generation is raised before each start, so the
// first session has 1 and 0 belongs to none.
BridgeSession *g_session = nullptr;
uint64_t g_generation = 0;

void EndSession() {
  BridgeSession *s = g_session;
  // Cleared before the deletion, so nothing that runs during the destructor can still find the
  // session.
  g_session = nullptr;
  delete s;
}

// Ends the session and throws text. As this object may be deleted before the throw, text must not
// refer to one of its members; callers pass strings of their own.
[[noreturn]] void BridgeSession::Fail(const std::string &text) {
  // A bridge that broke the protocol or stopped answering cannot be trusted with the next
  // request: it and its office end here, a later connection starts them anew.
  if (g_session == this)
    EndSession();
  else
    Kill();
  throw AutomationError(text);
}

// Wraps an object number of the current session. Without a session it gets generation 0, which
// matches none, so its use throws and its end releases nothing. When decoding fails halfway, the
// handles already made are destroyed and their numbers queued for release.
ObjectRef MakeRef(int64_t id) {
  auto handle = std::make_shared<ObjectHandle>();
  handle->generation = g_session ? g_session->Generation() : 0;
  handle->id = id;
  return ObjectRef(std::move(handle));
}

// Gives the session that a reference belongs to, or throws. Object numbers can repeat from one
// session to the next; without the comparison an old reference could address a different object in
// the new one.
BridgeSession &SessionOf(const std::shared_ptr<ObjectHandle> &handle) {
  if (!handle)
    throw AutomationError("Aufruf über eine leere Objektreferenz.");
  if (!g_session || g_session->Generation() != handle->generation)
    throw AutomationError("Die Verbindung zur Tabellenkalkulation ist beendet.");
  return *g_session;
}

int64_t HandleId(const ObjectRef &ref) {
  SessionOf(ref.Handle());
  return ref.Handle()->id;
}

} // namespace

// Releases the number only in the session that gave it out; after that session has ended there is
// nothing to release.
ObjectHandle::~ObjectHandle() {
  if (g_session && g_session->Generation() == generation)
    g_session->Forget(id);
}

Variant ObjectRef::Call(std::string_view name, std::vector<Variant> args) const {
  return SessionOf(handle_).Request("call", handle_->id, name, args);
}

Variant ObjectRef::Get(std::string_view name, std::vector<Variant> args) const {
  return SessionOf(handle_).Request("get", handle_->id, name, args);
}

// Returns once the request is written. Its error surfaces at the next request of the session,
// which may be a call on a different object.
void ObjectRef::Post(std::string_view name, std::vector<Variant> args) const {
  SessionOf(handle_).Post("call", handle_->id, name, args);
}

// Sends the value as the only argument and waits, so a refused value throws here; the reply itself
// is dropped.
void ObjectRef::Put(std::string_view name, Variant value) const {
  SessionOf(handle_).Request("put", handle_->id, name, {std::move(value)});
}

ObjectRef CreateAutomationObject(std::string_view progId, const AutomationOptions &options) {
  if (!SameText(progId, kServiceManager))
    throw AutomationError("Der Automatisierungsserver \"" + std::string(progId) +
                          "\" ist nicht registriert.");
  // A session that has died or was started with other settings is replaced, which makes all
  // references from it unusable.
  if (g_session && (!g_session->Running() || !g_session->Matches(options)))
    ShutdownAutomation();
  if (!g_session) {
    static QCoreApplication *hooked = nullptr;
    // Registered once per application object: Qt runs its post routines when that object is
    // destroyed, so a later one needs a registration of its own, while further sessions under the
    // same one do not.
    if (QCoreApplication::instance() && hooked != QCoreApplication::instance()) {
      qAddPostRoutine(ShutdownAutomation); // the office ends with the program
      hooked = QCoreApplication::instance();
    }
    // Held by a unique_ptr until Start succeeds: if it throws, the destructor cleans up and
    // g_session stays null.
    auto session = std::make_unique<BridgeSession>(options, ++g_generation);
    session->Start();
    g_session = session.release();
  }
  const Variant reply = g_session->Request("create", -1, {}, {}, kServiceManager);
  // The reply must be a list of three whose first entry is the object; the second, when it is an
  // integer, is the office's process number.
  if (!reply.IsArray() || reply.Dimensions() != 1 || reply.Count(0) != 3 ||
      reply.At(0).Type() != VT_DISPATCH)
    throw AutomationError("Ungültige Antwort der Tabellenkalkulation.");
  // The reply's folder of the office is not taken: the profile is the one made here.
  if (reply.At(1).Type() == VT_I4)
    g_session->NoteOffice(reply.At(1).I4Value());
  return reply.At(0).ObjectValue();
}

// Detaches the session first, so references still alive no longer match it and throw when used.
// Stop then gives the bridge time to close the office, unlike EndSession, which kills at once.
// Without a session this does nothing, so it may be called repeatedly.
void ShutdownAutomation() {
  if (!g_session)
    return;
  BridgeSession *s = g_session;
  g_session = nullptr;
  s->Stop();
  delete s;
}

} // namespace platform
