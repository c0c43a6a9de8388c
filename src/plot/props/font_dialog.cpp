/*
 * Lets the user pick face, style and size for a plot window's base font and preview the result
 * before it is set. The constructor copies the current base font into font_, and SetupWindow turns
 * that copy into list selections. Chosen works the other way, building a font from the controls,
 * and both the sample and ApplyFont use it, so the preview matches what gets applied. Selections
 * are exchanged as plain indexes, so the lists must keep the order of faces_ and kStyles.
 */
#include "plot/props/font_dialog.h"

#include "platform/controls/list_box.h"
#include "platform/font.h"
#include "platform/font_families.h"
#include "platform/paint.h"
#include "platform/resources.h"
#include "plot/props/res/prop_resources.h"
#include "plot/window/plot_window.h"
#include "ui/edit/typed_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace platform;

namespace {

constexpr int kDpi = 96;
constexpr int kMinPoints = 4, kMaxPoints = 50;
// The index is a bit pair: bit 0 is italic, bit 1 is bold, so 3 is "Fett Kursiv". SetupWindow and
// Chosen both compute with it, so the order must stay.
constexpr const char *kStyles[] = {"Standard", "Kursiv", "Fett", "Fett Kursiv"};
// LBS_SORT is left out on purpose of the index mapping: a list that sorted itself would no longer
// match faces_ or kStyles.
constexpr std::uint32_t kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

const ControlSpec kControls[] = {
    {ControlKind::Static, -1, "&Schriftart:", DluRect(7, 7, 110, 9), 0},
    {ControlKind::ListBox, kFontFaceListId, "", DluRect(7, 17, 110, 88), kList},
    {ControlKind::Static, -1, "Schriftsch&nitt:", DluRect(123, 7, 70, 9), 0},
    {ControlKind::ListBox, kFontStyleListId, "", DluRect(123, 17, 70, 44), kList},
    {ControlKind::Static, -1, "&Größe (4-50):", DluRect(199, 7, 54, 9), 0},
    {ControlKind::Edit, kFontSizeId, "", DluRect(199, 17, 40, 12), propres::kField},
    {ControlKind::Button, -1, "Beispiel", DluRect(123, 64, 130, 41), BS_GROUPBOX},
    {ControlKind::Static, kFontSampleId, "AaBbÄäÖöÜü", DluRect(129, 75, 118, 26), SS_CENTER},
    {ControlKind::Button, IDOK, "&OK", DluRect(7, 113, 56, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(69, 113, 56, 14), propres::kButton},
    {ControlKind::Button, kFontApplyId, "&Übernehmen", DluRect(131, 113, 60, 14), propres::kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(197, 113, 56, 14), propres::kButton},
};

ResourceId RegisterFontDialog() {
  // The function-local static adds the template on the first call only; later dialogs reuse the
  // id.
  static const ResourceId id =
      propres::AddTemplate(kFontDialogTemplate, "Schriftart auswählen", {260, 134}, kControls);
  return id;
}

} // namespace

int FontPointsFromPixels(int32_t height) {
  // The sign is dropped, so -13 and 13 both give 13 * 72 / 96 = 9.75, rounded to 10.
  return static_cast<int>(std::lround(std::abs(height) * 72.0 / kDpi));
}

int32_t FontPixelsFromPoints(int points) {
  // 10 points give 13.33, rounded to -13, which FontPointsFromPixels turns back into 10.
  return -static_cast<int32_t>(std::lround(points * static_cast<double>(kDpi) / 72));
}

FontDialog::FontDialog(PlotWindow *window, std::vector<std::string> faces)
    : HDialog(window, DialogInfo{kFontDialogHelp, RegisterFontDialog()}), window_(window),
      faces_(std::move(faces)) {
  if (faces_.empty())
    faces_ = FontFamilies();
  window_->GetBaseFont(font_, 0);
  // The clamp keeps the start value inside the range given to the edit: a height of 0 starts at 4
  // points, one of -96 (72 points) at 50. Applying then writes the clamped size, even if the user
  // changed nothing.
  points_ =
      static_cast<int16_t>(std::clamp(FontPointsFromPixels(font_.height), kMinPoints, kMaxPoints));
  faceList_ = new ListBox(this, kFontFaceListId);
  styleList_ = new ListBox(this, kFontStyleListId);
  size_ = new S16Edit(this, kFontSizeId, &points_, kMinPoints, kMaxPoints);
}

FontDialog::~FontDialog() = default;

void FontDialog::SetupWindow() {
  HDialog::SetupWindow();
  const std::string current = font_.faceName;
  // A base font whose face is not on offer is added, so that opening and applying does not
  // silently switch faces. upper_bound needs faces_ in ascending order. The insertion must come
  // before the list is filled, or the indexes would differ.
  if (!current.empty() && std::find(faces_.begin(), faces_.end(), current) == faces_.end())
    faces_.insert(std::upper_bound(faces_.begin(), faces_.end(), current), current);
  for (const std::string &f : faces_)
    faceList_->AddString(f);
  const auto at = std::find(faces_.begin(), faces_.end(), current);
  faceList_->SetSelIndex(at == faces_.end() ? 0 : static_cast<int>(at - faces_.begin()));
  for (const char *s : kStyles)
    styleList_->AddString(s);
  // Weights from 600 count as bold: 700 with italic selects 1 + 2 = 3. Chosen writes back only 400
  // or 700, so weights in between are not kept.
  styleList_->SetSelIndex((font_.italic ? 1 : 0) + (font_.weight >= 600 ? 2 : 0));
  UpdateSample();
}

std::optional<LResult> FontDialog::Respond(const Message &m) {
  if (m.msg == WM_COMMAND) {
    const int id = static_cast<int>(m.wParam & 0xFFFF);
    const int code = static_cast<int>((m.wParam >> 16) & 0xFFFF);
    if (id == kFontApplyId) {
      if (ApplyFont())
        SetFocus();
      return 0;
    }
    if ((id == kFontFaceListId || id == kFontStyleListId) && code == LBN_SELCHANGE) {
      UpdateSample();
      return 0;
    }
    if (id == kFontSizeId && (code == HEN_CHANGED || code == EN_CHANGE)) {
      UpdateSample();
      return 0;
    }
  }
  return HDialog::Respond(m);
}

LogFont FontDialog::Chosen() const {
  // Starting from font_ keeps the fields that the dialog has no control for.
  LogFont f = font_;
  const int face = faceList_->GetSelIndex();
  if (face >= 0 && face < static_cast<int>(faces_.size())) {
    // Clearing the whole field and copying at most size - 1 characters leaves a terminating zero
    // even for a name that is too long.
    std::memset(f.faceName, 0, sizeof f.faceName);
    std::strncpy(f.faceName, faces_[face].c_str(), sizeof f.faceName - 1);
  }
  // Without a selection the index is negative and counts as "Standard".
  const int style = std::max(0, styleList_->GetSelIndex());
  f.italic = (style & 1) ? 1 : 0;
  f.weight = (style & 2) ? 700 : 400;
  f.height = FontPixelsFromPoints(size_->value);
  return f;
}

void FontDialog::UpdateSample() {
  if (size_->IsModified())
    size_->CheckInput(true); // a valid text becomes the current value
  const LogFont f = Chosen();
  // The static control does not take ownership of the font set by WM_SETFONT, so sample_ has to
  // hold it for as long as it is shown.
  sample_ = std::make_unique<Font>(DescribeLogFont(f));
  if (Window *w = GetControl(kFontSampleId)) {
    w->SendMessage(WM_SETFONT, sample_->GetHandle(), 1);
    InvalidateRect(*w);
  }
}

bool FontDialog::ApplyFont() {
  // A rejected size ends here, before font_ or the window is touched.
  if (!size_->Commit())
    return false;
  font_ = Chosen();
  window_->SetBaseFont(font_, 0);
  window_->MarkAllChanged();
  window_->Invalidate(true);
  return true;
}

// Closing applies the font too, so "&Übernehmen" is not needed first; a rejected size refuses the
// close.
bool FontDialog::CanClose() { return ApplyFont(); }
