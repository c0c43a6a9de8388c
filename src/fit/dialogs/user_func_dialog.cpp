/*
 * Edits the formula text of a user-defined fit function and passes it to that function to be
 * checked, tested or applied. The editor works with LF line ends, while text handed to the
 * function gets CR LF first. A pick from the list of ready-made terms becomes an insertion only
 * when its selection and closing notifications arrive close together; the term then goes in at the
 * caret and its declarations at the top of the text. Both Ok variants record whether parameters
 * are kept before they request closing, because the closing check applies the formula with that
 * choice.
 */
#include "fit/dialogs/user_func_dialog.h"

#include "fit/dialogs/res/fit_dialog_resources.h"
#include "fit/models/user_fit_function.h"
#include "plot/control/diag_control.h"
#include "ui/controls/menu_button.h"
#include "ui/controls/str_combo.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/edit/txt_edit.h"
#include "ui/edit/typed_edit.h"
#include "ui/progress/msg_box.h"

#include <cstdio>

using namespace platform;

// The position in this table is the selection index of the list, so the polynomial must stay at
// kFitInsertPolynomial. Its strings are empty because both are built from the order.
const FitInsertEntry kFitInsertList[kFitInsertCount] = {
    {"Boltzmann-Verteilung", "bAmp? / (1 + exp((x - bx?) / bW?))", "bAmp? = 1, bx? = 0, bW? = 1;"},
    {"Diodenkennlinie (ohne Rs)", "Io? * (exp((x * 39.585 / A?)) - 1) + x / Rp? - Iph?",
     "Io? = 1e-9, A? = 1.3, Rp? = 1e6, Iph? = 0;"},
    {"Diode nach 2-Dioden-Modell (ohne Rs)",
     "Io1 * (exp((x * 39.585 / A1)) - 1) + Io2 * (exp((x * 39.585 / A2)) - 1) + x / Rp - Iph",
     "Io1 = 1e-10, A1 = 1.3, Io2 = 1e-10, A2 = 1.5, Rp = 1e6, Iph = 0;"},
    {"Gauß-Peak", "gAmp? * exp(-sqr((x - gx?) / gW?))", "gAmp? = 1, gx? = ?, gW? = 0.1;"},
    {"Exponentieller Anstieg/Abfall", "exp((x - ex?) / ek?)", "ex? = ?, ek? = 1;"},
    {"Lorentz-Peak (asymmetrisch)", "lA? / (1 + 4/sqr(lW?/(x - lx?) - lT?))",
     "lA? = 1, lx? = ?, lW? = 0.3, lT? = -0.1;"},
    {"Polynom(x)", "", ""},
    {"sin(w*x - phi)", "sAmp? * sin(w?*x - phi?)", "sAmp? = 1, w? = 1, phi? = 0;"},
};

namespace {

const char kCaption[] = "Benutzerdefinierte Funktion";
const char kCorrect[] = "Die Funktion ist syntaktisch korrekt.";
const char kIndexPrompt[] =
    "Parameter-Index für die eingefügte Funktion:\n(-1 um ohne Index einzufügen)";
const char kOrderPrompt[] = "Ordnung des Polynoms:";
const char kInput[] = "x";
const char kResult[] = "y";
constexpr auto kPickWindow = std::chrono::milliseconds(200);

// The one extra element stays null and marks the end of the names. The array is static because the
// returned pointer outlives the call.
const char *const *InsertNames() {
  static const char *names[kFitInsertCount + 1] = {};
  for (int i = 0; i < kFitInsertCount; ++i)
    names[i] = kFitInsertList[i].name;
  return names;
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, or the loop would not end.
std::string Replace(std::string text, const char *what, const std::string &with) {
  const size_t n = std::strlen(what);
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, n, with);
  return text;
}

// The editor keeps LF line ends; files and formulas keep CR LF.
std::string ToLf(const std::string &text) { return Replace(text, "\r\n", "\n"); }
std::string ToCrLf(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An LF that already follows a CR stays as it is, so mixed line ends do not get a second CR.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      out += '\r';
    out += text[i];
  }
  return out;
}

// Editor positions count characters.
size_t ByteAt(const std::string &s, int chars) {
  // UTF-8 continuation bytes (10xxxxxx) are not counted. In "ß=" character 1 is at byte 2, since
  // "ß" takes two bytes. A position at or past the end gives the size of the string.
  size_t i = 0;
  for (int c = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && c++ == chars)
      return i;
  return s.size();
}
// The inverse of ByteAt: counts the characters that start within the first given number of bytes.
int CharsIn(const std::string &s, size_t bytes) {
  int c = 0;
  for (size_t i = 0; i < bytes && i < s.size(); ++i)
    c += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
  return c;
}

