/*
 * Carries a text between the field and its bound storage. BoundText picks the source, the counted
 * string before the buffer; SetupWindow, Refresh and Bind show it, and Store alone writes it back.
 * Respond uses the modified flag to find out whether a typed character changed the text.
 */
#include "ui/edit/txt_edit.h"

#include "base/text/new_str.h"
#include "base/text/text_encoding.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

// The limit of typed characters for a buffer of size bytes (the control needs at least one).
int TypedLimit(int size) { return std::max(size - 1, 1); }

} // namespace

TxtEdit::TxtEdit(Window *parent, int id, NewStr *text)
    : HEdit(parent, id), string_(text), size_(-1) {}

TxtEdit::TxtEdit(Window *parent, int id, int size) : HEdit(parent, id), size_(std::max(size, 0)) {
  LimitText(TypedLimit(size_));
}

TxtEdit::TxtEdit(Window *parent, int id, char *buffer, int size)
    : HEdit(parent, id), buffer_(buffer), size_(std::max(size, 0)) {
  LimitText(TypedLimit(size_));
}

const char *TxtEdit::BoundText() const {
  if (string_)
    return string_->text ? string_->text : "";
  return buffer_;
}

void TxtEdit::Bind(char *buffer, int size) {
  buffer_ = buffer;
  string_ = nullptr;
  size_ = std::max(size, 0);
  ReplaceText(buffer_);
}

void TxtEdit::Refresh() { ReplaceText(BoundText()); }

void TxtEdit::SetupWindow() {
  HEdit::SetupWindow();
  // An edit bound to nothing has a null text here and keeps what its window already shows.
  if (const char *text = BoundText())
    ReplaceText(text);
}

void TxtEdit::Store() {
  const std::string text = GetText();
  if (string_) {
    const auto n = static_cast<uint32_t>(text.size() + 1);
    // n includes the terminator. text is a separate copy, so the old content can be freed before
    // the new room is reserved.
    if (n >= string_->size) {
      string_->Free();
      string_->Reserve(n);
    }
    std::memcpy(string_->text, text.c_str(), n);
    return;
  }
  if (!buffer_ || size_ <= 0)
    return;
  // With size_ 3, "aä" (three bytes) is cut to "a", as half a character would not be stored.
  const std::size_t n = Utf8FitLength(text, static_cast<std::size_t>(size_ - 1));
  std::memcpy(buffer_, text.data(), n);
  buffer_[n] = '\0';
}

std::optional<LResult> TxtEdit::Respond(const Message &m) {
  if (m.msg != WM_CHAR)
    return HEdit::Respond(m);
  // Only a character that changed the text is told; a refused one keeps the pending state.
  const bool was = IsModified();
  // Cleared first, so that a flag set afterwards comes from this character.
  SetModified(false);
  const Handle self = GetHandle();
  const std::optional<LResult> result = HEdit::Respond(m);
  // Handling the character may have destroyed the window; no member is touched then.
  if (!FromHandle(self))
    return result;
  if (IsModified()) {
    if (Window *parent = GetParent())
      parent->SendMessage(WM_COMMAND, CommandWParam(GetId(), HEN_TEXTCHANGED),
                          static_cast<LParam>(self));
  } else if (was) {
    MarkModified();
  }
  return result;
}
