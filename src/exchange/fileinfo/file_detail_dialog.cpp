/*
 * Shows a stretch of an open file as a dump, with the first bytes there decoded in the header
 * fields. The position, value kind, line count and file are shared state: a handler changes its
 * part and then calls Dump, which reads the bytes again and keeps no copy. The file belongs to the
 * caller until a dropped one takes its place in dropped_. A resize reaches the base class first,
 * then EvSize counts the lines that fit.
 */
#include "exchange/fileinfo/file_detail_dialog.h"

#include "base/datafile/random_file.h"
#include "base/text/text_encoding.h"
#include "exchange/binary/bin_fmt_dialog.h"
#include "exchange/fileinfo/file_listing.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/drop.h"
#include "ui/dialog/client_request.h"
#include "ui/edit/typed_edit.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace platform;

namespace {

constexpr const char *kEmptyFileText = "Die Datei ist leer!";
constexpr uint32_t kMsgFixedFont = WM_USER + 183; // 1207 to the main window
// Step of the position field in bytes for each value kind, indexed by kind_ from 0 to 5.
constexpr int kSizes[] = {1, 2, 4, 4, 8, 10};
constexpr int kSteps[] = {0, 256, 1024, 65536}; // the first: one screen
constexpr int kLineHeight = 12;

// The header fields in the order FormatDetailHeader gives them (15752 is the dump).
int HeaderFieldId(int i) { return kFileDetailFirstValueId + i + (i >= 9 ? 1 : 0); }

} // namespace

// The first child with a caption wins, so the result depends on the order in which the owner holds
// its children.
std::string CaptionWithOwnerText(const char *caption, Window *self) {
  std::string text;
  if (Window *owner = self->GetParent())
    for (Window *child : owner->GetChildren())
      if (child != self && !child->GetCaption().empty()) {
        text = child->GetCaption();
        break;
      }
  std::string out = caption;
  if (text.empty())
    return out;
  // 80 characters in all, counted as characters: a cut never splits one.
  const size_t room = 80 - std::min<size_t>(Utf8CharCount(out) + 3, 80);
  // The 3 in room stands for " (" and ")". A caption of 21 characters leaves 80 - 24 = 56; a
  // longer text keeps 53 and gains "...", so 21 + 2 + 56 + 1 makes 80.
  if (Utf8CharCount(text) > room)
    text = std::string(Utf8HeadChars(text, room > 3 ? room - 3 : 0)) + "...";
  return out + " (" + text + ")";
}

// The position runs from 0 to the last byte, so a length of 100 allows 0 to 99; a larger file is
// cut off at U32Edit::kMax. The edit is bound to the address of position_, which must therefore
// stay in place while the edit lives.
FileDetailDialog::FileDetailDialog(Window *parent, DataFile *file, int64_t length, const char *name)
    : HDialog(parent, DialogInfo{kFileDetailHelp, RegisterFileDetailResources()}), file_(file),
      length_(length), name_(name ? name : ""),
      positionEdit_(new U32Edit(
          this, kFileDetailPositionId, &position_, 0,
          length > 0 ? static_cast<uint32_t>(std::min<int64_t>(length - 1, U32Edit::kMax)) : 0)) {
  positionEdit_->flags |= EF_NOTIFYSTEP | EF_NOTIFYCOMMIT;
}

// Defined here because the header merely declares RandomFile, and the unique_ptr needs the
// complete type to delete it.
FileDetailDialog::~FileDetailDialog() = default;

void FileDetailDialog::SetupWindow() {
  HDialog::SetupWindow();
  SetCaption(CaptionWithOwnerText("Datei-Info -- Details", this));
  // The main window may hand out its font for fixed-pitch views; else one of our own.
  const auto shared = static_cast<Handle>(SendToMainWindow(this, kMsgFixedFont, 1, 0, 0));
  Window *dump = GetControl(kFileDetailDumpId);
  if (shared && Font::FromHandle(shared)) {
    dump->SendMessage(WM_SETFONT, shared, 0);
  } else {
    FontDescription fixed;
    fixed.face = "Courier New";
    fixed.height = -kLineHeight + 1;
    // The member keeps the font alive for as long as the dump control draws with it.
    font_ = std::make_unique<Font>(fixed);
    ApplyFont(font_, dump);
  }
  if (auto *frame = GetControl(kFileDetailGroupId))
    frame->Show(SW_HIDE);
  // All ten buttons form one radio group, so picking a step unchecks the value kind; kind_
  // remembers it.
  CheckRadioButton(*this, kFileDetailChoiceId, kFileDetailChoiceId + 9, kFileDetailChoiceId);
  DragAcceptFiles(*this, true);
  ShowLabel();
  Dump();
}

void FileDetailDialog::SetupLayout() {
  // The dump takes what the window gains; the buttons stay at the right edge.
  SetControlLayout(kFileDetailDumpId, 0, 0, 1, 1);
  for (int id : {kCmdHelp, static_cast<int>(IDCANCEL)})
    SetControlLayout(id, 1, 0, 0, 0);
}

void FileDetailDialog::ShowLabel() {
  char text[160];
  if (name_.empty())
    std::snprintf(text, sizeof text, "Dateilänge: %lld Bytes", static_cast<long long>(length_));
  else
    std::snprintf(text, sizeof text, "%s (%lld Bytes)", FirstChars(name_, 30).c_str(),
                  static_cast<long long>(length_));
  SetDlgItemText(*this, kFileDetailLabelId, text);
}

