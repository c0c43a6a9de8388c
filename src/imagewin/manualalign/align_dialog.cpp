/*
 * Lets the user align the images of a list with the master image on one or two small crops, each
 * shown as reference, current image and difference. ChooseNext picks an entry, ShowImage loads and
 * places it, the move commands shift the crops, and Accept writes the positions into the entry and
 * goes on to the next. position_ is an origin number, or -2 for the master, while index_ is the
 * place in the list; both must be changed together. Limit runs repeat Accept from a timer, with
 * runMode_ telling the commands that one is active. adjusted_ notes a change not yet accepted, for
 * the question on closing.
 */
#include "imagewin/manualalign/align_dialog.h"

#include "align/match/frame_match.h"
#include "align/settings/align_settings.h"
#include "align/stars/star_list.h"
#include "base/text/new_str.h"
#include "image/calib/calib_master.h"
#include "image/decode/load_context.h"
#include "image/demosaic/demosaic.h"
#include "image/pixels/drgb16.h"
#include "imagewin/align/auto_match_dialog.h"
#include "imagewin/manualalign/align_list_box.h"
#include "imagewin/manualalign/picture_window.h"
#include "imagewin/manualalign/res/align_dialog_resources.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/controls/button.h"
#include "platform/controls/static_control.h"
#include "platform/dc.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "platform/shell.h"
#include "stack/imagelist/image_list.h"
#include "stack/job/align_job.h"
#include "ui/controls/menu_button.h"
#include "ui/controls/radio_group.h"
#include "ui/edit/typed_edit.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace platform;

// Pairs of control id and help topic, closed by the zero pair; related controls share one topic.
const HelpIdPair kAlignHelpTable[] = {
    {19407, 6320}, {19414, 6321}, {19415, 6321}, {19416, 6321}, {19417, 6321}, {19464, 6321},
    {19465, 6321}, {19466, 6321}, {19467, 6321}, {19403, 6322}, {19408, 6323}, {19409, 6324},
    {19404, 6325}, {19451, 6326}, {19452, 6327}, {19453, 6328}, {19463, 6329}, {19468, 6331},
    {19430, 6332}, {19431, 6332}, {19432, 6332}, {19433, 6333}, {19434, 6333}, {19435, 6333},
    {19441, 6334}, {19442, 6334}, {19443, 6334}, {19444, 6334}, {19445, 6334}, {19446, 6334},
    {19438, 6335}, {19439, 6336}, {19479, 6337}, {19480, 6337}, {19481, 6337}, {19482, 6337},
    {19483, 6337}, {19440, 6337}, {19491, 6338}, {19402, 6338}, {19436, 6338}, {19405, 6339},
    {19406, 6339}, {19437, 6339}, {19473, 6339}, {19469, 6340}, {19470, 6340}, {19448, 6341},
    {19449, 6341}, {19450, 6341}, {19454, 6341}, {19455, 6341}, {19489, 6342}, {19490, 6343},
    {19447, 6344}, {19494, 6345}, {19495, 6345}, {19496, 6345}, {19471, 6346}, {19456, 6347},
    {19476, 6348}, {19477, 6348}, {19457, 6349}, {0, 0}};

namespace {

constexpr unsigned kRunTimer = 1;
// Left edges aligned, top at the parent's bottom edge (above it when there is no room), on the
// screen; in the application's modal loop.
constexpr int kRunBelowParent = 1 | 2 << 2 | 3 << 4 | 2 << 6 | 2 << 8 | 1 << 10 | 0x2000;
constexpr const char *kAttention = "Achtung:";
constexpr const char *kBothExcluded =
    "Die gewählten Optionen schließen sowohl markierte als auch unmarkierte Bilder aus!";
constexpr const char *kFewStars =
    "Im aktuellen Bild konnten weniger als 2 Sterne wiedererkannt werden!";
constexpr const char *kEndQuestion =
    "Anpassung des aktuellen Bildes übernehmen und Bild markieren?";
constexpr const char *kEndCaption = "Bildausrichtung beenden";
// EndRun puts this caption back after the button has served as "&Stop".
constexpr const char *kLimitText = "     ... bis &Limit:";

// The second pad and its options, hidden with one sub-field.
constexpr int kSecondPad[] = {19468, 19467, 19464, 19465, 19466, 19463, 19451, 19452, 19453, 19456};
// The controls of both pads, moved right when the previews reach them.
constexpr int kPadControls[] = {19414, 19415, 19416, 19417, 19403, 19408, 19409,
                                19407, 19404, 19475, 19464, 19465, 19466, 19467,
                                19468, 19463, 19451, 19452, 19453, 19457};
// The lower part, moved down when the previews reach it.
constexpr int kLowerControls[] = {19491, 19402, 19405, 19406, 19436, 19437, 19471, 19472,
                                  19448, 19473, 19474, 19477, 19476, 19469, 19470, 19449,
                                  19450, 19454, 19455, 19456, 1113,  19489, 19490};
// The right-hand column of the search settings, moved with the pads.
constexpr int kSearchControls[] = {19441, 19442, 19443, 19444, 19445, 19446, 19438,
                                   19439, 19479, 19480, 19481, 19482, 19483, 19440};
// While one of these has the focus, Enter and the arrow keys go to it and not to the image; see
// FocusedEdit.
constexpr int kEditIds[] = {19430, 19431, 19432, 19433, 19434, 19435,
                            19438, 19439, 19440, 19471, 19437, 19473};

const AnchorEntry kAnchors[] = {{19447, kAnchorMoveRight | kAnchorHeighten}, {0, 0}};

// Zoom of a view: magnified crops at most 250 pixels wide and 350 (one view) or 250 high,
// reduced ones at most a fifth of the screen width and a half or a third of its height.
int32_t ViewZoom(int32_t width, int32_t height, int n) {
  // A size below 1 is raised so that the divisions are defined.
  const uint32_t w = static_cast<uint32_t>(std::max(width, 1));
  const uint32_t h = static_cast<uint32_t>(std::max(height, 1));
  // A 40 x 40 crop alone gives min(350 / 40, 250 / 40) = 6 and is drawn 240 pixels wide; a 100 x
  // 100 crop in a pair gives 2.
  const uint32_t z = std::max(1u, std::min((n > 1 ? 250u : 350u) / h, 250u / w));
  if (z > 1)
    return static_cast<int32_t>(z);
  // The lower bounds keep the divisors below from becoming zero.
  const int sw = std::max(5, GetSystemMetrics(SM_CXSCREEN));
  const int sh = std::max(3, GetSystemMetrics(SM_CYSCREEN));
  // The 1 taken off lets a crop that fits exactly stay unreduced. On a 1920 x 1080 screen a single
  // 2000 x 1000 crop gives max(999 / 540, 1999 / 384) + 1 = 6, returned as -6.
  const int q = std::max(static_cast<int>(h - 1) / (sh / (n > 1 ? 3 : 2)),
                         static_cast<int>(w - 1) / (sw / 5)) +
                1;
  return q > 1 ? -q : 1;
}

// A positive zoom multiplies, a negative one divides, and 0 and 1 change nothing. The division
// truncates, so a trip through both functions can lose a remainder: at -6, 100 becomes 16 and then
// 96.
int ToDisplay(int v, int32_t zoom) { return zoom >= 2 ? v * zoom : zoom < 0 ? v / -zoom : v; }
int ToImage(int v, int32_t zoom) { return zoom > 1 ? v / zoom : zoom < 0 ? v * -zoom : v; }

// A null window is accepted, so the tables above may be walked without testing each id.
void MoveControl(Window *w, int dx, int dy) {
  if (!w)
    return;
  const Rect r = w->GetWindowRect();
  // GetWindowRect works in screen coordinates and MoveWindow in those of the parent, hence the
  // conversion.
  const Point p = w->GetParent() ? w->GetParent()->ScreenToClient({r.left, r.top}) : Point{0, 0};
  w->MoveWindow({p.x + dx, p.y + dy, p.x + dx + r.Width(), p.y + dy + r.Height()}, false);
}

Rect ClientRectOf(Window *dialog, Window *w) {
  const Rect r = w->GetWindowRect();
  const Point a = dialog->ScreenToClient({r.left, r.top});
  return {a.x, a.y, a.x + r.Width(), a.y + r.Height()};
}

} // namespace

// ---- construction -------------------------------------------------------------------------

