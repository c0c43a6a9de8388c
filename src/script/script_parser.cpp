/*
 * Turns the tokens of a ScriptLexer into a tree of ScriptNode by recursive descent: comma list,
 * assignment, ten levels of binary operators, prefix operators, then primaries with their calls
 * and indexes. A routine that reads one token too many pushes it back for its caller. The first
 * error is kept in the lexer, and the routines test it after a nested parse and unwind with
 * nullptr. Some work is already done while parsing: literals are folded, signs are simplified, and
 * declarations change the symbol table at once.
 */
#include "script/script_parser.h"

#include "base/text/any_error.h"
#include "script/script_context.h"
#include "script/script_lexer.h"
#include "script/script_values.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <cstring>

using namespace symtab;

namespace {

int32_t OperatorIndex(const char *name) { return SymbolTable::Find(name, kOps, kOpe); }

struct Symbols {
  int32_t plus, minus, times, divide, comma, bracket, assign, set, var, handle, isdef, undef;
  Symbols() {
    plus = OperatorIndex("+");
    minus = OperatorIndex("-");
    times = OperatorIndex("*");
    divide = OperatorIndex("/");
    comma = OperatorIndex(",");
    bracket = OperatorIndex("[");
    assign = SymbolTable::Find("ASSIGN", kSfs, kSfe);
    set = SymbolTable::Find("SET", kSfs, kSfe);
    var = SymbolTable::Find("VAR", kSfs, kSfe);
    handle = SymbolTable::Find("HANDLE", kSfs, kSfe);
    isdef = SymbolTable::Find("ISDEF", kSfs, kSfe);
    undef = SymbolTable::Find("UNDEF", kSfs, kSfe);
  }
};

// The lookups run once, at the first call, so the symbol table must hold these names before
// anything is parsed.
const Symbols &Sym() {
  static const Symbols s;
  return s;
}

class Parser {
public:
  explicit Parser(ScriptLexer &l) : lx(l) {
    const ScriptContext *c = CurrentScriptContext();
    // Without a current context the parser is not pure and declarations are allowed.
    pure = c && c->safety == ScriptSafety::Pure;
  }

  ScriptNode *List();
  ScriptNode *Assignment();
  ScriptNode *Binary(int level);

private:
  ScriptNode *Unary();
  ScriptNode *Primary(ScriptNode *object);
  ScriptNode *Call(ScriptNode *object);
  ScriptNode *Declarations(int32_t index);
  ScriptNode *Node(int32_t kind, int32_t symbol, ScriptNode *left, ScriptNode *right);
  ScriptNode *Literal(double value);
  ScriptNode *Placeholder();
  // Link of an argument or index list (marked so that a parenthesised comma expression
  // among the arguments stays one argument).
  ScriptNode *Link(ScriptNode *list, ScriptNode *element) {
    ScriptNode *n = Node(NodeComma, Sym().comma, list, element);
    // The comma nodes made by List() lack this mark and keep the number 0 from Node().
    n->value.kind = SvMissing;
    return n;
  }
  ScriptNode *Comma(ScriptNode *list, ScriptNode *element) {
    // A single element stands for itself without a comma node; a, b, c becomes Link(Link(a, b),
    // c).
    return list ? Link(list, element) : element;
  }
  ScriptNode *Simplify(ScriptNode *node);
  bool Failed() const { return lx.error != 0; }
  bool Enter() {
    // Bounds the recursion of the parser itself. Error paths skip the matching decrement, which is
    // harmless because the error ends the whole parse.
    if (++nesting > kMaxScriptDepth)
      lx.SetError(2);
    return !Failed();
  }

