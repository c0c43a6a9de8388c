// The image window's menu commands on its masters and their enabling.

#include "imagewin/view/bitmap_view.h"
#include "platform/command_enabler.h"
#include "stack/calib/master_bad_pixels.h"

using namespace platform;

namespace {

// Dark commands have the flat twin at id + offset where the menus pair them.
struct MasterCommand {
  int id;
  // Index of the master, handed unchanged to Master() and to the command methods.
  int kind;
  enum Action {
    Toggle,
    Delete,
    Copy,
    Paste,
    Load,
    Save,
    Weight,
    Describe,
    KeepEvaluations,
    Debayer,
    CropFile,
    Crop,
    Interpolate
  } action;
  // Read by four actions. For Copy it holds the mode bits of CopyMaster: 1 bitmap, 2 whole master
  // despite a sub-field, 4 scaled dark. For Paste and Crop nonzero means the active sub-field, for
  // Debayer it is the mode. The others ignore it.
  int arg;
};

// Paired dark and flat commands lie 120 apart, as 18285 and 18405 for Delete; Load does not follow
// this (18324 and 18404). Execution and enabling both read this table, so a new command needs its
// row here and a case in CmMasterCommand.
constexpr MasterCommand kCommands[] = {
    {18281, MasterDark, MasterCommand::Toggle, 0},
    {18285, MasterDark, MasterCommand::Delete, 0},
    {18286, MasterDark, MasterCommand::Copy, 1},
    {18289, MasterDark, MasterCommand::Paste, 0},
    {18290, MasterDark, MasterCommand::Paste, 1},
    {18291, MasterDark, MasterCommand::Copy, 0},
    {18292, MasterDark, MasterCommand::Copy, 2},
    {18293, MasterDark, MasterCommand::Copy, 4},
    {18310, MasterDark, MasterCommand::Debayer, -1},
    {18311, MasterDark, MasterCommand::Debayer, 2},
    {18312, MasterDark, MasterCommand::Debayer, 3},
    {18313, MasterDark, MasterCommand::Debayer, 4},
    {18314, MasterDark, MasterCommand::Debayer, 5},
    {18324, MasterDark, MasterCommand::Load, 0},
    {18325, MasterDark, MasterCommand::Save, 0},
    {18326, MasterDark, MasterCommand::Weight, 0},
    {18327, MasterDark, MasterCommand::Describe, 0},
    {18328, MasterDark, MasterCommand::KeepEvaluations, 0},
    {18331, MasterBias, MasterCommand::Load, 0},
    {18332, MasterBias, MasterCommand::Delete, 0},
    {18334, MasterBadpixel, MasterCommand::CropFile, 0},
    {18335, MasterBadpixel, MasterCommand::Crop, 0},
    {18336, MasterBadpixel, MasterCommand::Delete, 0},
    {18337, MasterBadpixel, MasterCommand::Crop, 1},
    {18338, MasterDark, MasterCommand::Interpolate, 0},
    {18339, MasterBias, MasterCommand::Interpolate, 0},
    {18340, MasterFlat, MasterCommand::Interpolate, 0},
    {18401, MasterFlat, MasterCommand::Toggle, 0},
    {18404, MasterFlat, MasterCommand::Load, 0},
    {18405, MasterFlat, MasterCommand::Delete, 0},
    {18406, MasterFlat, MasterCommand::Copy, 1},
    {18409, MasterFlat, MasterCommand::Paste, 0},
    {18410, MasterFlat, MasterCommand::Paste, 1},
    {18411, MasterFlat, MasterCommand::Copy, 0},
    {18412, MasterFlat, MasterCommand::Copy, 2},
    {18416, MasterFlat, MasterCommand::Save, 0},
    {18417, MasterFlat, MasterCommand::Weight, 0},
    {18418, MasterFlat, MasterCommand::Describe, 0},
    {18419, MasterFlat, MasterCommand::KeepEvaluations, 0},
};

// Linear search over the short table; an id without a row gives null, which both callers take as
// nothing to do.
const MasterCommand *Find(int id) {
  for (const MasterCommand &c : kCommands)
    if (c.id == id)
      return &c;
  return nullptr;
}

} // namespace