AlignDialog::AlignDialog(BitmapView &view, int &result, const Arry &master, ImageList &list,
                         const DecodeSettings &settings, const AlignDialogSetup &setup)
    : HDialog(&view,
              DialogInfo{kAlHelpDialog, RegisterAlignDialogResources(), nullptr, kAlignHelpTable},
              kAnchors),
      view_(view), result_(result), list_(list), decode_(settings), setup_(setup) {
  // The variable belongs to the caller: 0 stands for an ordinary end, and EvList sets 2 when
  // another master was chosen.
  result_ = 0;
  // Only shares the pixels, so they must be made unique before they are changed in place.
  master_.Assign(master, Arry::CopyShare);
  settings_.Load(view.AlignBlock());
  if (settings_.method == ManualAlignSettings::MethodMultiplied)
    settings_.method = ManualAlignSettings::MethodCorrelation;
  // The stored block may hold values outside the ranges the edits below accept, so they are
  // brought into them first.
  settings_.searchCount = std::clamp<uint16_t>(settings_.searchCount, 1, 10);
  settings_.searchRadius = std::clamp<uint16_t>(settings_.searchRadius, 1, 30);
  settings_.interpRadius = std::min<uint16_t>(settings_.interpRadius, 10);
  settings_.stopAbove = std::min<uint16_t>(settings_.stopAbove, 999);
  settings_.flags |= ManualAlignSettings::FlagCurrentLayout;
  // The radio groups write into these two copies; StoreSettings carries them into settings_.
  methodValue_ = settings_.method;
  resolutionValue_ = settings_.resolution;
  if (setup_.dark)
    dark_.Assign(*setup_.dark, Arry::CopyShare);
  // Mosaic data: shown per photosite when the settings do not interpolate it, else
  // interpolated here (the master once, every loaded image as it comes).
  if (decode_.decodeMode & DsModeBayer) {
    // Either demosaic_ or bayerPhase_ receives the pattern, not both: data is interpolated here or
    // drawn photosite by photosite.
    const int pattern = (decode_.decodeMode & DsModePatternMask) >> DsModePatternShift;
    if (decode_.options & DsOptModeFlag20) {
      demosaic_ = pattern;
      // Detaches the master from the caller's array, which must keep its raw mosaic.
      master_.MakeUnique();
      Demosaic(master_);
    } else {
      bayerPhase_ = pattern;
    }
  }

  const ImageListEntry *m = list_.MasterEntry();
  views_.SetMaster(master_, dark_.Data() ? &dark_ : nullptr, m ? m->alignment.preamp : 1.0f,
                   bayerPhase_);
  // pictures_ and the layout know at most two views, and the code relies on View(0) being there.
  setup_.count = std::clamp(setup_.count, 1, 2);
  views_.BuildViews(setup_.fields, setup_.count);

  // The edits point straight into settings_ or gain_, so a changed value is already in place when
  // its notice arrives.
  for (int c = 0; c < 3; ++c) {
    backgrounds_[c] =
        new S16Edit(this, kAlBackgroundFirst + c, &settings_.background[c], -255, 255);
    levels_[c] = new U16Edit(this, kAlLevelFirst + c, &settings_.level[c], 0, 255);
  }
  searchRadius_ = new U16Edit(this, kAlSearchRadius, &settings_.searchRadius, 1, 30);
  searchCount_ = new U16Edit(this, kAlSearchCount, &settings_.searchCount, 1, 10);
  interpRadius_ = new U16Edit(this, kAlInterpRadius, &settings_.interpRadius, 0, 10);
  stopAbove_ = new U16Edit(this, kAlStopAbove, &settings_.stopAbove, 0, 999);
  limit_ = new DblEdit(this, kAlLimit, &settings_.limit);
  limit_->SetRange(0, 1e33);
  gain_edit_ = new DblEdit(this, kAlGain, &gain_);
  gain_edit_->SetRange(0.00391015625, 1000);
  // EvCommandNotice depends on the notices requested by these flags.
  for (ValueEdit *e : std::initializer_list<ValueEdit *>{
           backgrounds_[0], backgrounds_[1], backgrounds_[2], levels_[0], levels_[1], levels_[2],
           searchRadius_, searchCount_, interpRadius_, stopAbove_, limit_, gain_edit_})
    e->flags = EF_NOTIFYSTEP | EF_NOTIFYCOMMIT | EF_STORE;
  method_ = new RadioGroup(this, kAlMethodGroup, 5, true, &methodValue_);
  resolution_ = new RadioGroup(this, kAlResolutionGroup, 4, true, &resolutionValue_);
  keepMenu_ = new MenuButton(this, kAlKeepMenu);
  starMenu_ = new MenuButton(this, kAlStarMatchMenu);
  listBox_ = new ImageListBox(this, kAlList);
  new Static(this, kAlShiftText);
  new Static(this, kAlRotationText);

  // The zoom has to be known before LayoutPreviews asks for the display sizes.
  for (int i = 0; i < setup_.count; ++i) {
    SubFieldView &v = views_.View(i);
    v.zoom = ViewZoom(v.width, v.height, setup_.count);
    // The last argument is the code the picture sends with its messages, and EvPicture takes it
    // apart again: the difference picture of the second view has 256 + 32 = 288.
    for (int k = 0; k < 3; ++k)
      pictures_[i][k] = new XPictureWindow(this, kAlPictureFirst + k, i * 256 + k * 16);
    // The windows get the addresses of the bitmaps inside the view, so the views must stay where
    // they are as long as the windows use them.
    pictures_[i][0]->SetBitmap(&v.refDib);
    pictures_[i][1]->SetBitmap(&v.curDib);
    pictures_[i][2]->SetBitmap(&v.diffDib);
  }
  keys_ = AcceleratorTable::Load(kAlignAcceleratorsId);
}

AlignDialog::~AlignDialog() = default;

void AlignDialog::SetupWindow() {
  HDialog::SetupWindow();
  if (Window *b = GetControl(19445))
    b->Enable(false);
  if (setup_.count == 1)
    for (int id : kSecondPad)
      if (Window *w = GetControl(id))
        w->Show(SW_HIDE);
  // Bit n of the flags belongs to the check box kAlFlagFirst + n; CmFlag relies on the same
  // relation.
  for (int bit = 0; bit < 10; ++bit)
    CheckDlgButton(*this, kAlFlagFirst + bit,
                   (settings_.flags >> bit & 1) ? BST_CHECKED : BST_UNCHECKED);
  LayoutPreviews();
  if (Window *w = GetControl(kAlPreviewWhole))
    w->Enable(setup_.partialField);
  // Star boxes and views together must give at least six points; Accept repeats this test before
  // it fits a polynomial.
  if (Window *w = GetControl(19457))
    w->Enable(static_cast<int>(setup_.starBoxes.size()) + setup_.count >= 6);
  // Data shown per photosite stays at the first resolution choice.
  if (bayerPhase_ >= 0) {
    resolution_->Select(0, false);
    resolution_->EnableRange(-2, false);
  }
  // The radius matters only when the search goes finer than the pixel step.
  if (Window *w = GetControl(kAlInterpRadius))
    w->Enable(views_.ResolutionStep() != views_.PixelStep());
  if (setup_.count == 2) {
    const bool rotation = settings_.flags & ManualAlignSettings::FlagRotation;
    if (Window *w = GetControl(19451))
      w->Enable(rotation);
  }
  ApplyExclusion();
  FillList();
  PlaceWindow(kRunBelowParent);
  // Enter accepts until the user goes into an edit.
  if (Window *w = GetControl(kAlAccept))
    w->SetFocus();

  // Resume where the last opening ended.
  position_ = list_.spareIndex;
  // Step looks past position_, and SetSpareIndex stored one less than the last position, so the
  // first try finds that image again. If nothing suitable follows, the search starts once more
  // from the beginning; without a result the dialog stays open with no image.
  const int remembered = position_;
  if (!ChooseNext() && remembered >= 0) {
    position_ = -1;
    if (!ChooseNext())
      return;
  } else if (index_ < 0) {
    return;
  }
  // Code -1 takes the stored alignment as the start, whatever the options say.
  ShowImage(-1);
}

