/*
 * Lets the user pick entries from a list whose control and items come from a generator. The
 * constructors choose and register a template and create the list object; SetupWindow fills it and
 * may close the dialog at once when there is nothing to ask; CanClose writes the selection and the
 * check and radio states back. The dialog keeps plain pointers to the caller's result, options and
 * texts, so these must outlive it. StringList and EnumList supply one item per GenerateItem call
 * and answer -1 when the items run out.
 */
#include "ui/dialog/list_sel_dialog.h"

#include "platform/controls/button.h"
#include "platform/messages.h"
#include "platform/response_table.h"

#include <cstring>

using namespace platform;

// The table is passed on without a length, so the pair of zeros marks its end. The buttons for all
// and none share the topic of the list.
const HelpIdPair kListSelHelpTable[] = {
    {kListSelListId, kListSelListHelp},
    {kListSelAllId, kListSelListHelp},
    {kListSelNoneId, kListSelListHelp},
    {kListSelApplyAllId, kListSelApplyAllHelp},
    {0, 0},
};

namespace {

constexpr int32_t kRightDown = kAnchorMoveRight | kAnchorMoveDown;
const AnchorEntry kListSelAnchors[] = {
    {AnchorMinSize(400, 150), 0},
    {kListSelListId, kAnchorWiden | kAnchorHeighten},
    {kKeyLabelStaticId, kAnchorMoveDown}, // the labels sit under the list
    {kListSelCheckId, kAnchorMoveDown},
    {kListSelNoneId, kAnchorMoveRight},
    {kListSelAllId, kAnchorMoveRight},
    {kListSelMarkLabelId, kAnchorMoveRight},
    {kListSelApplyAllId, kAnchorMoveDown},
    {IDOK, kAnchorMoveDown},
    {IDCANCEL, kAnchorMoveDown},
    {kCmdHelp, kAnchorMoveDown},
    {65534, kRightDown},
    {65533, kRightDown},
    {0, 0},
};

int TemplateFor(const char *checkText, uint32_t flags) {
  // A check box text decides before the flags do, so kListSelLarge and kListSelSingle have no
  // influence on the template here. The single flag still reaches flags_ and lets a double click
  // confirm.
  if (checkText)
    return kListSelCheckDialog;
  if (flags & kListSelLarge)
    return (flags & kListSelSingle) ? kListSelLargeSingleDialog : kListSelLargeMultiDialog;
  return (flags & kListSelSingle) ? kListSelSingleDialog : kListSelMultiDialog;
}

DialogInfo InfoFor(const char *checkText, uint32_t flags, int32_t helpContext) {
  // Registration runs while the base class arguments are built, so the template is known before
  // HDialog is constructed with it.
  return DialogInfo{helpContext ? helpContext : kListSelHelp,
                    RegisterListSelResources(TemplateFor(checkText, flags)), nullptr,
                    kListSelHelpTable};
}

bool IsChecked(Dialog &dialog, int id) {
  auto *box = dialog.GetControlAs<Button>(id);
  // A template without this control counts as unchecked, and so does the indeterminate state.
  return box && box->GetCheck() == BST_CHECKED;
}

void SetChecked(Dialog &dialog, int id, bool on) {
  if (auto *box = dialog.GetControlAs<Button>(id))
    box->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

} // namespace

// --- generators -------------------------------------------------------------------------------

StringList::StringList(Window *parent, int controlId, int capacitySpec, int initialKey,
                       char separator, const char *source)
    : IdxListBox(parent, controlId, initialKey, capacitySpec), separator_(separator),
      source_(source) {}

// Answers 1 after inserting piece index and -1 when there is no such piece. Each call walks the
// source again from its start, so no position has to be kept between calls.
int StringList::GenerateItem(int index) {
  if (!source_ || index < 0)
    return -1;
  std::string_view piece;
  if (separator_ == 0) {
    const char *p = source_;
    for (int i = 0; i < index; ++i) {
      if (!*p)
        return -1;
      p += std::strlen(p) + 1;
    }
    if (!*p)
      return -1; // the empty string ends the run
    piece = p;
  } else {
    const std::string_view text(source_);
    std::size_t at = 0;
    for (int i = 0; i < index; ++i) {
      const std::size_t next = text.find(separator_, at);
      if (next == std::string_view::npos)
        return -1;
      at = next + 1;
    }
    // A separator at the very end adds no empty item: in "a;b;" index 2 gives at = 4, the text's
    // length, and ends the list. An empty piece in the middle, as in "a;;b", does become an item.
    if (at >= text.size())
      return -1;
    // For the last piece find gives npos; the resulting huge length is cut by substr to the end of
    // the text.
    piece = text.substr(at, text.find(separator_, at) - at);
  }
  return InsertString(piece, -1) < 0 ? -1 : 1;
}

EnumList::EnumList(Window *parent, int controlId, int capacity, int initialKey, const char *format)
    : IdxListBox(parent, controlId, initialKey, capacity > 0 ? capacity : 1), format_(format) {
  // A count of 0 or less reaches the base class as 1 and is taken back to no slots here.
  if (capacity <= 0)
    MakeSlots(0); // no items at all
}

int EnumList::GenerateItem(int index) {
  if (index < 0 || static_cast<uint64_t>(index) >= Capacity())
    return -1;
  // The caller's format is filled by hand: only its first %d is a field ("%%" is a percent
  // sign), so a stray conversion in a caller's text cannot read beyond the arguments.
  const std::string_view format = format_ ? format_ : "%d";
  std::string text;
  bool filled = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // With index 4, "%d%% of %d" becomes "5% of %d": the second field is copied as plain text, and
    // so is a lone percent sign at the end.
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        text += '%';
        ++i;
        continue;
      }
      if (format[i + 1] == 'd' && !filled) {
        text += std::to_string(index + 1);
        filled = true;
        ++i;
        continue;
      }
    }
    text += format[i];
  }
  return InsertString(text, -1) < 0 ? -1 : 1;
}

