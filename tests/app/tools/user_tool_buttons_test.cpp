// The requests of the command language on the user tool list (sub-kinds 11 and 12), the queue
// of events with one run per request 19, and tool-button clicks, all against a recording hook in
// place of the command window.

#include "app/tools/user_tool_buttons.h"

#include "app/mdi/window_ids.h"
#include "base/array/arry.h"
#include "datasets/model/data_head.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Installs a hook that records what it runs and may do more.
struct RecordingHook {
  RecordingHook() {
    SetToolRunHook([this](UserToolEntry &e) {
      runs.push_back(e.id);
      if (then)
        then(e);
    });
  }
  ~RecordingHook() { SetToolRunHook({}); }
  std::vector<int> runs;
  std::function<void(UserToolEntry &)> then;
};

// A binding definition record as the command language lays it out: n, mask, targets.
std::vector<int32_t> Definition(int32_t mask, std::vector<int32_t> targets) {
  std::vector<int32_t> r{static_cast<int32_t>(targets.size()), mask};
  r.insert(r.end(), targets.begin(), targets.end());
  return r;
}

// Event values: [n = 5, window, code, binding, m, extras...].
std::vector<double> Event(double window, double code, std::vector<double> extras) {
  std::vector<double> v{5, window, code, 0, static_cast<double>(extras.size())};
  v.insert(v.end(), extras.begin(), extras.end());
  return v;
}

std::intptr_t P(const void *p) { return reinterpret_cast<std::intptr_t>(p); }

int KindOf(int32_t window) { return static_cast<int>(WindowKindOfId(window)); }

} // namespace

TEST(UserToolButtons, DefineRequestAnswersEverySlotKind) {
  const std::vector<int32_t> def = Definition(0, {20302});
  const std::vector<int32_t> huge = {static_cast<int32_t>(kMaxBindingTargets + 1), 0, 20302};
  struct Case {
    const char *what;
    int32_t slot;
    std::intptr_t a, b, c;
    int32_t code;
    std::vector<int> slotsAfter;
  };
  // Every case starts from button 1 and bindings -127 and -126.
  const Case cases[] = {
      {"button defined", 4, P("T"), P("t.qcm"), 0, 1, {-127, -126, 1, 4}},
      {"button removed", 1, 0, 0, 0, 1, {-127, -126}},
      {"button with empty command line", 4, P("T"), P(""), 0, 0, {-127, -126, 1}},
      {"slot 20", 20, P("T"), P("t.qcm"), 0, 0, {-127, -126, 1}},
      {"new binding takes the free slot", -1, 1, P("x"), P(def.data()), 125, {-127, -126, -125, 1}},
      {"-1 without definition leaves button 1", -1, 0, 0, 0, 0, {-127, -126, 1}},
      {"-2 removes every binding", -2, 0, 0, 0, 1, {1}},
      {"-2 with a definition", -2, 1, P("x"), P(def.data()), 0, {-127, -126, 1}},
      {"-3 removes slot -1", -3, 0, 0, 0, 1, {-127, -126, 1}},
      {"-128 removes slot -126", -128, 0, 0, 0, 1, {-127, 1}},
      {"-129 defines slot -127", -129, 1, P("x"), P(def.data()), 127, {-127, -126, 1}},
      {"-130 has no stored slot", -130, 1, P("x"), P(def.data()), 0, {-127, -126, 1}},
      {"-130 removal changes nothing", -130, 0, 0, 0, 0, {-127, -126, 1}},
      {"-5 defines slot -3", -5, 1, P("x"), P(def.data()), 3, {-127, -126, -3, 1}},
      {"too many targets", -5, 1, P("x"), P(huge.data()), 0, {-127, -126, 1}},
      {"binding without command line", -5, 1, P(""), P(def.data()), 0, {-127, -126, 1}},
  };
  for (const Case &c : cases) {
    UserToolButtons t;
    t.list.Define(1, "B", "b.qcm", 0);
    BindingDefinition d{1, 0, def.data() + 2};
    t.list.DefineBinding(-127, &d, "x", 1);
    t.list.DefineBinding(-126, &d, "x", 1);
    bool changed = true;
    EXPECT_EQ(t.DefineRequest(c.slot, c.a, c.b, c.c, changed), c.code) << c.what;
    EXPECT_EQ(changed, c.code > 0) << c.what;
    std::vector<int> slots;
    for (const UserToolEntry &e : t.list.Entries())
      slots.push_back(e.Slot());
    EXPECT_EQ(slots, c.slotsAfter) << c.what;
  }
}

