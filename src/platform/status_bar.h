#pragma once
// The status bar of a frame: a message area on the left and text gadgets after it. While a hint
// text (a menu item's or a toolbar button's, or one the program sets) is not empty, the message
// area shows it in place of its own text.

#include "platform/font_description.h"
#include "platform/window.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StatusBar : public Window {
public:
  // A status bar of frame (an MdiFrame), placed at the frame's bottom when created.
  explicit StatusBar(Window *frame, int id = 0);

  enum class Border { None, Recessed, Raised };
  enum class Align { Left, Center, Right };

  // Appends a text gadget widthChars characters wide (measured in the bar's font), or as wide
  // as longest needs when that is wider. A text that does not fit widens the gadget for good.
  void AddTextGadget(int id, int widthChars, Border border = Border::Recessed,
                     Align align = Align::Center, std::string_view longest = {});
  // The gadget's width in pixels now; 0 for a gadget not on the bar.
  int GetGadgetWidth(int id) const;
  // Whether the gadget shows its whole text in the bar's current font.
  bool GadgetFitsText(int id) const;
  // False when there is no gadget with this id.
  bool SetGadgetText(int id, std::string_view text);
  std::string GetGadgetText(int id) const;
  int GetGadgetCount() const { return static_cast<int>(gadgets_.size()); }

  // The message area's own text.
  void SetText(std::string_view text);
  const std::string &GetText() const { return text_; }
  // The hint; empty shows the own text again.
  void SetHintText(std::string_view hint);
  const std::string &GetHintText() const { return hint_; }
  // What the message area shows now.
  const std::string &GetShownText() const { return hint_.empty() ? text_ : hint_; }

  // The font the bar draws its texts in.
  FontDescription GetFont() const;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;
  void SetupWindow() override;

private:
  struct Gadget {
    int id;
    int widthChars;
    Border border;
    Align align;
    std::string longest;
    std::string text;
  };
  void Refresh();
  void Build();
  std::string text_;
  std::string hint_;
  std::vector<Gadget> gadgets_;
};

} // namespace platform
