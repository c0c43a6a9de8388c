#pragma once
// The image window's view: the frame's client window that owns the image, the masters, the image
// list, the sub-fields and the region list, renders the display bitmap and paints it zoomed and
// scrolled, and interprets the mouse (marking areas, pixel information, script events). It is
// the window the image road's host interfaces stand for.

#include "align/manual/manual_align_settings.h"
#include "align/match/frame_match.h"
#include "align/settings/align_settings.h"
#include "align/stars/star_list.h"
#include "align/stars/star_requests.h"
#include "base/array/arry.h"
#include "image/calib/bad_pixel_list.h"
#include "image/decode/decode_settings.h"
#include "image/files/image_save.h"
#include "image/pixels/dib.h"
#include "imagewin/regions/sub_fields.h"
#include "imagewin/render/gradation_lut.h"
#include "imagewin/render/render_image.h"
#include "platform/window.h"
#include "stack/calib/bad_pixel_host.h"
#include "stack/calib/corr_iter_prepare.h"
#include "stack/imagelist/image_list.h"
#include "ui/dialog/auto_dialog.h"
#include "ui/files/fname.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
template <class T> class ResponseTable;
class CaptureBackend;
struct CaptureFrame;
class CommandEnabler;
class DeviceContext;
class ScrollBar;
struct DroppedFiles;
} // namespace platform
class AlignProgressDialog;
struct ArtefaktRecord;
class StackJob;
class StackProgressDialog;
class BitmapFrame;
class DroppedFiles;
class ImageFileIter;
class ImageListEntry;
class WorkImage;
class xdfile;
struct ClientRequest;
struct ManualBackgroundSettings;
struct PolynomSettings;
struct ReflexParams;
struct StrayAccumulator;
class ProgressInfo;
struct TransformRequest;

// Commands of the view that this window answers.
enum : int {
  kCmScrollFirst = 17860, // 17860 .. 17875 scroll keys
  kCmScrollLast = 17875,
  kCmEndMouseMode = 17880, // Esc
  kCmZoomIn = 17881,
  kCmZoomOut = 17882,
  kCmZoomToWindow = 17883,
  kCmFitWindowToImage = 17884,
  kCmToggleSubFieldMarks = 17885,
  kCmShowSubField1 = 17886, // .. 17888
  kCmExtendRegionList = 17890,
  kCmToggleRegionMarks = 17891,
  kCmClearRegionList = 17893,
  kCmCopyRegionList = 17894,
  kCmPasteRegionList = 17895,
  kCmFitImageToFrame = 17899,
  kCmPixelInfoShift = 18247,
  kCmPixelInfoCopy = 18248,
  kCmFormatDialog = 18249,
  kCmDefineSubField1 = 18257, // .. 18259
  kCmDefineSubFieldByNumbers = 18260,
  kCmDeleteSubField1 = 18261, // .. 18263
  kCmChannelsAll = 18430,
  kCmChannelRed = 18431, // .. 18433
};

// The format dialog registers its window (WM_USER+213); the view answers WM_USER+214.
inline constexpr std::uint32_t kMsgFormatDialog = platform::WM_USER + 213;

// Mouse modes that this window knows (the tools add their own numbers).
enum : int {
  kMouseNone = -1,
  kMousePixelInfoCopy = 34,
  kMouseScriptArea = 200,
  kMouseRegionList = 201,
};

// The view flag bits.
enum : uint16_t {
  kViewZoomToWindow = 0x01,
  kViewFitWindow = 0x02,
  kViewHideSubFieldMarks = 0x04,
  kViewRedrawPending = 0x08,
  kViewSized = 0x10,
  kViewSizedFit = 0x20,
  kViewHideRegionMarks = 0x40,
};

