#pragma once
// Automation of an outside program by member names: typed values (Variant), references to the
// server's objects (ObjectRef) and calls on them (method, property get, property put). The one
// server here is the spreadsheet office, driven through a Python bridge process that speaks one
// JSON line per request and reply; every wait for it is bounded, so a dead or silent server ends
// in an AutomationError with a message, never in a hang.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The failure of a call or of the server: its text is what callers show.
class AutomationError : public std::exception {
public:
  explicit AutomationError(std::string text) : text_(std::move(text)) {}
  const char *what() const noexcept override { return text_.c_str(); }

private:
  std::string text_;
};

// Value types, numbered as the automation servers number them.
enum VarType : uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UI1 = 17,
  VT_ARRAY = 0x2000,
};

// The error code of an argument left out ("missing").
inline constexpr int32_t kDispParamNotFound = static_cast<int32_t>(0x80020004u);

struct ObjectHandle;
class ObjectRef;

// A typed value. Arrays hold Variants ("array of VARIANT") in one or two dimensions, each with its
// lower bound; a 2-D array is indexed (first dimension, second dimension) as (row, column). Texts
// are UTF-8. The typed accessors throw AutomationError when the type differs.
class Variant {
public:
  Variant() = default; // VT_EMPTY
  Variant(const Variant &other);
  Variant(Variant &&other) noexcept;
  Variant &operator=(const Variant &other);
  Variant &operator=(Variant &&other) noexcept;
  ~Variant();

  static Variant Null();
  static Variant Missing(); // VT_ERROR kDispParamNotFound
  static Variant Error(int32_t code);
  static Variant I2(int16_t value);
  static Variant I4(int32_t value);
  static Variant R4(float value);
  static Variant R8(double value);
  static Variant Currency(int64_t tenThousandths); // VT_CY: the value times 10000
  static Variant Date(double days);
  static Variant Bool(bool value);
  static Variant UI1(uint8_t value);
  static Variant Text(std::string_view utf8);
  static Variant Object(ObjectRef ref);
  // Arrays of VT_EMPTY elements.
  static Variant Array1D(int32_t lower, uint32_t count);
  static Variant Array2D(int32_t rowLower, uint32_t rows, int32_t columnLower, uint32_t columns);

  // VT_ARRAY | VT_VARIANT for arrays.
  uint16_t Type() const { return type_; }
  bool IsArray() const { return type_ == (VT_ARRAY | VT_VARIANT); }
  bool IsEmpty() const { return type_ == VT_EMPTY; }
  bool IsMissing() const { return type_ == VT_ERROR && u_.i64 == kDispParamNotFound; }

  int16_t I2Value() const;
  int32_t I4Value() const;
  float R4Value() const;
  double R8Value() const;
  int64_t CurrencyValue() const;
  double DateValue() const;
  bool BoolValue() const; // VT_BOOL: the server's -1 is true
  uint8_t UI1Value() const;
  int32_t ErrorValue() const;
  const std::string &TextValue() const;
  const ObjectRef &ObjectValue() const;

  // Arrays: 1 or 2 dimensions (0 for other values); dimension d is 0 (rows) or 1 (columns).
  int Dimensions() const;
  int32_t LowerBound(int d) const;
  uint32_t Count(int d) const;
  // Elements by index including the lower bound; out of bounds throws AutomationError.
  const Variant &At(int64_t i) const;
  Variant &At(int64_t i);
  const Variant &At(int64_t row, int64_t column) const;
  Variant &At(int64_t row, int64_t column);
  // All elements, row by row (the column index runs fastest).
  const std::vector<Variant> &Elements() const;
  std::vector<Variant> &Elements();

private:
  struct ArrayData;
  static Variant Scalar(uint16_t type, int64_t bits);
  static Variant Real(uint16_t type, double value);
  void Require(uint16_t type, const char *name) const;
  void Clear() noexcept;

  // One word beside the type: the value, or what it owns by the type (a range's values hold a
  // million of these).
  union Payload {
    int64_t i64 = 0;
    double r8;
    std::string *text; // VT_BSTR
    ObjectRef *object; // VT_DISPATCH
    ArrayData *array;  // arrays
  };
  uint16_t type_ = VT_EMPTY;
  Payload u_;
};

