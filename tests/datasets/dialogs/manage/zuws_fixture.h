/*
 * Gives the management dialog's tests a common starting state and short ways to open, operate and
 * read the dialog. The helpers that open it or click in it pump messages before they return, so
 * that posted work is done when a test looks at the result.
 */
#pragma once
// The started program with three data sets and the management dialog opened through the main
// menu's command.

#include "app/shell/shell_fixture.h"
#include "datasets/dialogs/manage/res/zuws_resources.h"
#include "datasets/dialogs/manage/zuws_dialog.h"
#include "datasets/dialogs/manage/zuws_manager.h"
#include "datasets/ops/ops_fixture.h"
#include "platform/dialog.h"
#include "ui/support/ui_fixture.h"

using opstest::Read;
using opstest::Values;

class ZuwsTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    ASSERT_TRUE(Client()->EnsureDataSets(3));
    for (int i = 0; i < 3; ++i) {
      BrelixData *set = Client()->DataSet(i);
      set->X = Values({1, 2, 3});
      // Only the first Y value differs, 10, 20 or 30, and tells the sets apart after a copy or
      // swap.
      set->Y = Values({10.0 * (i + 1), 20, 30});
      set->noZ = 1;
    }
    Client()->services.tellDataSetDialogs = [this](uint32_t f) {
      UpdateManagementDialog(*Client(), f);
    };
  }
  // The menu command; the open dialog or null.
  ZuwsDialog *Toggle() {
    EXPECT_TRUE(Client()->RunCommand(7192));
    uitest::Pump();
    return OpenManagementDialog(*Client());
  }
  ZuwsDialog *Open(int page, int set) {
    // Page and set travel in one int, the page in the low three bits: set 2 adds 16. This needs
    // pages below 8.
    ShowManagementDialog(*Client(), page + 8 * set);
    uitest::Pump();
    return OpenManagementDialog(*Client());
  }
  template <class T> T *Control(ZuwsDialog *d, int id) { return d->GetControlAs<T>(id); }
  void Click(ZuwsDialog *d, int id) {
    d->SendMessage(platform::WM_COMMAND, platform::CommandWParam(id, platform::BN_CLICKED),
                   static_cast<platform::LParam>(d->GetControl(id)->GetHandle()));
    uitest::Pump();
  }
  std::string Text(ZuwsDialog *d, int id) { return platform::GetDlgItemText(*d, id); }
  uitest::Prompts prompts;
};