// With a length of 100 and a position of 97, n is 3 and want is min(max(3, 8), 3) = 3. At or past
// the end both are 0 and nothing is read.
void FileDetailDialog::Dump() {
  const int perLine = DetailBytesPerLine(kind_);
  const int64_t p = position_;
  const int64_t n = std::clamp<int64_t>(length_ - p, 0, int64_t{perLine} * lines_);
  // The header fields want up to 8 bytes even when the dump shows fewer.
  const int64_t want =
      std::min<int64_t>(std::max<int64_t>(n, 8), std::max<int64_t>(length_ - p, 0));
  std::vector<uint8_t> bytes(static_cast<size_t>(want));
  std::string text;
  // A failed seek or read empties the bytes as well, so the header fields do not show values from
  // a buffer that was not filled.
  if (!file_ || file_->Seek(p) != p || (want > 0 && file_->ReadMsg(bytes.data(), bytes.size()))) {
    bytes.clear();
    text = "???";
  } else {
    text = FormatDetailDump(std::span(bytes).first(static_cast<size_t>(n)), position_, kind_);
  }
  SetDlgItemText(*this, kFileDetailDumpId, text);
  const std::vector<std::string> fields = FormatDetailHeader(bytes);
  // FormatDetailHeader must give at least twelve strings, even for no bytes, since the loop
  // indexes them unchecked.
  for (int i = 0; i < 12; ++i)
    SetDlgItemText(*this, HeaderFieldId(i), fields[static_cast<size_t>(i)]);
}

void FileDetailDialog::CmEnter() {
  if (positionEdit_->Commit())
    Dump();
}

void FileDetailDialog::EvPositionChanged() {
  // A step or a commit gave a valid value; the variable holds it after a commit only.
  position_ = positionEdit_->value;
  Dump();
}

// Offsets 0 to 5 choose a value kind and also reset the step to the size of one such value; 6 to 9
// choose a step and leave the kind alone. Offset 8, for instance, gives kSteps[2] = 1024.
void FileDetailDialog::CmChoice(int id) {
  const int k = id - kFileDetailChoiceId;
  if (k < 0 || k > 9)
    return;
  if (k < 6) {
    kind_ = k;
    positionEdit_->step = static_cast<uint32_t>(kSizes[k]);
    SetDlgItemText(*this, kFileDetailStepId, kind_ == 5 ? "80" : "64");
  } else {
    // Offset 6 steps by eight dump lines of the present kind, so its entry in kSteps is a mere
    // placeholder.
    positionEdit_->step =
        static_cast<uint32_t>(k == 6 ? DetailBytesPerLine(kind_) * 8 : kSteps[k - 6]);
  }
  positionEdit_->SetFocus();
  Dump();
}

// A size message can come before the dump control exists. A height of 100 gives 100 / 12 = 8
// lines, and a very flat window still gives 1. The file is read again only when the count changes.
void FileDetailDialog::EvSize() {
  Window *dump = GetControl(kFileDetailDumpId);
  if (!dump || !dump->Exists())
    return;
  const int lines = std::max(dump->GetClientRect().Height() / kLineHeight, 1);
  if (lines != lines_) {
    lines_ = lines;
    Dump();
  }
}

// Takes the first of the dropped files. The new file is opened and measured before any member
// changes, so a failure leaves the present view as it was.
LResult FileDetailDialog::EvDropFiles(const Message &m) {
  const DroppedFiles *drop = DroppedFilesOf(m.wParam);
  if (!drop || drop->paths.empty())
    return 0;
  const std::string &name = drop->paths.front();
  auto file = std::make_unique<RandomFile>();
  const char *error = file->Open(name.c_str(), false);
  const int64_t length = error ? -1 : file->Length();
  if (!error && length <= 0)
    error = "Datei ist leer";
  if (error) {
    FileErrorBox(this, name.c_str(), error, nullptr, 0);
    return 0;
  }
  // The assignment destroys a file dropped earlier, to which file_ may still point, so file_ is
  // set anew before anything reads through it.
  dropped_ = std::move(file);
  file_ = dropped_.get();
  length_ = length;
  name_ = name;
  position_ = 0;
  // The old range belongs to the old file; the length is at least 1 here, so length - 1 cannot
  // become negative.
  positionEdit_->Bind(&position_, 0,
                      static_cast<uint32_t>(std::min<int64_t>(length - 1, U32Edit::kMax)));
  ShowLabel();
  Dump();
  return 0;
}

std::optional<LResult> FileDetailDialog::Respond(const Message &m) {
  static const ResponseTable<FileDetailDialog> table{
      OnCommand(kFileDetailEnterId, &FileDetailDialog::CmEnter),
      OnNotify(kFileDetailPositionId, HEN_CHANGED, &FileDetailDialog::EvPositionChanged),
      OnCommandRange(kFileDetailChoiceId, kFileDetailChoiceId + 9, &FileDetailDialog::CmChoice),
      OnMessage(WM_DROPFILES, &FileDetailDialog::EvDropFiles),
  };
  if (m.msg == WM_SIZE) {
    // The base class handles the new size first, so that EvSize measures the dump control
    // afterwards.
    auto r = HDialog::Respond(m);
    EvSize();
    return r;
  }
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

// The file is borrowed for the modal run and stays open. A negative length is answered like an
// empty file.
const char *ShowFileDetail(Window *parent, DataFile &file, const char *name) {
  const int64_t length = file.Length();
  if (length <= 0)
    return kEmptyFileText;
  FileDetailDialog(parent, &file, length, name).RunModal();
  return nullptr;
}

void InstallFileDetailInspector() {
  BinFmtDialog::SetInspector([](Window *owner, DataFile &file, int64_t) {
    if (const char *error = ShowFileDetail(owner, file, nullptr))
      ErrorBox(owner, error);
  });
}
