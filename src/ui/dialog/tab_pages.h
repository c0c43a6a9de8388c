#pragma once
// A tab control of a dialog template that switches between pages of ordinary dialog controls.
// The template holds the controls of all pages side by side; each page lists its control ids,
// and the selected page's controls are shown and enabled, the others hidden and disabled.
// Every tab whose caption marks a letter with "&" gets an Alt+letter shortcut of the dialog.
//
// The dialog drives it: after set-up and on TCN_SELCHANGE it calls ShowPage; TCN_SELCHANGING
// may refuse a change; a shortcut command goes to SelectByShortcut, which asks the same
// TCN_SELCHANGING question before it changes the tab.
//
//   static const uint16_t kGeneral[] = {301, 302};
//   static const TabPage kPages[] = {{kGeneral, 2, "&Allgemein"}, {kAxis, 4, "A&chse"}};
//   tabs_ = new HTabControl(this, 300, kPages, 2);   // in the dialog's constructor

#include "platform/controls/tab_control.h"

#include <cstdint>

class HDialog;

struct TabPage {
  const uint16_t *controlIds; // in the page's own order; those a page may leave out come last
  int32_t count;
  const char *caption; // "&" marks the shortcut letter
};

class HTabControl : public platform::TabControl {
public:
  // Attaches to the template's tab control controlId and registers the pages' shortcuts with
  // the dialog. The page table must outlive the control.
  HTabControl(HDialog *dialog, int controlId, const TabPage *pages, int pageCount);

  // Shows the selected tab's page and hides the one shown before. The first call after set-up
  // hides and disables every other page; later calls touch only the page left and the page
  // entered. shownCount >= 0 offers only the page's first shownCount controls. Answers the
  // selected index.
  int ShowPage(int shownCount = -1);

  int GetCurrentPage() const { return currentPage_; }
  int GetPageCount() const { return pageCount_; }
  // The command of the first shortcut (the dialog's first id when it registered first); the
  // shortcuts follow in page order, pages without one are skipped.
  int GetFirstShortcutId() const { return firstShortcutId_; }
  // The page whose shortcut is command, -1 when it is none of this control's.
  int PageOfShortcut(int command) const;
  // For the dialog's command handler: a shortcut of this control selects its page as a click
  // would (TCN_SELCHANGING, then TCN_SELCHANGE); false when command is not one of them.
  bool SelectByShortcut(int command);

protected:
  void SetupWindow() override;

private:
  void SetPageState(int page, int from, int to, bool on);

  const TabPage *pages_;
  int pageCount_;
  int currentPage_ = -1;
  int firstShortcutId_ = 0;
  int shortcutCount_ = 0;
  // The page of each shortcut, in shortcut order.
  int shortcutPages_[20] = {};
};