void AlignDialog::LayoutPreviews() {
  if (!pictures_[0][0])
    return;
  Window *blue = GetControl(19432);
  Window *left = GetControl(kAlLeft);
  Window *accept = GetControl(kAlAccept);
  if (!blue || !left || !accept)
    return;
  // The green and red edits are not consulted: the previews begin 4 pixels below this edit.
  const Rect blueRect = ClientRectOf(this, blue);
  int y = blueRect.bottom + 4;
  int right = 0, bottom = 0;
  for (int i = 0; i < setup_.count; ++i) {
    const SubFieldView &v = views_.View(i);
    const int dw = DisplayWidth(i), dh = DisplayHeight(i);
    // The second row also has to clear the rotation text, which may reach lower than the first
    // row.
    if (i == 1)
      if (Window *t = GetControl(kAlRotationText))
        y = std::max(y, ClientRectOf(this, t).bottom);
    int x = 4;
    for (int k = 0; k < 3; ++k) {
      pictures_[i][k]->MoveWindow({x, y, x + dw, y + dh}, false);
      x += dw + 4;
    }
    (void)v;
    // x already includes the gap after the last picture.
    right = std::max(right, x);
    bottom = y + dh;
    y = bottom + 6;
  }
  // Controls move only by the overlap: with the previews ending at 500 and the left arrow at 380,
  // dx is 120. Without an overlap the layout of the template stays.
  const int dx = std::max(0, right - ClientRectOf(this, left).left);
  const int dy = std::max(0, bottom + 4 - ClientRectOf(this, accept).top);
  if (dx > 0) {
    for (int id : kPadControls)
      MoveControl(GetControl(id), dx, 0);
    for (int id : kSearchControls)
      MoveControl(GetControl(id), dx, 0);
    for (const ControlSpec &c : GetTemplate().controls)
      if (c.id == -1 && c.dlu.left >= 340 && c.dlu.left < 438)
        (void)c; // labels without ids follow below
  }
  if (dy > 0)
    for (int id : kLowerControls)
      MoveControl(GetControl(id), 0, dy);
  if (dx > 0 || dy > 0) {
    const Rect w = GetWindowRect();
    // The dialog grows by the same amounts, so the moved controls still fit.
    MoveWindow({w.left, w.top, w.right + dx, w.bottom + dy}, false);
    // The list box follows by its anchors (right and bottom edges).
    // Unnamed labels of the moved columns go along.
    for (Window *c : GetChildren()) {
      // Labels carry no usable id; 65535 is -1 seen as 16 bits.
      if (c->GetId() != -1 && c->GetId() != 0 && c->GetId() != 65535)
        continue;
      const Rect r = ClientRectOf(this, c);
      // The accept button has been moved by now, so dy is taken off to get its old top, which is
      // what the still unmoved labels must be compared with. The 2 pixels allow for labels set
      // slightly higher than the button.
      if (r.top >= ClientRectOf(this, accept).top - dy - 2)
        MoveControl(c, 0, dy);
      else if (r.left >= ClientRectOf(this, blue).right + 4 + ClientRectOf(this, blue).Width())
        MoveControl(c, dx, 0);
    }
  }
}

// Never less than 1, because EvPicture divides by the display size. The const_cast is there for
// View, which is not callable on a const object.
int AlignDialog::DisplayWidth(int i) const {
  const SubFieldView &v = const_cast<SubFieldViews &>(views_).View(i);
  return std::max(1, ToDisplay(v.width, v.zoom));
}

int AlignDialog::DisplayHeight(int i) const {
  const SubFieldView &v = const_cast<SubFieldViews &>(views_).View(i);
  return std::max(1, ToDisplay(v.height, v.zoom));
}

// ---- choosing and showing images ----------------------------------------------------------

bool AlignDialog::Step() {
  int p = position_;
  // From the master the walk goes on with the image that follows it by origin.
  if (p == -2)
    p = list_.MasterOrigin();
  const int last = list_.Size() - 1;
  // Goes by origin number and not by list index, so reordering the entries does not change the
  // sequence. Numbers without an entry and the master are passed over.
  for (++p; p <= last; ++p) {
    const int i = list_.FindByOrigin(p);
    if (i >= 0 && i != list_.master) {
      position_ = p;
      index_ = i;
      return true;
    }
  }
  // Staying at the last number makes a further call fail as well instead of starting again from
  // the front.
  position_ = last;
  adjusted_ = false;
  return false;
}

