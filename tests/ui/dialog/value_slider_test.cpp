/*
 * Checks sliders that are bound to a double or 16-bit variable and show its value in an edit or
 * static control beside them. SliderDialog holds the variables and answers each scroll message by
 * letting the sending slider take over its position. A value typed or stepped in the edit travels
 * the same way: it moves the slider, which reports one end-scroll, and the variable follows.
 * Ranges are set during dialog setup, and Refresh then brings the variables' values to the screen.
 */
#include "ui/dialog/value_slider.h"

#include "modal_script.h"
#include "ui/dialog/hdialog.h"
#include "ui/edit/typed_edit.h"
#include "ui/support/ui_fixture.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace platform;

constexpr int kSliderDialog = 9320;
// The control that shows a slider's value has the slider's id plus 1.
constexpr int kDblSlider = 600, kStaticSlider = 610, kShortSlider = 620, kFineSlider = 630;

const ControlSpec kControls[] = {
    {ControlKind::TrackBar, kDblSlider, "", DluRect(7, 7, 150, 16), WS_TABSTOP},
    {ControlKind::Edit, kDblSlider + 1, "", DluRect(162, 9, 50, 12), WS_BORDER | WS_TABSTOP},
    {ControlKind::TrackBar, kStaticSlider, "", DluRect(7, 27, 150, 16), WS_TABSTOP},
    {ControlKind::Static, kStaticSlider + 1, "", DluRect(162, 29, 50, 9), 0},
    {ControlKind::TrackBar, kShortSlider, "", DluRect(7, 47, 150, 16), WS_TABSTOP},
    {ControlKind::Edit, kShortSlider + 1, "", DluRect(162, 49, 50, 12), WS_BORDER | WS_TABSTOP},
    {ControlKind::TrackBar, kFineSlider, "", DluRect(7, 67, 150, 16), WS_TABSTOP},
    {ControlKind::Edit, kFineSlider + 1, "", DluRect(162, 69, 50, 12), WS_BORDER | WS_TABSTOP},
    {ControlKind::Button, IDOK, "OK", DluRect(80, 90, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// Registers the template on the first call, before the base class constructor gets the id.
DialogInfo Info() {
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kSliderDialog,
                                       "Regler",
                                       {},
                                       {220, 110},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return DialogInfo{0, kSliderDialog, nullptr, nullptr};
}

// A parent that takes every scroll message of its sliders, as the program's dialogs do.
class SliderDialog : public HDialog {
public:
  explicit SliderDialog(uint16_t shortFlags = kSliderBuddy)
      : HDialog(nullptr, Info()),
        dbl(new dHSlider(this, kDblSlider, &exponent, 400, 0, kSliderSqrt, kSliderBuddy)),
        shown(new dHSlider(this, kStaticSlider, &level, 1, 0, 0, kSliderShowStatic | kSlider256)),
        small(new dHSlider(this, kShortSlider, &count, 1, 0, 0, shortFlags)),
        fine(new dHSlider(this, kFineSlider, &fineLevel, 1, 0, 0, kSliderBuddy | kSlider256)) {}

  // The variables are declared ahead of the slider pointers and are therefore initialised first,
  // so the sliders constructed with their addresses find valid values.
  double exponent = 1.0;
  int16_t level = 512; // 2.00 in 1/256 units
  int16_t count = 100;
  int16_t fineLevel = 384; // 1.5 in 1/256 units
  dHSlider *dbl, *shown, *small, *fine;
  // The code of every horizontal scroll message, recorded even if no slider then takes a new
  // position.
  std::vector<int> scrollCodes;
  // Counts the messages after which TakePosition reported a change.
  int taken = 0;

  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_HSCROLL) {
      scrollCodes.push_back(LowWord(m.wParam));
      // lParam carries the handle of the sending slider. The handle is compared first, so the
      // other sliders are not asked for their positions.
      for (dHSlider *s : {dbl, shown, small, fine})
        if (static_cast<Handle>(m.lParam) == s->GetHandle() && s->TakePosition())
          ++taken;
      return 0;
    }
    return HDialog::Respond(m);
  }

protected:
  void SetupWindow() override {
    HDialog::SetupWindow();
    // The range has to reach the buddy's maximum: sqrt(2.0) * 400 = 565.7, rounded up to 566.
    dbl->SetRange(0, 566);
    dbl->SetBuddyRange(0, 2.0);
    shown->SetValueRange(0, 255 * 256, 10);
    small->SetValueRange(-1000, 1000, 20);
    // Given in the variable's units: 10 * 256 = 2560 is shown as 10.
    fine->SetValueRange(0, 10 * 256, 10);
    // Comes after the ranges, so that each position is set within its final limits.
    for (dHSlider *s : {dbl, shown, small, fine})
      s->Refresh();
  }
};

TEST(dHSlider, MovingTheSliderStoresTheScaledValue) {
  SliderDialog d;
  ASSERT_TRUE(d.Create());
  // Square-root scale, 400 positions per unit: 1.0 sits at 400.
  EXPECT_EQ(d.dbl->GetPosition(), 400);
  EXPECT_EQ(GetDlgItemText(d, kDblSlider + 1), "1");
  EXPECT_EQ(d.dbl->GetFlags(), kSliderBuddy | kSliderSqrt | kSliderDouble | kSliderDblBuddy);
  EXPECT_EQ(d.dbl->GetDblBuddy()->flags & 0x0FFF, 267);
  // The way back squares the position: (200 / 400)² = 0.25.
  d.dbl->UserMove(SB_THUMBPOSITION, 200);
  EXPECT_DOUBLE_EQ(d.exponent, 0.25);
  EXPECT_GT(d.taken, 0);
  EXPECT_EQ(GetDlgItemText(d, kDblSlider + 1), "0.25");
  // The buddy's step is a hundredth of its value in a root scale.
  EXPECT_DOUBLE_EQ(d.dbl->GetDblBuddy()->step, 0.0025);
  // The same position again changes nothing.
  d.taken = 0;
  EXPECT_FALSE(d.dbl->TakePosition());

  // Value display in 1/256 units.
  EXPECT_EQ(GetDlgItemText(d, kStaticSlider + 1), "2.00");
  // 640 / 256 = 2.5, while the variable keeps the raw 640.
  d.shown->UserMove(SB_THUMBPOSITION, 640);
  EXPECT_EQ(d.level, 640);
  EXPECT_EQ(GetDlgItemText(d, kStaticSlider + 1), "2.50");
  d.Destroy(IDCANCEL);
}

TEST(dHSlider, ATypedBuddyValueComesBackThroughOneEndScroll) {
  SliderDialog d;
  ASSERT_TRUE(d.Create());
  auto *buddy = d.dbl->GetDblBuddy();
  buddy->SetFocus();
  // Selecting the whole text first makes ReplaceSel exchange it instead of inserting into it.
  buddy->SetSelection(0, -1);
  // The decimal comma is accepted here; the fine slider's test types a point.
  buddy->ReplaceSel("1,44");
  d.scrollCodes.clear();
  buddy->SendMessage(HEM_KEY, VK_RETURN, 0); // Enter: leave the field
  EXPECT_EQ(d.scrollCodes, std::vector<int>{SB_ENDSCROLL});
  EXPECT_EQ(d.taken, 1);
  EXPECT_DOUBLE_EQ(d.exponent, 1.44);
  EXPECT_EQ(d.dbl->GetPosition(), 480); // sqrt(1.44) * 400
  // Tabbing through the untouched buddy leaves the variable alone.
  d.scrollCodes.clear();
  buddy->SendMessage(HEM_KEY, VK_RETURN, 0);
  EXPECT_TRUE(d.scrollCodes.empty());

  // A step of the buddy (Up) goes the same way: one end-scroll, the variable follows.
  buddy->SendMessage(HEM_KEY, VK_UP, 0);
  EXPECT_EQ(d.scrollCodes, std::vector<int>{SB_ENDSCROLL});
  // The step is a hundredth of the value, 1.44 / 100 = 0.0144, so the variable ends near 1.4544.
  // The tolerance allows for rounding on the way.
  EXPECT_NEAR(d.exponent, 1.44 + 0.0144, 1e-12);
  d.Destroy(IDCANCEL);
}

TEST(dHSlider, ARefusedBuddyValueChangesNothing) {
  uitest::Prompts prompts;
  // The answer is queued beforehand, because the box appears while the Enter key below is still
  // being handled. The 1000 in its text is the upper end from SetValueRange.
  prompts.AnswerMessageBox(IDOK, "(Größter erlaubter Wert ist 1000)");
  SliderDialog d;
  ASSERT_TRUE(d.Create());
  auto *buddy = d.small->GetShortBuddy();
  ASSERT_NE(buddy, nullptr);
  buddy->SetSelection(0, -1);
  buddy->ReplaceSel("5000");
  d.scrollCodes.clear();
  buddy->SendMessage(HEM_KEY, VK_RETURN, 0);
  // Without an end-scroll the dialog never asks for the position, which is why the variable keeps
  // its 100.
  EXPECT_TRUE(d.scrollCodes.empty());
  EXPECT_EQ(d.count, 100);
  EXPECT_EQ(prompts.Records().size(), 1u);
  d.Destroy(IDCANCEL);
}

TEST(dHSlider, AFineBuddyShowsAndTakesUnitsOf256) {
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "(Größter erlaubter Wert ist 10)");
  SliderDialog d;
  ASSERT_TRUE(d.Create());
  auto *buddy = d.fine->GetDblBuddy();
  ASSERT_NE(buddy, nullptr);
  EXPECT_EQ(GetDlgItemText(d, kFineSlider + 1), "1.5");
  EXPECT_EQ(d.fine->GetPosition(), 384);
  buddy->SetSelection(0, -1);
  buddy->ReplaceSel("3.5");
  buddy->SendMessage(HEM_KEY, VK_RETURN, 0);
  // The typed 3.5 is stored as 3.5 * 256 = 896, which is also the slider position at scale 1.
  EXPECT_EQ(d.fineLevel, 896);
  EXPECT_EQ(d.fine->GetPosition(), 896);
  // The buddy's range is the slider's in shown units: 11 is refused.
  buddy->SetSelection(0, -1);
  buddy->ReplaceSel("11");
  buddy->SendMessage(HEM_KEY, VK_RETURN, 0);
  // The refused 11 would have been 2816, above the range's end of 2560.
  EXPECT_EQ(d.fineLevel, 896);
  d.Destroy(IDCANCEL);
}

