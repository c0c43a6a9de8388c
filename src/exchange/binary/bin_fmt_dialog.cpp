/*
 * Edits a BinaryLayout in a modal dialog. The constructor copies start, count and gap into members
 * that the three number edits are bound to, SetupWindow fills in type, file text and target, and
 * CanClose writes everything back to the caller's layout once the checks have passed. The type is
 * split over the kind buttons and the signed box: KindButtonOf takes it apart and ChosenType joins
 * it again, so the two must agree. The inspector is shared by all dialogs and has to be set before
 * SetupWindow runs, or its button stays disabled.
 */
#include "exchange/binary/bin_fmt_dialog.h"

#include "base/datafile/data_file.h"
#include "platform/controls/button.h"
#include "platform/response_table.h"
#include "ui/edit/typed_edit.h"
#include "ui/progress/msg_box.h"

#include <cstdio>

using namespace platform;

namespace {

// Built on first use, so SetInspector works at any time, even during static initialization.
BinFmtDialog::Inspector &TheInspector() {
  static BinFmtDialog::Inspector inspector;
  return inspector;
}

// The kind button of a type: 0/3 Byte, 1/4 Wort, 2/5 Long, 6 Float, 7 Double, 8 Long Double.
int KindButtonOf(int type) {
  // Signed and unsigned integers share a button: types 1 and 4 both give 15704. A type out of
  // range shows as Byte.
  static const int kButtons[kBinaryTypeCount] = {0, 1, 2, 0, 1, 2, 3, 4, 5};
  return kBinFmtByteId + (type >= 0 && type < kBinaryTypeCount ? kButtons[type] : 0);
}

// The index is the target number stored in the layout: 0 X, 1 Y, 2 Z.
constexpr int kTargetIds[] = {kBinFmtXId, kBinFmtXId + 1, kBinFmtZId};
constexpr uint16_t kTargetGroup[] = {kBinFmtTargetGroupId, kBinFmtXId, kBinFmtXId + 1, kBinFmtZId};

} // namespace

void BinFmtDialog::SetInspector(Inspector inspector) { TheInspector() = std::move(inspector); }

// The layout is held by reference and must outlive the dialog. A file that is not open counts as
// none, and each count below -1 becomes -1, which the reader takes as "up to the end".
BinFmtDialog::BinFmtDialog(Window *parent, BinaryLayout &layout, DataFile *file, const char *name)
    : HDialog(parent, DialogInfo{kBinFmtHelp, RegisterBinFmtDialogResources()}), layout_(layout),
      file_(file && file->IsOpen() ? file : nullptr), name_(name ? name : ""),
      start_(layout.start < 0 ? 0 : layout.start), count_(layout.count < -1 ? -1 : layout.count),
      gap_(layout.gap < 0 ? 0 : layout.gap),
      // Start and gap from 0: a negative one would seek before the file or divide by zero.
      startEdit_(new IntEdit(this, kBinFmtStartId, &start_, 0, IntEdit::kMax)),
      countEdit_(new IntEdit(this, kBinFmtCountId, &count_, -1, IntEdit::kMax)),
      gapEdit_(new IntEdit(this, kBinFmtGapId, &gap_, 0, IntEdit::kMax)) {
  // Without a file the length stays -1, which turns off the range checks in CanClose.
  if (file_)
    length_ = file_->Length();
}

void BinFmtDialog::SetupWindow() {
  HDialog::SetupWindow();
  SetCaption(kBinFmtCaption);
  CheckRadioButton(*this, kBinFmtByteId, kBinFmtLongDoubleId, KindButtonOf(layout_.type));
  CheckDlgButton(*this, kBinFmtSignedId,
                 IsSignedBinaryType(layout_.type) ? BST_CHECKED : BST_UNCHECKED);
  char text[160];
  if (file_ && !name_.empty()) {
    // The name cut to 30 characters (not inside a UTF-8 sequence).
    size_t cut = 0;
    // Each pass takes one lead byte and the continuation bytes (10xxxxxx) after it, so "ä" counts
    // as one character though it has two bytes.
    for (int chars = 0; cut < name_.size() && chars < 30; ++chars)
      do
        ++cut;
      while (cut < name_.size() && (static_cast<unsigned char>(name_[cut]) & 0xC0) == 0x80);
    std::snprintf(text, sizeof text, "%s (%lld Bytes)", name_.substr(0, cut).c_str(),
                  static_cast<long long>(length_));
  } else {
    std::snprintf(text, sizeof text, "Dateilänge: %lld Bytes",
                  static_cast<long long>(length_ < 0 ? 0 : length_));
  }
  SetDlgItemText(*this, kBinFmtFileTextId, text);
  EnableDlgItem(*this, kBinFmtInspectId, file_ && length_ > 0 && TheInspector());
  // A negative target means that the caller has no choice of field; CanClose then leaves it as it
  // is.
  if (layout_.target < 0) {
    EnableDlgItems(*this, kTargetGroup, 4, false);
  } else {
    const int t = layout_.target > 2 ? 2 : layout_.target;
    CheckRadioButton(*this, kBinFmtXId, kBinFmtZId, kTargetIds[t]);
  }
}

int BinFmtDialog::ChosenType() const {
  int kind = 0;
  // If no button is checked, the kind stays 0, Byte.
  for (int i = 0; i < 6; ++i)
    if (IsDlgButtonChecked(const_cast<BinFmtDialog &>(*this), kBinFmtByteId + i) == BST_CHECKED)
      kind = i;
  if (kind >= 3)
    return kind + 3; // Float 6, Double 7, Long Double 8
  // The signed box matters only for the integer kinds: Wort (kind 1) gives type 1 when signed and
  // 4 when not.
  const bool isSigned =
      IsDlgButtonChecked(const_cast<BinFmtDialog &>(*this), kBinFmtSignedId) == BST_CHECKED;
  return isSigned ? kind : kind + 3;
}

bool BinFmtDialog::CanClose() {
  // The edits are committed first because the checks below work on start_, count_ and gap_.
  if (!HDialog::CanClose() || !startEdit_->Commit() || !countEdit_->Commit() || !gapEdit_->Commit())
    return false;
  const int type = ChosenType();
  if (file_ && length_ >= 0) {
    // A start equal to the length is refused too, so an empty file is never accepted.
    if (start_ >= length_) {
      ErrorBox(this, kStartBeyondEndText);
      startEdit_->SetFocus();
      return false;
    }
    // Summed in 64 bits, as the product can exceed 32. Five Long values from position 10 need 30
    // bytes, so a file of 29 is refused. Counts of 0 and -1 pass unchecked.
    if (count_ > 0 && start_ + int64_t{count_} * BinaryTypeSize(type) > length_) {
      ErrorBox(this, kRangeBeyondEndText);
      countEdit_->SetFocus();
      return false;
    }
  }
  // The caller's layout changes only from here on; a cancelled or refused dialog leaves it
  // untouched.
  layout_.start = start_;
  layout_.count = count_;
  layout_.gap = gap_;
  layout_.type = type;
  if (layout_.target >= 0)
    for (int t = 0; t < 3; ++t)
      if (IsDlgButtonChecked(*this, kTargetIds[t]) == BST_CHECKED)
        layout_.target = static_cast<int16_t>(t);
  return true;
}

void BinFmtDialog::CmInspect() {
  if (file_ && TheInspector())
    TheInspector()(this, *file_, 0);
}

std::optional<LResult> BinFmtDialog::Respond(const Message &m) {
  static const ResponseTable<BinFmtDialog> table{
      OnNotify(kBinFmtInspectId, BN_CLICKED, &BinFmtDialog::CmInspect),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}
