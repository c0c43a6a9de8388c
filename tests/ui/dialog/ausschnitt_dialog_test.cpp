/*
 * Drives the range dialog with scripted input and checks the view it leaves on the caller's
 * arrays: start, count and step of dimension 0. Ramp builds the data, Scripted runs the dialog
 * with a lambda that types and clicks while it is open, and ViewOf reads the array afterwards.
 * Value bounds and element indexes are two ways to name one range; which bound belongs to which
 * end depends on whether the data rise or fall.
 */
#include "ui/dialog/ausschnitt_dialog.h"

#include "base/array/arry.h"
#include "modal_script.h"
#include "platform/controls/button.h"
#include "ui/dialog/res/range_resources.h"
#include "ui/edit/typed_edit.h"
#include "ui/support/ui_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace platform;
using uitest::Click;
using uitest::Scripted;
using uitest::Type;

Arry MakeArray(const std::vector<double> &values) {
  Arry a(ArrDouble, static_cast<uint32_t>(values.size()));
  a.SetRawData(values.data(), values.size() * sizeof(double));
  return a;
}

// The value at index i is i + 1 for rising data and n - i for falling data; the expected ranges in
// the tests rest on this.
Arry Ramp(int n, bool descending = false) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i)
    v.push_back(descending ? n - i : i + 1);
  return MakeArray(v);
}

struct Range {
  uint32_t start, count, step;
};
Range ViewOf(const Arry &a) {
  const ArryDim &d = a.Dim(0);
  return {d.start, d.count, d.step};
}

TEST(AusschnittDialog, BoundsAndIndexesGiveTheRange) {
  struct Entry {
    int id;
    const char *text;
  };
  struct Case {
    const char *what;
    int n;
    bool descending;
    std::vector<Entry> typed;
    // Start counts from 0. Rising 1 to 5 with the bounds 2.5 and 3,5 leaves only the value 3 at
    // index 2; falling 5 to 1 with 2.5 and 4.5 leaves 4 and 3 at the indexes 1 and 2. Bounds that
    // miss all values still leave one element, the last or the first. Last element 2*3 means the
    // indexes 0 to 6, so 7 elements, and a step of 2 from 1 takes 1, 3, 5, 7 and 9.
    Range expect;
  } cases[] = {
      {"bounds inside", 5, false, {{kRangeLowerId, "2.5"}, {kRangeUpperId, "3,5"}}, {2, 1, 1}},
      {"lower above all", 5, false, {{kRangeLowerId, "9"}}, {4, 1, 1}},
      {"upper below all", 5, false, {{kRangeUpperId, "0.5"}}, {0, 1, 1}},
      {"falling data", 5, true, {{kRangeLowerId, "2.5"}, {kRangeUpperId, "4.5"}}, {1, 2, 1}},
      {"first after last",
       10,
       false,
       {{kRangeFirstId, "7"}, {kRangeLastId, "3"}, {kRangeStepId, "2"}},
       {7, 1, 2}},
      {"every second", 10, false, {{kRangeFirstId, "1"}, {kRangeStepId, "2"}}, {1, 5, 2}},
      {"expression", 10, false, {{kRangeLastId, "2*3"}}, {0, 7, 1}},
  };
  for (const Case &c : cases) {
    Arry data = Ramp(c.n, c.descending);
    // Rises even when data falls. The range is found on data, and the same indexes must end up in
    // both arrays, whatever values the second one holds there.
    Arry second = Ramp(c.n);
    Scripted<AusschnittDialog> dialog(nullptr, 5100, data, &second);
    const int code = dialog.Run([&](AusschnittDialog &d) {
      for (const Entry &e : c.typed)
        Type(d, e.id, e.text);
      Click(d, IDOK);
    });
    EXPECT_EQ(code, IDOK) << c.what;
    EXPECT_EQ(dialog.IsDescending(), c.descending) << c.what;
    for (const Arry *a : {&data, &second}) {
      const Range r = ViewOf(*a);
      EXPECT_EQ(r.start, c.expect.start) << c.what;
      EXPECT_EQ(r.count, c.expect.count) << c.what;
      EXPECT_EQ(r.step, c.expect.step) << c.what;
    }
  }
}

TEST(AusschnittDialog, ShowsTheCurrentRangeAndAllElements) {
  Arry data = Ramp(8, true);    // 8 ... 1
  data.SetRangeDim(2, 3, 2, 0); // elements 2, 4, 6: values 6, 4, 2
  Scripted<AusschnittDialog> dialog(nullptr, 0, data);
  std::vector<std::string> shown, all;
  const int ids[] = {kRangeLowerId, kRangeUpperId, kRangeFirstId, kRangeLastId, kRangeStepId};
  dialog.Run([&](AusschnittDialog &d) {
    for (int id : ids)
      shown.push_back(GetDlgItemText(d, id));
    // The fields are read again before OK, so the second list holds what this button itself put
    // there.
    Click(d, kRangeAllId);
    for (int id : ids)
      all.push_back(GetDlgItemText(d, id));
    Click(d, IDOK);
  });
  // Falling data: the upper bound shows the first element.
  EXPECT_EQ(shown, (std::vector<std::string>{"2", "6", "2", "6", "2"}));
  EXPECT_EQ(all, (std::vector<std::string>{"1", "8", "0", "7", "1"}));
  const Range r = ViewOf(data);
  EXPECT_EQ(r.start, 0u);
  EXPECT_EQ(r.count, 8u);
}