// Builds the nested Horner form without a constant term; order 3 gives "x*(a1 + x*(a2 + x*(a3)))".
// Each step opens one parenthesis, and all are closed at the end.
std::string PolynomialTerm(int order) {
  std::string term;
  for (int k = 1; k <= order; ++k)
    term += (k > 1 ? " + " : "") + std::string(kInput) + "*(a" + std::to_string(k);
  return term + std::string(static_cast<size_t>(order), ')');
}

// Start values fall by a factor of ten per power; order 3 gives "a1 = 1, a2 = 0.1, a3 = 0.01". The
// names must match those in PolynomialTerm.
std::string PolynomialDeclaration(int order) {
  std::string decl;
  double value = 1;
  for (int k = 1; k <= order; ++k, value *= 0.1) {
    char item[48];
    std::snprintf(item, sizeof item, "a%d = %g", k, value);
    decl += (k > 1 ? ", " : "") + std::string(item);
  }
  return decl;
}

} // namespace

// The function is held by reference and must outlive the dialog. The editor receives the address
// of copy_, which is therefore declared, and so initialised, before it.
UserFuncDialog::UserFuncDialog(Window *parent, UserFitFunction &function)
    : HDialog(parent, DialogInfo{kUserFuncHelp, RegisterUserFuncResources()}), function_(function),
      copy_(function.formula.text ? function.formula.text : ""),
      editor_(new TxtEdit(this, kUserFuncEditId, &copy_)),
      x_(new DblEdit(this, kUserFuncXId, &TestX())),
      list_(new StrComboBox(this, kUserFuncInsertId, InsertNames())) {
  auto *arrow = new MenuButton(this, kUserFuncArrowId);
  arrow->SetMenu(Menu::Load(kUserFuncMenuId, ApplicationModule()));
  new DiagControl(this, kUserFuncDiagramId);
}

double &UserFuncDialog::TestX() {
  static double x = 0;
  return x;
}

void UserFuncDialog::SetupWindow() {
  HDialog::SetupWindow();
  SetEditorText(function_.formula.text ? function_.formula.text : "");
  // Starts with no entry selected; MaybeInsert ignores a negative index.
  list_->SetSelIndex(-1);
  editor_->SetFocus();
}

std::string UserFuncDialog::EditorText() { return ToCrLf(editor_->GetCaption()); }

void UserFuncDialog::SetEditorText(const std::string &crlf) { editor_->SetCaption(ToLf(crlf)); }

void UserFuncDialog::Restore() {
  SetEditorText(function_.formula.text ? function_.formula.text : "");
}

void UserFuncDialog::CmSyntaxCheck() {
  const std::string text = EditorText();
  // Zero counts as success here, whereas CmTest needs a positive result from Compile.
  const bool ok = function_.Prepare(text.c_str(), nullptr, nullptr, true) >= 0;
  MsgBoxEx(this, 0, ok ? kCorrect : function_.Error(), kCaption, MB_OK | MB_ICONINFORMATION);
}

