// The user tool list: button labels, binding matching and targets, the free-slot search and the
// type-41 records, damaged ones included.

#include "app/tools/user_tool_list.h"

#include "app/mdi/window_ids.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/support/temp_dir.h"
#include "base/datafile/xdf_file.h"
#include "datasets/model/data_head.h"
#include "ui/dialog/client_request.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The count comes from targets, and d points into this function's own copy of them. The tests read
// the targets after the return, so the list must keep a copy of its own. Returns null when the
// slot is refused.
UserToolEntry *Bind(UserToolList &list, int slot, int32_t mask, std::vector<int32_t> targets,
                    int32_t options = 1) {
  BindingDefinition d{static_cast<uint32_t>(targets.size()), mask, targets.data()};
  return list.DefineBinding(slot, &d, "x = 1", options);
}

// Keeps the stored order, so comparing the result checks the sorting as well as the contents.
std::vector<int> Slots(const UserToolList &list) {
  std::vector<int> slots;
  for (const UserToolEntry &e : list.Entries())
    slots.push_back(e.Slot());
  return slots;
}

} // namespace

TEST(UserToolList, ButtonLabelCarriesTheSlotAndCommandAsHint) {
  UserToolList list;
  const UserToolEntry *e = list.Define(3, "Stapeln", "stack.qcm", 0);
  ASSERT_NE(e, nullptr);
  // The id is the button base plus the slot: 15970 + 3. The label counts from one, so slot 3 reads
  // "ToolButton 4".
  EXPECT_EQ(e->id, 15973);
  EXPECT_EQ(e->Label(), "Stapeln\nToolButton 4: stack.qcm");
  std::string caption, hint;
  SplitToolButtonLabel(e->Label(), caption, hint);
  EXPECT_EQ(caption, "Stapeln");
  EXPECT_EQ(hint, "ToolButton 4: stack.qcm");
  // Without a line break the whole text is the caption, and the hint of the previous call must be
  // emptied.
  SplitToolButtonLabel("ohne", caption, hint);
  EXPECT_EQ(caption, "ohne");
  EXPECT_EQ(hint, "");
  // Redefining without a text keeps the label; an empty command line changes nothing.
  ASSERT_NE(list.Define(3, nullptr, "neu.qcm", 1), nullptr);
  // The hint is part of the stored label text, so it still names stack.qcm although the command
  // line is now neu.qcm.
  EXPECT_EQ(list.Find(15973)->Label(), "Stapeln\nToolButton 4: stack.qcm");
  EXPECT_EQ(list.Find(15973)->commandLine, "neu.qcm");
  // Both refusals, an empty command line and slot 20, return null and leave the entry in slot 3 as
  // it was.
  EXPECT_EQ(list.Define(3, "X", "", 0), nullptr);
  EXPECT_EQ(list.Define(20, "X", "a", 0), nullptr);
  EXPECT_EQ(list.Find(15973)->commandLine, "neu.qcm");
}

TEST(UserToolList, EntriesStaySortedAndKindsAreRemovedApart) {
  UserToolList list;
  list.Define(7, "B7", "b7", 0);
  Bind(list, -3, 0, {20302});
  list.Define(2, "B2", "b2", 0);
  Bind(list, -1, 0, {20302});
  // Sorting by signed slot puts bindings before buttons, whatever the order of definition.
  // Index-based calls such as MatchEvent count in this order.
  EXPECT_EQ(Slots(list), (std::vector<int>{-3, -1, 2, 7}));
  EXPECT_EQ(list.ToolButtonCount(), 2);
  // Kind 2 removes the bindings and kind 1 the buttons. The result tells whether anything went,
  // hence false on the second call.
  EXPECT_TRUE(list.RemoveKinds(2));
  EXPECT_EQ(Slots(list), (std::vector<int>{2, 7}));
  EXPECT_FALSE(list.RemoveKinds(2));
  EXPECT_TRUE(list.Remove(2));
  EXPECT_FALSE(list.Remove(2));
  EXPECT_TRUE(list.RemoveKinds(1));
  EXPECT_TRUE(list.Empty());
}

TEST(UserToolList, FreeBindingSlotSearchesFromTheLowest) {
  UserToolList list;
  EXPECT_EQ(list.FreeBindingSlot(), -127);
  Bind(list, -127, 0, {5});
  Bind(list, -126, 0, {5});
  EXPECT_EQ(list.FreeBindingSlot(), -125);
  // With -127 and -126 taken, this fills the other 125 slots. The search then answers 0, which is
  // a button slot and so cannot be mistaken for a free binding slot.
  for (int s = -125; s <= -1; ++s)
    Bind(list, s, 0, {5});
  EXPECT_EQ(list.FreeBindingSlot(), 0);
  // Stored slots are signed bytes: nothing below -127.
  EXPECT_EQ(Bind(list, -128, 0, {5}), nullptr);
}