TEST(dHSlider, ShortBuddyStepIsAnEighthOfItsValue) {
  SliderDialog d;
  ASSERT_TRUE(d.Create());
  auto *buddy = d.small->GetShortBuddy();
  EXPECT_EQ(d.small->GetFlags() & (kSliderShort | kSliderShortBuddy),
            kSliderShort | kSliderShortBuddy);
  // 100 / 8 = 12.5, cut to 12.
  EXPECT_EQ(buddy->step, 12); // shows 100
  d.count = 5;
  d.small->Refresh();
  // 5 / 8 would be cut to 0 and the step would do nothing, so 1 is the least.
  EXPECT_EQ(buddy->step, 1);
  EXPECT_EQ(d.small->GetRangeMin(), -1000);
  EXPECT_EQ(d.small->GetRangeMax(), 1000);
  d.Destroy(IDCANCEL);
}

TEST(dHSlider, BuddyInsetNarrowsAndWidensTheTextRoom) {
  SliderDialog d;
  ASSERT_TRUE(d.Create());
  // Reads the rectangle in which the edit lays out its text, which can be smaller than its client
  // area.
  const auto textRoom = [](platform::Edit *e) {
    Rect r;
    e->SendMessage(EM_GETRECT, 0, reinterpret_cast<LParam>(&r));
    return r;
  };
  const std::pair<dHSlider *, platform::Edit *> buddies[] = {{d.dbl, d.dbl->GetDblBuddy()},
                                                             {d.small, d.small->GetShortBuddy()}};
  for (const auto &[slider, buddy] : buddies) {
    SCOPED_TRACE(buddy->GetId());
    const Rect before = textRoom(buddy);
    // An inset of 20 takes 20/200 of the width from each side, so the text loses a fifth of the
    // width in all.
    const int d20 = buddy->GetClientRect().Width() * 20 / 200;
    // In an edit under 10 pixels wide the inset would be 0, and the comparisons below would prove
    // nothing.
    ASSERT_GT(d20, 0);
    slider->SetBuddyInset(20);
    const Rect narrow = textRoom(buddy);
    EXPECT_EQ(narrow.left, before.left + d20);
    EXPECT_EQ(narrow.right, before.right - d20);
    EXPECT_EQ(narrow.top, before.top);
    EXPECT_EQ(narrow.bottom, before.bottom);
    slider->SetBuddyInset(-20);
    // The negative inset has to restore the rectangle exactly, without rounding left over.
    EXPECT_EQ(textRoom(buddy), before);
  }
  // A slider without a buddy edit has nothing to narrow.
  d.shown->SetBuddyInset(20);
  d.Destroy(IDCANCEL);
}

TEST(dHSlider, NaNAndInfinitiesHaveDefinedPositions) {
  SliderDialog d;
  ASSERT_TRUE(d.Create());
  d.exponent = std::numeric_limits<double>::quiet_NaN();
  d.dbl->Refresh();
  EXPECT_EQ(d.dbl->GetPosition(), 0);
  EXPECT_EQ(GetDlgItemText(d, kDblSlider + 1), "+NAN");
  d.exponent = std::numeric_limits<double>::infinity();
  d.dbl->Refresh();
  // The slider holds infinity at the end of its range, 566, and not at the scaler's own limit of
  // 32767.
  EXPECT_EQ(d.dbl->GetPosition(), 566);
  // The buddy follows its slider when that is disabled, without a call of its own.
  d.dbl->EnableWindow(false);
  EXPECT_FALSE(d.dbl->GetDblBuddy()->IsEnabled());
  d.dbl->ShowWindow(SW_HIDE);
  EXPECT_FALSE(d.dbl->GetDblBuddy()->IsVisible());
  d.Destroy(IDCANCEL);
}

} // namespace
