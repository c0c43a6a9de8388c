#include "platform/automation.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform {

// ---- Variant ----

struct Variant::ArrayData {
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

Variant::Variant(const Variant &other) : type_(other.type_), i64_(other.i64_) {
  if (other.text_)
    text_ = new std::string(*other.text_);
  if (other.object_)
    object_ = new ObjectRef(*other.object_);
  if (other.array_)
    array_ = new ArrayData(*other.array_);
}

Variant::Variant(Variant &&other) noexcept
    : type_(other.type_), i64_(other.i64_), text_(other.text_), object_(other.object_),
      array_(other.array_) {
  other.type_ = VT_EMPTY;
  other.i64_ = 0;
  other.text_ = nullptr;
  other.object_ = nullptr;
  other.array_ = nullptr;
}

Variant &Variant::operator=(const Variant &other) {
  if (this != &other) {
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant &Variant::operator=(Variant &&other) noexcept {
  if (this != &other) {
    Clear();
    type_ = other.type_;
    i64_ = other.i64_;
    text_ = other.text_;
    object_ = other.object_;
    array_ = other.array_;
    other.type_ = VT_EMPTY;
    other.i64_ = 0;
    other.text_ = nullptr;
    other.object_ = nullptr;
    other.array_ = nullptr;
  }
  return *this;
}

Variant::~Variant() { Clear(); }

void Variant::Clear() noexcept {
  delete text_;
  delete object_;
  delete array_;
  text_ = nullptr;
  object_ = nullptr;
  array_ = nullptr;
  type_ = VT_EMPTY;
  i64_ = 0;
}

Variant Variant::Null() {
  Variant v;
  v.type_ = VT_NULL;
  return v;
}

Variant Variant::Missing() { return Error(kDispParamNotFound); }

Variant Variant::Error(int32_t code) {
  Variant v;
  v.type_ = VT_ERROR;
  v.i64_ = code;
  return v;
}

Variant Variant::I2(int16_t value) {
  Variant v;
  v.type_ = VT_I2;
  v.i64_ = value;
  return v;
}

Variant Variant::I4(int32_t value) {
  Variant v;
  v.type_ = VT_I4;
  v.i64_ = value;
  return v;
}

Variant Variant::R4(float value) {
  Variant v;
  v.type_ = VT_R4;
  v.r8_ = value;
  return v;
}

Variant Variant::R8(double value) {
  Variant v;
  v.type_ = VT_R8;
  v.r8_ = value;
  return v;
}

Variant Variant::Currency(int64_t tenThousandths) {
  Variant v;
  v.type_ = VT_CY;
  v.i64_ = tenThousandths;
  return v;
}

Variant Variant::Date(double days) {
  Variant v;
  v.type_ = VT_DATE;
  v.r8_ = days;
  return v;
}

Variant Variant::Bool(bool value) {
  Variant v;
  v.type_ = VT_BOOL;
  v.i64_ = value ? -1 : 0;
  return v;
}

Variant Variant::UI1(uint8_t value) {
  Variant v;
  v.type_ = VT_UI1;
  v.i64_ = value;
  return v;
}

Variant Variant::Text(std::string_view utf8) {
  Variant v;
  v.type_ = VT_BSTR;
  v.text_ = new std::string(utf8);
  return v;
}

Variant Variant::Object(ObjectRef ref) {
  Variant v;
  v.type_ = VT_DISPATCH;
  v.object_ = new ObjectRef(std::move(ref));
  return v;
}

Variant Variant::Array1D(int32_t lower, uint32_t count) {
  Variant v;
  v.type_ = VT_ARRAY | VT_VARIANT;
  v.array_ = new ArrayData;
  v.array_->lower[0] = lower;
  v.array_->count[0] = count;
  v.array_->elements.resize(count);
  return v;
}

Variant Variant::Array2D(int32_t rowLower, uint32_t rows, int32_t columnLower, uint32_t columns) {
  Variant v;
  v.type_ = VT_ARRAY | VT_VARIANT;
  v.array_ = new ArrayData;
  v.array_->dims = 2;
  v.array_->lower[0] = rowLower;
  v.array_->count[0] = rows;
  v.array_->lower[1] = columnLower;
  v.array_->count[1] = columns;
  v.array_->elements.resize(static_cast<size_t>(rows) * columns);
  return v;
}

int16_t Variant::I2Value() const {
  if (type_ != VT_I2)
    TypeMismatch(type_, "VT_I2");
  return static_cast<int16_t>(i64_);
}

int32_t Variant::I4Value() const {
  if (type_ != VT_I4)
    TypeMismatch(type_, "VT_I4");
  return static_cast<int32_t>(i64_);
}

float Variant::R4Value() const {
  if (type_ != VT_R4)
    TypeMismatch(type_, "VT_R4");
  return static_cast<float>(r8_);
}

double Variant::R8Value() const {
  if (type_ != VT_R8)
    TypeMismatch(type_, "VT_R8");
  return r8_;
}

int64_t Variant::CurrencyValue() const {
  if (type_ != VT_CY)
    TypeMismatch(type_, "VT_CY");
  return i64_;
}

double Variant::DateValue() const {
  if (type_ != VT_DATE)
    TypeMismatch(type_, "VT_DATE");
  return r8_;
}

bool Variant::BoolValue() const {
  if (type_ != VT_BOOL)
    TypeMismatch(type_, "VT_BOOL");
  return i64_ != 0;
}

uint8_t Variant::UI1Value() const {
  if (type_ != VT_UI1)
    TypeMismatch(type_, "VT_UI1");
  return static_cast<uint8_t>(i64_);
}

int32_t Variant::ErrorValue() const {
  if (type_ != VT_ERROR)
    TypeMismatch(type_, "VT_ERROR");
  return static_cast<int32_t>(i64_);
}

const std::string &Variant::TextValue() const {
  if (type_ != VT_BSTR)
    TypeMismatch(type_, "VT_BSTR");
  return *text_;
}

const ObjectRef &Variant::ObjectValue() const {
  if (type_ != VT_DISPATCH)
    TypeMismatch(type_, "VT_DISPATCH");
  return *object_;
}

int Variant::Dimensions() const { return array_ ? array_->dims : 0; }

int32_t Variant::LowerBound(int d) const {
  if (!array_ || d < 0 || d >= array_->dims)
    throw AutomationError("Feld ohne Dimension " + std::to_string(d) + ".");
  return array_->lower[d];
}

uint32_t Variant::Count(int d) const {
  if (!array_ || d < 0 || d >= array_->dims)
    throw AutomationError("Feld ohne Dimension " + std::to_string(d) + ".");
  return array_->count[d];
}

namespace {

[[noreturn]] void OutOfBounds() { throw AutomationError("Feldindex außerhalb der Grenzen."); }

size_t Offset(int64_t i, int32_t lower, uint32_t count) {
  const int64_t k = i - lower;
  if (k < 0 || k >= static_cast<int64_t>(count))
    OutOfBounds();
  return static_cast<size_t>(k);
}

} // namespace

const Variant &Variant::At(int64_t i) const {
  if (!array_ || array_->dims != 1)
    TypeMismatch(type_, "1-D-Feld");
  return array_->elements[Offset(i, array_->lower[0], array_->count[0])];
}

Variant &Variant::At(int64_t i) {
  return const_cast<Variant &>(static_cast<const Variant &>(*this).At(i));
}

const Variant &Variant::At(int64_t row, int64_t column) const {
  if (!array_ || array_->dims != 2)
    TypeMismatch(type_, "2-D-Feld");
  const size_t r = Offset(row, array_->lower[0], array_->count[0]);
  const size_t c = Offset(column, array_->lower[1], array_->count[1]);
  return array_->elements[r * array_->count[1] + c];
}

Variant &Variant::At(int64_t row, int64_t column) {
  return const_cast<Variant &>(static_cast<const Variant &>(*this).At(row, column));
}

const std::vector<Variant> &Variant::Elements() const {
  if (!array_)
    TypeMismatch(type_, "Feld");
  return array_->elements;
}

std::vector<Variant> &Variant::Elements() {
  if (!array_)
    TypeMismatch(type_, "Feld");
  return array_->elements;
}

} // namespace platform