TEST(UserToolList, EventMatchingByMaskSubCodeWindowAndKind) {
  struct Case {
    const char *what;
    int32_t mask;
    std::vector<int32_t> targets;
    int32_t window;
    int32_t code;
    bool match;
  };
  // A target may be a window kind instead of a window id; the kind's number then stands in the
  // target list.
  const int plot = static_cast<int>(WindowKind::Plot);
  // The code must share a bit with the mask's upper part, and a nonzero low digit must be equal
  // too. Mask 0x35 takes 0x25 (common bit 0x20, digit 5) but refuses 0x21, whose digit is 1.
  const Case cases[] = {
      {"mask 0x30 takes 0x10", 0x30, {20302}, 20302, 0x10, true},
      {"mask 0x30 takes 0x25", 0x30, {20302}, 20302, 0x25, true},
      {"mask 0x30 refuses 0x40", 0x30, {20302}, 20302, 0x40, false},
      {"sub-code 5 takes 0x25", 0x35, {20302}, 20302, 0x25, true},
      {"sub-code 5 refuses 0x21", 0x35, {20302}, 20302, 0x21, false},
      {"no mask takes any code", 0, {20302}, 20302, 0x40, true},
      {"other window", 0, {20302}, 20303, 0x10, false},
      {"kind 1 takes every plot", 0, {plot}, 15400, 0x10, true},
      {"kind 1 refuses an image window", 0, {plot}, 20302, 0x10, false},
  };
  for (const Case &c : cases) {
    UserToolList list;
    Bind(list, -1, c.mask, c.targets);
    // MatchEvent gets both id and kind, because either of them may be what a target names.
    const int kind = static_cast<int>(WindowKindOfId(c.window));
    EXPECT_EQ(list.MatchEvent(0, c.window, kind, c.code) == 0, c.match) << c.what;
  }
  // The walk goes on after a match.
  UserToolList list;
  // Slots -5, -4 and -3 stand at indexes 0, 1 and 2. MatchEvent returns the first matching index
  // from the given start on, or -1, so a caller continues at the result plus one.
  Bind(list, -5, 0, {20302});
  Bind(list, -4, 0, {15400});
  Bind(list, -3, 0, {20302});
  EXPECT_EQ(list.MatchEvent(0, 20302, 8, 1), 0);
  EXPECT_EQ(list.MatchEvent(1, 20302, 8, 1), 2);
  EXPECT_EQ(list.MatchEvent(3, 20302, 8, 1), -1);
}

TEST(UserToolList, ClosingTheOnlyTargetWindowRemovesTheBinding) {
  UserToolList list;
  Bind(list, -1, 0x30, {20302});           // only that window
  Bind(list, -2, 0, {20302, 15400});       // another target stays
  Bind(list, -3, 0, {kDataSetTarget + 4}); // a data set is no window
  EXPECT_TRUE(list.RemoveWindow(20302));
  EXPECT_EQ(Slots(list), (std::vector<int>{-3, -2}));
  // Only the closed window leaves the target list; the binding lives on as long as one target
  // remains.
  EXPECT_EQ(list.Find(kToolButtonBase - 2)->Targets(), (std::vector<int32_t>{15400}));
  EXPECT_FALSE(list.RemoveWindow(kDataSetTarget + 4));
  EXPECT_FALSE(list.RemoveWindow(1));
}

TEST(UserToolList, DataSetTargetsFollowMovesAndDeletions) {
  UserToolList list;
  Bind(list, -1, 0x30, {kDataSetTarget + 0, 20302, kDataSetTarget + 5});
  list.RenumberDataSets(IndexMove{0, 5, 0}); // swap 0 and 5
  // The first word is the mask with its top bit set, the targets follow. The swap changes the
  // numbers in place: the order of targets and the window id between them stay.
  EXPECT_EQ(list.Entries()[0].Words(),
            (std::vector<int32_t>{static_cast<int32_t>(0x30 | 0x80000000u), kDataSetTarget + 5,
                                  20302, kDataSetTarget + 0}));
  // After the swap, number 5 is the first target. Number 0 lies below the deleted one and keeps
  // its value.
  EXPECT_TRUE(list.RemoveDataSet(5));
  EXPECT_EQ(list.Entries()[0].Targets(), (std::vector<int32_t>{20302, kDataSetTarget + 0}));
}

TEST(UserToolList, ChangedDataSetsAreFoundByTheirTargets) {
  DDataHead sets;
  ASSERT_NE(sets.InsertNew(0, 4), nullptr);
  // Only index 2 is marked as changed. Slot -3 is passed over because its set 1 is unchanged, so
  // the match is slot -2 at index 1.
  sets.GetAt(2)->flags |= DsChanged;
  UserToolList list;
  Bind(list, -3, 0, {kDataSetTarget + 1});
  Bind(list, -2, 0, {20302, kDataSetTarget + 9, kDataSetTarget + 2}); // 9 does not exist
  int32_t number = 0;
  EXPECT_EQ(list.MatchChangedDataSet(0, sets, number), 1);
  // The number reported counts from one: index 2 gives 3.
  EXPECT_EQ(number, 3);
  EXPECT_EQ(list.MatchChangedDataSet(2, sets, number), -1);
}