TEST(UserToolButtons, BindingDefinitionStoresMaskWordAndOptions) {
  UserToolButtons t;
  const std::vector<int32_t> def = Definition(0x25, {20302, 1});
  bool changed = false;
  ASSERT_EQ(t.DefineRequest(-1, 5, P("run.qcm"), P(def.data()), changed), 127);
  const UserToolEntry *e = t.list.Find(kToolButtonBase - 127);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Words(), (std::vector<int32_t>{static_cast<int32_t>(0x80000025u), 20302, 1}));
  EXPECT_EQ(e->options, 5);
  EXPECT_EQ(e->QueueMode(), 1);
  // Redefined without a record: the targets stay.
  ASSERT_EQ(t.DefineRequest(-129, 1, P("neu.qcm"), 0, changed), 127);
  EXPECT_EQ(e->Targets(), (std::vector<int32_t>{20302, 1}));
  EXPECT_EQ(e->commandLine, "neu.qcm");
}

TEST(UserToolButtons, EventsOfOneWindowAndCodeCoalesceByMode) {
  DDataHead sets;
  for (int mode : {0, 1}) {
    UserToolButtons t;
    const std::vector<int32_t> def = Definition(0, {20302});
    bool changed;
    t.DefineRequest(-1, mode ? 3 : 1, P("x"), P(def.data()), changed);
    const auto a = Event(20302, 0x10, {1, 2});
    const auto b = Event(20302, 0x10, {1, 3});
    const auto other = Event(20302, 0x11, {1, 3});
    EXPECT_TRUE(t.QueueEvent(a.data(), sets, KindOf));
    t.QueueEvent(b.data(), sets, KindOf);
    t.QueueEvent(b.data(), sets, KindOf);
    t.QueueEvent(other.data(), sets, KindOf);
    if (mode == 0) {
      // One pending event of that window and code, with the newer values.
      ASSERT_EQ(t.queue.Size(), 2u);
      EXPECT_EQ(t.queue.Nodes().front().record[6], 3);
      EXPECT_EQ(t.queue.Nodes().front().record[3], 127); // the binding number
    } else {
      // The same extra values are not repeated; other ones replace the pending event at the
      // end of the queue.
      ASSERT_EQ(t.queue.Size(), 2u);
      EXPECT_EQ(t.queue.Nodes().front().record[6], 3);
      EXPECT_EQ(t.queue.Nodes().back().record[2], 0x11);
    }
  }
}

TEST(UserToolButtons, OneEventRunsPerRequestAndNeverNested) {
  RecordingHook hook;
  UserToolButtons t;
  DDataHead sets;
  const std::vector<int32_t> def = Definition(0, {20302});
  bool changed;
  t.DefineRequest(-1, 1, P("x"), P(def.data()), changed);
  for (double code : {1.0, 2.0, 3.0}) {
    const auto e = Event(20302, code, {code});
    t.QueueEvent(e.data(), sets, KindOf);
  }
  ASSERT_EQ(t.queue.Size(), 3u);
  std::vector<double> seen;
  int nestedRuns = 0;
  hook.then = [&](UserToolEntry &) {
    // The running event's extra values, and its whole record.
    Arry extras, all;
    EXPECT_EQ(t.EventValuesRequest(&extras, false), 1);
    EXPECT_EQ(t.EventValuesRequest(&all, true), 1);
    seen.push_back(reinterpret_cast<const double *>(extras.Data())[0]);
    EXPECT_EQ(all.Length(), 6u);
    // A request 19 arriving while a binding runs starts nothing.
    const std::size_t before = hook.runs.size();
    t.RunNext();
    nestedRuns += static_cast<int>(hook.runs.size() - before);
  };
  EXPECT_TRUE(t.RunNext());
  EXPECT_EQ(hook.runs.size(), 1u);
  EXPECT_TRUE(t.RunNext());
  EXPECT_FALSE(t.RunNext());
  EXPECT_FALSE(t.RunNext()); // empty: nothing more
  EXPECT_EQ(hook.runs.size(), 3u);
  EXPECT_EQ(nestedRuns, 0);
  EXPECT_EQ(seen, (std::vector<double>{1, 2, 3}));
  Arry none;
  EXPECT_EQ(t.EventValuesRequest(&none, false), 0);
}

TEST(UserToolButtons, AFailingOrClearingBindingLeavesTheQueueSound) {
  RecordingHook hook;
  UserToolButtons t;
  DDataHead sets;
  const std::vector<int32_t> def = Definition(0, {20302});
  bool changed;
  t.DefineRequest(-1, 1, P("x"), P(def.data()), changed);
  for (double code : {1.0, 2.0, 3.0}) {
    const auto e = Event(20302, code, {});
    t.QueueEvent(e.data(), sets, KindOf);
  }
  hook.then = [](UserToolEntry &) { throw std::runtime_error("Fehler im Befehl"); };
  EXPECT_TRUE(t.RunNext());
  EXPECT_EQ(t.queue.Size(), 2u);
  EXPECT_FALSE(t.queue.Busy());
  // Request 20 while a binding runs empties the queue; the run ends cleanly.
  hook.then = [&](UserToolEntry &) { t.queue.Clear(); };
  EXPECT_FALSE(t.RunNext());
  EXPECT_EQ(t.queue.Size(), 0u);
  // A binding that went before its event ran is skipped.
  const auto e = Event(20302, 1, {});
  t.QueueEvent(e.data(), sets, KindOf);
  t.list.RemoveKinds(2);
  hook.then = nullptr;
  EXPECT_FALSE(t.RunNext());
  EXPECT_EQ(hook.runs.size(), 2u);
}