TEST(AusschnittDialog, ConflictingEntriesKeepTheDialogOpen) {
  // With rising data the lower bound and the first element both fix the start of the range; with
  // falling data the upper bound fixes it. The clashing pairs therefore swap with the direction.
  struct Case {
    bool descending;
    int bound, index;
    const char *text;
  } cases[] = {
      {false, kRangeLowerId, kRangeFirstId,
       "Untergrenze und erstes Element nicht zugleich angeben!"},
      {false, kRangeUpperId, kRangeLastId,
       "Obergrenze und letztes Element nicht zugleich angeben!"},
      {true, kRangeUpperId, kRangeFirstId, "Obergrenze und erstes Element nicht zugleich angeben!"},
      {true, kRangeLowerId, kRangeLastId,
       "Untergrenze und letztes Element nicht zugleich angeben!"},
  };
  for (const Case &c : cases) {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDOK, c.text);
    Arry data = Ramp(5, c.descending);
    Scripted<AusschnittDialog> dialog(nullptr, 0, data);
    bool open = false;
    std::string indexShown;
    const int code = dialog.Run([&](AusschnittDialog &d) {
      Type(d, c.bound, "3");
      Type(d, c.index, "1");
      Click(d, IDOK);
      // Read inside the script, since the Cancel below ends the run that the refused OK left open.
      open = d.Exists();
      indexShown = GetDlgItemText(d, c.index);
      Click(d, IDCANCEL);
    });
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_TRUE(open) << c.text;
    ASSERT_EQ(prompts.Records().size(), 1u);
    EXPECT_EQ(prompts.Records()[0].caption, "Fehler - unverträgliche Eingaben:");
    EXPECT_EQ(prompts.Records()[0].icon, MB_ICONERROR);
    // The range is shown again: the typed index is gone.
    EXPECT_EQ(indexShown, c.index == kRangeFirstId ? "0" : "4") << c.text;
    EXPECT_EQ(ViewOf(data).count, 5u);
  }
}

TEST(AusschnittDialog, ApplyKeepsTheRangeAfterCancelAndBadInputKeepsTheDialogOpen) {
  uitest::Prompts prompts;
  // Six elements have the indexes 0 to 5, so the 9 typed below is too large and the message names
  // 5.
  prompts.AnswerMessageBox(IDOK, "(Größter erlaubter Wert ist 5)");
  Arry data = Ramp(6);
  Scripted<AusschnittDialog> dialog(nullptr, 0, data);
  std::string firstAfterApply;
  bool openAfterBadInput = false;
  const int code = dialog.Run([&](AusschnittDialog &d) {
    Type(d, kRangeFirstId, "3");
    // This click stores the range without closing the dialog. First element 3 of six leaves start
    // 3 and count 3, and that stays in data although the later OK is refused and the dialog is
    // cancelled.
    Click(d, 1111);
    firstAfterApply = GetDlgItemText(d, kRangeFirstId);
    Type(d, kRangeLastId, "9");
    Click(d, IDOK);
    openAfterBadInput = d.Exists();
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_EQ(firstAfterApply, "3");
  EXPECT_TRUE(openAfterBadInput);
  const Range r = ViewOf(data);
  EXPECT_EQ(r.start, 3u);
  EXPECT_EQ(r.count, 3u);
}

TEST(AusschnittDialog, AnEmptyArrayOnlyCancels) {
  Arry data;
  Scripted<AusschnittDialog> dialog(nullptr, 0, data);
  bool lowerEnabled = true, open = false;
  std::string lower;
  const int code = dialog.Run([&](AusschnittDialog &d) {
    lowerEnabled = d.GetControl(kRangeLowerId)->IsEnabled();
    lower = GetDlgItemText(d, kRangeLowerId);
    // With no elements there is no range to accept, so OK leaves the dialog open and the script
    // needs Cancel to end it.
    Click(d, IDOK);
    open = d.Exists();
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_FALSE(lowerEnabled);
  EXPECT_EQ(lower, "0");
  EXPECT_TRUE(open);
}

TEST(AusschnittDialog, SetBoundsFollowsTheDataDirection) {
  for (bool descending : {false, true}) {
    Arry data = Ramp(5, descending);
    AusschnittDialog dialog(nullptr, 0, data);
    ASSERT_TRUE(dialog.Create());
    // The larger bound comes first for both directions, and the dialog still takes the values
    // between the two. The array has the new range at once, without a click on OK.
    dialog.SetBounds(4.5, 1.5);
    const Range r = ViewOf(data);
    // Rising: elements 1 .. 3 (values 2, 3, 4); falling: 1 .. 3 (values 4, 3, 2).
    EXPECT_EQ(r.start, 1u) << descending;
    EXPECT_EQ(r.count, 3u) << descending;
    EXPECT_EQ(GetDlgItemText(dialog, kRangeFirstId), "1");
    dialog.Destroy(IDCANCEL);
  }
}

} // namespace
