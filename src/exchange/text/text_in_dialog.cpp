/*
 * Edits a TextImportOptions record in a modal dialog by way of private copies. The constructor
 * copies the fields and binds controls to the copies, SetupWindow picks a permitted layout and
 * fills the window, and LayoutChanged adapts labels, lower limits and enabled fields to the
 * selected layout. CanClose writes the copies back after the fields needed by that layout have
 * committed, so a rejected entry or a cancelled dialog leaves the described layout as it was.
 */
#include "exchange/text/text_in_dialog.h"

#include "base/text/text_routines.h"
#include "exchange/fileinfo/file_info_dialog.h"
#include "exchange/text/res/text_in_resources.h"
#include "platform/dialog.h"
#include "platform/response_table.h"
#include "ui/controls/bit_check.h"
#include "ui/controls/radio_group.h"
#include "ui/edit/txt_edit.h"
#include "ui/edit/typed_edit.h"
#include "ui/files/fname.h"

#include <cstring>

using namespace platform;

const HelpIdPair kTextInHelpTable[] = {
    {kTextInFileNameId, 28100},
    {kTextInLayoutGroupId, 28101},
    {kTextInLayoutGroupId + 1, 28101},
    {kTextInLayoutGroupId + 2, 28101},
    {kTextInLayoutGroupId + 3, 28101},
    {kTextInLayoutGroupId + 4, 28101},
    {kTextInLayoutGroupId + 5, 28101},
    {kTextInLayoutGroupId + 6, 28101},
    {kTextInLayoutGroupId + 7, 28101},
    {kTextInXId, 28102},
    {kTextInYId, 28103},
    {kTextInZId, 28104},
    {kTextInSetsId, 28105},
    {kTextInSeparateXId, 28106},
    {kTextInCommentsId, 28107},
    {kTextInPlaceholderId, 28108},
    {kTextInReplacementId, 28109},
    {kTextInFileInfoId, 28110},
    {kTextInOkForAllId, 28111},
    {0, 0},
};

namespace {

constexpr int32_t kIndexMax = 0x7fffffff;

void ShowFileInfo(Window *parent, const char *fileName) {
  ShowFileInfoDialog(parent, fileName, "Client", 0, nullptr);
}

// The opener lives in a function-local static, so it is shared by the dialogs of the process and
// can be replaced before the first one exists.
std::function<void(Window *, const char *)> &FileInfoOpener() {
  static std::function<void(Window *, const char *)> opener = ShowFileInfo;
  return opener;
}

bool IsMatrix(int layout) { return layout == TextMatrixXY || layout == TextMatrix; }
// Layouts that read X, Y, Z rows or columns and several series.
bool HasSeries(int layout) {
  return layout == TextRows || layout == TextColumns || layout == TextTripleRows ||
         layout == TextTripleColumns;
}
bool HasZ(int layout) { return layout == TextTripleRows || layout == TextTripleColumns; }

const char *XLabel(int layout) {
  switch (layout) {
  case TextRows:
  case TextTripleRows:
    return "Zeile &X:";
  case TextColumns:
  case TextTripleColumns:
    return "Spalte &X:";
  case TextFree:
    return "&Erste Zeile:";
  default:
    return "&Erste Spalte:";
  }
}

} // namespace

TextInDialog::TextInDialog(Window *parent, TextImportOptions &options)
    : HDialog(parent,
              DialogInfo{kTextInHelp, RegisterTextInResources(), nullptr, kTextInHelpTable}),
      options_(options), x_(options.x), y_(options.y), z_(options.z), sets_(options.ordinateSets),
      comments_(options.CommentCount()), flags2_(options.flags2),
      replacement_(options.replacement) {
  layoutGroup_ = new RadioGroup(this, kTextInLayoutGroupId, TextLayoutCount, false);
  decimalGroup_ = new RadioGroup(this, kTextInDecimalGroupId, 2, false);
  xEdit_ = new IntEdit(this, kTextInXId, &x_, 0, kIndexMax);
  yEdit_ = new IntEdit(this, kTextInYId, &y_, 0, kIndexMax);
  zEdit_ = new IntEdit(this, kTextInZId, &z_, 1, kIndexMax);
  // A positive count is bound to sets_ and can be edited. Zero or a negative count gets an unbound
  // field, which SetupWindow fills with the negated number: -3 is shown as 3.
  setsEdit_ = sets_ > 0 ? new IntEdit(this, kTextInSetsId, &sets_, 1, kIndexMax)
                        : new IntEdit(this, kTextInSetsId);
  commentsEdit_ = new IntEdit(this, kTextInCommentsId, &comments_, 0, kIndexMax);
  StrCopyN(placeholder_, options.placeholder, sizeof placeholder_);
  placeholderEdit_ = new TxtEdit(this, kTextInPlaceholderId, placeholder_, sizeof placeholder_);
  replacementEdit_ = new DblEdit(this, kTextInReplacementId, &replacement_);
  replacementEdit_->SetAllowNaN(true);
  separateX_ = new BitCheck(this, kTextInSeparateXId, kTextSeparateX, &flags2_);
}

TextInDialog::~TextInDialog() = default;

void TextInDialog::SetFileInfoOpener(std::function<void(Window *, const char *)> opener) {
  FileInfoOpener() = opener ? std::move(opener) : ShowFileInfo;
}

