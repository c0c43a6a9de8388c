/*
 * Switches a dialog's tab pages by showing, hiding, enabling and disabling ordinary controls. The
 * constructor gathers the characters marked in the captions and registers them with the dialog in
 * one call; the number that comes back is the base from which PageOfShortcut and SelectByShortcut
 * turn a command into a page. SetupWindow adds the tabs and sets currentPage_ to -1, which tells
 * the next ShowPage that no page has been hidden yet.
 */
#include "ui/dialog/tab_pages.h"

#include "ui/dialog/hdialog.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace platform;

namespace {

constexpr int kMaxShortcuts = 20;

// The UTF-8 character after the caption's first "&"; empty when none follows.
std::string ShortcutOf(const char *caption) {
  const char *amp = caption ? std::strchr(caption, '&') : nullptr;
  if (!amp || !amp[1])
    return {};
  const char *p = amp + 1;
  std::string ch(1, *p++);
  while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80)
    ch += *p++;
  return ch;
}

} // namespace

HTabControl::HTabControl(HDialog *dialog, int controlId, const TabPage *pages, int pageCount)
    : TabControl(dialog, controlId), pages_(pages), pageCount_(pages ? std::max(pageCount, 0) : 0) {
  std::string chars;
  for (int i = 0; i < pageCount_ && shortcutCount_ < kMaxShortcuts; ++i) {
    const std::string ch = ShortcutOf(pages_[i].caption);
    if (ch.empty())
      continue;
    chars += ch;
    // Captions "&One", "Two" and "&Three" fill shortcutPages_ with 0 and 2, so the command
    // firstShortcutId_ + 1 means page 2.
    shortcutPages_[shortcutCount_++] = i;
  }
  // The dialog may have registered shortcuts of its own before: its answer is where ours start.
  if (dialog)
    firstShortcutId_ = dialog->AddMnemonics(chars.c_str(), shortcutCount_);
}

void HTabControl::SetupWindow() {
  TabControl::SetupWindow();
  currentPage_ = -1;
  for (int i = 0; i < pageCount_; ++i)
    AddItem(pages_[i].caption ? pages_[i].caption : "");
}

int HTabControl::PageOfShortcut(int command) const {
  const int k = command - firstShortcutId_;
  if (shortcutCount_ == 0 || k < 0 || k >= shortcutCount_)
    return -1;
  return shortcutPages_[k];
}

bool HTabControl::SelectByShortcut(int command) {
  const int page = PageOfShortcut(command);
  if (page < 0)
    return false;
  if (page != GetSel())
    UserSelect(page);
  return true;
}

void HTabControl::SetPageState(int page, int from, int to, bool on) {
  Window *dialog = GetParent();
  if (!dialog || page < 0 || page >= pageCount_ || !pages_[page].controlIds)
    return;
  // Clamping both ends keeps a shownCount above the page's count from reading past its id list.
  to = std::min(to, static_cast<int>(pages_[page].count));
  for (int k = std::max(from, 0); k < to; ++k) {
    const int id = pages_[page].controlIds[k];
    ShowDlgItem(*dialog, id, on);
    EnableDlgItem(*dialog, id, on);
  }
}

int HTabControl::ShowPage(int shownCount) {
  const int sel = GetSel();
  const bool first = currentPage_ == -1;
  for (int i = 0; i < pageCount_; ++i)
    if (i != sel && (first || i == currentPage_))
      SetPageState(i, 0, pages_[i].count, false);
  // A page entered later was hidden whole, so showing its first shownCount controls is enough; on
  // the first call its leading controls are left as they are and just the tail is hidden.
  if (sel >= 0 && sel < pageCount_) {
    const int count = pages_[sel].count;
    if (shownCount < 0)
      SetPageState(sel, 0, count, true);
    else if (!first)
      SetPageState(sel, 0, shownCount, true);
    else
      SetPageState(sel, shownCount, count, false);
  }
  currentPage_ = sel;
  return sel;
}