TEST(UserToolList, RecordsRoundTripThroughAnXdfFile) {
  UserToolList list;
  list.Define(0, "Achtzehn Zeichen!!", "a.qcm", 0); // label text of 18 characters
  Bind(list, -2, 0x35, {20302, kDataSetTarget + 1}, 3);
  // The binding in slot -2 sorts first, so the button is entry 1.
  const std::vector<uint8_t> button = EncodeUserToolRecord(list.Entries()[1]);
  const std::string label = list.Entries()[1].Label();
  // Bytes 8 and 9 hold the data length including the closing zero. Byte 1 is the offset of the
  // data, directly behind them at 10, and byte 2 is the slot as a signed byte.
  EXPECT_EQ(GetU16(button.data() + 8), label.size() + 1);
  EXPECT_EQ(button[1], 10);
  EXPECT_EQ(static_cast<int8_t>(button[2]), 0);

  TempDir dir;
  const std::string name = dir.File("tools.xdf");
  {
    // The inner block ends the writer's life before the same file is opened for reading.
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    // A foreign object ahead of the records shows that loading counts only tool records.
    ASSERT_EQ(f.WriteText("davor", 0, XDF_STRING), nullptr);
    ASSERT_EQ(list.SaveTo(f), nullptr);
  }
  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  UserToolList loaded;
  // The second argument is the number of records to load. As with the other file calls here, null
  // means success.
  ASSERT_EQ(loaded.LoadFrom(f, 2), nullptr);
  ASSERT_EQ(loaded.Entries().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(loaded.Entries()[i].id, list.Entries()[i].id);
    EXPECT_EQ(loaded.Entries()[i].options, list.Entries()[i].options);
    EXPECT_EQ(loaded.Entries()[i].data, list.Entries()[i].data);
    EXPECT_EQ(loaded.Entries()[i].commandLine, list.Entries()[i].commandLine);
  }
  UserToolList one;
  // The index counts from zero among the tool records: 0 is the binding, 1 the button.
  ASSERT_EQ(one.LoadObject(f, 1), nullptr);
  EXPECT_EQ(Slots(one), (std::vector<int>{0}));
  EXPECT_NE(one.LoadObject(f, 2), nullptr);  // there is no third record
  EXPECT_NE(loaded.LoadFrom(f, 3), nullptr); // nor a third from the start
}

TEST(UserToolList, DamagedRecordsAreSkipped) {
  UserToolEntry good;
  good.id = kToolButtonBase + 1;
  good.data = {'A', 0};
  good.commandLine = "a.qcm";
  // The intact record has 18 bytes: a head of 10, the data "A" with its zero at 10 and 11, and the
  // command line with its zero from 12 on.
  const std::vector<uint8_t> base = EncodeUserToolRecord(good);
  struct Case {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> damage;
  };
  // Each case breaks one rule of the layout. Offset and slot are signed bytes, so 0x90 means -112
  // and 0x80 means -128.
  const Case cases[] = {
      {"first byte not 0", [](auto &r) { r[0] = 1; }},
      {"data offset 0", [](auto &r) { r[1] = 0; }},
      {"data offset negative", [](auto &r) { r[1] = 0x90; }},
      {"data offset past the end", [](auto &r) { r[1] = 100; }},
      {"byte 4 not 0", [](auto &r) { r[4] = 7; }},
      {"data runs past the record", [](auto &r) { PutU16(r.data() + 8, 500); }},
      {"command line without its zero", [](auto &r) { r.pop_back(); }},
      {"text data without its zero",
       [](auto &r) {
         // Length 0 means that the data runs to its zero. Cutting the record to 11 bytes leaves
         // only the 'A', so no zero can be found.
         PutU16(r.data() + 8, 0);
         r.assign(r.begin(), r.begin() + 11);
       }},
      {"shorter than the head", [](auto &r) { r.resize(9); }},
      {"slot above the buttons", [](auto &r) { r[2] = 20; }},
      {"slot below -127", [](auto &r) { r[2] = 0x80; }},
      {"empty command line",
       [](auto &r) {
         // Twelve bytes keep head and data whole; the zero added next is then a command line of no
         // characters.
         r.resize(12);
         r.push_back(0);
       }},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> r = base;
    c.damage(r);
    UserToolList list;
    EXPECT_EQ(list.LoadRecord(r.data(), r.size()), nullptr) << c.what;
    EXPECT_TRUE(list.Empty()) << c.what;
  }
  // The undamaged record, and one whose text data is given by its zero (length 0).
  UserToolList list;
  ASSERT_NE(list.LoadRecord(base.data(), base.size()), nullptr);
  std::vector<uint8_t> byZero = base;
  PutU16(byZero.data() + 8, 0);
  // A slot of its own keeps this record apart from the one already loaded into slot 1.
  byZero[2] = 5;
  ASSERT_NE(list.LoadRecord(byZero.data(), byZero.size()), nullptr);
  EXPECT_EQ(list.Find(kToolButtonBase + 5)->Label(), "A");
  EXPECT_EQ(list.Find(kToolButtonBase + 5)->commandLine, "a.qcm");
}
