#pragma once
// The started program with three data sets and the management dialog opened through the main
// menu's command.

#include "app/shell/shell_fixture.h"
#include "datasets/dialogs/manage/res/zuws_resources.h"
#include "datasets/dialogs/manage/zuws_dialog.h"
#include "datasets/dialogs/manage/zuws_manager.h"
#include "platform/dialog.h"
#include "ui/support/ui_fixture.h"

#include <vector>

inline void FillArray(Arry &a, const std::vector<double> &v) {
  a = Arry(ArrDouble, static_cast<uint32_t>(v.size()));
  for (size_t i = 0; i < v.size(); ++i)
    reinterpret_cast<double *>(a.Data())[i] = v[i];
}

inline std::vector<double> ArrayValues(const Arry &a) {
  const Arry d(a, ArrDouble, 0);
  std::vector<double> v;
  for (uint32_t i = 0; i < d.Count(); ++i)
    v.push_back(reinterpret_cast<const double *>(d.FirstElementPtr())[i]);
  return v;
}

class ZuwsTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    ASSERT_TRUE(Client()->EnsureDataSets(3));
    for (int i = 0; i < 3; ++i) {
      BrelixData *set = Client()->DataSet(i);
      FillArray(set->X, {1, 2, 3});
      FillArray(set->Y, {10.0 * (i + 1), 20, 30});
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