std::optional<LResult> TextInDialog::Respond(const Message &m) {
  static const ResponseTable<TextInDialog> table{
      OnCommandRange(kTextInLayoutGroupId + 1, kTextInLayoutGroupId + TextLayoutCount,
                     &TextInDialog::LayoutClicked),
      OnCommand(kTextInOkForAllId, &TextInDialog::CmOkForAll),
      OnCommand(kTextInFileInfoId, &TextInDialog::CmFileInfo),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

void TextInDialog::SetupWindow() {
  HDialog::SetupWindow();
  // The stored decimal character may carry a minus sign, so its magnitude is compared. CanClose
  // writes back a plain ',' or '.'.
  const int decimal = options_.decimal < 0 ? -options_.decimal : options_.decimal;
  decimalGroup_->Select(decimal == ',' ? 1 : 0, false);
  decimalGroup_->Show(SW_HIDE); // kept for the decimal character, never shown
  if (sets_ <= 0)
    setsEdit_->SetValue(-sets_);
  // Bits of options_.flags, counted by layout number, forbid layouts, and offered is their
  // complement. With seven layouts, forbidding 0 and 2 (0x05) leaves 0x7A.
  uint32_t offered = 0;
  for (int i = 0; i < TextLayoutCount; ++i)
    if (!(options_.flags & (1u << i)))
      offered |= 1u << i;
  int layout = options_.layout;
  // A layout that is out of range or forbidden is replaced by the lowest offered one: 2 becomes 1
  // when offered is 0x7A. The test for a non-zero offered comes first because the search loop
  // would find no end without a set bit.
  if (offered && (layout < 0 || layout >= TextLayoutCount || !(offered & (1u << layout))))
    for (layout = 0; !(offered & (1u << layout)); ++layout) {
    }
  for (int i = 0; i < TextLayoutCount; ++i)
    layoutGroup_->EnableRange(i, (offered & (1u << i)) != 0);
  if (Window *okForAll = GetControl(kTextInOkForAllId))
    okForAll->Enable((options_.flags & TextOfferOkForAll) != 0);
  if (Window *info = GetControl(kTextInFileInfoId))
    info->Enable(options_.file != nullptr);
  // An answer left from an earlier run is dropped here, so the flag is set afterwards only if
  // CanClose ran for "Ok for all" this time.
  options_.flags &= ~TextOkForAll;
  layoutGroup_->Select(layout, false);
  // LayoutChanged reads the selection back from the group, so it has to follow Select.
  LayoutChanged();
  SetDlgItemText(*this, kTextInFileNameId, options_.file ? options_.file->Text() : "");
}

void TextInDialog::LayoutClicked(int) { LayoutChanged(); }

void TextInDialog::LayoutChanged() {
  const int layout = layoutGroup_->Selected();
  SetDlgItemText(*this, kTextInXLabelId, XLabel(layout));
  // Row or column 0 is accepted for X and Y in the two plain series layouts; the others count from
  // 1.
  const int32_t low = layout == TextRows || layout == TextColumns ? 0 : 1;
  xEdit_->SetRange(low, kIndexMax);
  yEdit_->SetRange(low, kIndexMax);
  yEdit_->Enable(HasSeries(layout));
  zEdit_->Enable(HasZ(layout));
  const bool series = HasSeries(layout) && sets_ > 0;
  setsEdit_->Enable(series);
  separateX_->Enable(series);
}

bool TextInDialog::CanClose() {
  const int layout = layoutGroup_->Selected();
  // The commits write into the private copies and come before the first store into options_, so a
  // refused field leaves the caller's record unchanged and the dialog open.
  if (!commentsEdit_->Commit() || !replacementEdit_->Commit() || !xEdit_->Commit())
    return false;
  // The Y field is disabled for the matrix layouts and is skipped for them, so a leftover entry
  // there cannot block Ok.
  if (!IsMatrix(layout) && !yEdit_->Commit())
    return false;
  if (HasZ(layout) && !zEdit_->Commit())
    return false;
  // The caller's count decides here, as it did when the constructor chose between a bound and an
  // unbound field.
  if (!IsMatrix(layout) && options_.ordinateSets > 0 && !setsEdit_->Commit())
    return false;
  placeholderEdit_->Store();
  separateX_->Store();
  options_.commentLines = comments_;
  options_.x = x_;
  options_.y = y_;
  options_.z = z_;
  // A count of zero or below stays as the caller gave it, including its sign.
  if (options_.ordinateSets > 0)
    options_.ordinateSets = sets_;
  options_.layout = layout;
  options_.decimal = decimalGroup_->Selected() == 1 ? ',' : '.';
  StrCopyN(options_.placeholder, placeholder_, 10);
  options_.replacement = replacement_;
  // Just the kTextSeparateX bit is taken from the copy; the other bits of flags2 keep the caller's
  // state.
  options_.flags2 =
      static_cast<uint16_t>((options_.flags2 & ~kTextSeparateX) | (flags2_ & kTextSeparateX));
  if (okForAll_)
    options_.flags |= TextOkForAll;
  return true;
}

void TextInDialog::CmOkForAll() {
  // The mark must be set before CanClose, which turns it into TextOkForAll. It is taken back on
  // failure so that a later plain Ok does not carry it.
  okForAll_ = true;
  if (CanClose())
    EndDialog(IDOK);
  else
    okForAll_ = false;
}

void TextInDialog::CmFileInfo() {
  if (FileInfoOpener() && options_.file)
    FileInfoOpener()(this, options_.file->Text());
}

bool RunTextInDialog(TextImportOptions &options) {
  return TextInDialog(options.Owner(), options).RunModal() == IDOK;
}