IdxListBox *StringListGenerator::CreateList(HDialog &dialog) {
  return new StringList(&dialog, kListSelListId, capacitySpec_, initialKey_, separator_, source_);
}

IdxListBox *EnumListGenerator::CreateList(HDialog &dialog) {
  return new EnumList(&dialog, kListSelListId, count_, initialKey_, format_);
}

// --- the dialog -------------------------------------------------------------------------------

ListSelDialog::ListSelDialog(Window *parent, IndexList &result, ListGenerator &generator,
                             ListSelOptions &options)
    : HDialog(parent,
              InfoFor(options.checkText, static_cast<uint32_t>(options.flags), options.helpContext),
              kListSelAnchors),
      result_(&result), options_(&options),
      flags_(static_cast<uint32_t>(options.flags) | kListSelHasOptions) {
  Init(generator, options.caption);
}

// Neither options record exists in this form, so both marker bits are removed from whatever the
// caller passed.
ListSelDialog::ListSelDialog(Window *parent, IndexList &result, ListGenerator &generator,
                             const char *caption, const char *prompt, int32_t helpContext,
                             uint32_t flags)
    : HDialog(parent, InfoFor(nullptr, flags, helpContext), kListSelAnchors), result_(&result),
      prompt_(prompt), flags_(flags & ~(kListSelHasOptions | kListSelHasRadios)) {
  Init(generator, caption);
}

// options.flags is a signed 16-bit field. A value with its top bit set would widen to 0xFFFF in
// the upper half, so the mask keeps just the low 16 bits before the marker bit is added.
ListSelDialog::ListSelDialog(Window *parent, const DialogInfo &info, IndexList &result,
                             ListGenerator &generator, ListSelRadioOptions &options)
    : HDialog(parent, info, kListSelAnchors), result_(&result), radioOptions_(&options),
      flags_((static_cast<uint32_t>(options.flags) & 0xFFFFu) | kListSelHasRadios) {
  Init(generator, nullptr);
  if (options.radioCount > 0) {
    radios_ = new RadioGroup(this, kListSelRadioGroupId, static_cast<unsigned>(options.radioCount),
                             true, &options.radioValue);
    if (const int32_t mask = options.dependencyMask) {
      // The list follows the same inverted rule that the check box gets under
      // kListSelCheckOnBitClear; under kListSelCheckOnBitSet the two follow opposite rules. With
      // both bits set, or neither, the check box has no dependency.
      radios_->AddDependentId(kListSelListId, mask, kRadioDepMask | kRadioDepInvert);
      switch (flags_ & (kListSelCheckOnBitClear | kListSelCheckOnBitSet)) {
      case kListSelCheckOnBitSet:
        radios_->AddDependentId(kListSelCheckId, mask, kRadioDepMask);
        break;
      case kListSelCheckOnBitClear:
        radios_->AddDependentId(kListSelCheckId, mask, kRadioDepMask | kRadioDepInvert);
        break;
      default:
        break;
      }
    }
  }
}

