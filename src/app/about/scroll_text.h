#pragma once
// A read-only text pane with a vertical scroll position in lines: the text is wrapped at word
// boundaries to the pane's width and drawn line by line from the scroll position on. It answers
// WM_VSCROLL (SB_THUMBTRACK / SB_THUMBPOSITION with the position in the high word, line and page
// steps, top and bottom) and the mouse wheel; positions are limited to the last one that still
// fills the pane.

#include "platform/window.h"

#include <string>
#include <string_view>
#include <vector>

class ScrollText : public platform::Window {
public:
  ScrollText(platform::Window *parent, int id);

  // Lines are separated by CR LF or LF.
  void SetText(std::string_view text);
  const std::string &GetText() const { return text_; }
  // The first visible line.
  int GetScrollPos() const { return pos_; }
  // The wrapped lines for the present width.
  const std::vector<std::string> &GetLines();
  int VisibleLines() const;
  int MaxScrollPos();

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

private:
  void Rewrap();
  void ScrollTo(int pos);
  void Paint(platform::WParam dc);
  int LineHeight() const;
  int CharWidth() const;

  std::string text_;
  std::vector<std::string> lines_;
  int wrapWidth_ = -1;
  int pos_ = 0;
};
