#pragma once
// dHSlider: a horizontal track bar bound to a double or a 16-bit variable, with a linear,
// square-root or fourth-root scale (SliderScaler) and an optional buddy edit on the next control
// id that shows the value and takes typed ones.
//
// The parent calls TakePosition on each WM_HSCROLL of the slider; true means the variable
// changed. A value typed into the buddy reaches the variable the same way: the buddy's change
// notice (HEN_CHANGED, sent to the slider as its sibling) makes the slider send the parent one
// WM_HSCROLL with SB_ENDSCROLL, and the parent's TakePosition takes the buddy's value over.
//
//   slider = new dHSlider(this, 700, &exponent, 400, 0, kSliderSqrt, kSliderBuddy);
//   ... WM_HSCROLL: if (slider->TakePosition()) Preview();

#include "platform/controls/range_controls.h"
#include "ui/dialog/slider_scaler.h"

#include <climits>
#include <cstdint>

class DblEdit;
class S16Edit;

// Flags of dHSlider (the low byte also carries the scale's mode bits).
inline constexpr uint16_t kSliderShowStatic = 0x0010; // value in the static with id + 1
inline constexpr uint16_t kSliderBuddy = 0x0020;      // create a buddy edit on id + 1
inline constexpr uint16_t kSlider256 = 0x0040;        // the variable holds 1/256 units
inline constexpr uint16_t kSliderDouble = 0x0100;
inline constexpr uint16_t kSliderShort = 0x0200;
inline constexpr uint16_t kSliderDblBuddy = 0x1000;
inline constexpr uint16_t kSliderShortBuddy = 0x2000;

class dHSlider : public platform::TrackBar {
public:
  // A 16-bit variable; the buddy is a DblEdit with kSlider256, else a 16-bit edit.
  dHSlider(platform::Window *parent, int id, int16_t *variable, int32_t scale, int32_t offset,
           uint16_t mode, uint16_t flags);
  // A double variable with a DblEdit buddy.
  dHSlider(platform::Window *parent, int id, double *variable, int32_t scale, int32_t offset,
           uint16_t mode, uint16_t flags);

  // On each scroll message of the slider: true when the variable took a new value (from the
  // slider's position, or from a value typed into the buddy).
  bool TakePosition();
  // Position and shown value from the variable.
  void Refresh();
  // Slider range from the values min .. max, ticks marks over it; the buddy's range follows.
  void SetValueRange(double min, double max, int ticks);
  void SetBuddyRange(double min, double max);
  // Narrows the buddy's text room by n/200 of its width on each side (a negative n widens it).
  void SetBuddyInset(int n);
  // The slider and its buddy together.
  void EnableWindow(bool enable);
  void ShowWindow(int command);

  const SliderScaler &GetScaler() const { return scaler_; }
  uint16_t GetFlags() const { return flags_; }
  DblEdit *GetDblBuddy() const { return dblBuddy_; }
  S16Edit *GetShortBuddy() const { return shortBuddy_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

private:
  // The buddy edit on id + 1 with its own storage; it notifies the slider after steps and
  // commits and stores on leaving (flags 267).
  void CreateBuddy(bool dbl);
  // -1 nothing pending, 0 pending but unchanged, 1 the buddy's value was taken.
  int SyncFromBuddy();
  void OnBuddyChanged();
  void ShowPosition();
  void ShowValue();
  void AdjustBuddyStep();
  double Variable() const;
  // Stores v (a 16-bit variable takes it clamped and truncated); true when it changed.
  bool StoreVariable(double v);
  double Shown(double v) const { return (flags_ & kSlider256) ? v / 256 : v; }

  SliderScaler scaler_;
  double *dblVar_ = nullptr;
  int16_t *shortVar_ = nullptr;
  DblEdit *dblBuddy_ = nullptr;
  S16Edit *shortBuddy_ = nullptr;
  int32_t lastPos_ = INT_MAX;
  uint16_t flags_;
  uint16_t state_ = 0; // 0x0001 buddy value pending, 0x0002 position update in progress
};
