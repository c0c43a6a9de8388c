#pragma once
// The program's exceptions: computations throw these, commands, job steps and
// script statements catch them and show or translate the message.

#include <cstdint>

class Arry;

class AnyError {
public:
  static constexpr int kMessageRoom = 80; // 79 characters and the terminator

  explicit AnyError(const char* text);
  AnyError(const AnyError&) = default;
  AnyError& operator=(const AnyError&) = default;
  virtual ~AnyError() = default;

  // Copies the message into one process-wide buffer so the text outlives the
  // exception object (callers show it after the handler has left).
  virtual const char* GetText() const;
  void SetText(const char* text);

  const char* Message() const { return message; }
  int32_t Code() const { return code; }

protected:
  AnyError() = default;

  int32_t code = 0;
  char message[kMessageRoom] = {};
};

// Array errors carry a numbered German message, the offending number and the array.
class ArryError : public AnyError {
public:
  ArryError(int32_t code, const Arry* array, int32_t value);
  ArryError(int32_t code, int32_t value);

  int32_t Value() const { return value; }
  const Arry* Array() const { return array; }

  static const char* MessageOf(int32_t code);

private:
  int32_t value = 0;
  const Arry* array = nullptr;
};

// Failures of number computations and argument checks, with a free text.
class MathError : public AnyError {
public:
  explicit MathError(const char* text);
};
