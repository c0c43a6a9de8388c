/*
 * Opens real child windows under the client and keeps what reaches them, so that a test can act on
 * the client and read the effect back. A ClientTest calls Start() first, then Open(), and looks at
 * the returned ProbeChild, whose frame and inner window record separately. Messages that are still
 * queued show up only after Pump().
 */
#pragma once
// The started program of the shell tests with children that record what the main client tells
// them: their data-set notices, and the messages their frame and their client window receive.

#include "app/mdi/child_query.h"
#include "app/mdi/dmdi_child.h"
#include "app/shell/shell_fixture.h"
#include "platform/frame/frame_fixture.h"
#include "ui/controls/idx_list.h"
#include "ui/shell/child_messages.h"

#include <functional>
#include <string>
#include <vector>

// An index list that keeps its items.
class ListProbe : public IdxSel {
public:
  ListProbe() : IdxSel(0, 0) {}
  int GetCount() const override { return static_cast<int>(items.size()); }
  int SetSelIndex(int position) override { return selected = position; }
  int GetSelIndex() const override { return selected; }
  void ClearList() override { items.clear(); }
  // Ignores the wanted position and appends, so the result is the index of the new last item, 0
  // for the first.
  int InsertString(std::string_view text, int) override {
    items.emplace_back(text);
    return static_cast<int>(items.size()) - 1;
  }
  int DeleteString(int) override { return 0; }
  std::vector<std::string> items;
  int selected = -1;
};

// A child of the kind its id names.
class ProbeChild : public platform::test::Recording<DMDIChild> {
public:
  using View = platform::test::Recording<platform::Window>;

  ProbeChild(Brelix *client, int32_t id, const char *title)
      : Recording<DMDIChild>(client, title, id, new View(nullptr, 1)) {}
  ProbeChild(Brelix *client, int32_t *counter, const char *title)
      : Recording<DMDIChild>(client, title, counter, new View(nullptr, 1)) {}

  // The copy is taken before the hook runs: a hook may alter the query for the base class, but the
  // record keeps what the client sent.
  void DataSetNotice(ChildQuery &q) override {
    notices.push_back(q);
    if (onNotice)
      onNotice(q);
    Recording<DMDIChild>::DataSetNotice(q);
  }
  // The cast holds because both constructors pass a View as the client window.
  View &ClientView() { return *static_cast<View *>(GetClientWindow()); }
  std::vector<platform::Message> ViewGot(std::uint32_t msg) { return ClientView().Of(msg); }
  using DMDIChild::SetStateBits;

  std::vector<ChildQuery> notices;
  std::function<void(ChildQuery &)> onNotice;
};

class ClientTest : public ShellTest {
protected:
  ProbeChild *Open(int32_t id, const char *title = "Probe", int layer = 0) {
    auto *child = new ProbeChild(Client(), id, title);
    EXPECT_TRUE(child->CreateShown(200, 150, layer));
    return child;
  }
  ProbeChild *OpenCounted(int32_t *counter, const char *title = "Probe") {
    auto *child = new ProbeChild(Client(), counter, title);
    EXPECT_TRUE(child->CreateShown(200, 150, 0));
    return child;
  }
  // Several rounds, because handling one message can post another.
  void Pump() {
    for (int i = 0; i < 5; ++i)
      platform::Application::Current()->PumpWaitingMessages();
  }
  std::vector<int32_t> ChildIds() {
    std::vector<int32_t> ids;
    Client()->ForEachChild([&](DMDIChild &w) { ids.push_back(w.GetWindowId()); });
    return ids;
  }
};
