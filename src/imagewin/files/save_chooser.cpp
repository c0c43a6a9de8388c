// The save chooser "Bild(er) speichern als:" of the image window (project, image edit, picture,
// dark and flat master), the picture save with raw data and Bayer coding, and the script's save
// request.

#include "imagewin/files/save_chooser.h"

#include "image/decode/load_context.h"
#include "image/edit/image_edit_ops.h"
#include "image/files/image_save.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/postproc/bayer_pattern_dialog.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/shell_ids.h"

#include <cstring>
#include <new>
#include <string>
#include <strings.h>

using namespace platform;

namespace {

constexpr uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr int kImageGroup = 6;
constexpr int kProjectSave = 7117;
constexpr int kProjectSaveAs = 7118;
// The save requests' mode choice: an existing file is replaced after the dialog's question.
constexpr int kReplaceMode = 1;
// Goes between the name part and the extension when the proposed name would otherwise be that of a
// source file; see ProposeProcessedName.
constexpr const char *kProcessedSuffix = "_bearbeitet";

const int kRenderDefault = 0; // not a null pointer: picks the rendering into a new image

// The ids run without gaps in the order of the radio and check masks: radio index k has id
// kSaveChooserGroupId + 1 + k, and check box k has kSaveChooserCheckId + k. Adding or moving an
// entry means changing the masks and the counts in SaveChooser too. WS_GROUP on the first radio
// button and on the first check box bounds the set in which the automatic radio buttons switch
// each other off.
const ControlSpec kControls[] = {
    {ControlKind::Button, kSaveChooserGroupId, "Speichern als", DluRect(7, 4, 214, 76),
     BS_GROUPBOX},
    {ControlKind::Button, kSaveChooserGroupId + 1, "&Projekt (*.qpr)", DluRect(15, 16, 198, 10),
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kSaveChooserGroupId + 2, "&Bildbearbeitung (*.qim)",
     DluRect(15, 28, 198, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, kSaveChooserGroupId + 3, "&Grafik (des aktuellen Bildausschnitts)",
     DluRect(15, 40, 198, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, kSaveChooserGroupId + 4, "&Dark (Master-Dark auslagern)",
     DluRect(15, 52, 198, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, kSaveChooserGroupId + 5, "&Flat (Master-Flat auslagern)",
     DluRect(15, 64, 198, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, kSaveChooserCheckId, "G&esamtes Rohbild (statt Ausschnitt)",
     DluRect(15, 86, 206, 10), BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kSaveChooserCheckId + 1, "Pixelge&wichte im Alpha-Kanal speichern",
     DluRect(15, 98, 206, 10), BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Button, kSaveChooserCheckId + 2, "&Rohdaten des Bildes",
     DluRect(15, 110, 206, 10), BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Button, kSaveChooserCheckId + 3, "Als Ba&yerbild speichern",
     DluRect(15, 122, 206, 10), BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Button, kSaveChooserCheckId + 4, "&auslagern und aus Datei wieder laden",
     DluRect(15, 134, 206, 10), BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Button, kSaveChooserSaveId, "&Speichern", DluRect(7, 152, 60, 14),
     BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kSaveChooserSaveId + 1, ">   ... speichern &unter",
     DluRect(73, 152, 84, 14), kButton},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(163, 152, 58, 14), kButton},
};

// A grey mosaic of an RGB image for the code of array row 0: each site keeps the value of its
// colour in all three words.
bool MakeBayerMosaic(const Arry &source, Arry &target, int code) {
  // The encoding works in place on a copy, so the source keeps its colours. Dimension 1 holds the
  // rows, and their number is needed to turn the code of array row 0 into the one BayerEncode is
  // given.
  if (source.Rank() != 2)
    return false;
  target.CopyFrom(source, 0);
  const int32_t rows = static_cast<int32_t>(target.DimSize(1));
  return BayerEncode(target, PictureBayerCode(code & 3, rows)) >= 0;
}

} // namespace

// The static local runs its initialiser on the first call only, so the dialog is added to the
// module once however often the chooser opens. Later calls just return the id.
int RegisterSaveChooserResources() {
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kSaveChooserDialog,
                                       "Bild(er) speichern als:",
                                       {},
                                       {228, 173},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kSaveChooserDialog;
}

// Bit k enables radio button k. Project and image edit (3 = bits 0 and 1) are on in every case; a
// display and a flat without a dark give 3 + 4 + 16 = 23.
uint32_t ChooserRadioMask(bool display, bool dark, bool flat) {
  return 3u | (display ? 4u : 0u) | (dark ? 8u : 0u) | (flat ? 16u : 0u);
}

// Without a display no box can be ticked. Weights are offered only for data that are not Bayer
// coded, and the whole-image box only while a sub-field is active, since otherwise there is no
// section to choose against.
uint32_t ChooserCheckMask(bool display, bool subField, bool weights, bool bayer) {
  if (!display)
    return 0;
  return SaveCheckRaw | SaveCheckBayer | SaveCheckReload | (subField ? SaveCheckWhole : 0u) |
         (weights && !bayer ? SaveCheckWeights : 0u);
}

// Keeps the last choice while its button is still enabled. With radios = 7, a remembered 3 tests
// bit 8, which is not set, and falls back to the graphic because bit 4 is. The sign test must come
// first, as a shift by a negative count is undefined.
int ChooserSelection(int selection, uint32_t radios) {
  if (selection >= 0 && (radios & (1u << selection)))
    return selection;
  return (radios & 4u) ? SaveChoiceGraphic : SaveChoiceProject;
}

void BitmapView::SaveChooserMasks(uint32_t &radios, uint32_t &checks) {
  const bool display = display_ != nullptr;
  radios = ChooserRadioMask(display, dark_.dark.HasImage(), masters_[MasterFlat].HasImage());
  checks = ChooserCheckMask(display, HasActiveSubField(), hasWeights_,
                            (settingsInUse_->decodeMode & DsModeBayer) != 0);
}

void BitmapView::SaveChooser() {
  // The options live in the view, so the radio choice and the ticks carry over to the next call.
  // The masks are worked out anew each time because display, masters and sub-field may have
  // changed since.
  AutoOptions &o = saveOptions_;
  SaveChooserMasks(o.radioEnable, o.checkEnable);
  o.firstButton = kSaveChooserSaveId;
  o.firstCheck = kSaveChooserCheckId;
  o.checkCount = 5;
  o.firstRadio = kSaveChooserGroupId;
  o.radioCount = 5;
  o.radioIndex = static_cast<int16_t>(ChooserSelection(o.radioIndex, o.radioEnable));
  // Cleared because the options outlast the dialog: the number of the button pressed last time
  // must not be taken for a new answer.
  o.result = 0;
  AutoDialog(this, DialogInfo{0, RegisterSaveChooserResources(), nullptr, nullptr}, o).RunModal();
  const int r = o.result;
  if (r <= 0)
    return;
  // From here r is 1 for plain saving and greater than 1 for saving under a new name.
  switch (o.radioIndex) {
  case SaveChoiceProject:
    // The project is not saved here; the main window gets the same kind of command as from a menu.
    SendToMainWindow(this, WM_COMMAND, r == 1 ? kProjectSave : kProjectSaveAs, 0, kToClient);
    break;
  case SaveChoiceEdit:
    SaveEdit(r > 1, 0, r > 1);
    break;
  case SaveChoiceGraphic:
    // A tick can remain from an earlier call although its box is now disabled. Masking with
    // checkEnable keeps such a tick from taking effect.
    SaveGraphic(o.checkBits & o.checkEnable, r);
    break;
  case SaveChoiceDark:
  case SaveChoiceFlat:
    SaveMasterFile(o.radioIndex == SaveChoiceDark ? MasterDark : MasterFlat, r > 1);
    break;
  default:
    break;
  }
}

// Steers the proposal away from the files the image came from. If the name equals madeFrom_ or
// that of a list entry, compared exactly and with case, "m31.fit" becomes "m31_bearbeitet" plus
// the extension of the chosen type. Any other name, such as one the user already picked for a
// result, stays as it is.
void BitmapView::ProposeProcessedName(FName &name, const char *const *extensions, int count) const {
  const std::string current = name.Text();
  bool source = !current.empty() && current == madeFrom_;
  for (int i = 0; i < list_.Size() && !source; ++i)
    if (const ImageListEntry *e = list_.Entry(i))
      source = e->name == current;
  if (!source)
    return;
  // The filter index counts from 1 and the table from 0; an index outside the table takes the
  // first extension.
  const int type = name.FilterIndex();
  const char *ext = type >= 1 && type <= count ? extensions[type - 1] : extensions[0];
  name.SetExternal(nullptr);
  name.Set(current.c_str(), 0x01);
  name.SetExtension(nullptr);
  const std::string stem = name.NamePart();
  name.SetNamePart((stem + kProcessedSuffix).c_str());
  name.SetExtension(ext);
}

bool BitmapView::SaveMasterFile(int kind, bool) {
  // Always through the save dialog, with the weight in the proposed name.
  return SaveMaster(kind);
}

// Picks one of three sources: the loaded data as they are (raw, grey or Bayer), a mosaic made from
// the rendered picture, or a null image when neither raw nor Bayer is ticked. Returns 1 after a
// save, 0 when the pattern question is dismissed and -1 on failure; a result of 0 or less from the
// save call is passed on unchanged.
int BitmapView::SaveGraphic(uint32_t checks, int) {
  std::string text;
  InfoTextInto(text, nullptr, 15);
  const DecodeSettings &s = *settingsInUse_;
  const int pattern = (s.decodeMode & DsModePatternMask) >> DsModePatternShift;
  const bool bayerData = (s.decodeMode & DsModeBayer) != 0;
  // Grey data go out in one plane; a one-channel file's image only while its planes agree, as
  // the window may show a data set in its place.
  const Arry *shown = CurrentImageConst();
  const bool monoData = HoldsGreyData() && ((fileFormat_ & ImgFmtMonochrome) ||
                                            (shown && CountNonZeroGrey(*shown) >= 0));
  ImageSaveRequest request;
  request.preselection = kReplaceMode;
  // This array and the mosaic below are declared outside the branches because image may point to
  // either of them until the save call has returned.
  Arry limited;
  const Arry *image = nullptr;
  auto currentImage = [&]() -> const Arry * {
    const Arry *c = CurrentImageConst();
    if (!c)
      return nullptr;
    const ArryRange *r = (checks & SaveCheckWhole) ? nullptr : SubFieldRange();
    if (!r)
      return c;
    // The section is set on a local array, so the image in the window keeps its full range. r[0]
    // limits the columns and r[1] the rows.
    limited.Clear();
    limited.Assign(*c, Arry::CopyShare);
    limited.SetRange(r[0], 0);
    limited.SetRange(r[1], 1);
    return &limited;
  };
  Arry mosaic;
  int result = 0;
  try {
    // Raw is tested before Bayer, so with both ticked, data that are already Bayer coded or grey
    // go out unrendered. Raw colour data reach the last branch and are saved without format flags.
    if ((checks & SaveCheckRaw) && (bayerData || monoData)) {
      image = currentImage();
      if (monoData) {
        text += " - monochrom\r\n";
        request.flags = SaveReqGrey;
      } else {
        text += " - als Bayerbild\r\n";
        // The pattern code sits in bits 8 and 9 of the flags: code 2 adds 0x200. The reload below
        // reads it back from there.
        request.flags = SaveReqBayer | (static_cast<uint32_t>(pattern) << 8);
      }
    } else if (checks & SaveCheckBayer) {
      if (bayerData) {
        image = currentImage();
        text += " - als Bayerbild\r\n";
        request.flags = SaveReqBayer | (static_cast<uint32_t>(pattern) << 8);
      } else {
        std::unique_ptr<Arry> rendered = RenderImage(kRenderDefault);
        if (!rendered) {
          MsgBoxEx(this, 0, "Fehler beim Berechnen des Bildes!", nullptr, MB_OK | MB_ICONERROR);
          return -1;
        }
        const int32_t rows = static_cast<int32_t>(rendered->DimSize(1));
        const int32_t shownCode =
            (settingsInUse_->decodeMode & DsModePatternMask) >> DsModePatternShift;
        // The settings hold the code of row 0, while the dialog speaks of the top row.
        // PictureBayerCode serves for both directions, here and again on the answer, so it has to
        // remain its own inverse.
        const int index =
            AskBayerPattern(this, PictureBayerCode(shownCode, rows), nullptr, rows & 1);
        // Leaving here comes before infoText_ and imageName_ are touched, so a dismissed question
        // changes neither.
        if (index < 0)
          return 0;
        // The chooser names the rows at the top; the file gets the code of row 0.
        const int chosen = PictureBayerCode(index, rows);
        if (!MakeBayerMosaic(*rendered, mosaic, chosen)) {
          MsgBoxEx(this, 0, "Fehler beim Berechnen des Bildes!", nullptr, MB_OK | MB_ICONERROR);
          return -1;
        }
        image = &mosaic;
        text += " - Bayer-kodiert (";
        text += BayerIndexName(index);
        text += ").\r\n";
        request.flags = SaveReqBayer | (static_cast<uint32_t>(chosen) << 8);
      }
    } else if (checks & SaveCheckRaw) {
      image = currentImage();
    }
    infoText_ = text;
    ProposeProcessedName(imageName_, kSaveImageExtensions, 8);
    if (checks & SaveCheckWeights)
      result = ExportWithWeights(*this, imageName_, request.preselection, image, text.c_str());
    else
      result = SaveImageAs(*this, imageName_, &request, image, text.c_str());
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
    return -1;
  }
  if (result <= 0)
    return result;
  // A null image means the rendered picture was saved, which decides how much of the settings and
  // masters is reset.
  if (checks & SaveCheckReload)
    ReloadFromSaved(image == nullptr, (request.flags & SaveReqBayer) != 0,
                    static_cast<int>((request.flags >> 8) & 3), text);
  return 1;
}

// Makes the file just saved the only list entry and shows it as the new master. If the user
// declines to give up an active list, the saved file remains but the window is left as it was.
void BitmapView::ReloadFromSaved(bool rendered, bool bayer, int pattern, const std::string &text) {
  if (list_.active && list_.Size() > 0 && !ConfirmListOverwrite())
    return;
  // A rendered picture already contains the settings and the corrections, so both are reset;
  // otherwise they would be applied a second time. In the other case the settings, dark, bias and
  // flat stay in force and only the bad-pixel image goes.
  if (rendered) {
    const DecodeSettings fresh;
    settings_ = fresh;
    for (int k : {MasterDark, MasterBias, MasterBadpixel, MasterFlat})
      Master(k).ClearImage();
  } else {
    masters_[MasterBadpixel].ClearImage();
  }
  if (const ArryRange *r = SubFieldRange())
    OffsetAreas(r[0].start, r[1].start);
  const std::string saved = imageName_.Text();
  list_.Clear();
  list_.AppendEntry(saved.c_str());
  list_.master = 0;
  list_.active = 1;
  ResetForNewImage();
  SetImageSource(1);
  if (ShowMaster(true)) {
    RecentLists::Instance().Add(kImageGroup, saved.c_str());
    SaveSettings(2);
    // Has to follow ShowMaster, because loading an entry writes decodeMode itself. The pattern is
    // the one the file was saved with.
    settings_.decodeMode =
        bayer ? static_cast<uint16_t>((settings_.decodeMode & ~DsModePatternMask) | DsModeBayer |
                                      (pattern << DsModePatternShift))
              : static_cast<uint16_t>(settings_.decodeMode & ~DsModeBayer);
    AppendHistory("\r\n\r\n - ausgelagert aus:\r\n\r\n");
  }
  AppendHistory(text.c_str());
  UpdateTitle();
}

// Selector 1 saves the dark master and 2 the flat; any other value saves the picture. The name
// comes from the script, and no pattern question is asked on the way that builds a mosaic.
int BitmapView::ScriptSaveImage(const char *name, const ScriptSave &request) {
  if (request.selector == 1 || request.selector == 2) {
    const int kind = request.selector == 1 ? MasterDark : MasterFlat;
    CalibMaster &m = Master(kind);
    if (!m.HasImage())
      return 0;
    // A copy of the directory's name object, so the script's file name does not replace the one
    // kept for the dialogs.
    FName target = kind == MasterFlat ? flatDir_ : corrDir_;
    target.Set(name, 0x14);
    Arry limited;
    const Arry *image = &m.image;
    // Option 0x80 limits the save to the sub-field; without a sub-field the whole master is
    // written.
    if (request.options & 0x80)
      if (const ArryRange *r = SubFieldRange()) {
        limited.Assign(m.image, Arry::CopyShare);
        limited.SetRange(r[0], 0);
        limited.SetRange(r[1], 1);
        image = &limited;
      }
    ImageSaveRequest req;
    req.preselection = kReplaceMode;
    // A master without a given format is written as FITS, whereas for the picture a format of 0
    // leaves the filter index alone.
    target.SetFilterIndex(request.format > 0 ? request.format : ImgSaveFits);
    if (m.Has(CalibMaster::Grey) || (kind == MasterDark && m.Has(CalibMaster::Raw)))
      req.flags |= SaveReqGrey;
    const int result = SaveImageAs(*this, target, &req, image, nullptr);
    const char *stored = m.fileName.text ? m.fileName.text : "";
    if (result > 0 && m.Has(CalibMaster::Stored) && strcasecmp(name, stored) == 0) {
      m.Set(CalibMaster::Stored, false);
      MarkModified();
    } else {
      m.fileName.Assign(name);
    }
    return result;
  }
  // The whole image is the default here, and 0x80 takes it back: options 0x81 give raw data of the
  // sub-field only. The reload bit is never set, so a script save leaves the list and the shown
  // image in place.
  uint32_t checks = SaveCheckWhole;
  if (request.options & 1)
    checks |= SaveCheckRaw;
  if (request.options & 0x80)
    checks &= ~SaveCheckWhole;
  if (request.options & 2)
    checks |= SaveCheckWeights;
  imageName_.Set(name, 0x14);
  // A negative value means no Bayer coding. Data that are Bayer coded already keep their own
  // pattern, and the requested code is not used; only other data are rendered and encoded with it.
  if (request.bayer >= 0) {
    const DecodeSettings &s = *settingsInUse_;
    if (s.decodeMode & DsModeBayer)
      checks |= SaveCheckBayer;
    else {
      std::unique_ptr<Arry> rendered = RenderImage(kRenderDefault);
      Arry mosaic;
      if (!rendered || !MakeBayerMosaic(*rendered, mosaic, request.bayer))
        return -1;
      std::string text;
      InfoTextInto(text, nullptr, 15);
      text += " - Bayer-kodiert (";
      text += BayerIndexName(request.bayer);
      text += ").\r\n";
      ImageSaveRequest req;
      req.preselection = kReplaceMode;
      if (request.format > 0)
        imageName_.SetFilterIndex(request.format);
      req.flags = SaveReqBayer | (static_cast<uint32_t>(request.bayer) << 8);
      // Returns without passing through SaveGraphic, so the script's name is used without the
      // suffix that ProposeProcessedName may add there.
      return SaveImageAs(*this, imageName_, &req, &mosaic, text.c_str());
    }
  }
  if (request.format > 0)
    imageName_.SetFilterIndex(request.format);
  return SaveGraphic(checks, 1);
}
