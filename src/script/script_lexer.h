#pragma once
// The lexer of the command language: tokens of one statement over an upper-cased private copy,
// classified through the symbol table, with one token of pushback and the first syntax error.

#include <cstdint>
#include <vector>

class NewStr;

enum ScriptTokenClass : int32_t {
  TokNothing = 0,
  TokEnd = 1,
  TokName = 2,
  TokConstant = 19,
  TokNumber = 20,
  TokVariable = 21,
  TokUserFunction = 22,
  TokFunction = 23,
  TokText = 24,
  TokColumn = 27,
};

class ScriptLexer {
public:
  void Start(const char *text, int32_t length = 0);
  void Rewind();
  int32_t Next();
  void Pushback();
  char PeekChar();
  void SkipChar();
  bool ExpectChar(char c);
  bool AtEnd() const { return !pushback && position == length; }
  void SetError(int32_t code) {
    if (!error)
      error = code;
  }
  int32_t IsColumnName() const;
  int32_t LiteralAsName() const;
  void FormatError(NewStr &target, const char *line) const;
  static const char *ErrorMessage(int32_t code);

  int32_t tokenClass = TokNothing;
  int32_t symbol = 0;
  char name[16] = {};
  double number = 0;
  int32_t offset = 0; // text literal offset or column number
  std::vector<char> text;
  int32_t position = 0;
  int32_t error = 0;
  int32_t tokenStart = 0;
  int32_t length = 0;
  bool pushback = false;
  // Set by the parser when the statement changed the symbol table while it was read.
  bool uncacheable = false;

private:
  int32_t Classify(int32_t index);
};