TEST(UserToolButtons, DataSetEventsCarryTheBindingsDataSets) {
  RecordingHook hook;
  UserToolButtons t;
  DDataHead sets;
  ASSERT_NE(sets.InsertNew(0, 5), nullptr);
  sets.GetAt(3)->flags |= DsChanged;
  const std::vector<int32_t> def = Definition(0, {kDataSetTarget + 1, 20302, kDataSetTarget + 3});
  bool changed;
  t.DefineRequest(-1, 2, P("x"), P(def.data()), changed); // no duplicates (mode bits set)
  EXPECT_TRUE(t.QueueEvent(nullptr, sets, KindOf));
  t.QueueEvent(nullptr, sets, KindOf);
  ASSERT_EQ(t.queue.Size(), 1u);
  std::vector<double> values;
  hook.then = [&](UserToolEntry &) {
    Arry all;
    t.EventValuesRequest(&all, true);
    const double *p = reinterpret_cast<const double *>(all.Data());
    values.assign(p, p + all.Length());
  };
  EXPECT_FALSE(t.RunNext());
  // [5, changed set 4, 513, binding 127, m = k + 2, 0, k = 2, sets 2 and 4]
  EXPECT_EQ(values, (std::vector<double>{5, 4, 513, 127, 4, 0, 2, 2, 4}));
}

TEST(UserToolButtons, ClicksRunTheButtonOnceAtATime) {
  UserToolButtons t;
  t.list.Define(2, "Zwei", "zwei.qcm", 0);
  EXPECT_FALSE(t.Click(15972)); // no command window yet
  RecordingHook hook;
  int inner = -1;
  hook.then = [&](UserToolEntry &e) {
    inner = t.Click(15972) ? 1 : 0; // a second click while the first runs is ignored
    e.commandLine = "gewaehlt.qcm"; // the person chose another file
  };
  EXPECT_TRUE(t.Click(15972));
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(hook.runs, (std::vector<int>{15972}));
  EXPECT_EQ(t.list.Find(15972)->commandLine, "gewaehlt.qcm");
  EXPECT_FALSE(t.Click(15973)); // no such button
  EXPECT_FALSE(t.Click(15969));
}

TEST(UserToolButtons, InactiveEntriesAreKeptButNeverRun) {
  RecordingHook hook;
  UserToolButtons t;
  DDataHead sets;
  ASSERT_NE(sets.InsertNew(0, 2), nullptr);
  sets.GetAt(1)->flags |= DsChanged;
  t.list.Define(0, "Null", "null.qcm", 0);
  const std::vector<int32_t> def = Definition(0, {20302, kDataSetTarget + 1});
  bool changed;
  const int32_t binding = t.DefineRequest(-1, 1, P("x"), P(def.data()), changed);
  ASSERT_GT(binding, 0);
  const auto e = Event(20302, 1, {});
  EXPECT_TRUE(t.QueueEvent(e.data(), sets, KindOf)); // queued while active

  t.list.SetAllInactive(true);
  EXPECT_TRUE(t.list.HasInactive());
  EXPECT_FALSE(t.RunNext()); // the pending event goes without running
  EXPECT_EQ(t.queue.Size(), 0u);
  EXPECT_FALSE(t.QueueEvent(e.data(), sets, KindOf));
  EXPECT_FALSE(t.QueueEvent(nullptr, sets, KindOf));
  EXPECT_FALSE(t.Click(15970));
  EXPECT_TRUE(hook.runs.empty());
  EXPECT_EQ(t.list.Entries().size(), 2u); // kept

  // A definition by the running code is its own: active again.
  t.list.Define(0, "Null", "eigen.qcm", 0);
  EXPECT_TRUE(t.Click(15970));
  EXPECT_FALSE(t.QueueEvent(e.data(), sets, KindOf)); // the binding still is not
  t.list.SetAllInactive(false);
  EXPECT_FALSE(t.list.HasInactive());
  EXPECT_TRUE(t.QueueEvent(e.data(), sets, KindOf));
  t.RunNext();
  EXPECT_EQ(hook.runs, (std::vector<int>{15970, kToolButtonBase - binding}));
}