// Called from the constructor bodies, so the list object exists before SetupWindow needs it. The
// caption is kept because SetupWindow has to set it a second time.
void ListSelDialog::Init(ListGenerator &generator, const char *caption) {
  list_ = generator.CreateList(*this);
  AttachKeyList(list_, true);
  caption_ = caption;
  if (caption)
    SetCaption(caption);
}

void ListSelDialog::SetupWindow() {
  HDialog::SetupWindow();
  if (caption_)
    SetCaption(caption_); // over the template's title
  if (!list_)
    return;
  list_->Fill(0, -1); // the generator's initial key picks the preselected item
  result_->Reset(0);
  // n is the number of items still to be asked about; outside the radio form, 0 closes the dialog
  // further down.
  int n = list_->GetCount();
  // The only item goes straight into the result, and n = 0 then takes the closing path, so the
  // caller finds the value without a question.
  if ((flags_ & kListSelTakeSingle) && n == 1) {
    result_->Add(list_->ValueAt(0));
    n = 0;
  }
  const char *prompt = prompt_;
  if (options_) {
    if (options_->checkText) {
      SetDlgItemText(*this, kListSelCheckId, options_->checkText);
      SetChecked(*this, kListSelCheckId, options_->checked != 0);
      // Restores the count after a single item was taken. An empty list still gives 0 and closes.
      n = list_->GetCount(); // a dialog with a check box is always shown
    }
    prompt = options_->prompt;
  }
  // The radio form ignores n and therefore stays open even with an empty list.
  if (radioOptions_) {
    if (radios_)
      radios_->EnableButtons(static_cast<uint32_t>(radioOptions_->enabledMask));
    if (flags_ & (kListSelCheckOnBitClear | kListSelCheckOnBitSet))
      SetChecked(*this, kListSelCheckId, radioOptions_->checked != 0);
    SetKeyLabels(kKeyLabelStaticId);
  } else if (n == 0) {
    // Posted rather than sent, so the close is handled after SetupWindow has returned.
    PostMessage(WM_CLOSE);
  } else {
    SetKeyLabels(kKeyLabelStaticId);
    if (prompt)
      SetDlgItemText(*this, kListSelPromptId, prompt);
  }
  if (result_->flags & kListSelOfferAll) {
    EnableDlgItem(*this, kListSelApplyAllId, true);
    result_->flags |= kListSelOffered;
  }
}

// The one place where the check box state goes back to the caller's record; a dialog left without
// passing here keeps the old value there.
bool ListSelDialog::CanClose() {
  if (list_)
    list_->GetSelValues(*result_);
  else
    result_->Reset(0);
  if (options_ && options_->checkText)
    options_->checked = IsChecked(*this, kListSelCheckId) ? 1 : 0;
  if (radioOptions_) {
    if (flags_ & (kListSelCheckOnBitClear | kListSelCheckOnBitSet))
      radioOptions_->checked = IsChecked(*this, kListSelCheckId) ? 1 : 0;
    if (radios_)
      radios_->Store();
  }
  if (result_->flags & kListSelOfferAll)
    result_->flags &= ~kListSelOffered;
  return true; // an empty choice is a valid answer
}

void ListSelDialog::CmApplyAll() {
  // Set before the close request, since CanClose may run inside it. CanClose clears just
  // kListSelOffered, so this bit reaches the caller.
  result_->flags |= kListSelChoseAll;
  RequestClose(IDOK);
}

void ListSelDialog::CmSelectAll() {
  // The count is tested because an empty list would give -1 as the last index.
  if (list_ && list_->GetCount() > 0)
    list_->SelItemRange(true, 0, list_->GetCount() - 1);
}

void ListSelDialog::CmSelectNone() {
  if (list_ && list_->GetCount() > 0)
    list_->SelItemRange(false, 0, list_->GetCount() - 1);
}

void ListSelDialog::EvDoubleClick() {
  // With multiple selection a double click has no effect here, as it would end the dialog before
  // the choice is complete.
  if (flags_ & kListSelSingle)
    RequestClose(IDOK);
}

std::optional<LResult> ListSelDialog::Respond(const Message &m) {
  // Built on the first call and shared by all instances; that works because Find is given the
  // object to act on. Messages without an entry go on to HDialog.
  static const ResponseTable<ListSelDialog> table{
      OnCommand(kListSelApplyAllId, &ListSelDialog::CmApplyAll),
      OnCommand(kListSelAllId, &ListSelDialog::CmSelectAll),
      OnCommand(kListSelNoneId, &ListSelDialog::CmSelectNone),
      OnNotify(kListSelListId, LBN_DBLCLK, &ListSelDialog::EvDoubleClick),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}
