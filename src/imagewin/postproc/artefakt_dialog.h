#pragma once
// Dialog 18800 "Bilddarstellung bearbeiten": per colour a box that shows the colour in the
// preview and a slider for the strength of the Bayer artefact correction, the result options,
// and "Neutral", which sets every strength back to 1. Every change redraws the window's preview.

#include "ui/dialog/hdialog.h"

class BitCheck;
class BitmapView;
class dHSlider;
struct ArtefaktRecord;

class ArtefaktDialog : public HDialog {
public:
  ArtefaktDialog(BitmapView &view, ArtefaktRecord &record);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void Neutral();
  void ChannelChanged(int);
  void OptionChanged(int);
  platform::LResult EvScroll(const platform::Message &m);
  void ShowRecord();
  void StoreFlags();

  BitmapView &view_;
  ArtefaktRecord &record_;
  BitCheck *checks_ = nullptr;
  dHSlider *sliders_[3] = {};
  bool blocked_ = false;
};