bool AlignDialog::ChooseNext() {
  // Locking the marked images and showing only marked ones leaves nothing to choose, so the user
  // is told before the search starts.
  const uint16_t f = settings_.flags;
  if ((f & ManualAlignSettings::FlagLockMarked) && (f & ManualAlignSettings::FlagOnlyMarked)) {
    MsgBoxCentered(this, kBothExcluded, kAttention, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  while (Step()) {
    ImageListEntry *e = list_.Entry(index_);
    const bool marked = e->IsMarked();
    if (f & ManualAlignSettings::FlagOnlyMarked) {
      if (marked)
        return true;
      continue;
    }
    if ((f & ManualAlignSettings::FlagLockMarked) && marked) {
      // The next image starts from the skipped one's stored alignment.
      views_.PredictAll(e->alignment);
      for (int i = 0; i < views_.Count(); ++i) {
        views_.View(i).posX = views_.View(i).savedX;
        views_.View(i).posY = views_.View(i).savedY;
      }
      continue;
    }
    return true;
  }
  // Tells CurrentEntry and the preview that no image is chosen, although position_ stays at the
  // end of the list.
  index_ = -1;
  return false;
}

ImageListEntry *AlignDialog::CurrentEntry() {
  // The master has no search position of its own, so it is fetched directly. The result is null
  // when nothing is chosen, and callers test for that.
  if (position_ == -2)
    return list_.MasterEntry();
  return position_ >= 0 && index_ >= 0 ? list_.Entry(index_) : nullptr;
}

// False when no entry is chosen or its file could not be opened or read; exceptions pass through
// to the callers, which call this inside a try block.
bool AlignDialog::LoadCurrent(Arry &image) {
  ImageListEntry *e = CurrentEntry();
  if (!e)
    return false;
  const std::string name = e->name;
  ImageFileIter it(&decode_, &list_);
  if (!view_.OpenListEntry(it, *e, 0, 0))
    return false;
  return view_.ReadImageData(it, image, name.c_str());
}

std::unique_ptr<::Dib> AlignDialog::RenderImage(const Arry &image, float preamp) {
  auto dib = std::make_unique<::Dib>();
  const LevelMapping map = views_.Mapping();
  // The factor is in units of 1/256: divisor 1 and gain 1.5 give 384. Infinite, undefined and
  // non-positive products become 0, and the cap at 4.0e9 keeps the conversion inside 32 bits,
  // where it would otherwise be undefined.
  const float f = static_cast<float>(map.divisor) * preamp * 256.0f;
  const uint32_t scale = std::isfinite(f) && f > 0 ? static_cast<uint32_t>(std::min(f, 4.0e9f)) : 0;
  // A dark frame of another size cannot be subtracted pixel by pixel, so the image is then drawn
  // without it.
  const bool darkFits = dark_.Data() && dark_.Rank() == 2 && image.Rank() == 2 &&
                        dark_.DimSize(0) == image.DimSize(0) &&
                        dark_.DimSize(1) == image.DimSize(1);
  if (!RenderCrop(image, 0, 0, static_cast<int32_t>(image.DimSize(0)),
                  static_cast<int32_t>(image.DimSize(1)), scale, darkFits ? &dark_ : nullptr, map,
                  bayerPhase_, *dib))
    return nullptr;
  return dib;
}

// code tells where the call comes from: -1 the opening, 0 a changed setting for the same image, 1
// the step to the next image, 2 a choice by the user.
bool AlignDialog::ShowImage(int code) {
  ImageListEntry *e = CurrentEntry();
  if (!e)
    return false;
  SelectListLine();
  // Must come before wholeRendering_ is released below, since a picture showing the whole image
  // still points to that bitmap.
  for (int i = 0; i < views_.Count(); ++i)
    ShowWhole(i, 0);
  views_.DropCurrent();
  wholeRendering_.reset();
  adjusted_ = false;
  // The gain in the edit always follows the entry, so a new gain has to be in the entry before
  // this method is called.
  gain_ = e->alignment.preamp;
  if (gain_edit_)
    gain_edit_->Refresh();
  try {
    auto image = std::make_unique<Arry>();
    if (!LoadCurrent(*image)) {
      // The views have just lost their image and are repainted, so the pictures do not keep
      // showing the previous one.
      RepaintViews();
      return false;
    }
    wholeImage_ = std::move(image);
    Demosaic(*wholeImage_);
    std::unique_ptr<::Dib> rendering = RenderImage(*wholeImage_, e->alignment.preamp);
    if (!rendering)
      throw std::bad_alloc();
    // The views take over the rendering itself, so the whole-image display needs its own copy.
    wholeRendering_ = std::make_unique<::Dib>(*rendering);
    views_.SetCurrent(std::move(rendering));
  } catch (const std::exception &) {
    view_.ShowImageError(nullptr);
    return false;
  }
  views_.PredictAll(e->alignment);
  const uint16_t f = settings_.flags;
  // Written with negations, so an undefined shift counts as outside as well.
  const float sx = std::trunc(e->alignment.dx), sy = std::trunc(e->alignment.dy);
  const bool shiftOutside = !(sx >= 0 && sx <= 255) || !(sy >= 0 && sy <= 255);
  // Decides whether the stored alignment or the positions of the previous image are the start.
  // Codes -1 and 2 take the stored one and 0 keeps the positions. Code 1 needs the from-stored
  // option, and besides that a marked entry, automatic adjustment switched off or a shift outside
  // 0 to 255.
  if (code != 0 &&
      (code == -1 || e->IsMarked() || code > 1 || !(f & ManualAlignSettings::FlagAutoAdjust) ||
       shiftOutside) &&
      ((f & ManualAlignSettings::FlagFromStored) || code != 1)) {
    for (int i = 0; i < views_.Count(); ++i) {
      SubFieldView &v = views_.View(i);
      // The positions held so far become the home positions before they are overwritten, so ToHome
      // can go back to them when the image is passed over.
      v.homeX = v.posX;
      v.homeY = v.posY;
      v.posX = v.savedX;
      v.posY = v.savedY;
    }
  }
  int count = 0;
  const bool autoAdjust = f & ManualAlignSettings::FlagAutoAdjust;
  // The sign chooses the kind of search, positive with the centroid option. A redraw for a changed
  // setting gets a single pass, and a user's choice gets none, so the stored position is seen as
  // it is.
  if (code == 0)
    count = autoAdjust ? -1 : 0;
  else if (std::abs(code) == 1 && autoAdjust)
    count = (f & ManualAlignSettings::FlagCentroid) ? SearchCount() : -SearchCount();
  MoveView(-1, 0, 0, count);
  // MoveView sets the flag for every successful call; merely placing an image without a search
  // must not lead to a question on closing.
  adjusted_ = count != 0;
  const std::string &path = e->name;
  // Lists may hold paths with either separator.
  const size_t slash = path.find_last_of("/\\");
  char head[64];
  std::snprintf(head, sizeof head, "Ausrichten (%d/%d) - ", e->origin + 1, list_.Size());
  SetCaption(std::string(head) + (slash == std::string::npos ? path : path.substr(slash + 1)));
  UpdatePreview(false);
  return true;
}

void AlignDialog::Demosaic(Arry &image) const {
  // Works on two-dimensional arrays with 8-byte elements and leaves other data as it is, so
  // callers need no test of their own.
  if (demosaic_ < 0 || image.Rank() != 2 || !image.Data() || image.ElementSize() != 8)
    return;
  image.MakeUnique();
  Arr2DIter it;
  it.Init(&image);
  DemosaicLinear(BayerPhase::FromCode(demosaic_), it);
}

int AlignDialog::SearchCount() const { return std::clamp<int>(settings_.searchCount, 1, 10); }

// ---- accepting ----------------------------------------------------------------------------

bool AlignDialog::Accept(int mark) {
  // An invalid gain keeps the current image in place; nothing has been written yet.
  if (gain_edit_ && gain_edit_->Exists() && !gain_edit_->CheckInput(false))
    return false;
  // At the master nothing is stored, and the method just goes on to the next image.
  if (position_ >= 0)
    if (ImageListEntry *e = CurrentEntry()) {
      views_.PositionsToAlignment(e->alignment);
      double total = views_.TotalMatch();
      // The gradient value is divided by the number of views here, in the same way as in
      // UpdateTexts, so the stored figure agrees with the displayed one.
      if (settings_.method == ManualAlignSettings::MethodGradient)
        total /= views_.Count();
      // Kept in 1/256 units in 16 bits: 1.5 becomes 384, and anything from 256 up is cut to 65535.
      e->mismatch = static_cast<uint16_t>(std::clamp(total * 256, 0.0, 65535.0));
      e->flags &= static_cast<uint16_t>(~0x4u);
      // The accepted positions become the home of the next image, to which DiscardUnchanged
      // returns.
      views_.HomeToCurrent();
      if (gain_edit_ && gain_edit_->Exists())
        gain_ = gain_edit_->value;
      e->alignment.preamp = static_cast<float>(gain_);
      e->SetMarked(mark != 0);
      if ((settings_.flags & ManualAlignSettings::FlagPolynomial) &&
          static_cast<int>(setup_.starBoxes.size()) + views_.Count() >= 6) {
        // Building the stars is needed once; later images use the same ones.
        if (views_.Stars().empty())
          views_.BuildStars(setup_.starBoxes);
        double sum = 0;
        int count = 0;
        if (views_.FitPolynomial(e->alignment, sum, count) && settings_.method != 4 &&
            e->alignment.transform.order >= 2 && count > 0) {
          // The mean over the fitted stars is scaled to the number of views, to stay comparable
          // with the sum used above: sum 12 over 8 stars with two views gives 1.5 * 2 * 256 = 768.
          e->mismatch =
              static_cast<uint16_t>(std::min(65535.0, sum / count * views_.Count() * 256));
          e->flags &= static_cast<uint16_t>(~0x4u);
        }
      }
      // Without a polynomial of order 2 or more the transform is rebuilt from the alignment, so it
      // matches the positions just stored.
      if (e->alignment.transform.order < 2)
        e->alignment.BuildTransform();
      view_.MarkModified();
      // The line may be missing, and then only the entry is updated.
      const int line = AlignPositionLine(list_, position_);
      if (listBox_ && listBox_->Exists() && line >= 0) {
        NewStr text("");
        ImageListEntry::Describe(*e, text,
                                 (settings_.flags & ManualAlignSettings::FlagSnapScale)
                                     ? ImageListEntry::DescribeHideUnitScale
                                     : 0u);
        listBox_->UpdateItem(text.text, line,
                             (mark ? kDragMarked : 0u) |
                                 (index_ == list_.master ? kDragDistinguished : 0u));
      }
    }
  adjusted_ = false;
  // False at the end of the list as well as when the next image cannot be shown; RunStep ends its
  // run on either.
  if (!ChooseNext())
    return false;
  return ShowImage(1);
}

void AlignDialog::DiscardUnchanged() {
  if (position_ >= 0)
    if (ImageListEntry *e = CurrentEntry()) {
      // Only the mark is taken away; the stored alignment stays, unlike with CmDiscard, which
      // overwrites it.
      e->SetMarked(false);
      const int line = AlignPositionLine(list_, position_);
      if (listBox_ && listBox_->Exists() && line >= 0)
        listBox_->SetChecks(line, 0);
    }
  adjusted_ = false;
  // Has to happen before the next image is shown, which otherwise would start from the positions
  // of the one passed over.
  views_.ToHome();
  if (ChooseNext())
    ShowImage(1);
}

// ---- moving -------------------------------------------------------------------------------

void AlignDialog::MoveView(int f, int32_t ox, int32_t oy, int count) {
  try {
    // False means that nothing moved, so neither the flag nor the display is touched.
    if (!views_.Move(f, ox, oy, count))
      return;
  } catch (const std::exception &) {
    view_.ShowImageError(nullptr);
    return;
  }
  adjusted_ = true;
  UpdateTexts();
  // After a move the difference is what counts, so the whole-image display is switched off.
  for (int i = 0; i < views_.Count(); ++i)
    ShowWhole(i, 0);
  RepaintViews();
}

void AlignDialog::RepaintViews() {
  for (int i = 0; i < views_.Count(); ++i) {
    SubFieldView &v = views_.View(i);
    // The background is not erased, which avoids flicker while dragging.
    for (int k = 0; k < 3; ++k)
      if (XPictureWindow *w = pictures_[i][k]; w && w->Exists())
        InvalidateRect(*w, nullptr, false);
    v.repaint = false;
  }
}

void AlignDialog::ShowWhole(int i, int state) {
  if (i >= views_.Count())
    return;
  SubFieldView &v = views_.View(i);
  // 0 switches off, 2 toggles, any other value switches on.
  const bool on = state == 2 ? !v.showWhole : state != 0;
  if (on == v.showWhole)
    return;
  v.showWhole = on;
  // The third picture is used for this, so the difference is hidden meanwhile. SetDragged follows
  // the same state, and without a rendering the difference stays.
  if (XPictureWindow *w = pictures_[i][2]) {
    w->SetDragged(on);
    w->SetBitmap(on && wholeRendering_ ? wholeRendering_.get() : &v.diffDib);
  }
}

std::string AlignDialog::ShiftText() const {
  SubFieldViews &views = const_cast<SubFieldViews &>(views_);
  const SubFieldView &v = views.View(0);
  return FormatShift(views.ShiftX(v)) + "  " + FormatShift(views.ShiftY(v));
}

void AlignDialog::UpdateTexts() {
  if (!Exists())
    return;
  if (auto *t = dynamic_cast<Static *>(GetControl(kAlShiftText))) {
    t->SetCaption(ShiftText());
    t->SetTextColour(views_.View(0).outFlags ? MakeColour(255, 0, 0) : 0xFFFFFFFFu);
  }
  double total = views_.TotalMatch();
  if (settings_.method == ManualAlignSettings::MethodGradient)
    total /= views_.Count();
  char buffer[96];
  // The button offers the present match value as a limit, so its caption is left alone during a
  // run and brought up to date by EndRun.
  if (runMode_ == 0) {
    std::snprintf(buffer, sizeof buffer, "&Auto-Limit %.4g", total);
    if (Window *w = GetControl(kAlAutoLimit))
      w->SetCaption(buffer);
  }
  if (views_.Count() == 2)
    if (auto *t = dynamic_cast<Static *>(GetControl(kAlRotationText))) {
      const SubFieldView &v = views_.View(1);
      std::string text;
      // With rotation the second view determines angle and scale, shown in degrees (0.01745... is
      // pi / 180) and as a factor. Without it the view's own match value appears, in brackets when
      // no sub-pixel search applies.
      if (settings_.flags & ManualAlignSettings::FlagRotation) {
        ImageAlignment a;
        views_.RotationScale(a);
        std::snprintf(buffer, sizeof buffer, "\n%.4g°\n%.5fx", a.angle / 0.017453292519943295,
                      static_cast<double>(a.scale));
        text = FormatShift(views_.ShiftX(v)) + " " + FormatShift(views_.ShiftY(v)) + buffer;
      } else {
        std::snprintf(buffer, sizeof buffer,
                      views_.SubPixelSearchApplies() ? "\n  %.4g" : "\n (%.4g)", v.match);
        text = buffer;
      }
      t->SetCaption(text);
      t->SetTextColour(v.outFlags ? MakeColour(255, 0, 0) : 0xFFFFFFFFu);
    }
}

// ---- preview in the image window ----------------------------------------------------------

void AlignDialog::UpdatePreview(bool render) {
  preview_ = IsDlgButtonChecked(*this, kAlPreview) == BST_CHECKED;
  // At the master a requested rendering is shown even with the preview box off, so a new gain can
  // be seen. During a run nothing is drawn; EndRun catches up.
  if ((preview_ || (render && position_ < 0)) && runMode_ == 0) {
    if (index_ >= 0 || position_ == -2) {
      int flags = 0x20 | 0x10;
      if (IsDlgButtonChecked(*this, kAlPreviewWhole) == BST_CHECKED)
        flags |= 4;
      if (render)
        flags |= 2;
      view_.ShowListEntry(position_ == -2 ? list_.master : index_, flags);
    }
  } else if (!preview_ && view_.ShownListIndex() >= 0) {
    // Needed only when the window shows a list entry; otherwise it already has its own image.
    view_.RestoreFromListEntry();
  }
}

// ---- settings -----------------------------------------------------------------------------

void AlignDialog::StoreSettings() {
  // The two radio values must be copied first, or the stored block would keep the previous method
  // and resolution.
  settings_.method = methodValue_;
  settings_.resolution = resolutionValue_;
  settings_.Store(view_.AlignBlock());
}

void AlignDialog::ApplyExclusion() {
  // Each option disables the other's box, so that the combination refused by ChooseNext cannot be
  // clicked together.
  const uint16_t f = settings_.flags;
  if (Window *w = GetControl(19449))
    w->Enable(!(f & ManualAlignSettings::FlagOnlyMarked));
  if (Window *w = GetControl(19455))
    w->Enable(!(f & ManualAlignSettings::FlagLockMarked));
}

// ---- the list -----------------------------------------------------------------------------

void AlignDialog::FillList() {
  if (listBox_ && listBox_->Exists())
    listBox_->FillFrom(list_);
  SelectListLine();
}

void AlignDialog::SelectListLine() {
  if (!listBox_ || !listBox_->Exists())
    return;
  const int p = position_ == -2 ? list_.MasterOrigin() : position_;
  const int line = AlignPositionLine(list_, p);
  // Without a matching line the old selection stays.
  if (line >= 0)
    listBox_->SetSelIndex(line);
}

LResult AlignDialog::EvList(const Message &m) {
  // The message carries the kind of event in wParam and a list line in lParam; the line is turned
  // into an origin number and then into an index.
  const int type = static_cast<int>(m.wParam);
  const int arg = static_cast<int>(m.lParam);
  switch (type) {
  case AlignListFill:
    FillList();
    return 0;
  case AlignListMakeMaster: {
    const int p = AlignLinePosition(list_, arg);
    const int i = p >= 0 ? list_.FindByOrigin(p) : -1;
    if (i < 0 || i == list_.master)
      return 0;
    // A new master changes the reference of every comparison: the caller builds the dialog anew.
    if (view_.ChooseMaster(i, false)) {
      result_ = 2;
      // Posted and not called, so the list box gets control back from its own message before the
      // dialog closes.
      PostMessage(WM_CLOSE);
    }
    return 0;
  }
  case AlignListUnchecked:
  case AlignListChecked: {
    const int p = AlignLinePosition(list_, arg);
    const int i = p >= 0 ? list_.FindByOrigin(p) : -1;
    if (ImageListEntry *e = list_.Entry(i)) {
      // The mark is set even if the line belongs to the image on show; after that the line is
      // treated like a chosen one.
      e->SetMarked(type == AlignListChecked);
      if (listBox_)
        listBox_->SetChecks(arg, type == AlignListChecked ? 1 : 0);
      view_.MarkModified();
    }
    [[fallthrough]];
  }
  case AlignListChosen:
  case AlignListChosenToo: {
    const int p = AlignLinePosition(list_, arg);
    const int i = p >= 0 ? list_.FindByOrigin(p) : -1;
    // The image on show is not loaded again, which would throw away its unaccepted shift.
    if (i < 0 || i == index_)
      return 0;
    if (i == list_.master) {
      position_ = -2;
      index_ = i;
    } else {
      position_ = p;
      index_ = i;
    }
    ShowImage(2);
    return 0;
  }
  default:
    return 0;
  }
}

// ---- runs ---------------------------------------------------------------------------------

bool AlignDialog::Stopped() {
  if (runMode_ == 0)
    return false;
  runMode_ = -1;
  return true;
}

void AlignDialog::RunStep() {
  // Mode 1 is the first image of a limit run, 2 the following ones, 3 a run with the automatic
  // limit; smaller match values are better.
  if (runMode_ > 0) {
    const double t = views_.TotalMatch();
    const bool ok = runLimit_ >= t;
    bool next = false;
    if (runMode_ == 3) {
      // This kind of run accepts and marks images as long as they stay within the starting value,
      // and ends at the first worse one without storing it.
      next = ok && Accept(1);
    } else {
      double threshold = runLimit_;
      // With limit 2 and stop value 5, an image at 3 is stored unmarked and the run goes on, while
      // one at 6 ends it. A stop value of 0 makes the limit itself the end.
      if (runMode_ == 2)
        threshold = settings_.stopAbove != 0 ? settings_.stopAbove : settings_.limit;
      // The first image is taken whatever its value, since the user started the run on it; only
      // its mark depends on the limit.
      if (runMode_ == 1 || threshold >= t) {
        next = Accept(ok ? 1 : 0);
        runMode_ = 2;
      }
    }
    if (next && runMode_ > 0) {
      // Going through a timer lets waiting messages in between two images, so the Stop button and
      // the repainting work.
      SetTimer(kRunTimer, 1);
      return;
    }
    // The sound is for a run that ended by itself; a user who stopped it hears nothing.
    EndRun(runMode_ > 0);
    return;
  }
  EndRun(false);
}

void AlignDialog::EndRun(bool sound) {
  if (sound)
    Beep();
  if (Window *w = GetControl(kAlLimitRun))
    w->SetCaption(kLimitText);
  // Must be reset before UpdateTexts, which skips the automatic limit's caption while a run is on.
  runMode_ = 0;
  UpdateTexts();
  // The image window was left alone during the run, so it is now brought in line with the preview
  // box.
  preview_ = IsDlgButtonChecked(*this, kAlPreview) == BST_CHECKED;
  if (!preview_ && view_.ShownListIndex() >= 0)
    view_.RestoreFromListEntry();
  else if (preview_ && index_ >= 0)
    view_.ShowListEntry(
        index_, 0x20 | 0x10 | (IsDlgButtonChecked(*this, kAlPreviewWhole) == BST_CHECKED ? 4 : 0));
  RepaintViews();
}

void AlignDialog::CmLimitRun() {
  // The same button starts and stops, so a click during a run ends here.
  if (Stopped())
    return;
  // Takes over a number still being typed; an invalid one prevents the start.
  if (limit_ && limit_->Exists() && !limit_->Commit())
    return;
  if (Window *w = GetControl(kAlLimitRun))
    w->SetFocus();
  // A limit of 0 means that none was given, and the present match value takes its place, visible
  // in the edit.
  if (settings_.limit == 0) {
    settings_.limit = views_.TotalMatch();
    if (limit_)
      limit_->Refresh();
  }
  StoreSettings();
  if (Window *w = GetControl(kAlLimitRun))
    w->SetCaption("&Stop");
  runLimit_ = settings_.limit;
  runMode_ = 1;
  RunStep();
}

void AlignDialog::CmAutoLimit() {
  if (Stopped())
    return;
  if (Window *w = GetControl(kAlLimitRun))
    w->SetCaption("&Stop");
  // Taking the present value as the limit lets the current image pass in any case.
  runLimit_ = views_.TotalMatch();
  runMode_ = 3;
  RunStep();
}

LResult AlignDialog::EvTimer(const Message &m) {
  if (m.wParam != kRunTimer)
    return 0;
  // The timer would repeat, so it is stopped before the step, which may take longer than the
  // interval; RunStep sets it again when needed.
  KillTimer(kRunTimer);
  RunStep();
  return 0;
}

// ---- star-field match ---------------------------------------------------------------------

void AlignDialog::CmStarMatch() {
  // The master cannot be matched with itself.
  if (position_ < 0)
    return;
  ImageListEntry *e = CurrentEntry();
  if (!e)
    return;
  // The window's master analysis; its dialog only when the master has too few stars. The
  // dialog's copy is analysed: the window may be showing a list image.
  if (!(view_.AutoMatch(false, AutoMatchFromManual, &master_) & 0xFF))
    return;
  try {
    // A copy, since MatchFrame puts its result into it and the window's settings should not
    // change.
    AlignSettings match = view_.AutoAlignSettings();
    Arry image;
    if (!LoadCurrent(image))
      return;
    // As in RenderImage, a dark frame of another size is ignored.
    if (dark_.Data() && dark_.Rank() == 2 && image.Rank() == 2 &&
        dark_.DimSize(0) == image.DimSize(0) && dark_.DimSize(1) == image.DimSize(1)) {
      Arr2DIter a, d;
      a.Init(&image);
      d.Init(&dark_);
      for (uint32_t x = 0; x < image.DimSize(0); ++x)
        for (uint32_t y = 0; y < image.DimSize(1); ++y) {
          // Addresses are computed from the steps of both iterators, because the two arrays may be
          // laid out differently in memory.
          char *p = a.address + x * a.cursor[0].step + y * a.cursor[1].step;
          const char *q = d.address + x * d.cursor[0].step + y * d.cursor[1].step;
          for (int c = 0; c < 3; ++c)
            SetdRGB16Word(
                p, c,
                static_cast<uint16_t>(std::max(0, int(dRGB16Word(p, c)) - int(dRGB16Word(q, c)))));
        }
    }
    StarList frame;
    if (const char *error = MatchFrame(view_, frame, image, match, nullptr)) {
      MsgBoxCentered(this, error, kAttention, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    // Two stars are the least that fix shift, rotation and scale.
    if (match.result.transform.N_ok < 2) {
      MsgBoxCentered(this, kFewStars, kAttention, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    // Up to here the entry is untouched, so a failed match leaves its former alignment in place.
    e->alignment.transform = match.result.transform;
    e->subCount = frame.subCount;
    e->starCount = frame.StoredCount();
    e->meanFwhm = frame.meanFwhm;
    e->meanEccentricity = frame.meanEccentricity;
    e->meanAngle = frame.meanAngle;
    e->deformation = frame.deformation;
    e->drift = frame.drift;
    StoreMasterStats(view_);
    // The prediction has to come first; the exchange then brings the predicted positions into the
    // views.
    views_.PredictAll(match.result);
    views_.ExchangePositions();
    MoveView(-1, 0, 0, 0);
    adjusted_ = true;
  } catch (const std::exception &) {
    view_.ShowImageError(nullptr);
  }
}

void AlignDialog::CmStarMatchNew() {
  // With true the settings are asked for again; only if that succeeds does the match follow, which
  // itself calls AutoMatch without this request.
  if (position_ < 0 || !(view_.AutoMatch(true, AutoMatchFromManual, &master_) & 0xFF))
    return;
  CmStarMatch();
}

// ---- commands -----------------------------------------------------------------------------

int AlignDialog::FocusedEdit() {
  Window *f = Window::GetFocus();
  for (int id : kEditIds)
    if (f && f == GetControl(id))
      return id;
  return 0;
}

void AlignDialog::CmAccept() {
  if (Stopped())
    return;
  Accept(1);
}

void AlignDialog::CmOk() {
  // Enter in an edit belongs to the edit; a second Enter, with the focus on the accept button,
  // takes the image.
  if (const int id = FocusedEdit()) {
    GetControl(id)->SendMessage(HEM_KEY, VK_RETURN, 0);
    return;
  }
  if (Window *w = GetControl(kAlAccept))
    w->SetFocus();
  CmAccept();
}

void AlignDialog::CmDiscard() {
  if (Stopped())
    return;
  // The positions are stored all the same, only the image ends up unmarked; CmKeep is the command
  // that leaves the alignment alone.
  Accept(0);
}

void AlignDialog::CmKeep() {
  if (Stopped())
    return;
  DiscardUnchanged();
}

void AlignDialog::CmPreview() { UpdatePreview(false); }

void AlignDialog::CmFlag(int id) {
  // The bit follows from the distance to the first box, so the ids of the boxes and the flag bits
  // must keep the same order.
  settings_.SetFlag(static_cast<uint16_t>(1u << (id - kAlFlagFirst)),
                    IsDlgButtonChecked(*this, id) == BST_CHECKED);
  StoreSettings();
}

void AlignDialog::CmExclusiveFlag(int id) {
  // The flag has to be stored before the boxes are enabled or disabled from it.
  CmFlag(id);
  if (!(settings_.flags & ManualAlignSettings::FlagLockMarked))
    CheckDlgButton(*this, 19449, BST_UNCHECKED);
  ApplyExclusion();
}

void AlignDialog::CmPadFlag(int id) {
  if (views_.Count() < 2)
    return;
  CmFlag(id);
  for (int a : {kAlUp2, kAlDown2, kAlLeft2, kAlRight2})
    if (Window *w = GetControl(a))
      w->Enable(true);
  // The option of box 19451 makes sense only with rotation, so its box follows this one.
  if (id == 19452)
    if (Window *w = GetControl(19451))
      w->Enable(settings_.flags & ManualAlignSettings::FlagRotation);
  UpdateTexts();
}

void AlignDialog::CmPadHelp() { ContextHelp(GetControl(kAlPadHelp)); }

// The positive count asks for the centroid search whatever the option says; the two commands below
// go by the option.
void AlignDialog::CmCentroid() { MoveView(0, 0, 0, SearchCount()); }

void AlignDialog::CmCentreOne() {
  const int n =
      (settings_.flags & ManualAlignSettings::FlagCentroid) ? SearchCount() : -SearchCount();
  // 8 is added for the Ctrl key, as with the arrows and with dragging; the low part names the
  // view.
  MoveView(GetKeyState(VK_CONTROL) < 0 ? 8 : 0, 0, 0, n);
}

void AlignDialog::CmCentreTwo() {
  const int n =
      (settings_.flags & ManualAlignSettings::FlagCentroid) ? SearchCount() : -SearchCount();
  MoveView(1, 0, 0, n);
}

void AlignDialog::CmExchange() {
  try {
    views_.ExchangePositions();
  } catch (const std::exception &) {
    view_.ShowImageError(nullptr);
    return;
  }
  adjusted_ = true;
  UpdateTexts();
  RepaintViews();
}

void AlignDialog::CmArrow(int id) {
  // The order must agree with the command numbers from kAlLeft to kAlDown, since the difference is
  // the index.
  static const int kKeys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};
  if (const int edit = FocusedEdit()) {
    GetControl(edit)->SendMessage(HEM_KEY, static_cast<WParam>(kKeys[id - kAlLeft]), 0);
    return;
  }
  // Steps are in 1/256 pixel, so 256 is a whole one. Up counts as positive y.
  const int32_t r = views_.ResolutionStep();
  const int f = GetKeyState(VK_CONTROL) < 0 ? 8 : 0;
  switch (id) {
  case kAlUp:
    MoveView(f, 0, r, 0);
    break;
  case kAlDown:
    MoveView(f, 0, -r, 0);
    break;
  case kAlLeft:
    MoveView(f, -r, 0, 0);
    break;
  default:
    MoveView(f, r, 0, 0);
    break;
  }
}

void AlignDialog::CmArrowTwo(int id) {
  if (views_.Count() < 2)
    return;
  const int32_t r = views_.ResolutionStep();
  switch (id) {
  case kAlUp2:
    MoveView(1, 0, r, 0);
    break;
  case kAlDown2:
    MoveView(1, 0, -r, 0);
    break;
  case kAlLeft2:
    MoveView(1, -r, 0, 0);
    break;
  default:
    MoveView(1, r, 0, 0);
    break;
  }
}

void AlignDialog::CmWholePixel(int id) {
  const int dw = DisplayWidth(0), dh = DisplayHeight(0);
  // Ten resolution steps, cut to whole pixels: a step of 256 gives 10, 128 gives 5 and 64 gives 2.
  const int k = (views_.ResolutionStep() * 10) >> 8;
  int a = 0, b = 0;
  switch (id) {
  case kAlHome:
    a = -dw;
    break;
  case kAlEnd:
    a = dw;
    break;
  case kAlPageUp:
    b = dh;
    break;
  case kAlPageDown:
    b = -dh;
    break;
  case kAlCtrlUp:
    b = k;
    break;
  case kAlCtrlDown:
    b = -k;
    break;
  case kAlCtrlLeft:
    a = -k;
    break;
  case kAlCtrlRight:
    a = k;
    break;
  case kAlCtrlHome:
    // Division truncates towards zero, so both directions cover the same distance for odd sizes
    // too: 101 gives 50 and -50.
    a = dw / -2;
    break;
  case kAlCtrlEnd:
    a = dw / 2;
    break;
  case kAlCtrlPageUp:
    b = dh / 2;
    break;
  case kAlCtrlPageDown:
    b = dh / -2;
    break;
  default:
    return;
  }
  try {
    if (!views_.MoveWholePixels(a, b))
      return;
  } catch (const std::exception &) {
    view_.ShowImageError(nullptr);
    return;
  }
  adjusted_ = true;
  UpdateTexts();
  RepaintViews();
}

void AlignDialog::CmListStep(int id) {
  if (!listBox_)
    return;
  // Before the first or after the last line no origin is found, and the command does nothing.
  const int line = listBox_->GetSelIndex() + (id == kAlNextLine ? 1 : -1);
  const int p = AlignLinePosition(list_, line);
  const int i = p >= 0 ? list_.FindByOrigin(p) : -1;
  if (i < 0 || i == index_)
    return;
  position_ = i == list_.master ? -2 : p;
  index_ = i;
  ShowImage(2);
}

void AlignDialog::CmAddImages() {
  if (CanClose())
    EndDialog(IDOK);
}

void AlignDialog::CmClose() {
  // After a change of master the dialog must go even if CanClose refuses, because its references
  // belong to the old master.
  if (CanClose() || result_ == 2)
    EndDialog(IDCANCEL);
}

void AlignDialog::CmCancel() {
  // The first Cancel during a run only ends the run. Otherwise, unlike CmClose, it leaves without
  // asking about an unaccepted shift, but still keeps the settings and the place in the list.
  if (runMode_ != 0) {
    runMode_ = -1;
    if (result_ != 2)
      return;
  }
  SetSpareIndex();
  StoreSettings();
  EndDialog(IDCANCEL);
}

void AlignDialog::SetSpareIndex() {
  // One less than the position, as Step advances before it looks: from position 4, 3 is stored and
  // the next opening begins at 4 again.
  list_.spareIndex = (position_ == -2 ? list_.MasterOrigin() : position_) - 1;
}

bool AlignDialog::CanClose() {
  // Closing during a run only requests its end; the user has to close again afterwards.
  if (runMode_ != 0) {
    runMode_ = -1;
    return false;
  }
  if (adjusted_ && result_ == 0 && position_ >= 0)
    if (ImageListEntry *e = CurrentEntry()) {
      // The positions are written into a copy, so a search that ended where it began raises no
      // question, and answering No leaves the entry as it was.
      ImageAlignment a = e->alignment;
      views_.PositionsToAlignment(a);
      const ImageAlignment &s = e->alignment;
      const bool differs = a.dx != s.dx || a.dy != s.dy || a.angle != s.angle || a.scale != s.scale;
      // A result worse than the last run's limit is not offered for saving.
      if (differs && views_.TotalMatch() <= runLimit_) {
        switch (MsgBoxEx(this, 0, kEndQuestion, kEndCaption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDCANCEL:
          return false;
        case IDYES:
          // Accept also steps on to the next image, so the place stored below is that of the next
          // one.
          Accept(1);
          break;
        default:
          break;
        }
      }
    }
  SetSpareIndex();
  StoreSettings();
  return true;
}

LResult AlignDialog::EvCommandNotice(const Message &m) {
  const int id = LowWord(m.wParam);
  const int code = HighWord(m.wParam);
  if (code == HEN_CHANGED) {
    // The background and level edits have consecutive ids and are treated alike: references and
    // current image are both drawn anew with the changed mapping.
    if (id >= kAlBackgroundFirst && id < kAlLevelFirst + 3) {
      StoreSettings();
      views_.RenderReferences();
      ShowImage(0);
      RepaintViews();
    } else if (id == kAlGain) {
      // The new gain must reach the entry first, because ShowImage reads it back from there and
      // would otherwise restore the old one.
      if (position_ != -1)
        if (ImageListEntry *e = CurrentEntry())
          e->alignment.preamp = static_cast<float>(gain_);
      if (const ImageListEntry *m = list_.MasterEntry())
        views_.SetMasterGain(m->alignment.preamp);
      views_.RenderReferences();
      ShowImage(0);
      UpdatePreview(true);
    } else {
      StoreSettings();
    }
    return 0;
  }
  if (id == kAlMethodGroup) {
    // Stored first, since StoreSettings reads the value the group writes; after that the match
    // values are computed afresh, as they depend on the method.
    method_->Store();
    StoreSettings();
    views_.RenderReferences();
    views_.EvaluateAll();
    UpdateTexts();
    return 0;
  }
  if (id == kAlResolutionGroup) {
    int k = code;
    // A pixel step above 256 forces the first choice without storing it, so the user's preference
    // is kept for other images.
    if (views_.PixelStep() > 256)
      k = 0;
    else {
      resolutionValue_ = static_cast<int16_t>(k);
      StoreSettings();
    }
    views_.SetResolution(k);
    if (Window *w = GetControl(kAlInterpRadius))
      w->Enable(k != 0 && views_.PixelStep() == 256);
    return 0;
  }
  if (id == kAlList && code == LBN_SELCHANGE) {
    // Takes the same way as a choice reported by the list itself, so both behave alike.
    if (listBox_)
      SendMessage(kMsgAlignList, AlignListChosen, listBox_->GetSelIndex());
    return 0;
  }
  return 0;
}

LResult AlignDialog::EvPicture(const Message &m) {
  // Bits 0 to 3 hold the action, 4 and 5 the picture and 8 the view; the Ctrl flag is tested
  // separately.
  const unsigned code = static_cast<unsigned>(m.wParam);
  const int v = (code >> 8) & 1;
  const int k = (code >> 4) & 3;
  const int action = code & 15;
  if (v >= views_.Count())
    return 0;
  SubFieldView &view = views_.View(v);
  if (action == kPictureDoubleClick && k == 2) {
    ShowWhole(v, 2);
    if (pictures_[v][2])
      InvalidateRect(*pictures_[v][2], nullptr, false);
    return 0;
  }
  if (action != 0 || !m.lParam)
    return 0;
  // lParam points to the two drag distances of the picture window, in 1/256 display pixels; what
  // is subtracted here counts as used up.
  int32_t *acc = reinterpret_cast<int32_t *>(m.lParam);
  if (!view.showWhole) {
    // Screen y grows downwards, hence the sign. At zoom 4, a drag of 2 display pixels (512) is a
    // shift of 128, half an image pixel.
    const int32_t ox = ToImage(acc[0], view.zoom), oy = ToImage(-acc[1], view.zoom);
    const int32_t x0 = view.posX, y0 = view.posY;
    MoveView(v | ((code & kPictureCtrl) ? 8 : 0), ox, oy, 0);
    // Only the way the view really went is taken off, so a shift that was rounded or limited
    // leaves its remainder for the next message.
    acc[0] -= ToDisplay(x0 - view.posX, view.zoom);
    acc[1] -= ToDisplay(view.posY - y0, view.zoom);
    return 0;
  }
  const ::Dib *cur = views_.Current();
  if (!cur)
    return 0;
  const int W = cur->width, H = cur->height;
  const int dw = DisplayWidth(v), dh = DisplayHeight(v);
  const float ex = acc[0] / 256.0f, ey = acc[1] / 256.0f;
  // In the whole-image display the drag is a fraction of the picture's size. With W 4000, dw 200,
  // a view 100 wide and 10 pixels dragged, X is (2000 - 200 - 50) * 256. The distances are not
  // reduced here.
  const int32_t X = (W / 2 - static_cast<int32_t>(std::trunc(W * ex)) / dw - view.width / 2) * 256;
  const int32_t Y = (static_cast<int32_t>(std::trunc(H * ey)) / dh + H / 2 - view.height / 2) * 256;
  try {
    // With rotation in use the second view is taken along by the same offset, unless Ctrl is held.
    // It must be placed first, because the offset needs the old position of the first view.
    if (!(code & kPictureCtrl) && v == 0 && views_.Count() == 2 &&
        (settings_.flags & ManualAlignSettings::FlagRotation)) {
      SubFieldView &o = views_.View(1);
      views_.Place(1, o.posX + X - view.posX, o.posY + Y - view.posY, 0, true);
    }
    views_.Place(v, X, Y, 0, false);
  } catch (const std::exception &) {
    view_.ShowImageError(nullptr);
    return 0;
  }
  adjusted_ = true;
  UpdateTexts();
  RepaintViews();
  return 0;
}

bool AlignDialog::PreProcessMessage(const Message &m) {
  // The dialog's own keys come before the usual handling, which would use arrows and Enter for
  // moving between controls.
  if (!keys_.Empty() && keys_.Translate(*this, m))
    return true;
  return HDialog::PreProcessMessage(m);
}

std::optional<LResult> AlignDialog::Respond(const Message &m) {
  static const ResponseTable<AlignDialog> table{
      OnCommand(kAlAccept, &AlignDialog::CmAccept),
      OnCommand(IDOK, &AlignDialog::CmOk),
      OnCommand(kAlDiscard, &AlignDialog::CmDiscard),
      OnCommand(kAlKeepMenu, &AlignDialog::CmKeep),
      OnCommand(kAlAutoLimit, &AlignDialog::CmAutoLimit),
      OnCommand(kAlLimitRun, &AlignDialog::CmLimitRun),
      OnCommand(kAlStarMatch, &AlignDialog::CmStarMatch),
      OnCommand(kAlStarMatchNew, &AlignDialog::CmStarMatchNew),
      OnCommand(kAlPreview, &AlignDialog::CmPreview),
      OnCommand(kAlPreviewWhole, &AlignDialog::CmPreview),
      OnCommand(19448, &AlignDialog::CmFlag),
      OnCommand(19450, &AlignDialog::CmFlag),
      OnCommand(19453, &AlignDialog::CmFlag),
      OnCommand(19454, &AlignDialog::CmFlag),
      OnCommand(19456, &AlignDialog::CmFlag),
      OnCommand(19457, &AlignDialog::CmFlag),
      OnCommand(19449, &AlignDialog::CmExclusiveFlag),
      OnCommand(19455, &AlignDialog::CmExclusiveFlag),
      OnCommand(19451, &AlignDialog::CmPadFlag),
      OnCommand(19452, &AlignDialog::CmPadFlag),
      OnCommand(kAlPadHelp, &AlignDialog::CmPadHelp),
      OnCommand(kAlCentroid, &AlignDialog::CmCentroid),
      OnCommand(kAlCentreOne, &AlignDialog::CmCentreOne),
      OnCommand(kAlCentreTwo, &AlignDialog::CmCentreTwo),
      OnCommand(kAlExchange, &AlignDialog::CmExchange),
      OnCommandRange(kAlLeft, kAlDown, &AlignDialog::CmArrow),
      OnCommandRange(kAlLeft2, kAlDown2, &AlignDialog::CmArrowTwo),
      OnCommandRange(kAlHome, kAlPageDown, &AlignDialog::CmWholePixel),
      OnCommandRange(kAlCtrlHome, kAlCtrlDown, &AlignDialog::CmWholePixel),
      OnCommandRange(kAlNextLine, kAlPreviousLine, &AlignDialog::CmListStep),
      OnCommand(kAlAddImages, &AlignDialog::CmAddImages),
      OnCommand(kAlClose, &AlignDialog::CmClose),
      OnCommand(IDCANCEL, &AlignDialog::CmCancel),
      OnMessage(WM_TIMER, &AlignDialog::EvTimer),
      OnMessage(kMsgPictureNotice, &AlignDialog::EvPicture),
      OnMessage(kMsgAlignList, &AlignDialog::EvList),
  };
  // Codes 0 and 1 are button clicks and accelerators, which belong to the table. Notices must be
  // caught before it, as the table would take them for commands.
  if (m.msg == WM_COMMAND && HighWord(m.wParam) != 0 && HighWord(m.wParam) != 1) {
    // Notices of edits, groups and the list (button clicks come as code 0).
    const int id = LowWord(m.wParam);
    if ((id >= kAlBackgroundFirst && id <= kAlInterpRadius) || id == kAlGain || id == kAlLimit ||
        id == kAlStopAbove || id == kAlMethodGroup || id == kAlResolutionGroup || id == kAlList)
      return EvCommandNotice(m);
  }
  // For the groups the code is the number of the chosen button, so 0 and 1 are valid choices here
  // and must not be mistaken for clicks.
  if (m.msg == WM_COMMAND &&
      (LowWord(m.wParam) == kAlMethodGroup || LowWord(m.wParam) == kAlResolutionGroup ||
       (LowWord(m.wParam) == kAlList && HighWord(m.wParam) == LBN_SELCHANGE)))
    return EvCommandNotice(m);
  if (auto r = table.Find(*this, m))
    return r;
  // The list's owner drawing goes to the list.
  if (listBox_ && static_cast<int>(m.wParam) == kAlList && m.lParam != 0) {
    if (m.msg == WM_MEASUREITEM) {
      listBox_->MeasureItem(*reinterpret_cast<MeasureItemInfo *>(m.lParam));
      return 1;
    }
    if (m.msg == WM_DRAWITEM) {
      listBox_->DrawItem(*reinterpret_cast<const DrawItemInfo *>(m.lParam));
      return 1;
    }
  }
  return HDialog::Respond(m);
}

// ---- the sub-field check of the command ---------------------------------------------------

SubFieldCheck CheckSubField(const SubField *field, int32_t width, int32_t height) {
  // Without a field or a defined x axis the result stays undefined, and SubFieldOutsideMessage
  // ignores it.
  SubFieldCheck c;
  if (!field || !field->axis[0].IsDefined())
    return c;
  c.defined = true;
  const SubFieldAxis &x = field->axis[0], &y = field->axis[1];
  const int64_t step = std::max(1, x.step);
  // Computed in 64 bits so that extreme starts do not overflow. At least one whole step must fit
  // to the right of the start.
  const int64_t columns = (int64_t{width} - x.start) / step;
  c.outside = y.start >= height || columns < 1 || x.start < 0 || y.start < 0;
  if (!c.outside) {
    // An axis that runs to the end counts as 0 long here and so cannot reach beyond the edge.
    // Width 1000, start 900, count 200 and step 1 give 1100, which is partly outside.
    const int64_t xEnd =
        int64_t{x.start} + int64_t{x.count == SubFieldAxis::kToEnd ? 0 : x.count} * step;
    const int64_t yStep = std::max(1, y.step);
    const int64_t yEnd =
        int64_t{y.start} + int64_t{y.count == SubFieldAxis::kToEnd ? 0 : y.count} * yStep;
    // Reaching beyond the right edge, and (not asked by the check itself) below the bottom edge.
    c.partly = xEnd > width || yEnd > height;
  }
  return c;
}

std::string SubFieldOutsideMessage(const SubFieldCheck (&check)[2], bool &information) {
  const bool out1 = check[0].defined && (check[0].outside || check[0].partly);
  const bool out2 = check[1].defined && (check[1].outside || check[1].partly);
  information = false;
  // An empty text tells the caller that there is nothing to report.
  if (!out1 && !out2)
    return {};
  std::string text = "Achtung: Ausschnitt ";
  if (out1)
    text += "1 ";
  if (out1 && out2)
    text += "+ ";
  if (out2)
    text += "2 ";
  // With both crops concerned the text reads "Ausschnitt 1 + 2 liegen", with one "Ausschnitt 2
  // liegt".
  text += (out1 && out2) ? "liegen" : "liegt";
  bool anyWhole = false, anyPartly = false;
  for (const SubFieldCheck &c : check)
    if (c.defined) {
      anyWhole = anyWhole || c.outside;
      anyPartly = anyPartly || (!c.outside && c.partly);
    }
  // If the crops concerned lie wholly outside and none partly, no adverb is added.
  if (anyWhole && anyPartly)
    text += " ganz oder teilweise";
  else if (anyPartly)
    text += " teilweise";
  text += " außerhalb des Masters!";
  // Set as soon as one crop lies wholly outside, even when the other is only cut off.
  information = anyWhole;
  return text;
}
