#pragma once
// A model of the reorderable lists that carries the recorded moves and deletions over to its own
// texts, and a dialog with a ChkDragList on template 1360 filled from it.

#include "platform/controls/control.h"
#include "platform/keyboard.h"
#include "ui/dialog/drag_list_dialog.h"
#include "ui/dialog/res/drag_list_resources.h"
#include "ui/support/ui_fixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

class TextModel : public DragListData {
public:
  struct Entry {
    std::string text;
    uint32_t data = kDragMarked;
  };
  std::vector<Entry> entries;
  int applies = 0;     // with a list
  int flagNotices = 0; // Apply(nullptr)
  bool applyAnswer = true;
  std::vector<uint32_t> codes;
  // The test's answers to Command; 0 when unset.
  std::function<platform::LResult(uint32_t code, platform::LResult arg)> answer;

  explicit TextModel(std::initializer_list<const char *> texts) {
    for (const char *t : texts)
      entries.push_back({t, kDragMarked});
  }

  void Fill(HDragList &list) override {
    for (const Entry &e : entries)
      list.AddItem(e.text, e.data);
  }

  // Moves and deletions from the records, marks and distinction from the list.
  bool Apply(HDragList *list) override {
    if (!list) {
      ++flagNotices;
      return true;
    }
    if (!applyAnswer)
      return false;
    ++applies;
    for (uint64_t k = 0; k < results.count; ++k) {
      const dragresult r = results[k];
      const Entry e = entries[static_cast<std::size_t>(r.from)];
      entries.erase(entries.begin() + r.from);
      if (r.to >= 0)
        entries.insert(entries.begin() + r.to, e);
    }
    results.count = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
      entries[i].data = list->ItemData(static_cast<int>(i));
    return true;
  }

  platform::LResult Command(HDragList &, uint32_t code, platform::LResult arg) override {
    codes.push_back(code);
    return answer ? answer(code, arg) : 0;
  }

  std::string Texts() const {
    std::string s;
    for (const Entry &e : entries)
      s += e.text;
    return s;
  }
};

inline std::string ListTexts(const HDragList &list) {
  std::string s;
  for (int i = 0; i < list.GetCount(); ++i)
    s += list.GetString(i);
  return s;
}

// The dialog shown, its ChkDragList filled from the model.
struct DragListHost {
  DragListHost(TextModel &model, uint32_t flags)
      : dialog(nullptr, kDragListDialogId, flags, &model) {
    EXPECT_TRUE(dialog.Create());
    dialog.Show(platform::SW_SHOW);
    Pump();
  }
  ~DragListHost() {
    if (dialog.Exists())
      dialog.Destroy(platform::IDCANCEL);
  }
  ChkDragList &List() { return *static_cast<ChkDragList *>(dialog.GetList()); }

  // A point on row (in the text, right of the check boxes) in the list's client coordinates.
  platform::Point OnRow(int row) {
    const platform::Rect r = List().GetItemRect(row);
    return {r.left + List().GetCheckWidth() + 20, r.top + r.Height() / 2};
  }
  platform::Point InChecks(int row) {
    const platform::Rect r = List().GetItemRect(row);
    return {r.left + 2 + List().GetCheckWidth() / 2, r.top + r.Height() / 2};
  }
  // Presses at from, moves to to with the button held; the drag stays open.
  void Press(platform::Point from, platform::Point to) {
    platform::SendMouseInput(List(), platform::WM_LBUTTONDOWN, from);
    platform::SendMouseInput(List(), platform::WM_MOUSEMOVE, to, platform::MK_LBUTTON);
  }
  void Drag(platform::Point from, platform::Point to) {
    Press(from, to);
    platform::SendMouseInput(List(), platform::WM_LBUTTONUP, to);
    Pump();
  }
  void Key(int vk, std::initializer_list<int> held = {}) {
    List().SetFocus();
    for (int h : held)
      platform::SendKeyInput(h, true, &List());
    platform::SendKeyInput(vk, true, &List());
    platform::SendKeyInput(vk, false, &List());
    for (int h : held)
      platform::SendKeyInput(h, false, &List());
    Pump();
  }

  DragListDialog dialog;
};

} // namespace uitest
