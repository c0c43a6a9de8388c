/*
 * Keeps a track bar, the caller's variable and an optional buddy edit in step. A drag goes through
 * TakePosition, which converts the position, stores it and refreshes the buddy; a typed value goes
 * through OnBuddyChanged, which marks it pending and sends the parent a scroll message, so that
 * the parent's TakePosition call picks it up in SyncFromBuddy. The variable is the reference that
 * ShowPosition and ShowValue read, while lastPos_ and state_ keep a change from being taken twice.
 */
#include "ui/dialog/value_slider.h"

#include "platform/dialog.h"
#include "ui/edit/typed_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace platform;

namespace {

constexpr uint16_t kPending = 0x0001;
constexpr uint16_t kMoving = 0x0002;
// EF_NOTIFYSTEP | EF_NOTIFYCOMMIT | EF_STORE | EF_SIBLINGNOTIFY (267).
constexpr uint16_t kBuddyFlags = EF_NOTIFYSTEP | EF_NOTIFYCOMMIT | EF_STORE | EF_SIBLINGNOTIFY;

int16_t ClampShort(double v) {
  if (std::isnan(v))
    return 0;
  return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

} // namespace

dHSlider::dHSlider(Window *parent, int id, int16_t *variable, int32_t scale, int32_t offset,
                   uint16_t mode, uint16_t flags)
    : TrackBar(parent, id), scaler_{scale, offset, mode}, shortVar_(variable),
      flags_(static_cast<uint16_t>(flags | (mode & 0xFF) | kSliderShort)) {
  if (flags_ & kSliderBuddy)
    CreateBuddy((flags_ & kSlider256) != 0);
}

dHSlider::dHSlider(Window *parent, int id, double *variable, int32_t scale, int32_t offset,
                   uint16_t mode, uint16_t flags)
    : TrackBar(parent, id), scaler_{scale, offset, mode}, dblVar_(variable),
      flags_(static_cast<uint16_t>(flags | (mode & 0xFF) | kSliderDouble)) {
  if (flags_ & kSliderBuddy)
    CreateBuddy(true);
}

// The constructors must have set flags_ before this runs, because the buddy's kind is added to it.
void dHSlider::CreateBuddy(bool dbl) {
  if (dbl) {
    dblBuddy_ = new DblEdit(GetParent(), GetId() + 1);
    dblBuddy_->flags = kBuddyFlags;
    flags_ |= kSliderDblBuddy;
  } else {
    shortBuddy_ = new S16Edit(GetParent(), GetId() + 1);
    shortBuddy_->flags = kBuddyFlags;
    flags_ |= kSliderShortBuddy;
  }
}

double dHSlider::Variable() const {
  if (dblVar_)
    return *dblVar_;
  return shortVar_ ? *shortVar_ : 0.0;
}

bool dHSlider::StoreVariable(double v) {
  if (dblVar_) {
    // A NaN compares unequal to itself: store it once, not on every call.
    if (v == *dblVar_ || (std::isnan(v) && std::isnan(*dblVar_)))
      return false;
    *dblVar_ = v;
    return true;
  }
  if (!shortVar_)
    return false;
  // Comparing after the conversion means that 3.7 over a stored 3 counts as no change.
  const int16_t s = ClampShort(v);
  if (s == *shortVar_)
    return false;
  *shortVar_ = s;
  return true;
}

bool dHSlider::TakePosition() {
  // A scroll message that arrives while ShowPosition moves the thumb is ignored; taking it would
  // replace the variable by the value of the truncated position.
  if (state_ & kMoving)
    return false;
  // A pending buddy value goes first, and even an unchanged one ends the call, so the old slider
  // position cannot overwrite it.
  const int synced = SyncFromBuddy();
  if (synced >= 0)
    return synced == 1;
  const int32_t p = GetPosition();
  if (p == lastPos_)
    return false;
  // Recorded before storing, so a position that yields the stored value is not converted again on
  // the next message.
  lastPos_ = p;
  if (!StoreVariable(scaler_.ToValue(p)))
    return false;
  ShowValue();
  return true;
}

int dHSlider::SyncFromBuddy() {
  if (!(state_ & kPending))
    return -1;
  // Cleared before the value is used, so the SyncFromBuddy at the end of OnBuddyChanged finds
  // nothing to do when the parent has already called TakePosition.
  state_ &= ~kPending;
  if (dblBuddy_) {
    // With kSlider256 a buddy value of 1.5 stands for 384 in the variable.
    const double v = (flags_ & kSlider256) ? dblBuddy_->value * 256 : dblBuddy_->value;
    if (!StoreVariable(v))
      return 0;
  } else if (shortBuddy_) {
    if (!StoreVariable(shortBuddy_->value))
      return 0;
  } else {
    return 0;
  }
  AdjustBuddyStep();
  ShowPosition();
  return 1;
}

void dHSlider::OnBuddyChanged() {
  ValueEdit *buddy = dblBuddy_ ? static_cast<ValueEdit *>(dblBuddy_) : shortBuddy_;
  if (!buddy || !buddy->Commit())
    return;
  state_ |= kPending;
  const Handle self = GetHandle();
  // SendMessage returns after the parent's handler has run; the SyncFromBuddy that follows serves
  // a parent that did not call TakePosition.
  if (Window *parent = GetParent())
    parent->SendMessage(WM_HSCROLL, static_cast<WParam>(SB_ENDSCROLL), static_cast<LParam>(self));
  // The parent may have gone with its handler; only a live slider takes the value.
  if (FromHandle(self) == this)
    SyncFromBuddy();
}

void dHSlider::ShowPosition() {
  const int32_t p = std::clamp(scaler_.ToPosition(Variable()), GetRangeMin(), GetRangeMax());
  // A variable outside the track bar's range parks the thumb at an end and keeps its own value.
  if (p == lastPos_)
    return;
  lastPos_ = p;
  state_ |= kMoving;
  SetPosition(p);
  state_ &= ~kMoving;
}

void dHSlider::ShowValue() {
  const double v = Variable();
  if (dblBuddy_) {
    // Shown clean: leaving the buddy untouched must not round the variable to the display.
    dblBuddy_->ShowClean(Shown(v));
  } else if (shortBuddy_) {
    shortBuddy_->ShowClean(ClampShort(v));
  } else if ((flags_ & kSliderShowStatic) && GetParent()) {
    char text[64];
    if (flags_ & kSlider256)
      std::snprintf(text, sizeof text, "%.2f", v / 256);
    else
      std::snprintf(text, sizeof text, "%0.3g", v);
    SetDlgItemText(*GetParent(), GetId() + 1, text);
  }
  AdjustBuddyStep();
}

void dHSlider::AdjustBuddyStep() {
  if (dblBuddy_) {
    // The step follows the size of the value: 50 gives 5 on a linear scale and 0.5 on a root
    // scale. Near zero such a step would hardly move, so the span of the whole range takes the
    // value's place.
    double x = std::fabs(dblBuddy_->value);
    if (!(x >= 1e-5)) // also NaN
      x = std::fabs(Shown(scaler_.ToValue(GetRangeMax()) - scaler_.ToValue(GetRangeMin())));
    dblBuddy_->step = (scaler_.mode & kSliderSqrt) ? x / 100 : x / 10;
  } else if (shortBuddy_) {
    // A value of 40 steps by 5; 5 / 8 is 0 and is raised to 1, so a step always moves.
    shortBuddy_->step = static_cast<int16_t>(std::max(std::abs(shortBuddy_->value) / 8, 1));
  }
}

void dHSlider::Refresh() {
  ShowPosition();
  ShowValue();
}

void dHSlider::SetValueRange(double min, double max, int ticks) {
  const int32_t lo = scaler_.ToPosition(min), hi = scaler_.ToPosition(max);
  SetRange(lo, hi);
  // Positions 0 to 1000 with 10 ticks are spaced by 100; the floor of 1 serves ranges shorter than
  // the number of ticks.
  if (ticks > 0)
    SetTicFreq(std::max((hi - lo) / ticks, 1));
  SetBuddyRange(min, max);
}

void dHSlider::SetBuddyRange(double min, double max) {
  if (dblBuddy_)
    dblBuddy_->SetRange(Shown(min), Shown(max));
  else if (shortBuddy_)
    shortBuddy_->SetRange(ClampShort(min), ClampShort(max));
}

void dHSlider::SetBuddyInset(int n) {
  ValueEdit *buddy = dblBuddy_ ? static_cast<ValueEdit *>(dblBuddy_) : shortBuddy_;
  if (!buddy)
    return;
  Rect r{};
  buddy->SendMessage(EM_GETRECT, 0, reinterpret_cast<LParam>(&r));
  // A width of 200 with n = 10 moves each side in by 10.
  const int d = buddy->GetClientRect().Width() * n / 200;
  r.left += d;
  r.right -= d;
  buddy->SendMessage(EM_SETRECT, 0, reinterpret_cast<LParam>(&r));
}

void dHSlider::EnableWindow(bool enable) {
  Enable(enable);
  if (dblBuddy_)
    dblBuddy_->Enable(enable);
  if (shortBuddy_)
    shortBuddy_->Enable(enable);
}

void dHSlider::ShowWindow(int command) {
  Show(command);
  if (dblBuddy_)
    dblBuddy_->Show(command);
  if (shortBuddy_)
    shortBuddy_->Show(command);
}

std::optional<LResult> dHSlider::Respond(const Message &m) {
  if (m.msg == static_cast<std::uint32_t>(HEN_CHANGED) &&
      static_cast<int>(m.wParam) == GetId() + 1) {
    OnBuddyChanged();
    return 0;
  }
  return TrackBar::Respond(m);
}
