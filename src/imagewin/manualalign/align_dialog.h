#pragma once
// The interactive alignment dialog "Ausrichten": the user aligns the images of the window's
// image list to the master one after the other, by eye in the preview windows of up to two
// sub-fields and by the searches of the sub-field views, then accepts (marked) or discards
// (unmarked) the result, which goes into the entry's alignment. Limit runs step through the list
// on a 1 ms timer while the match stays below a limit.

#include "align/manual/sub_field_views.h"
#include "base/array/arry.h"
#include "image/decode/decode_settings.h"
#include "platform/accelerator.h"
#include "ui/dialog/hdialog.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class BitmapView;
class ImageList;
class ImageListEntry;
class XPictureWindow;
class ImageListBox;
class RadioGroup;
class MenuButton;
class DblEdit;
class ValueEdit;
template <class T> class IntegerEdit;

// Message of the list box to the dialog: wParam the event type, lParam its argument.
inline constexpr std::uint32_t kMsgAlignList = 19447;
enum : int {
  AlignListFill = 0,
  AlignListMakeMaster = 1,
  AlignListUnchecked = 2,
  AlignListChecked = 3,
  AlignListChosen = 4,
  AlignListChosenToo = 5,
};

// What the dialog needs to know about the window's data when it opens.
struct AlignDialogSetup {
  SubField fields[2];              // sub-fields 1 and 2 (the first the whole master when undefined)
  int count = 1;                   // 1 or 2 sub-fields
  const Arry *dark = nullptr;      // dark master to subtract, or null
  bool partialField = false;       // the window has a current sub-field smaller than the image
  std::vector<SubField> starBoxes; // the window's marked star boxes (step 1)
};

// The pop-up topics of the alignment dialog's controls.
extern const HelpIdPair kAlignHelpTable[];

class AlignDialog : public HDialog {
public:
  // result is set to 0; 2 afterwards asks the caller to open the dialog again.
  AlignDialog(BitmapView &view, int &result, const Arry &master, ImageList &list,
              const DecodeSettings &settings, const AlignDialogSetup &setup);
  ~AlignDialog() override;

  SubFieldViews &Views() { return views_; }
  ManualAlignSettings &Settings() { return settings_; }
  int Position() const { return position_; }
  int RunMode() const { return runMode_; }
  bool Adjusted() const { return adjusted_; }
  double RunLimit() const { return runLimit_; }
  XPictureWindow *Picture(int view, int k) const { return pictures_[view][k]; }
  // The shift of sub-field 1 as shown ("x  y").
  std::string ShiftText() const;

  // Operations of the buttons (also for tests).
  bool Accept(int mark);
  void DiscardUnchanged();
  bool ShowImage(int code);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  // Choosing images.
  bool Step();
  bool ChooseNext();
  ImageListEntry *CurrentEntry();
  bool LoadCurrent(Arry &image);

  // Commands.
  void CmAccept();
  void CmOk();
  void CmDiscard();
  void CmKeep();
  void CmAutoLimit();
  void CmLimitRun();
  void CmStarMatch();
  void CmStarMatchNew();
  void CmPreview();
  void CmFlag(int id);
  void CmExclusiveFlag(int id);
  void CmPadFlag(int id);
  void CmPadHelp();
  void CmCentroid();
  void CmCentreOne();
  void CmCentreTwo();
  void CmExchange();
  void CmArrow(int id);
  void CmArrowTwo(int id);
  void CmWholePixel(int id);
  void CmListStep(int id);
  void CmAddImages();
  void CmClose();
  void CmCancel();
  platform::LResult EvCommandNotice(const platform::Message &m);
  platform::LResult EvTimer(const platform::Message &m);
  platform::LResult EvPicture(const platform::Message &m);
  platform::LResult EvList(const platform::Message &m);

  bool Stopped(); // a run is active: request the stop
  void RunStep();
  void EndRun(bool sound);
  void MoveView(int f, int32_t ox, int32_t oy, int count);
  void UpdateTexts();
  void RepaintViews();
  void UpdatePreview(bool render);
  void ShowWhole(int view, int state);
  void StoreSettings();
  void ReadEditsIntoSettings();
  void LayoutPreviews();
  void FillList();
  void SelectListLine();
  void ApplyExclusion();
  int SearchCount() const;
  int DisplayWidth(int view) const;
  int DisplayHeight(int view) const;
  int FocusedEdit();
  void SetSpareIndex();
  std::unique_ptr<Dib> RenderImage(const Arry &image, float preamp);

  BitmapView &view_;
  int &result_;
  Arry master_;
  ImageList &list_;
  DecodeSettings decode_;
  AlignDialogSetup setup_;
  ManualAlignSettings settings_;
  SubFieldViews views_{settings_};
  Arry dark_;
  int bayerPhase_ = -1; // undecoded mosaic shown per photosite: its pattern
  int demosaic_ = -1;   // mosaic interpolated for the comparison: its pattern
  void Demosaic(Arry &image) const;

  int position_ = -1; // list position, -2 the master, -1 before the first
  int index_ = -1;    // entry index of the current image
  double runLimit_ = std::numeric_limits<double>::infinity();
  int8_t runMode_ = 0;
  bool adjusted_ = false;
  bool preview_ = false;
  double gain_ = 1.0;
  std::unique_ptr<Arry> wholeImage_; // the current image, loaded
  std::unique_ptr<Dib> wholeRendering_;

  platform::AcceleratorTable keys_;
  XPictureWindow *pictures_[2][3] = {};
  IntegerEdit<int16_t> *backgrounds_[3] = {};
  IntegerEdit<uint16_t> *levels_[3] = {};
  IntegerEdit<uint16_t> *searchRadius_ = nullptr;
  IntegerEdit<uint16_t> *searchCount_ = nullptr;
  IntegerEdit<uint16_t> *interpRadius_ = nullptr;
  IntegerEdit<uint16_t> *stopAbove_ = nullptr;
  DblEdit *limit_ = nullptr;
  DblEdit *gain_edit_ = nullptr;
  RadioGroup *method_ = nullptr;
  RadioGroup *resolution_ = nullptr;
  MenuButton *keepMenu_ = nullptr;
  MenuButton *starMenu_ = nullptr;
  ImageListBox *listBox_ = nullptr;
  int16_t methodValue_ = 0;
  int16_t resolutionValue_ = 0;
};

// The sub-field check of the manual alignment: per sub-field whether it is defined, lies wholly
// or partly outside the master. The message for the outside cases, empty when there is none;
// information is set when a sub-field lies wholly outside (the command then ends).
struct SubFieldCheck {
  bool defined = false;
  bool outside = false;
  bool partly = false;
};
std::string SubFieldOutsideMessage(const SubFieldCheck (&check)[2], bool &information);
// The check of one sub-field of a master of that size.
SubFieldCheck CheckSubField(const SubField *field, int32_t width, int32_t height);