  ScriptLexer &lx;
  int nesting = 0;
  bool pure = false;
};

ScriptNode *Parser::Node(int32_t kind, int32_t symbol, ScriptNode *left, ScriptNode *right) {
  ScriptNode *n = AllocScriptNode();
  n->kind = kind;
  n->symbol = symbol;
  n->value = SvMakeNumber(0);
  n->left = left;
  n->right = right;
  // A leaf has depth 1. The check is needed besides Enter(), because a long chain such as a + b +
  // c + ... is built in a loop: the tree deepens with each operator while the nesting does not.
  n->depth = 1 + std::max(left ? left->depth : 0, right ? right->depth : 0);
  if (n->depth > kMaxScriptDepth)
    lx.SetError(2);
  return n;
}

ScriptNode *Parser::Literal(double value) {
  ScriptNode *n = Node(NodeLiteral, kMissing, nullptr, nullptr);
  n->value = SvMakeNumber(value);
  return n;
}

ScriptNode *Parser::Placeholder() {
  ScriptNode *n = Node(NodeConstant, kMissing, nullptr, nullptr);
  SvSetMissing(n->value);
  return n;
}

ScriptNode *Parser::List() {
  ScriptNode *list = Assignment();
  while (!Failed()) {
    lx.Next();
    if (lx.symbol != Sym().comma || lx.tokenClass != 3) {
      // The token may be a closing parenthesis or the end, which the caller has to see.
      lx.Pushback();
      break;
    }
    ScriptNode *next = Assignment();
    if (Failed())
      return nullptr;
    list = Node(NodeComma, Sym().comma, list, next);
  }
  return Failed() ? nullptr : list;
}

ScriptNode *Parser::Assignment() {
  if (!Enter())
    return nullptr;
  ScriptNode *left = Binary(0);
  if (Failed())
    return nullptr;
  lx.Next();
  if (lx.tokenClass == 4) {
    const int32_t op = lx.symbol;
    // Recursing on the right groups a = b = c as a = (b = c). Whether the left side can be
    // assigned to is not checked here.
    ScriptNode *right = Assignment();
    if (Failed())
      return nullptr;
    left = Node(4, op, left, right);
  } else {
    lx.Pushback();
  }
  --nesting;
  return Failed() ? nullptr : left;
}

// Token classes of the binary operators, loosest binding first; the position in the array is the
// level passed to Binary(). Class 14 includes + and -, which Unary() also accepts as signs.
constexpr int kLevels[] = {6, 7, 8, 9, 10, 11, 12, 14, 15, 16};
constexpr int kLevelCount = 10;

ScriptNode *Parser::Binary(int level) {
  if (level == kLevelCount)
    return Unary();
  ScriptNode *left = Binary(level + 1);
  while (!Failed()) {
    lx.Next();
    if (lx.tokenClass != kLevels[level]) {
      lx.Pushback();
      break;
    }
    const int32_t op = lx.symbol;
    // The right operand is read one level tighter, so operators of the same level group to the
    // left: a - b - c is (a - b) - c.
    ScriptNode *right = Binary(level + 1);
    if (Failed())
      return nullptr;
    left = Simplify(Node(kLevels[level], op, left, right));
  }
  return Failed() ? nullptr : left;
}

// The kind tested is that of the value stored in the operand's node at parse time, by default the
// number 0 from Node(), not the kind of a computed result.
bool IsNegation(const ScriptNode *n) {
  return n && n->kind == NodeCall && n->symbol == kNegate && n->right &&
         n->right->value.kind <= SvArrayVar;
}

// Removes negations: a + -b becomes a - b, a - -b becomes a + b, and -a + b becomes b - a. With -a
// + -b only the right sign goes, leaving (-a) - b. The stored depth is not lowered, so it remains
// an upper bound.
ScriptNode *Parser::Simplify(ScriptNode *node) {
  const Symbols &s = Sym();
  if (node->symbol == s.plus || node->symbol == s.minus) {
    if (IsNegation(node->right)) {
      node->right = node->right->right;
      node->symbol = node->symbol == s.plus ? s.minus : s.plus;
    }
    if (node->symbol == s.plus && IsNegation(node->left)) {
      ScriptNode *a = node->left->right;
      node->left = node->right;
      node->right = a;
      node->symbol = s.minus;
    }
  } else if (node->symbol == s.times || node->symbol == s.divide) {
    const bool l = IsNegation(node->left), r = IsNegation(node->right);
    if (l)
      node->left = node->left->right;
    if (r)
      node->right = node->right->right;
    // Two signs cancel; a single one moves outside, so -a / b becomes -(a / b). An enclosing sum
    // can then absorb it: c + -a * b ends as c - a * b.
    if (l != r)
      return Node(NodeCall, kNegate, nullptr, node);
  }
  return node;
}

ScriptNode *Parser::Unary() {
  if (!Enter())
    return nullptr;
  ScriptNode *result = nullptr;
  lx.Next();
  if (lx.tokenClass == 17) {
    const int32_t op = lx.symbol;
    ScriptNode *operand = Unary();
    if (Failed())
      return nullptr;
    result = Node(NodeUnary, op, nullptr, operand);
    // A literal operand is computed now by the operator's own handler; with OpComplement 5 becomes
    // -6. If the handler throws, the unary node built above stays and the operation is left to
    // evaluation.
    if (operand->kind == NodeLiteral) {
      ScriptValue r = SvMakeNumber(0);
      ScriptValue arg = operand->value;
      try {
        SymbolTable::At(op).handler(r, op, &arg, 1);
        result = Node(NodeLiteral, kMissing, nullptr, nullptr);
        result->value = r;
      } catch (...) {
        SvRelease(r);
      }
    }
  } else if (lx.tokenClass == 14 && lx.symbol == Sym().minus) {
    ScriptNode *operand = Unary();
    if (Failed())
      return nullptr;
    // The sign goes straight into the literal, so -5 is one literal node and not a negation that
    // Simplify() would see.
    if (operand->kind == NodeLiteral) {
      SvPut(operand->value, -SvGet<double>(operand->value));
      result = operand;
    } else {
      result = Node(NodeCall, kNegate, nullptr, operand);
    }
  } else if (lx.tokenClass == 14 && lx.symbol == Sym().plus) {
    result = Unary();
  } else {
    lx.Pushback();
    result = Primary(nullptr);
    // Postfix forms wrap what was read so far: a.f(1)[2] is an index node around a call whose
    // first argument is a.
    while (!Failed()) {
      const char c = lx.PeekChar();
      if (c == '.') {
        lx.SkipChar();
        result = Primary(result);
      } else if (c == '[') {
        lx.SkipChar();
        if (lx.ExpectChar(']')) {
          lx.SetError(4);
          break;
        }
        ScriptNode *list = nullptr;
        for (;;) {
          const char p = lx.PeekChar();
          // An omitted index is kept as a placeholder so that the later ones hold their position:
          // [,1] gives two elements, and so does [1,].
          ScriptNode *e = (p == ',' || p == ']') ? Placeholder() : Assignment();
          if (Failed())
            return nullptr;
          list = Comma(list, e);
          if (lx.ExpectChar(','))
            continue;
          if (lx.ExpectChar(']'))
            break;
          lx.SetError(5);
          return nullptr;
        }
        result = Node(NodeIndex, Sym().bracket, result, list);
      } else {
        break;
      }
    }
  }
  --nesting;
  return Failed() ? nullptr : result;
}

ScriptNode *Parser::Primary(ScriptNode *object) {
  lx.Next();
  ScriptNode *n = nullptr;
  const int32_t cls = lx.tokenClass;
  if (cls == TokUserFunction || cls == TokFunction)
    return Call(object);
  if (Failed())
    return nullptr;
  // After a dot only a function may follow.
  if (object) {
    lx.SetError(13);
    return nullptr;
  }
  switch (cls) {
  case 5: {
    const int32_t op = lx.symbol;
    // Takes a whole assignment as operand, so it reaches right up to the next comma or closing
    // bracket.
    ScriptNode *e = Assignment();
    if (Failed())
      return nullptr;
    n = Node(NodeQuery, op, nullptr, e);
    break;
  }
  case TokConstant: {
    const SymbolEntry &e = SymbolTable::At(lx.symbol);
    // Numeric constants in the first 20 places after kScs are copied into the tree as literals;
    // other constants keep their symbol index.
    if (e.value.kind == SvNumber && lx.symbol > kScs && lx.symbol <= kScs + 20) {
      n = Node(NodeLiteral, kMissing, nullptr, nullptr);
      n->value = e.value;
    } else {
      n = Node(NodeConstant, lx.symbol, nullptr, nullptr);
    }
    break;
  }
  case TokNumber:
    n = Literal(lx.number);
    break;
  case TokVariable:
    n = Node(NodeVariable, lx.symbol, nullptr, nullptr);
    break;
  case TokText:
    n = Node(NodeText, 4, nullptr, nullptr);
    // The node stores the offset of the text in the lexer's buffer, not the characters.
    SvSetSourceText(n->value, lx.offset);
    n->value.kind = SvSourceText;
    break;
  case TokColumn:
    n = Node(NodeColumn, kColumnReader, nullptr, nullptr);
    // The column letter becomes a number: X is 0, Y is 1, Z is 2.
    n->value.SetUndefinedHandle(lx.offset, static_cast<uint16_t>(lx.name[0] - 'X'));
    break;
  case 18:
    if (lx.name[0] == '(') {
      // A full list is allowed here, so (a, b) is one comma expression.
      n = List();
      if (Failed())
        return nullptr;
      if (!lx.ExpectChar(')')) {
        lx.SetError(5);
        return nullptr;
      }
      break;
    }
    [[fallthrough]];
  default:
    lx.Pushback();
    lx.SetError(6);
    return nullptr;
  }
  return Failed() ? nullptr : n;
}

// Reads the arguments and fills up missing ones with placeholders. In object notation the object
// is the first argument and the symbol is negated: with a count of 3, x.f(a) leaves room for two,
// reads one and adds one placeholder. A negative count means no limit and no filling.
ScriptNode *Parser::Call(ScriptNode *object) {
  const int32_t index = lx.symbol;
  const SymbolEntry &e = SymbolTable::At(index);
  int32_t c = e.count;
  const int16_t f = e.value.kind;
  // Must come before the test for a parenthesis, which declarations can do without.
  if ((f & NotationDeclare) && !object)
    return Declarations(index);
  if (!lx.ExpectChar('(')) {
    lx.SetError(8);
    return nullptr;
  }
  int32_t symbol = index;
  if (object) {
    if (!(f & NotationObject)) {
      lx.SetError(13);
      return nullptr;
    }
    if (c > 0)
      --c;
    symbol = -index;
  } else if (!(f & NotationCall)) {
    lx.SetError(14);
    return nullptr;
  }
  ScriptNode *list = object;
  int32_t parsed = 0;
  if (!lx.ExpectChar(')')) {
    for (;;) {
      const char p = lx.PeekChar();
      ScriptNode *a = (p == ',' || p == ')') ? Placeholder() : Assignment();
      if (Failed())
        return nullptr;
      list = Comma(list, a);
      ++parsed;
      if (lx.ExpectChar(','))
        continue;
      if (lx.ExpectChar(')'))
        break;
      lx.SetError(5);
      return nullptr;
    }
  }
  if (c >= 0 && parsed > c) {
    lx.SetError(5);
    return nullptr;
  }
  for (; c >= 0 && parsed < c; ++parsed)
    list = Comma(list, Placeholder());
  // Tests index, since symbol may be negative.
  const int32_t kind = index > kUfs && index < kUfe ? NodeUserCall : NodeCall;
  return Failed() ? nullptr : Node(kind, symbol, nullptr, list);
}

// Acts on the symbol table during the parse, so a name declared here is known to the rest of the
// statement. A later syntax error does not undo the change.
ScriptNode *Parser::Declarations(int32_t index) {
  const Symbols &s = Sym();
  // The effects and the ISDEF answer belong to this one parse; a reused tree would not repeat
  // them.
  lx.uncacheable = true;
  if (pure) { // expressions read from files declare nothing
    lx.SetError(6);
    return nullptr;
  }
  if (index == s.isdef) {
    const bool paren = lx.ExpectChar('(');
    lx.Next();
    int32_t found = 0;
    if (lx.tokenClass == TokEnd || lx.tokenClass == TokNothing) {
      lx.SetError(15);
      return nullptr;
    }
    if (lx.tokenClass == TokText) {
      found = lx.LiteralAsName();
      if (!found) {
        // A text that names no symbol may still name a column. IsColumnName() works on the lexer's
        // current name, so the text is put there, cut to 15 characters, and the quote mark is put
        // back afterwards.
        char buf[16];
        int32_t k = 0;
        for (int32_t i = lx.offset; i < lx.length && lx.text[i] != '"' && k < 15; ++i)
          buf[k++] = lx.text[i];
        buf[k] = 0;
        std::memcpy(lx.name, buf, sizeof buf);
        found = lx.IsColumnName() >= 0 ? 1 : 0;
        std::strcpy(lx.name, "\"");
      }
    } else {
      found = lx.symbol;
    }
    if (paren && !lx.ExpectChar(')')) {
      lx.SetError(5);
      return nullptr;
    }
    return Literal(found > 0 ? 1 : 0);
  }
  if (index == s.undef) {
    lx.Next();
    const int32_t cls = lx.tokenClass;
    if (cls == TokEnd || cls == TokNothing) {
      lx.SetError(15);
      return nullptr;
    }
    if (cls == TokVariable) {
      // The variable is cleared right away; the tree receives only the literal 1, or 0 for an
      // unknown name.
      SymbolTable::ClearVariable(lx.symbol);
      return Literal(1);
    }
    if (cls == TokName)
      return Literal(0);
    lx.SetError(cls == TokNumber || cls == TokText ? 16 : 12);
    return nullptr;
  }
  const int16_t kind = index == s.handle ? SvUndefHandle : SvNumberRef;
  ScriptNode *all = nullptr;
  for (;;) {
    lx.Next();
    const int32_t cls = lx.tokenClass;
    int32_t slot = 0;
    if (cls == TokEnd || cls == TokNothing) {
      lx.SetError(15);
      return nullptr;
    }
    if (cls == TokName) {
      slot = SymbolTable::FindOrAddVariable(lx.name, kind);
      if (slot <= 0) {
        lx.SetError(slot == 0 ? 1 : 11);
        return nullptr;
      }
    } else if (cls == TokVariable) {
      slot = lx.symbol;
      ScriptValue &v = SymbolTable::At(slot).value;
      // Declaring an existing variable again resets it; the old content must be released before
      // the slot is overwritten.
      ReleaseSlot(v);
      v = ScriptValue{};
      v.kind = kind;
    } else {
      lx.SetError(cls == TokNumber || cls == TokText ? 16 : 12);
      return nullptr;
    }
    ScriptNode *decl = Node(NodeVariable, slot, nullptr, nullptr);
    ScriptNode *init = nullptr;
    if (lx.ExpectChar('=')) {
      // Reads one assignment, not a list, because a comma starts the next variable: VAR a = 1,
      // b(2) declares two.
      init = Assignment();
    } else if (lx.ExpectChar('(')) {
      init = Assignment();
      if (!Failed() && !lx.ExpectChar(')'))
        lx.SetError(5);
    }
    if (Failed())
      return nullptr;
    // An initialiser becomes a call of SET or ASSIGN in object notation, hence the negative
    // symbol, with the variable as first argument.
    if (init)
      decl = Node(NodeCall, index == s.handle ? -s.set : -s.assign, nullptr, Link(decl, init));
    all = all ? Node(NodeComma, s.comma, all, decl) : decl;
    if (!lx.ExpectChar(','))
      break;
  }
  return Failed() ? nullptr : all;
}

} // namespace

// Stops at the first token that does not continue the list and pushes it back; that the text is
// used up is not checked here.
ScriptNode *ParseStatement(ScriptLexer &lexer) {
  Parser p(lexer);
  ScriptNode *n = p.List();
  return lexer.error ? nullptr : n;
}

// Starts below assignment and comma, so at the outermost level neither is consumed; they are
// accepted only inside parentheses or other nested forms.
ScriptNode *ParseExpression(ScriptLexer &lexer) {
  Parser p(lexer);
  ScriptNode *n = p.Binary(0);
  return lexer.error ? nullptr : n;
}