// Looks the id up and hands kind and arg to the method of the action. Unknown ids are ignored.
void BitmapView::CmMasterCommand(int id) {
  const MasterCommand *c = Find(id);
  if (!c)
    return;
  switch (c->action) {
  case MasterCommand::Toggle:
    ToggleMaster(c->kind);
    break;
  case MasterCommand::Delete:
    DeleteMaster(c->kind);
    break;
  case MasterCommand::Copy:
    CopyMaster(c->kind, c->arg);
    break;
  case MasterCommand::Paste:
    PasteMaster(c->kind, c->arg != 0);
    break;
  case MasterCommand::Load:
    // A flat is loaded without the temperature step, since LoadMasterWithTemperature evaluates
    // file names only for dark and bias.
    if (c->kind == MasterFlat)
      LoadMaster(c->kind, nullptr, true);
    else
      LoadMasterWithTemperature(c->kind, nullptr);
    break;
  case MasterCommand::Save:
    SaveMaster(c->kind);
    break;
  case MasterCommand::Weight:
    EditMasterWeight(c->kind);
    break;
  case MasterCommand::Describe:
    EditMasterDescription(c->kind);
    break;
  case MasterCommand::KeepEvaluations:
    ToggleKeepInEditFile(c->kind);
    break;
  case MasterCommand::Debayer:
    DecodeBayerDark(c->arg);
    break;
  case MasterCommand::CropFile:
    LoadCropAndBadPixels();
    break;
  case MasterCommand::Crop:
    CropDialog(c->arg != 0);
    break;
  case MasterCommand::Interpolate:
    InterpolateMasterCommand(*this, c->kind);
    break;
  }
}

// Sets enabling and check mark from the state of the master that the table row names, without
// changing that state.
void BitmapView::CeMasterCommand(CommandEnabler &e) {
  const MasterCommand *c = Find(e.GetId());
  if (!c)
    return;
  const CalibMaster &m = Master(c->kind);
  const bool present = m.HasImage();
  switch (c->action) {
  case MasterCommand::Toggle: {
    // Toggle rows exist only for dark and flat, so two option bits are enough.
    const uint16_t bit = c->kind == MasterFlat ? DsOptApplyFlat : DsOptApplyDark;
    e.Enable(true);
    // A pending master counts as switched on although its pixels are not read yet; without the
    // option bit the mark stays off.
    e.SetCheck((present || m.IsPending()) && (settingsInUse_->options & bit) ? BST_CHECKED
                                                                             : BST_UNCHECKED);
    break;
  }
  case MasterCommand::Delete:
    // Bias and bad-pixel data may be known by file name only, as LoadMaster leaves a bias pending
    // until first use; they must be deletable in that state too.
    e.Enable(c->kind == MasterDark || c->kind == MasterFlat ? present
                                                            : MasterPresentOrPending(c->kind));
    break;
  case MasterCommand::Copy:
    // Same bit as in CopyMaster: the temperature-scaled dark is wanted, so the scaled arrays count
    // here, not the master's own image.
    if (c->arg & 4) {
      const DarkScaling &s = dark_.scaling;
      e.Enable(!DarkScalingOf(*settingsInUse_).Inactive() &&
               (s.scaledDark.Rank() != 0 || s.scaledRawDark.Rank() != 0));
    } else {
      e.Enable(present);
    }
    break;
  case MasterCommand::KeepEvaluations:
    // Keeping in the edit file is a choice only for a master that also lies in a file; any other
    // has no file to be read from again.
    e.Enable(present && m.Has(CalibMaster::Stored));
    e.SetCheck(m.Has(CalibMaster::KeepInEditFile) ? BST_CHECKED : BST_UNCHECKED);
    break;
  case MasterCommand::Interpolate:
    // Interpolation needs both the list of bad pixels and a master to repair; either may still be
    // pending.
    e.Enable(MasterPresentOrPending(MasterBadpixel) && MasterPresentOrPending(c->kind));
    break;
  default:
    e.Enable(present);
    break;
  }
}