class BitmapView : public platform::Window,
                   public CorrectionHost,
                   public BadPixelHost,
                   public FrameMatchHost,
                   public ImageSaveHost {
public:
  // client: the main client (may be null in tests); dataSet -1 for none.
  BitmapView(platform::Window *client, int32_t dataSet, const char *fileName, int flag);
  BitmapView(); // for streaming: no client, no data set
  ~BitmapView() override;

  // --- command table (commands/, res/) -------------------------------------------------------
  // The view's response table: its messages, commands and command enablers.
  static const platform::ResponseTable<BitmapView> &CommandTable();
  // Loads the menu resource and shows the whole menu (position < 0) or its popup at position
  // as a popup at client point (100, 100), owned by the frame; the choice is routed as a menu
  // command.
  void ShowPopup(int menuId, int position);
  // A command as a menu sends it: the view's table, then the frame's, then the main frame's.
  void RunCommand(int id);
  bool PreProcessMessage(const platform::Message &m) override;
  // The view's keys come before the mnemonics of the main frame's menu bar (Alt+D, Alt+F, ...).
  void ClaimKeys(bool on);
  // --- end of command table ---------------------------------------------------------------------

public:
  // --- calibration masters (masters/) ---
  // Slots: Master(kind) above (kinds 0 dark, 1 flat, 2 bias, 3 bad-pixel data). A master made
  // elsewhere comes in by AssignMaster (or by filling Master(kind).image) and then SetMaster;
  // InstallMaster switches it on, fits it and re-renders.

  // Copies an array into a slot (Arry::Assign flags); valueScale -1 guesses, 0 packed colours,
  // 2 grey 0..255, else as it is. False (message shown, master switched off) without memory.
  bool AssignMaster(int kind, const Arry &array, uint32_t assignFlags, int valueScale);
  // After a slot's image was set: description (null keeps it), rawMode & 3 (0 clear raw, 1 set,
  // 2 by content), bit 3 raw question answered; weight >= 0 replaces the weight. Installs it.
  bool SetMaster(int kind, const char *description, int rawMode, int32_t weight);
  // mode 0 only drops caches and marks; 1 switches on, fits and refreshes; 2 without refresh.
  void InstallMaster(int kind, bool rawAnswered, int mode);
  bool DropMasterCaches(int kind);
  void ToggleMaster(int kind);
  int FitAppliedMaster(int kind);
  void DeleteMaster(int kind);
  bool SameSizeAsImage(const Arry &array);
  bool RawDarkAvailable();
  bool RawDarkActive(bool rawOnly);
  bool DarkIsRaw();
  bool CropMaster(int kind, int extraRows, bool replace);
  // The dark the image tools write their corrections into (null when refused).
  Arry *DarkForCorrection(const Arry *array, bool askDelete);
  // The active sub-field when use is set and an image is shown, else null.
  SubField *MasterSubField(bool use);
  // The loaded frame's size before the crop (0 when none was read) and the margins applied.
  uint32_t LoadedFrameWidth() const { return loadedFrame_[0]; }
  uint32_t LoadedFrameHeight() const { return loadedFrame_[1]; }
  const CropRecord &AppliedCrop() const { return appliedCrop_; }

  // Before a list entry is read: the raw dark (when the iterator's settings ask for one and
  // raw-dark mode applies) and the bad-pixel and crop data go to the iterator. False when a raw
  // dark was due but could not be handed over.
  bool PrepareRawDark(ImageFileIter &it);
  bool PrepareEntryRead(ImageFileIter &it);
  // After a frame was read: its full size and the crop margins it was read with.
  void NoteLoadedFrame(const ImageFileIter &it);
  // After the raw-size compatibility changed and the own raw image was read again: true when
  // the raw dark no longer fits the image and the image is to be read once more.
  bool RefitRawDarkAfterReread();

  // Crop configuration.
  void LoadCropAndBadPixels();
  void CropDialog(bool fromSubField);
  bool ResetMasterViewsToFullFrame(bool keepRawDark);
  void ClearCropMargins() { appliedCrop_ = {}; }
  CropRecord GetCropRecord();
  bool SetCropRecord(const CropRecord &crop);

  // Bayer decoding of the dark: -1 asks the factor, 1 by 2, 2-5 interpolations, 1000 + f.
  void DecodeBayerDark(int mode);

  // Files, clipboard, texts and weights.
  CalibMaster *ChooseMasterFile(int kind, const char *fileName);
  bool LoadMaster(int kind, const char *fileName, bool askInterpolation);
  bool LoadMasterWithTemperature(int kind, const char *fileName);
  bool LoadMasterFile(int kind, const char *fileName, bool notify);
  // The median word of the list's first light as read (-1: no lights): a dark lies under it.
  double LightsLevel();
  // A float dark or bias read before any light was known is read again beside the lights; the
  // readings that changed, as lines for the stack's description.
  std::string SettleFloatMasters();
  // The list's reading of float lights, told once where the road chose it over the values.
  const ListLights &TellListReading();
  bool ReloadMasterFile(int kind, const char *referencePath, const char *description);
  bool SaveMaster(int kind);
  bool PasteMaster(int kind, bool intoSubField);
  bool PasteMasterPart(int kind, const SubField &subField, const Arry &array);
  bool CopyMaster(int kind, int mode);
  void EditMasterDescription(int kind);
  void EditMasterWeight(int kind);
  void ToggleKeepInEditFile(int kind);

private:
  void CmMasterCommand(int id);
  void CeMasterCommand(platform::CommandEnabler &enabler);
  bool MasterPresentOrPending(int kind);
  void SwitchMasterOff(int kind);
  int FitMasterToImageSteps(int kind);
  int FitFlatToImage(int kind, bool oneRowMore);
  int FitDarkToImage(int kind, bool oneRowMore);
  int AskMasterMismatch(int kind);
  bool OwnImageIsRaw() const;
  // The master acts while the image is read (crop, bad pixels, raw darks): a change reloads it.
  bool MasterActsOnRead(int kind);
  int DecodeRawMasterQuestion(int kind);
  int ScaleFlatToImage(int64_t mw, int64_t mh, uint32_t iw, uint32_t ih);
  FName &MasterFileRecord(int kind) { return kind == MasterFlat ? flatDir_ : corrDir_; }
  uint32_t loadedFrame_[2] = {0, 0};
  CropRecord appliedCrop_;
  // --- end of calibration masters ---

public:
  // --- master computation (mastercalc/) ---
  // The menu's master creation: kind 0 dark, 1 flat, 8 hot pixels; fromFiles asks image files,
  // else the window's list or image; addToExisting combines with the master in the slot.
  bool CreateMaster(int kind, bool fromFiles, bool addToExisting);
  // A master from a plain file list (null: the window's list or current image). adopt 1: a
  // dropped list may become the window's list; -1 from the menu. True when one was installed.
  bool ComputeMaster(int kind, DroppedFiles *files, bool addToExisting, int adopt);
  // The drop road: dropped files become a master of the kind.
  bool ComputeMasterFromDrop(int kind, const platform::DroppedFiles &drop);

private:
  struct MasterRun;
  void CmCreateMaster(int id);
  void CeCreateMasterInList(platform::CommandEnabler &enabler);
  // The own image holds undecoded raw data: a camera raw image whose mosaic is kept.
  bool HoldsRawData() const { return (RawFlags() & 3) == 3; }

public:
  // The image read from the window's file is grey: monochrome sensor data, or the samples of a
  // one-channel file taken as they are (neither Bayer data nor a camera raw image).
  bool HoldsGreyData() const;

private:
  // After the window took its own image: grey data stay grey when they came from grey data and
  // the three words of every pixel agree; anything else is colour data from now on.
  void KeepGreyMark(bool sourceGrey);
  bool RunMasterComputation(MasterRun &run);
  bool SumMasterFrames(MasterRun &run);
  bool FinishFlat(MasterRun &run);
  void FinishDark(MasterRun &run);
  bool FinishHotPixels(MasterRun &run);
  bool StoreMaster(MasterRun &run);
  // Tells when the master flat takes so few levels (per colour; per site colour of a Bayer
  // pattern code >= 0) that it corrects nothing or next to nothing.
  void TellFlatOfFewLevels(const char *caption, int pattern);
  // A dark of a superpixel decoding choice is decoded (and saved first when wanted); false when
  // the question was cancelled.
  bool DecodeDarkForSuperpixels();

public:
  // --- end of master computation ---

public:
  // --- calibrated images and line profiles (calibrated/) ---
  // The image computed for real as the display shows it: calibrated through the window's
  // masters (unless mode bit 0x1000), decoded by debayer type (3 VNG, 4 PPG, 5 AHD, 6..999
  // bilinear, else row decoder or superpixels), balanced and binned |factor| x |factor| (a
  // negative factor sums). dest may be source. False after a failure, which is reported.
  bool CalibrateImage(const Arry &source, Arry &dest, int type, int factor, int hotPixels,
                      uint16_t mode, bool useSubField);
  // Bins any image n x n; scale / n^2 multiplies each block sum. False after a failure.
  bool BinImage(const Arry &source, Arry &dest, int n, double scale, uint16_t mode,
                bool useSubField);
  // Command 18438 "Bild &transformieren...": size, rotation, flips, colour shift, Bayer decoding,
  // preview and filters in one dialog (postproc/transform_command.cpp).
  void TransformImage();
  // Everything after the dialog, for its values.
  void RunTransform(const TransformRequest &request);
  // Command 18445: the RGB image encoded as a Bayer mosaic of a chosen pattern; command 18341:
  // the bad-pixel list drawn as an image (postproc/bayer_commands.cpp).
  void BayerEncodeCommand();
  void ShowBadPixelMap();
  // Border fade (kind 0 command 18447, 2 of the weight menu, 3 outside the sub-field; bit 1 acts
  // on the weights) and the weight commands (operation word: bits 0-6 the operation, 0x80 region
  // list, 0x100 outside, 0x200 new window) (postproc/weight_commands.cpp).
  void FadeBorders(int kind);
  void WeightCommand(uint32_t word);
  void ApplyWeights(uint32_t word, int32_t deleteBelow, int32_t limit, int32_t constant,
                    double factor);
  // Commands 18440-18444 (types -1, 2, 3, 4, 5).
  void DebayerCommand(int type);
  void DescribeDebayer(NewStr &text, int type, int factor, int hotPixels, uint16_t mode,
                       uint32_t rows);
  // caption + " [" + pattern name + "]" for the mode word and the image's rows.
  void DebayerMenuText(platform::CommandEnabler &enabler, const Arry *image, const char *caption);
  void EnableDebayerMenu(platform::CommandEnabler &enabler);
  void EnableDarkDebayerMenu(platform::CommandEnabler &enabler);
  // Command 18446 "&Ergebnisbild erzeugen".
  void MakeResultImage();
  // Hands a result to a new window or to this one; the window that shows it, or null.
  BitmapView *ShowResult(Arry &image, const char *info, bool newWindow, bool keepSettings,
                         bool keepSubFields);
  // The same with the information text built from the history text (keepSettings: parts 7).
  BitmapView *ShowResultWithInfo(Arry &image, bool newWindow, const char *history,
                                 bool keepSettings, bool keepSubFields);
  struct EditRecord {
    uint16_t mode = 0; // the decoding mode word before the edit
    bool had = false;  // the window already had an edit image
  };
  bool PrepareEdit(EditRecord &record, bool cut);
  void FinishEdit(const EditRecord &record, bool deactivateList);
  bool EnsureEditImage();
  // Command 18448 "Auf &Ausschnitt reduzieren" and its enabler.
  void ReduceToSubField();
  void EnableReduceToSubField(platform::CommandEnabler &enabler);
  // EffectiveDecodeMode of the window's settings and the own image's raw flags.
  uint16_t EffectiveMode() const;
  // The window's image counts as Bayer data for stacking and its options: the effective mode
  // has the Bayer bit.
  bool CarriesBayerData() const { return (EffectiveMode() & DsModeBayer) != 0; }
  // The answers of "Ver&kleinert..." kept while the program runs: factor, hot-pixel count.
  static int &ReductionFactor();
  static int &ReductionHotPixels();

private:
  void CmDebayer(int id);
  void CmFadeBorders(int id);
  void CmWeight(int id);
  // Starts an iterator over an image (restricted to the current sub-field when asked).
  bool InitIter(Arr2DIter &it, const Arry &image, bool useSubField);
  // Prepares the correction of a computation (cleared with mode bit 0x1000).
  void PrepareComputation(CorrIter &corr, uint16_t mode, int signMode, bool useSubField);
  void SwitchAppliedMastersOff();
  // Cuts an array to the range as an own copy.
  static void CutTo(Arry &array, const ArryRange *range);
  // The sub-fields and regions move by the range's origin (nothing for null).
  void RebaseAreas(const ArryRange *range);
  bool DeactivateImageList();
  // The result replaces the window's image: the masters applied to it removed, then
  // DeliverResult; the information text becomes the history.
  BitmapView *TakeResultHere(Arry &image, const char *info, bool keepSettings, bool keepSubFields);
  // --- end of calibrated images and line profiles ---

public:
  // --- image corrections (postproc/) ---
  // Commands 17850/17851: the polynomial background (Dark) or flattening (Flat) correction.
  void PolynomCorrection(bool flatten);
  // Commands 17853/17858: reflex or halo stray light of every bright pixel into the Dark.
  void ReflexImageCorrection(bool halo);
  // Commands 17854/17859: the parameters, then peak mode 17 or 27.
  void PeakCorrectionCommand(int mode);
  // A marked peak in modes 17/18/27/28 and 16.
  void PeakReflexCorrection(const SubField &marked, int mode);
  void PeakAnalysis(const SubField &marked);
  // The fits of the marked peak, one report line per shown plane; with an accumulator also the
  // stray light to correct. Progress in per cent: closing it leaves the report empty.
  bool PeakFitsReport(const SubField &marked, int mode, std::string &report, StrayAccumulator *acc,
                      int32_t area[4], ProgressInfo *progress = nullptr);
  // Command 17852 (fromMenu) and a rectangle marked in mode 32.
  void ManualBackground(bool fromMenu, const SubField *marked);
  // The brush at a point of the shown image (x from the left, y from the bottom).
  void BrushStroke(platform::Point at);
  static ManualBackgroundSettings &BrushSettings();
  // The tools' share of the mouse: a brush move, or a mark in a tool's mode; false when the
  // event is not theirs.
  bool CorrectionBrushMove(platform::Point p, unsigned keys);
  bool CorrectionMark(int mode, bool click, unsigned keys, platform::Point p);

private:
  void CmPolynomCorrection(int id);
  void CmReflexImage(int id);
  void CmPeakCorrection(int id);
  void CmPeakAnalysis();
  void CmManualBackground();
  // -1 end, 0 show the dialog again, 1 go on.
  int CheckPolynomOptions(const PolynomSettings &s, uint32_t bits, bool hasRegions);
  void RunPolynomCorrection(bool flatten, const PolynomSettings &s, uint32_t bits,
                            unsigned shown);
  bool ReflexParamsDialog(ReflexParams &p, int flags);
  bool AskRawDarkDelete(bool halo);
  // The Dark master switched on after a correction was added, its scaling kept. The picture is
  // redrawn, unless the dark is fresh from DarkForCorrection, the caller shows the pixels it
  // wrote (freshDarkShown) and the rest of the picture cannot change.
  bool CorrectionDarkOn(bool freshDarkShown = false);
  // The intensity scale the renderer takes for the current image.
  double RenderIntensityScale() const;
  // The Bayer code of the shown image, -1 when it is no mosaic.
  int32_t ShownBayerCode() const;
  bool ManualBackgroundDialog();
  // --- end of image corrections ---

public:
  // --- anti-blooming, Bayer artefacts, distortion templates, live capture ---
  // Command 17855 (rect null: the whole image or its sub-field) and the rectangle modes 100
  // (command 17856, with the dialog) and 101 (again with the same settings).
  void AntiBlooming(const SubField *rect, int mode);
  // Command 17857: measure, dialog 18800 with the preview, the corrected result.
  void CorrectBayerArtefacts();
  // The display bitmap corrected by the record's preview factors, or for null the plain one.
  void ShowArtefaktPreview(const ArtefaktRecord *record);
  bool ArtefaktPreviewActive() const;
  // Commands 18070-18075 of the distortion-correction templates.
  void DistortionCommand(int id);
  void RunDistortionCommand(int id);
  // The window's template given to the list's alignments (realign: through the automatic
  // alignment, the master too when alsoMaster).
  void WorkTemplateIntoList(bool realign, bool alsoMaster);
  // Live capture (18101-18107): the devices and the parallel port come from the backend (the
  // system's V4L2 and ppdev unless a test sets its own; null restores them).
  void SetCaptureBackend(platform::CaptureBackend *backend);
  bool ChooseVideoDriver();
  void TogglePreview();
  void GrabFrame();
  void StopCapture();
  void DisconnectVideo();
  void AskFrameRate();
  void AskLptExposure();
  void StopLptExposure();
  void VideoSourceDialog(bool connect);
  // A frame of the device becomes the window's image; false leaves the image as it was.
  bool OnCaptureFrame(const platform::CaptureFrame &frame);
  bool Capturing() const;
  // The capture device's name while capturing (empty without a device).
  std::string CaptureSourceName() const;
  int CaptureDriverIndex() const;
  // The preview's period in ms: 1000 / frames per second.
  int CapturePreviewPeriod() const;

private:
  struct ArtefaktState;
  struct CaptureState;
  ArtefaktState &Artefakt();
  CaptureState &Capture();
  bool AntiBloomingMark(int mode, bool click, const SubField &area);
  void CmAntiBlooming();
  void CmSingleAntiBlooming();
  void CeDistortion(platform::CommandEnabler &enabler);
  void CmVideo(int id);
  void CeVideo(platform::CommandEnabler &enabler);
  platform::LResult EvCaptureTimer(const platform::Message &m);
  bool StartPreview();
  void ShowPreviewFrame();
  void ExtractTemplate();
  void CalculateTemplate();
  void PasteTemplate();
  void RemoveTemplate();
  void ApplyTemplate();
  std::shared_ptr<ArtefaktState> artefakt_;
  std::shared_ptr<CaptureState> capture_;
  // --- end of anti-blooming, Bayer artefacts, distortion templates, live capture ---

public:
  // --- automatic alignment (align/) ---
  // The window's automatic-alignment settings; the jobs work on copies.
  AlignSettings &AutoAlignSettings() { return alignSettings_; }
  // The alignment dialog 19300 and the master analysis. mode: bit 0 called from the interactive
  // alignment, bit 1 find-stars form, bit 2 distortion-template form, bit 3 (with bit 2) the
  // initial state of option bit 12. image (may be null) is analysed instead of the stored image.
  // Low byte 1 when confirmed (or when no dialog was needed), 0 when cancelled or failed.
  int AutoMatch(bool force, int mode, const Arry *image);
  // Searches the master for stars (when forced or when the master list is empty) into the
  // window's master star list; distortionMode 0 the master entry's distortion transform, 1 the
  // window's template, 2 none. The master's star count (0 without stars).
  int AnalyseMaster(AlignSettings *settings, const Arry *image, const SubField *crop, bool force,
                    int distortionMode);
  // Command 18250: the dialog, then the alignment job (modeless).
  void AlignAutomatically();
  // The job start after the distortion-template form of the dialog.
  void AlignWithTemplate(bool useTemplate);
  // Command 18255 (withBlock: the block rows are applied) and button 19341: the weights of the
  // match evaluation. True when confirmed.
  bool EditMatchWeights(bool withBlock);
  // Command 18254: the alignments (and on request the areas) follow a change of image size.
  void CorrectForResize();
  // Message 1241 (type, object, extra) and 1242 (type, object) of the alignment job.
  int OnAlignMessage(int type, void *object, intptr_t extra);
  int OnAlignResult(int type, void *object);
  // Searches the frame and matches it against the master (the window's when null); null on
  // success, else the message.
  const char *MatchFrame(StarList &frameList, const Arry &image, AlignSettings &settings,
                         StarList *masterList);
  // The master star list's statistics into the master entry (no own image, a master entry).
  bool StoreMasterStats();
  // The running alignment job's dialog, or null.
  AlignProgressDialog *RunningAlignJob() const;
  // Frames the alignment job reads ahead on worker threads (-1: one per core; 0: none).
  void SetAlignReadAhead(int frames) { alignReadAhead_ = frames; }
  // The list's clean-up and marking commands (18143-18149, 18157-18159, 18163-18171 without
  // the list files).
  void CmListCommand(int id);
  void CmMatchRating();
  void CmEditMatchWeights() { EditMatchWeights(true); }
  // --- list dialogs and the list's files (listedit/) ---
  // Commands 18129-18136, 18160 and 18161.
  void CmListFiles(int id);
  // Command 18129: the image-list dialog.
  void EditImageList();
  // Bit 0 move (else copy), bit 1 the unmarked entries (else the marked ones).
  void TransferFiles(int flags);
  void RenameEntries();
  // entry -1: the master entry, else the entry numbered entry; the number of entries changed.
  int ChangeEntryPath(int entry, bool refresh);
  int ReplacePaths(const char *oldPath, const char *newPath);
  // Command 17892: the region list in a grid.
  void EditRegionList();
  // --- end of list dialogs ---
  platform::LResult EvAlignJob(const platform::Message &m);
  platform::LResult EvAlignResult(const platform::Message &m);
  // Commands 18250, 18251, 18252: a shown image and an entry besides the master.
  void CeAlignJob(platform::CommandEnabler &enabler);

private:
  AlignSettings alignSettings_ = AlignSettings::Defaults();
  platform::Handle alignDialog_ = 0;
  int alignReadAhead_ = -1;
  double resizeFactor_ = 0.5;
  // The sub-fields and regions follow a change of the image size ("Auch die
  // Ausschnitt-Definitionen anpassen").
  bool scaleAreas_ = true;
  // --- end of automatic alignment ---

public:
  // --- interactive alignment (manualalign/) ---
  // Command 18251: the sub-field check, then the dialog "Ausrichten" on a copy of the image,
  // again while the dialog asks to be reopened.
  void AlignManually();
  // The interactive-alignment settings kept in the window's 44-byte block.
  ManualAlignSettings ManualSettings() const;
  void SetManualSettings(const ManualAlignSettings &settings);
  // Levels and backgrounds from the decoding settings while they are unset.
  void InitManualLevels();
  // --- end of interactive alignment ---

public:
  // --- script and star requests (script/) ---
  // Answers one command-file request (request 13, sub-kind 7): the code in, the answer out;
  // the window slot is set to null first (except for the file name of code 1031).
  void AnswerRequest(ClientRequest &request);
  // The stars of the window's image into the table: -1 no image, -2 the detection dialog was
  // cancelled, else the rows found.
  int FindStars(Arry &table, const FindStarsParams &params);
  // Gaussian stars from the table added to the own image (the current sub-field of it).
  bool PaintStars(const Arry &table, PaintStarsParams &params);
  // The table matched against the window's master stars: 0 on success, -1 without master stars
  // or when the match fails.
  int MatchTableToMaster(Arry &result, StarList &list, int32_t flags, int32_t deviation);
  // The window's image (rendered for mode >= 0, else stored, of the current sub-field) resampled
  // through the transform: 0, 254 not added, 255 no image.
  int TransformByArray(Arry &result, const Arry &transform, int32_t mode, int32_t flags);
  // The image into the area of the own image (null: it replaces the own image); an image of
  // another size is refused for force -1, asked about for 0 and pasted narrowed otherwise.
  bool PasteIntoArea(const SubField *area, const Arry &image, int force);
  // A shown image that is not the own one becomes the own image (the sub-field stays); whether
  // the window then holds one.
  bool EnsureOwnImage();
  // The current image, or its current sub-field, copied; false without image.
  bool CopyImage(Arry &target, bool subFieldOnly);

private:
  int32_t AnswerInfo(ClientRequest &request);
  void InfoAreas(Arry &target);
  int32_t AnswerView(const int32_t *values);
  // dataSet: code 1033 (a data set by index), else 1034.
  int32_t AnswerSetData(ClientRequest &request, bool dataSet);
  int32_t SetMasterData(int kind, const Arry *array, const SubField *area, uint32_t flags,
                        const char *text);
  int32_t AnswerGetData(ClientRequest &request);
  // A copied GETDATA result of Bayer words decoded into colour pixels in place (pattern taken
  // from the sub-field's origin when sub); false after a reported failure.
  bool DemosaicResult(Arry &made, bool sub);
  // GETDATA's channel selection p (1..7) on a copied result, in place.
  void SelectChannel(Arry &made, uint32_t p, bool mosaic, bool sub, bool by256);
  // List entry index read with the window's settings into target: rendered (without the stored
  // flag 4 of flags) or cut to the current sub-field (sub).
  bool LoadListImage(Arry &target, int index, uint32_t flags, bool sub);
  int32_t AnswerDim(const double *values);
  int32_t AnswerRange(ClientRequest &request);
  int32_t AnswerCopy(ClientRequest &request);
  // The array becomes the own image (list off with its warning, dark and flat off).
  bool TakeScriptImage(const Arry &array, bool keepCorrections);
  // --- end of script and star requests ---

public:
  // --- image transfer and tool scripts (transfer/) ---
  // The window chooser of image windows with this one preselected; null when cancelled. This
  // window itself is refused (and asked again) unless allowSelf.
  BitmapView *ChooseImageWindow(const char *prompt, bool allowSelf);
  // The two-dimensional field of data set index (-1: asked) becomes the dark (flags 4) or flat
  // (flags 8) master and is applied; false when cancelled or refused.
  bool ImportMasterFromDataSet(uint32_t flags, int index);
  // Copies the image into a data set. Flags: 1 eight bits per colour, 2 the rendered image,
  // 4 the dark master, 8 the flat master, 0x10 as Bayer image. False when cancelled or failed.
  bool ExportImageToDataSet(uint32_t flags);
  // The free gradation curve's support points into or out of a data set.
  bool ExportGradation();
  bool ImportGradation();
  // Chooses the data set to show (index < 0: asked); false when cancelled or refused.
  bool SelectShownDataSet(int index);
  // The shown data set (null when none), its name (or its file's name part), the own image's
  // raw-format flags (0 when a data set is shown).
  class BrelixData *ShownDataSet() const;
  const char *ShownDataSetName() const;
  uint32_t RawFlags() const;
  // Asks the main client to run the tool's command file (the Script menu, 18471-18499).
  void RunImageTool(int id);

private:
  // The shown or formerly shown data set as the questions' preselection; -1 when none.
  int DataSetPreselection() const;
  void CmExportImage(int id);
  void CmImportMaster(int id);
  void CmExportGradation() { ExportGradation(); }
  void CmImportGradation() { ImportGradation(); }

public:
  // --- end of image transfer and tool scripts ---

public:
  // --- stacking (stacking/) ---
  // Command 18252: with a shown image and an entry besides the master, a copy of the whole
  // image goes to the options (StackOptions), which call StackSetup once they are accepted.
  void StackCommand();
  // The options dialog of an addition; on acceptance StackSetup with the full option word.
  // True when a run was started.
  bool StackOptions(Arry &image);
  // The set-up after the options were accepted (options: the list's word and bits 16 to 19):
  // the job, its alignment, size and drizzle decisions, then the result window that runs it and
  // takes the image over (image, a copy of the shown one, is left empty once that window opens).
  // The result window, or null when nothing runs.
  BitmapView *StackSetup(Arry &image, uint32_t options);
  // On the result window: takes the job over and starts the job dialog; false when aborted
  // (the window then closes).
  bool StartStacking(std::unique_ptr<StackJob> job);
  // The window's job (an older one is deleted, with its running dialog ended as cancelled).
  void SetStackJob(std::unique_ptr<StackJob> job);
  StackJob *CurrentStackJob() const { return stackJob_.job.get(); }
  // Hands the job over (the window keeps no reference).
  std::unique_ptr<StackJob> ReleaseStackJob();
  // The job dialog running in this window, or null.
  StackProgressDialog *RunningStackDialog() const;
  // Without a local image the list's master entry becomes marked, unidentified and unaligned.
  void ResetMasterAlignment();
  // WM_DESTROY: the job dialogs working for this window end first (as cancelled).
  platform::LResult EvStackDestroy(const platform::Message &m);

private:
  // The job and its dialog; the dialog ends before the job goes.
  struct StackJobSlot {
    std::unique_ptr<StackJob> job;
    platform::Handle dialog = 0;
    StackJobSlot();
    StackJobSlot(const StackJobSlot &) = delete;
    StackJobSlot &operator=(const StackJobSlot &) = delete;
    void Reset();
    ~StackJobSlot();
  };
  StackJobSlot stackJob_;

public:
  // --- end of stacking ---

public:
  // --- stacking result (stackresult/) ---
  // Message 1239 of the stacking job: wParam 0 with a list carries the mix settings back; -5 and
  // -6 end a pass (answers 17 next pass, 16 abort, 0 finish); 1 the final result; else abort.
  platform::LResult EvStackNotify(const platform::Message &m);
  int OnStackNotify(int wParam, ImageList *list);
  // "Bilder kombinieren:" over the window's mix settings; true when the sum was combined.
  bool CombineDialog(WorkImage &sum, WorkImage &master);
  bool CombineWithMaster(WorkImage &sum, WorkImage &master, bool test);
  // The brightness ratio of master to sum within the window's mix limits.
  double AutoMixWeight(const WorkImage &sum, const WorkImage &master);
  // The window's list becomes the job's (marks from the added flags), inactive, fitted display.
  void AdoptJobList(StackJob &job);
  // Appends how the run was made.
  void StackDescription(std::string &text);

private:
  int StackPassEnd(bool skipped);
  void StackFinalResult();
  void StackAbort();
  // A new window with the image, history text and the job's list; false when it failed.
  bool StackSideWindow(Arry &image, const std::string &history);

public:
  // --- end of stacking result ---

public:
  // --- image conversion and total size (convert/) ---
  // Command 18253: the selected images of the list, calibrated one by one, written as files of
  // a chosen format into a chosen folder by a modeless run that owns its job.
  void ConvertCommand();
  // --- end of image conversion and total size ---

public:
  // --- format and preview dialog (format/) ---
  // Command 18249 (and the image-source code): the dialog over the program-wide working copy of
  // the settings; OK keeps them, Cancel restores what the window showed. True after OK.
  bool ShowFormatDialog();
  // The window shows the given settings (preview state at least 1), or for null its own again
  // (reloading first when a preview had reloaded the image), and re-renders.
  void UsePreviewSettings(const DecodeSettings *settings);
  // 0 no preview, 1 the working copy shown, 2 the image reloaded with it.
  int PreviewState() const { return previewState_; }
  void SetPreviewState(int state) { previewState_ = state; }
  // The pattern code of the Bayer radio index, flipped in bit 1 for an even row count.
  int BayerPatternForImage(int index) const;
  // The shown frame is a mosaic whose file names its pattern while the settings read it as grey,
  // and the format was never set in the dialog.
  bool FormatUnsetForBayerFile() const;
  // The pattern code (of the image's row 0, as the settings keep it) that the shown frame's file
  // names; -1 when the file names none.
  int FileBayerPattern() const;
  // The settings take the Bayer data, the file's pattern and the decoding of the mosaic while
  // frames are added; then the dialog opens. Cancel there restores the settings; true after OK.
  bool ShowFormatDialogForFilePattern();
  // Before frames of the list are added: with the format unset for a Bayer file the question
  // (format with one "%s" for the frames' word, caption); false when the run is to stop.
  bool AskFormatOfBayerFiles(const char *question, const char *caption);
  void ConfigureBadPixels() { LoadCropAndBadPixels(); }
  // The own image's file kind word (0 when it did not come from a file).
  int32_t FileFormat() const { return fileFormat_; }
  platform::Handle FormatDialog() const { return formatDialog_; }
  // WM_USER+213: the dialog registers itself; the window renders and answers WM_USER+214.
  platform::LResult EvFormatDialog(const platform::Message &m);

private:
  void CmFormatDialog() { ShowFormatDialog(); }
  int previewState_ = 0;
  platform::Handle formatDialog_ = 0;
  // The dialog was confirmed once: the user has chosen how the frames are read.
  bool formatConfirmed_ = false;
  // --- end of format and preview dialog ---

public:
  void SetFrame(BitmapFrame *frame) { frame_ = frame; }
  BitmapFrame *Frame() const { return frame_; }
  // The client size the window asks for: the data set's field capped at 1024 x 768, else
  // 640 x 480.
  platform::Size RequestedClientSize() const { return requestedSize_; }

  // --- image ---------------------------------------------------------------------------------
  // The own image becomes the shown one; the value scale is guessed into the decoding mode and
  // the window renders and (display flag 2) fits anew.
  void SetImage(Arry image, double intensityScale = 1.0);
  // The shown image when it has pixels, else the linked data set's last two-dimensional array.
  const Arry *CurrentImage() override;
  const Arry *CurrentImageConst() const;
  regions::ImageExtent ImageSize() const;
  int32_t DataSetNumber() const { return dataSet_; }
  // Asks the main client for the data set's arrays again.
  bool FetchDataSet();
  DecodeSettings &OwnSettings() { return settings_; }
  const DecodeSettings &ActiveSettings() const { return *settingsInUse_; }
  void SetSettingsInUse(const DecodeSettings *settings) {
    settingsInUse_ = settings ? settings : &settings_;
  }

  // --- display -------------------------------------------------------------------------------
  bool RenderImage(Arry *target, uint32_t flags, const RenderRect *region = nullptr);
  void UpdateDisplay();
  void Refresh();
  void RequestRedraw(bool recompute);
  // After a change of the image pixels x0 <= x < x1, y0 <= y < y1 (whole-image coordinates, rows
  // from the bottom): renders that part of the display bitmap again, clipped to the image and
  // the sub-field, and invalidates where it shows. A whole render when one is due anyway or a
  // display filter reaches beyond the part.
  void RedrawImagePart(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  // Where the display bitmap's part r (rows from the bottom) shows in the view, widened by what
  // the smoothed stretch reads beside it; empty when it lies outside the view.
  platform::Rect DisplayPartOnScreen(const RenderRect &r) const;
  void DropDisplay() { display_.reset(); }
  const Dib *DisplayDib() const { return display_.get(); }
  int32_t DisplayState() const { return displayState_; }
  void SetDisplayState(int32_t state) { displayState_ = state; }
  GradationLut &Gradation() { return gradation_; }

  // --- zoom and scrolling --------------------------------------------------------------------
  uint16_t Zoom() const { return zoom_; }
  uint16_t ViewFlags() const { return viewFlags_; }
  bool ZoomStep(int step);
  void SetZoom(double scale);
  void ApplyZoom(uint16_t zoom);
  double FitFactor(bool useDib);
  void AdjustScrolling(int retries);
  void SetViewFlags(uint16_t mask, bool toggle);
  platform::Point ScrollPosition() const { return {scrollX_, scrollY_}; }
  void ScrollTo(int64_t x, int64_t y);
  // The area the picture is shown in: the client rectangle less the shown scroll bars.
  platform::Rect ViewRect() const;
  double ScaleX() const { return scaleX_; }
  double ScaleY() const { return scaleY_; }
  int64_t DisplayWidth() const { return displayW_; }
  int64_t DisplayHeight() const { return displayH_; }

  // --- areas ---------------------------------------------------------------------------------
  SubField *GetSubField(int n);
  int ActiveSubFieldIndex() const { return subFields_.current; }
  SubField *ActiveSubField();
  bool HasActiveSubField();
  bool IsSubFieldDefined(int n);
  void SetCurrentSubField(int n);
  void DeleteSubField(int n);
  // The row dialog that defines a sub-field by numbers (mouse mode -1, command 18260).
  void DefineSubFieldByDialog();
  // Sets sub-field n (0..2) to an image rectangle; current: make it the current one.
  void DefineSubField(int n, const SubField &area, bool current);
  Arry &RegionList() { return regionList_; }
  bool AddRegion(const SubField &area);
  bool MoveRegion(uint32_t i, const SubField &area);
  int64_t AddRegions(const Arry &array, bool append);
  bool ImportRegionList(const Arry &table, bool extend);
  bool ExportRegionList(Arry &table);
  void ClearRegionList();
  void CopyRegionList();
  void PasteRegionList();
  void ExtendRegionList();
  void OffsetAreas(int32_t dx, int32_t dy);
  // Screen rectangle (view coordinates) of an image area, or false when it is not drawn.
  bool AreaScreenRect(const SubField &area, platform::Rect &rect);
  const SubField &LastMarked() const { return lastMarked_; }

  // --- mouse ---------------------------------------------------------------------------------
  void SetMouseMode(int mode);
  bool EndMouseMode();
  int MouseMode() const { return mouse_.mode; }
  // Image coordinates of a view point: x from the left, y from the bottom, clamped.
  platform::Point ImagePoint(platform::Point view) const;
  // The pixel-information text of the last move (one buffer for all image windows).
  static const std::string &PixelInfoText();
  const std::string &CoordinateText() const { return coordText_; }
  // The program-wide pixel-information option (setting "PixelInfo").
  static void SetPixelInfoOption(int value);
  static int PixelInfoOption();
  const std::vector<double> &LastScriptEvent() const { return lastEvent_; }

  // --- host interfaces -----------------------------------------------------------------------
  CalibMaster &Master(int kind) override;
  RawDarkSet &DarkRecord() override { return dark_; }
  FlatNormTable &FlatTable() override { return flatTable_; }
  const DecodeSettings &Settings() override { return *settingsInUse_; }
  // The own image is a camera raw image whose mosaic is kept undecoded.
  bool IsRawSource() override { return (RawFlags() & 3) == 3; }
  bool RawLevelFactors(float factors[3]) override;
  // The own image was read from a camera raw or FITS file, whose level factors are kept.
  bool HasRawLevels() const;
  const ArryRange *SubFieldRange() override;
  int DarkMatchesImage(int kind, int interactive) override;
  int FitMasterToImage(int kind) override;
  bool EnableMaster(int kind, int state) override;
  const char *PrepareDarkScaling() override;
  void PrepareFlatForBayer() override;
  void ShowImageError(const char *text) override;

  platform::Window *Owner() override { return this; }
  uint32_t DecodeModeWord() override { return EffectiveMode(); }
  bool RawDarkFlag() override { return (settingsInUse_->rawOptions & DsRawSubtractDark) != 0; }
  bool ApplyCropChange(const CropRecord &crop) override;
  void Reload() override; // the image read again: crop, bad pixels and raw darks act
  void RefreshForMaster(int kind) override;
  void MarkModified() override;
  bool CheckBias() override;

  StarList &MasterStars() override { return stars_; }
  int32_t ImageFormat() const override { return settingsInUse_->decodeMode; }
  bool HasOwnImage() const override { return image_.Data() != nullptr; }
  // The pixels carry weights in their fourth word.
  bool HasWeights() const { return hasWeights_; }
  ImageList *List() override { return &list_; }

  bool HasDisplayedImage() const override { return CurrentImageConst() != nullptr; }
  std::unique_ptr<Arry> RenderImage(int renderFlags) override;
  std::unique_ptr<Dib> RenderDisplayDib(int renderFlags) override;
  int JpegQuality() const override { return jpegQuality_; }
  void ImageErrorBox(const char *text) override { ShowImageError(text); }

  // --- image sources and edit state (sources/, qim/) ----------------------------------------
  // Image sources: 0 a local image is taken, 1 a new file list, 2 the list's master changed,
  // 3 a data set is shown.
  void SetImageSource(int mode);
  // The list's active flag is set and the list has entries.
  bool ImageListActive() const;
  bool HasLocalImage() const;
  // An edited result becomes the window's image: taken over by exchange (keep: the caller gets
  // the old local image back) or copied. False when it could not be taken. A result of the
  // program's own processing is 16-bit colour data (result = true): its scale is not guessed.
  bool UseLocalImage(Arry &image, bool keep, bool result = false);
  // The shown image becomes a shared copy of the local image.
  void ShowLocalImage();
  // Master index n, list active, source 1.
  void SetListMaster(int n);
  // After names were added: the list becomes active; a window without image shows the master.
  void ActivateList();
  // Master index 0, list active, source 1, empty history, the master shown.
  void StartList();
  // Command 18125: the multi-select dialog replaces the list, the first image is shown.
  bool SelectImages();
  // Command 18127: further images are appended to the list.
  bool AddImages();
  // The list-overwrite question, then the dialog from the start name; the number of entries
  // (0 when stopped).
  int SelectImagesNamed(const char *startName);
  // Command 18162: the list's active flag is toggled.
  void ToggleList();
  // The master change with its questions and the re-basing of the list (false: nothing done).
  bool ChangeMaster(int n, bool ask);
  // The master choice of the image-list dialog.
  bool ChooseMaster(int n, bool ask);
  // The drop dialogs and what follows them.
  void DropFiles(const platform::DroppedFiles &drop, bool shift, bool ctrl);
  // The settings-on-first-image switch: the drop dialog's check box is on and, when askMenu,
  // the frame shows the reduced menus.
  bool SettingsOnFirstImageSwitch(bool askMenu) const;
  // No list entries, no image and nothing read yet: the first image is still to come.
  bool IsEmptyWindow() const;
  // Questions that protect unsaved work; true to continue.
  bool ConfirmListOverwrite();
  bool AskSaveEdit(const char *text);
  bool ConfirmReplaceEdit(const char *name);
  // 1 keep, 0 replace, -1 cancel (list import).
  int AskKeepCurrent();
  // Reads the list object at entry n of an open container into the window (null or the text).
  const char *PasteList(xdfile &file, int32_t n);
  // Commands 18421-18427 (posted, no menu entries): value scale 2, 0, 1 and Bayer pattern 0-3.
  void CmValueScale(int id);
  void CeValueScale(platform::CommandEnabler &enabler);
  void CmBayerPattern(int id);
  void CeBayerPattern(platform::CommandEnabler &enabler);

  // Image-edit files: the run of objects of one edit, the save and load commands.
  const char *WriteEdit(xdfile &file, bool forProject);
  const char *ReadEdit(xdfile &file, int32_t n, int mode, const char *fileName);
  bool SaveEdit(bool askName, int mode, bool askComment);
  bool LoadEditFile(const char *name, int32_t n, bool confirm);
  // Null, "" when cancelled, or the error text.
  const char *ChooseEdit(xdfile &file, int32_t n, const char *name);
  // WM_USER+187 (a recent file or folder: wParam group x 256 + offset) and WM_USER+161 (an
  // object of an xdf file: wParam the action, lParam the XdfObjectRecord).
  platform::LResult EvOpenRecent(const platform::Message &m);
  platform::LResult EvFileObject(const platform::Message &m);
  FName &EditFileName() { return editName_; }
  bool EditBound() const { return editBound_; }
  void SetEditBound(bool bound) { editBound_ = bound; }
  NewStr &Description() { return history_; }
  unsigned char *AlignBlock() { return alignBlock_; }
  Arry &DistortionTemplate() { return distortionTemplate_; }
  // Check box "Einstellungen bearbeiten wenn erstes Bild" of the drop dialogs.
  static bool &EditSettingsOnFirstImage();

  // Data set n as the window's image (n -1: asks which); scale 0..2 is stored, < 0 guessed from
  // the data; bayer >= 0: low three bits 0 switch Bayer off, else pattern (bayer - 1) & 3, bit 8
  // the hand-chosen-pattern bit, bit 16 option 0x40; < 0 keeps it. False only when the choice
  // failed (cancelled, or a data set without a two-dimensional field).
  bool ShowDataSet(int32_t n, int scale, int bayer);
  // WM_USER+191 from a data-set list dragged over the window (wParam 0 query, 1 drop).
  platform::LResult EvDropQuery(const platform::Message &m);
  // Command 18272: the data-set choice, then the data set shown.
  void CmShowDataSet() { ShowDataSet(-1, -1, -1); }
  // A new image window that takes this window's file names, zoom, display flags, sub-fields,
  // region list, the history text and the settings when given (a hand-chosen Bayer pattern is
  // not carried over). Null (reported) when it cannot be made.
  BitmapView *NewEditWindow(const char *history, const DecodeSettings *settings, bool hidden);
  // NewEditWindow, then the image becomes its local image (exchanged); a refused image closes
  // the new window again. Null when it failed.
  BitmapView *ResultToNewWindow(Arry &image, const char *history, const DecodeSettings *settings);
  // The exchange form of UseLocalImage for the processing results: 8193 when taken, else 0.
  int TakeResultImage(Arry &image);
  // A processing result (a 16-bit colour image) into a new window (newWindow) or this one:
  // here masters that belong to raw decoding are switched off, the settings reset unless kept,
  // the sub-fields moved by the current one's start when keepSubField. The window that took
  // it, or null.
  BitmapView *DeliverResult(Arry &image, const char *text, bool newWindow, bool keepSettings,
                            bool keepSubField);
  // A copy of the whole edit in a new window (history null: the window's title text). Null
  // when it failed (the new window is closed again).
  BitmapView *DuplicateEdit(const char *history);
  // Copies the whole image-edit state into target; false (reported) when memory runs out.
  bool CopyEditTo(BitmapView &target);
  // The stacking job's result: the work image's scaled sums become the local image.
  bool TakeStackResult(WorkImage &work, int offset, double factor);
  // The local image of edit `entry` of an open container (and its description when asked);
  // null or the error text.
  static const char *ReadLocalImage(xdfile &file, int32_t entry, Arry &target, NewStr *description);
  // The file-state word of the shown image: 0 no image from a file, -1 a project's list master
  // still to be read; otherwise the file's format word.
  int32_t FileState() const { return fileState_; }
  void SetFileState(int32_t state) { fileState_ = state; }

  // Defined with the file opening and the information texts: the list master is loaded and
  // shown; a file is opened as image or image edit (1 edit, 0 image, -1 error or cancel); the
  // information text (parts: 1 description, 2 areas, 4 calibration, 8 settings).
  bool ShowMaster(bool recompute);
  int OpenImage(const char *name);
  void InfoText(NewStr &target, const char *appendix, unsigned parts);
  // After an edit was read: a master file that is gone is looked for beside data or through the
  // path replacement; whether the master can be shown.
  bool RelocateListMaster(const char *data);
  // The name of the window's edit files: their types and extension.
  static FName MakeEditFileName();

private:
  // What a read edit leaves for the choice of the image source.
  struct EditSourceState;
  void ChooseEditSource(const char *data, int mode, const EditSourceState &state);
  FName editName_ = MakeEditFileName();
  bool editBound_ = false;
  // Size word 44, flags word (at 22) with the current-layout bit 15.
  unsigned char alignBlock_[44] = {44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80};
  Arry distortionTemplate_; // distortion-correction template of the alignment
  int32_t fileState_ = 0;

public:
  // --- end of image sources and edit state ----------------------------------------------------

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;

  // --- opening, saving, information texts (files, info, settings) ---------------------------
  // Section "BmpView" (imagewin/settings). Mask bits: 1 "WorkDir", 2 "RcntDir", 4 "CorrDir",
  // 8 "JPGQuality", 16 "AutoApplyList", 32 "FlatDir", 64 "LibRawOddCompatibility",
  // 128 "PixelInfo", 256 "FITSFlip" and "FITSCompression"; -1 all.
  void LoadSettings();
  void SaveSettings(int mask);
  // kind 1 (flat) writes "FlatDir", every other kind "CorrDir".
  void SaveMasterFolder(int kind);
  void SetAutoApplyList(uint16_t value);
  uint16_t AutoApplyList() const { return autoApplyList_; }
  void SetJpegQuality(uint16_t q) { jpegQuality_ = q; }
  FName &ImageFileName() { return imageName_; }
  FName &CorrectionFolder() { return corrDir_; }
  FName &FlatFolder() { return flatDir_; }
  // The program-wide values of the section, read again whenever a window is set up.
  static int &FitsFlipSetting();
  static int &RawCompatibilitySetting();
  static int &FitsCompressionSetting();
  void CmJpegQuality();
  void CmFitsOptions();
  void CmRawCompatibility();
  void CeRawCompatibility(platform::CommandEnabler &enabler);

  // --- image clipboard (clipboard/) ---
  // An image of the clipboard (privateOnly: no bitmaps) with its text: 0 failed (reported),
  // 1 from a private format, 3 from a bitmap.
  int GetClipboardImage(Arry &target, bool privateOnly, NewStr &text);
  // kind -1 everything, 20 the image only, 19 the settings, 18 the image list.
  bool Paste(int kind);
  bool PasteImage();
  // Modes 32, 37, 38, 52 and 68-228.
  bool PasteInto(int mode);
  // The gradation curve from the clipboard into the given settings (null: the window's own,
  // shown at once).
  bool PasteGradation(DecodeSettings *into = nullptr);
  // The free gradation curve of the settings as a data set, kind 11; false without one.
  bool CopyGradation(const DecodeSettings &s);
  // The array with aux 11201 as kind 13, titled (no text for an empty title).
  bool CopyArray(const Arry &array, const char *title);
  // A copy command (18155, 18190-18198, 18200-18214, 18275); false when nothing was copied.
  bool CopyToClipboard(int id);
  // The COPY request's option 0..100.
  bool ScriptCopy(int code);
  // Modes 37 and 38 on this window's image with the clipboard image.
  bool CombineHueIntensity(const Arry &clip, int mode, const std::string &source);
  void CmClipboardCopy(int id) { CopyToClipboard(id); }
  void CmClipboardPaste(int id);

  // Information texts (imagewin/info).
  const NewStr &History() const { return history_; }
  void SetImageHistory(const char *text);
  void TakeDescription(NewStr &target);
  void AppendHistory(const char *text);
  // The generated description (data set, list master and frame, file comment).
  std::string DefaultDescription() const;
  // Generated text behind a leading zero byte counts as empty.
  bool DescriptionIsEmpty() const;
  std::string DescriptionOrDefault() const;
  void CopyDescription(NewStr &target) const;
  void SetFileComment(const char *text) { fileComment_ = text ? text : ""; }
  void EditDescription();
  // parts: 1 description, 2 areas, 4 calibration, 8 settings.
  // InfoText (declared with the sources) into a plain string.
  void InfoTextInto(std::string &target, const char *appendix, unsigned parts);
  void AreasText(std::string &target, int mode);
  void CalibrationText(std::string &target, bool withOffset);
  void SettingsText(std::string &target, int flags);
  std::string ImageReportText(bool copy);
  void ImageReport(bool copy);
  void CmShowImageReport() { ImageReport(false); }
  void CmCopyImageReport() { ImageReport(true); }
  const char *InformationText() const override { return infoText_.c_str(); }
  bool RowsTopDown() const override;
  // The frame's caption from the window number, edit file, description, sub-field, zoom, list.
  void UpdateTitle();

  // Opening, loading list entries, reloading and saving (imagewin/files).
  bool LoadEntryAndShow(int index, int b, int c);
  bool LoadListEntry(int index, int b, int c);
  bool OpenListEntry(ImageFileIter &it, ImageListEntry &entry, int b, int c);
  bool ReadImageData(ImageFileIter &it, Arry &target, const char *name);
  bool ShowListEntry(int n, int flags);
  bool ShowEntryPreview(int index, bool moveSubField);
  bool RestoreFromListEntry();
  void ShowOwnOrMaster();
  bool ReloadImage(bool keep);
  bool OpenImageFiles(const char *name, int frame, int flags);
  int ShownListIndex() const { return listPosition_; }
  uint32_t FileFlags() const { return fileFlags_; }
  // The file-flags bit of a frame whose file (or reader) reported a Bayer pattern.
  static constexpr uint32_t kFileFlagPattern = 0x20000;
  // Command 17844: the chooser "Bild(er) speichern als:".
  void SaveChooser();
  AutoOptions &SaveChooserOptions() { return saveOptions_; }
  // The chooser's enable masks for the window as it is: radio buttons, check boxes.
  void SaveChooserMasks(uint32_t &radios, uint32_t &checks);
  // Saves the image as the chooser's "Grafik" does (check bits as the chooser's); r 1 keeps the
  // name, 2 asks it. Positive when saved, 0 cancelled or failed (reported), -1 not rendered.
  int SaveGraphic(uint32_t checks, int r);
  // A processed image is never proposed under the name of a file it was made from (a frame of
  // the list, or the source window's file for a result window): such a name gets a suffix and
  // the extension of the type chosen last (index into extensions), in the file's folder.
  void ProposeProcessedName(FName &name, const char *const *extensions, int count) const;
  // selector 0 image, 1 dark, 2 flat; options bit 0 current image, bit 7 sub-field, bit 1
  // weights; format the save dialog's index; bayer -1 none, else the pattern.
  struct ScriptSave {
    int selector = 0;
    uint32_t options = 0;
    int format = 0;
    int bayer = -1;
  };
  int ScriptSaveImage(const char *name, const ScriptSave &request);
  // After the loader clipped negative values: the question what to do with them, a new raw
  // offset when asked (the image read again). False when the image is not to be used.
  bool AskClippedNegatives(ImageFileIter &it, const char *name, int frame);
  // Decoding settings that come with the list master and serve when it is next read; keep
  // pattern: the settings' Bayer flag and pattern stay as they are then.
  void StoreMasterSettings(const DecodeSettings &settings, bool keepPattern);
  bool HasMasterSettings() const { return (masterSettingsFlags_ & 1) != 0; }
  void CmFileInfo();
  void CmReload() { ReloadImage(false); }
  void CmOpenImage() { OpenImage(nullptr); }

protected:
  void SetupWindow() override;

private:
  struct MouseState {
    platform::Point start, current, press;
    unsigned grabbed = 0;  // the edges a drag moves
    bool dragging = false; // the marking context exists
    bool modeCursor = false;
    int cursorId = 32512;
    int mode = kMouseNone;
    int hitArea = 0;
    bool outlineShown = false; // the drag's focus rectangle is in the overlay
    platform::Rect shownRect;
  };

  void Init(platform::Window *client, int32_t dataSet, const char *fileName);
  // Guesses the value scale from the pixels unless they are known 16-bit colour data.
  void DeriveValueScale(bool colour16 = false);
  platform::LResult EvDataSetNotice(const platform::Message &m);
  regions::ImageExtent ExtentOf(const Arry *image) const;

  // Painting and layout (bitmap_view_paint.cpp).
  platform::LResult EvPaint(const platform::Message &m);
  platform::LResult EvEraseBackground(const platform::Message &m);
  platform::LResult EvSize(const platform::Message &m);
  platform::LResult EvScroll(const platform::Message &m);
  void ShowDib();
  void UpdateLayout();
  void ScrollCommand(int id);
  void CmZoomIn() { Zoom(1); }
  void CmZoomOut() { Zoom(-1); }
  void Zoom(int step);
  void CmZoomToWindow();
  void CmFitWindowToImage();
  void CmFitImageToFrame() { SetZoom(0); }
  void CmChannels(int id);
  void CeChannels(platform::CommandEnabler &enabler);
  void CeZoomToWindow(platform::CommandEnabler &enabler);
  void CeFitWindowToImage(platform::CommandEnabler &enabler);
  void FitFrameToDisplay(int retries);
  void DrawMarks(platform::DeviceContext &dc);

  // Mouse (bitmap_view_mouse.cpp).
  platform::LResult EvLButtonDown(const platform::Message &m);
  platform::LResult EvMouseMove(const platform::Message &m);
  platform::LResult EvLButtonUp(const platform::Message &m);
  platform::LResult EvLButtonDblClk(const platform::Message &m);
  platform::LResult EvMouseWheel(const platform::Message &m);
  platform::LResult EvSetCursor(const platform::Message &m);
  void CmEscape();
  void CmPixelInfoShift();
  void CePixelInfoShift(platform::CommandEnabler &enabler);
  void CmDefineSubField(int id) {
    SetMouseMode(id == kCmDefineSubFieldByNumbers ? kMouseNone : id - kCmDefineSubField1);
  }
  void CmPixelInfoCopy() { SetMouseMode(kMousePixelInfoCopy); }
  int HitTest(platform::Point p, platform::Rect *areaRect);
  void ToggleDragOutline();
  void SetDefaultPrompt();
  void ShowCoordinates(platform::Point p, unsigned keys);
  void ShowPixelTooltip(platform::Point p, unsigned keys);
  void AppendCorrections(std::string &text, platform::Point full, const unsigned raw[3], int site);
  void SendScriptEvent(int category, platform::Point p, unsigned keys, bool dragEnd);
  // The image rectangle of two view points, clipped to the (sub-field of the) image.
  SubField MarkedArea(platform::Point a, platform::Point b);
  void FinishMark(int mode, bool click, bool ctrlClick, unsigned keys, platform::Point p);
  void DeleteAreaAt(platform::Point p, int mode);
  void SetCursorId(int id);

  // Areas (bitmap_view_areas.cpp).
  void CmToggleSubFieldMarks();
  void CmShowSubField(int id) { SetCurrentSubField(id - kCmShowSubField1); }
  void CmDeleteSubField(int id) { DeleteSubField(id - kCmDeleteSubField1); }
  void CmToggleRegionMarks();
  void CeToggleSubFieldMarks(platform::CommandEnabler &enabler);
  void CeShowSubField(platform::CommandEnabler &enabler);
  void CeDeleteSubField(platform::CommandEnabler &enabler);
  void CeHasRegions(platform::CommandEnabler &enabler);

  // Command table (commands/).
  void CmOpenEdit();
  void CmSaveEditAs();
  void CmSelectImages();
  void CmAddImages();
  void CmShowInfo();
  void CmCopyInfo();
  platform::LResult EvDropFiles(const platform::Message &m);
  void CmNothing() {}
  void CmAltPopup(int id);
  void CmMainMenuPopup(int id);
  void CmDirectHelp();
  platform::LResult EvRButtonUp(const platform::Message &m);
  platform::LResult EvContextMenu(const platform::Message &m);
  // The view's context menu at a point of the client area.
  void ShowContextMenu(platform::Point client);
  bool ImageShown() const { return display_ != nullptr; }
  bool PartialCurrentSubField();
  void CeImageShown(platform::CommandEnabler &enabler);
  void CeImageBayer(platform::CommandEnabler &enabler);
  void CeImagePartial(platform::CommandEnabler &enabler);
  void CeImageWeights(platform::CommandEnabler &enabler);
  void CeImageWeightsPartial(platform::CommandEnabler &enabler);
  void CeListEntries(platform::CommandEnabler &enabler);
  void CeListActive(platform::CommandEnabler &enabler);
  void CeListUnaligned(platform::CommandEnabler &enabler);
  void CeListAligned(platform::CommandEnabler &enabler);
  void CeUseList(platform::CommandEnabler &enabler);
  void CeEffectiveSubField(platform::CommandEnabler &enabler);
  void CeAlways(platform::CommandEnabler &enabler);
  void CeGradationCurve(platform::CommandEnabler &enabler);
  void CeRegionWeights(platform::CommandEnabler &enabler);
  void CeDefineSubField(platform::CommandEnabler &enabler);
  void CeMaster(platform::CommandEnabler &enabler);

  platform::Window *client_ = nullptr;
  BitmapFrame *frame_ = nullptr;
  Arry image_;      // the shown image (the own image)
  Arry localImage_; // an edited result kept instead of the image list
  Arry dataSetField_;
  int32_t dataSet_ = -1;
  int32_t listPosition_ = -1;
  double intensityScale_ = 1.0;
  // Of the own image as loaded: bit 0 camera raw data, bit 1 its mosaic kept undecoded, bits 2-3
  // the mosaic's pattern, bit 4 the window's dark and flat apply to it.
  uint32_t rawFlags_ = 0;
  // Of a camera raw or FITS image as loaded: the readers' scale of each colour (R, G, B), by
  // which a raw offset stands in the image as the flat's pedestal.
  float rawLevels_[3] = {1, 1, 1};
  bool hasWeights_ = false;
  ImageList list_;
  DecodeSettings settings_;
  const DecodeSettings *settingsInUse_ = &settings_;
  GradationLut gradation_;
  RawDarkSet dark_;
  CalibMaster masters_[kMasterSlots];
  FlatNormTable flatTable_;
  Arry regionList_;
  SubField subField3_;
  regions::SubFieldSet subFields_;
  SubField lastMarked_;
  bool lastMarkedShown_ = false; // outlined after a script's mark
  ArryRange subFieldRange_[2] = {};
  bool wholeImageRender_ = false;
  StarList stars_;
  NewStr history_;
  int32_t historyCounter_ = 1;
  std::string fileName_;
  uint16_t jpegQuality_ = 85;
  uint16_t zoom_ = 256;
  uint16_t viewFlags_ = 10;
  int32_t displayState_ = 0;
  bool autoZoom_ = false;
  std::unique_ptr<Dib> display_;
  platform::Size requestedSize_{640, 480};

  int64_t displayW_ = 0, displayH_ = 0;
  double scaleX_ = 1.0, scaleY_ = 1.0;
  int scrollX_ = 0, scrollY_ = 0;
  int lineX_ = 1, lineY_ = 1;
  platform::ScrollBar *hBar_ = nullptr;
  platform::ScrollBar *vBar_ = nullptr;

  // --- opening, saving, information texts (fields) ---
  FName imageName_;
  // The image name of the window a result window was made from: its file, never proposed.
  std::string madeFrom_;
  FName corrDir_;
  FName flatDir_;
  uint16_t autoApplyList_ = 0;
  std::string fileComment_;
  // The reader's message of float values clipped at white in the last entry read; told when a
  // picture is opened, after it is shown.
  std::string floatClipped_;
  std::string dataSetName_;
  std::string infoText_;
  uint32_t fileFlags_ = 0;
  int32_t fileFormat_ = 0;
  int32_t fileChannels_ = 0; // 0: the shown image did not come from a file
  int32_t fileBits_ = 0;
  SubField savedSubField_;
  bool savedWeights_ = false;
  uint16_t savedDecodeMode_ = 0;
  AutoOptions saveOptions_;
  DecodeSettings masterSettings_;
  uint8_t masterSettingsFlags_ = 0; // bit 0 held, bit 1 keep their pattern
  // The master was read with its stored settings: they take its pattern and become the window's.
  void TakeMasterSettings(uint32_t fileFlags, uint32_t entryFlags);
  void InitFileNames();
  void ShowFileError(const char *name, const char *text);
  bool HasEditName() const;
  // 1 an edit of the container was loaded, -1 failed or cancelled, 0 no edit in it.
  int OpenEditFile(const char *name);
  bool ImportListFile(const char *name);
  bool SaveMasterFile(int kind, bool askName);
  void ReloadFromSaved(bool rendered, bool bayer, int pattern, const std::string &text);
  void ResetForNewImage();

  MouseState mouse_;
  std::string coordText_;
  std::vector<double> lastEvent_;
  bool eventRecorded_ = false;
};
