#pragma once
// Static control: text (left, centred, right; '&' marks the mnemonic that moves the focus to the
// next control), frames and etched lines, an icon or bitmap of the resources (SS_ICON,
// SS_BITMAP with the resource name or number as its text). STN_CLICKED with SS_NOTIFY.

#include "platform/controls/control.h"

namespace platform {

class Static : public Control {
public:
  Static(Window *parent, int id);
  Static(Window *parent, int id, std::string_view text, const Rect &rect, std::uint32_t style);

  // The control whose focus a mnemonic of this text moves to (set by the dialog).
  void SetBuddy(Window *buddy);
  Window *GetBuddy() const { return Window::FromHandle(buddy_); }
  // The text's colour (0xFFFFFFFF: the system's text colour).
  void SetTextColour(Colour colour);
  Colour GetTextColour() const { return textColour_; }
  // The text's colour while the pointer is over the control (0xFFFFFFFF: no change).
  void SetHoverColour(Colour colour);
  Colour GetHoverColour() const { return hoverColour_; }

  std::optional<LResult> Respond(const Message &m) override;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;

private:
  Handle buddy_ = 0;
  Colour textColour_ = 0xFFFFFFFF;
  Colour hoverColour_ = 0xFFFFFFFF;
};

} // namespace platform