void UserFuncDialog::CmTest() {
  if (!x_->Commit())
    return;
  const std::string text = EditorText();
  // Both slots start as x; after compiling, the second is shown as the function value.
  double io[2] = {TestX(), TestX()};
  if (function_.Compile(text.c_str(), nullptr, true, io, nullptr) <= 0) {
    MsgBoxEx(this, 0, function_.Error(), kCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  char line[96];
  std::snprintf(line, sizeof line, "f( %g ) = %g", io[0], io[1]);
  MsgBoxEx(this, 0, line, kCaption, MB_OK | MB_ICONINFORMATION);
}

void UserFuncDialog::CmOkFresh() {
  keep_ = false;
  RequestClose(IDOK);
}

void UserFuncDialog::CmOkKeep() {
  keep_ = true;
  RequestClose(IDOK);
}

// More than a query: it applies the formula to the function. If that fails, the dialog stays open
// and the choice to keep parameters is dropped.
bool UserFuncDialog::CanClose() {
  const std::string text = EditorText();
  if (function_.ApplyFormula(text.c_str(), keep_))
    return true;
  MsgBoxEx(this, 0, function_.Error(), kCaption, MB_OK | MB_ICONEXCLAMATION);
  keep_ = false;
  return false;
}

void UserFuncDialog::EvListFocus() { list_->ShowDropDown(true); }

void UserFuncDialog::EvListPicked() {
  picked_ = std::chrono::steady_clock::now();
  MaybeInsert();
}

void UserFuncDialog::EvListClosed() {
  closed_ = std::chrono::steady_clock::now();
  MaybeInsert();
}

// A pick with the mouse ends the selection and closes the list at once; browsing with the
// keys does not.
void UserFuncDialog::MaybeInsert() {
  using std::chrono::steady_clock;
  // The two notifications may come in either order, so the first one only leaves its time and the
  // second one decides.
  if (picked_ == steady_clock::time_point{} || closed_ == steady_clock::time_point{})
    return;
  const auto gap = picked_ > closed_ ? picked_ - closed_ : closed_ - picked_;
  // Cleared before the insertion and also when the gap is too long, so an old time cannot pair
  // with a later notification. Times 5 ms apart insert, 300 ms apart only reset.
  picked_ = closed_ = {};
  const int entry = list_->GetSelIndex();
  if (gap <= kPickWindow && entry >= 0)
    InsertEntry(entry);
}

void UserFuncDialog::InsertEntry(int entryIndex) {
  if (entryIndex < 0 || entryIndex >= kFitInsertCount)
    return;
  const FitInsertEntry &e = kFitInsertList[entryIndex];
  const bool polynomial = entryIndex == kFitInsertPolynomial;
  int32_t index = runningIndex_, order = 3;
  if (polynomial) {
    // Both prompts run before the editor is touched, so cancelling leaves text and selection
    // unchanged.
    if (IntInputDialog(this, e.name, kOrderPrompt, order, 1, 30).RunModal() != IDOK)
      return;
  } else if (std::strchr(e.declaration, '?')) {
    if (IntInputDialog(this, e.name, kIndexPrompt, index, -1, 123456).RunModal() != IDOK)
      return;
  } else {
    index = -1;
  }
  // Index 2 turns "bAmp?" into "bAmp2"; -1 gives an empty suffix and thus "bAmp".
  const std::string suffix = index >= 0 ? std::to_string(index) : "";

  editor_->DeleteSelection();
  std::string text = editor_->GetCaption();
  const bool hadText = !text.empty();
  const size_t caret = ByteAt(text, editor_->GetSelection().first);
  size_t remembered = 1; // after the line break that an empty editor gets first
  if (hadText) {
    // At caret 0 there is no previous byte, and caret - 1 would wrap round and search the whole
    // text.
    const size_t nl = caret == 0 ? std::string::npos : text.rfind('\n', caret - 1);
    remembered = nl == std::string::npos ? 0 : nl + 1;
  }

  const std::string term = polynomial ? PolynomialTerm(order) : Replace(e.term, "?", suffix);
  std::string prefix;
  if (term.find(',') != std::string::npos)
    prefix = "\n";
  else if (hadText)
    prefix = " + ";
  else
    prefix = std::string("\n") + kResult + " = ";
  // An empty editor gets a complete "y = ...;" statement, while existing text gets " + " and the
  // term at the caret.
  text.insert(caret, prefix + term + (hadText ? "\n" : ";\n"));

  const std::string decl =
      polynomial ? PolynomialDeclaration(order) : Replace(e.declaration, "?", suffix);
  std::string declLine;
  if (!decl.empty())
    declLine = "Var " + decl + "\n";
  // Put in front only after the term is in place, because it shifts the byte offset of the caret.
  text.insert(0, declLine);
  // After index 4 the next prompt proposes 5; an insertion without index leaves the proposal
  // alone.
  if (!polynomial && index >= 0 && std::strchr(e.declaration, '?'))
    runningIndex_ = index + 1;

  editor_->SetCaption(text);
  editor_->SetModified(true);
  // The remembered line start moves by the declaration's length. For order 1 in an empty editor,
  // "Var a1 = 1" with its line break is 11 bytes, so the caret lands at 12, before "y".
  const int at = CharsIn(text, remembered + declLine.size());
  editor_->SetSelection(at, at);
  editor_->SetFocus();
  list_->ShowDropDown(false);
}

std::optional<LResult> UserFuncDialog::Respond(const Message &m) {
  // IDOK is bound to a handler that does nothing, so the Enter key's default command does not
  // close the dialog; Ok has its own id.
  static const ResponseTable<UserFuncDialog> table{
      OnCommand(IDOK, &UserFuncDialog::CmNothing),
      OnCommand(kUserFuncOkId, &UserFuncDialog::CmOkFresh),
      OnCommand(kUserFuncFreshId, &UserFuncDialog::CmOkFresh),
      OnCommand(kUserFuncKeepId, &UserFuncDialog::CmOkKeep),
      OnCommand(kUserFuncCheckId, &UserFuncDialog::CmSyntaxCheck),
      OnCommand(kUserFuncTestId, &UserFuncDialog::CmTest),
      OnNotify(kUserFuncInsertId, CBN_SETFOCUS, &UserFuncDialog::EvListFocus),
      OnNotify(kUserFuncInsertId, CBN_SELENDOK, &UserFuncDialog::EvListPicked),
      OnNotify(kUserFuncInsertId, CBN_CLOSEUP, &UserFuncDialog::EvListClosed),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}
