#pragma once
// The started program for the data-set choosers: data sets filled from value lists, a data view
// stand-in that records what the selection dialog hands it, list clicks as a person makes them,
// and message boxes answered by the scripted prompter.

#include "app/client/client_fixture.h"
#include "base/array/arry.h"
#include "datasets/dialogs/diagr_dialog.h"
#include "datasets/model/brelix_data.h"
#include "platform/controls/button.h"
#include "platform/controls/list_box.h"
#include "platform/messages.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <vector>

namespace dstest {

inline Arry Values(const std::vector<double> &v) {
  Arry d(ArrDouble, static_cast<uint32_t>(v.size()));
  std::copy(v.begin(), v.end(), reinterpret_cast<double *>(d.FirstElementPtr()));
  return d;
}

inline Arry Ramp(uint32_t n, double start = 0) {
  std::vector<double> v;
  for (uint32_t i = 0; i < n; ++i)
    v.push_back(start + i);
  return Values(v);
}

// A z grid over nx x values and ny y values, x first.
inline Arry Grid(uint32_t nx, uint32_t ny) {
  const uint32_t counts[2] = {nx, ny};
  Arry z(ArrDouble, 2, counts);
  double *p = reinterpret_cast<double *>(z.FirstElementPtr());
  for (uint32_t i = 0; i < nx * ny; ++i)
    p[i] = i;
  return z;
}

// What the data view hands the selection dialog, and what the dialog gives back.
class FakeView : public DiagrDialogHost {
public:
  explicit FakeView(Brelix &client) : selection(&client.dataSets), client_(client) {
    palette.SetDefault();
  }
  platform::Window &ViewWindow() override { return client_; }
  PlotSelection &ViewSelection() override { return selection; }
  const ColorPalette &ViewPalette() override { return palette; }
  bool ViewHasOwnSettings() override { return own; }
  void ApplySelection(PlotSelection &entries, const ColorPalette &p, bool o) override {
    ++applies;
    selection = entries;
    palette = p;
    own = o;
  }
  // Data sets with entry bit 0, in index order.
  std::vector<int> Shown() {
    std::vector<int> out;
    for (uint32_t i = 0; i < selection.size; ++i)
      if (selection.Entry(i).flags & PsSelected)
        out.push_back(static_cast<int>(i));
    return out;
  }

  PlotSelection selection;
  ColorPalette palette;
  bool own = false;
  int applies = 0;

private:
  Brelix &client_;
};

class DialogsTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
  }
  BrelixData &Set(int i) {
    Client()->EnsureDataSets(i + 1);
    return *Client()->DataSet(i);
  }
  void Curve(int i, uint32_t n) {
    Set(i).X = Ramp(n);
    Set(i).Y = Ramp(n, 10);
  }
  void Surface(int i, uint32_t nx, uint32_t ny) {
    Set(i).X = Ramp(nx);
    Set(i).Y = Ramp(ny, 100);
    Set(i).Z = Grid(nx, ny);
    Set(i).noZ = false;
  }

  uitest::Prompts prompts;
};

// Selects exactly these list positions and tells the dialog, as a click in the list does.
inline void SelectLines(HDialog &d, int listId, const std::vector<int> &positions) {
  auto *list = dynamic_cast<platform::ListBox *>(d.GetControl(listId));
  ASSERT_NE(list, nullptr);
  if (!list->IsMultiSel()) {
    list->SetSelIndex(positions.empty() ? -1 : positions.front());
  } else {
    list->SetSel(-1, false);
    for (int p : positions)
      list->SetSel(p, true);
  }
  d.SendMessage(platform::WM_COMMAND, platform::CommandWParam(listId, platform::LBN_SELCHANGE),
                static_cast<platform::LParam>(list->GetHandle()));
}

inline std::vector<int> SelectedLines(HDialog &d, int listId) {
  auto *list = dynamic_cast<platform::ListBox *>(d.GetControl(listId));
  return list ? list->GetSelIndexes() : std::vector<int>{};
}

inline int CheckOf(HDialog &d, int id) {
  auto *b = dynamic_cast<platform::Button *>(d.GetControl(id));
  return b ? b->GetCheck() : -1;
}

} // namespace dstest