// A reference to an object of the server; empty when not obtained. Copies share the object; the
// server forgets it when the last copy goes. Every call on an empty reference, on a reference of
// an ended server, or that the server refuses throws AutomationError.
class ObjectRef {
public:
  ObjectRef() = default;
  explicit ObjectRef(std::shared_ptr<ObjectHandle> handle) : handle_(std::move(handle)) {}

  bool Empty() const { return !handle_; }
  explicit operator bool() const { return !Empty(); }
  void Release() { handle_.reset(); }

  Variant Call(std::string_view name, std::vector<Variant> args = {}) const;
  Variant Get(std::string_view name, std::vector<Variant> args = {}) const;
  void Put(std::string_view name, Variant value) const;
  // Calls a method without waiting: the server works on it while the caller goes on. Its reply
  // is taken before the next request to the server, within the same bound; an error the server
  // answered is thrown by that next request, which is not sent (the one after it is).
  void Post(std::string_view name, std::vector<Variant> args = {}) const;

  // The same object on the server (for tests and identity checks).
  bool SameAs(const ObjectRef &other) const { return handle_ == other.handle_; }
  const std::shared_ptr<ObjectHandle> &Handle() const { return handle_; }

private:
  std::shared_ptr<ObjectHandle> handle_;
};

// How the bridge is started.
struct AutomationOptions {
  std::string script; // the bridge (a Python file)
  std::string python; // empty: the system's Python 3
  int timeoutMs = 60000;
  // The longest reply line: the bridge refuses a larger reply ("Zu viele Datenwerte gefunden"),
  // and a bridge that sends one anyway is ended before its line is read further.
  size_t maxReplyBytes = size_t{32} << 20;
};

// The root object of the server progId names ("com.sun.star.ServiceManager" is the only one
// known). The bridge starts at the first call and serves later calls until ShutdownAutomation or
// the end of the program; a bridge that died is started anew. Throws AutomationError when the
// server is unknown or does not start. The office gets a profile folder made here, which goes
// with the bridge; of the processes the bridge names only its own child is ever ended.
ObjectRef CreateAutomationObject(std::string_view progId, const AutomationOptions &options);

// Ends the bridge and its server; references obtained before fail from then on.
void ShutdownAutomation();

// How the office runs. Headless without a display, with an office that has no window plug-in,
// or when forced by ORVALIS_OFFICE_HEADLESS=1 (scripts and tests, which then mark ranges
// themselves); else with windows, its documents hidden until shown. The bridge is told.
struct OfficeDisplay {
  bool headless = true;
  bool forced = false;
};
OfficeDisplay OfficeDisplayMode();

// Equal but for the case of ASCII letters (the server's names, sheet names).
bool SameText(std::string_view a, std::string_view b);

// The bridge's output split into reply lines of at most maxBytes each (without the line end). A
// longer line is not taken: the caller stops reading and ends that bridge.
class BridgeReplyLines {
public:
  enum class Take { Line, Pending, TooLong };

  explicit BridgeReplyLines(size_t maxBytes) : max_(maxBytes) {}

  // Bytes worth appending now: the bound of the pending line and one more.
  size_t Room() const { return buffer_.size() > max_ ? 0 : max_ + 1 - buffer_.size(); }
  void Append(const char *data, size_t size) { buffer_.append(data, size); }
  // The next whole line into line (Line); none complete yet (Pending); or the pending line has
  // passed the bound (TooLong).
  Take Next(std::string &line);
  // "Zu viele Datenwerte gefunden: …", the text of a line beyond the bound.
  std::string TooLongText() const;

private:
  size_t max_;
  std::string buffer_;
  size_t searched_ = 0; // the pending part holds no line end up to here
};

// One value as the bridge writes it (a JSON text); throws AutomationError on malformed input.
Variant DecodeBridgeValue(std::string_view json);
// The bridge's JSON text of a value.
std::string EncodeBridgeValue(const Variant &value);

} // namespace platform
