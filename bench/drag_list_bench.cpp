// A reorderable list with check boxes (ChkDragList) of 20 000 entries, filled by its model and
// painted, against a plain list box of the same texts filled and painted the same way, in the
// same process. Offscreen Qt platform unless QT_QPA_PLATFORM says otherwise; one thread.

#include "bench_client.h"
#include "bench_timing.h"

#include "platform/application.h"
#include "platform/controls/list_box.h"
#include "platform/dc.h"
#include "platform/dialog.h"
#include "ui/dialog/drag_list_dialog.h"
#include "ui/dialog/res/drag_list_resources.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr int kEntries = 20000;

const std::vector<std::string> &Texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    char buffer[64];
    for (int i = 0; i < kEntries; ++i) {
      std::snprintf(buffer, sizeof buffer, "M31_%05d.fit\t%d s", i, 60 + i % 4 * 30);
      t.emplace_back(buffer);
    }
    return t;
  }();
  return texts;
}

class Frames : public DragListData {
public:
  void Fill(HDragList &list) override {
    const auto &texts = Texts();
    for (std::size_t i = 0; i < texts.size(); ++i)
      list.AddItem(texts[i], i % 7 ? kDragMarked : 0);
  }
  bool Apply(HDragList *) override { return true; }
  LResult Command(HDragList &, uint32_t, LResult) override { return 0; }
};

void BM_ChkDragListFillAndPaint(benchmark::State &state) {
  EnsureApplication();
  Frames model;
  DragListDialog dialog(nullptr, kDragListDialogId, 0x1C93, &model);
  if (!dialog.Create()) {
    state.SkipWithError("no window");
    return;
  }
  dialog.Show(SW_SHOW);
  // The plain list box: the same place and size, the same texts, drawn by the list itself.
  DialogTemplate t("Einträge", {200, 184}, WS_POPUP | WS_CAPTION);
  t.Add(ControlKind::ListBox, kDragListId, "", DluRect(7, 7, 186, 150),
        LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP);
  const DialogSpec spec = t.Spec();
  Dialog plain(nullptr, spec);
  plain.Create();
  plain.Show(SW_SHOW);
  auto &plainList = *plain.GetControlAs<ListBox>(kDragListId);
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});

  auto own = [&] {
    dialog.GetList()->Reload();
    RenderWindow(dialog, dc);
    benchmark::DoNotOptimize(dialog.GetList()->GetCount());
  };
  auto reference = [&] {
    plainList.ClearList();
    for (const std::string &s : Texts())
      plainList.AddString(s);
    RenderWindow(plain, dc);
    benchmark::DoNotOptimize(plainList.GetCount());
  };
  own();
  reference();
  if (dialog.GetList()->GetCount() != kEntries || plainList.GetCount() != kEntries)
    state.SkipWithError("the lists were not filled");
  const bench::MinTimes referenceTimes = bench::TimeReference(5, reference);
  bench::MinTimes times;
  for (auto _ : state)
    times.Time(own);
  bench::ReportAgainst(state, times, referenceTimes, "ListBox");
  plain.Destroy(IDCANCEL);
  dialog.Destroy(IDCANCEL);
}
BENCHMARK(BM_ChkDragListFillAndPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
