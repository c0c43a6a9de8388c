// The editor's part of a project: its text as one RTF block headed by a text record (entry
// type 32), then its user title and file name (a file-name entry).

#include "app/texts/edit_frame.h"

#include "base/datafile/xdf_file.h"
#include "base/text/block_chain.h"

#include <cstring>
#include <string>

using namespace platform;

namespace {

constexpr uint16_t kTextEntryType = 32;

void MarginsToRecord(const PageMargins &m, int32_t out[5]) {
  // The enum fixes each value's place in the record, so this and MarginsFromRecord must change
  // together or saved margins come back swapped.
  out[EditorTextRecord::Left] = m.left;
  out[EditorTextRecord::Top] = m.top;
  out[EditorTextRecord::Right] = m.right;
  out[EditorTextRecord::Bottom] = m.bottom;
  out[EditorTextRecord::Units] = m.units;
}

void MarginsFromRecord(const int32_t in[5], PageMargins &m) {
  m.left = in[EditorTextRecord::Left];
  m.top = in[EditorTextRecord::Top];
  m.right = in[EditorTextRecord::Right];
  m.bottom = in[EditorTextRecord::Bottom];
  m.units = in[EditorTextRecord::Units];
}

// "title" and name as the file-name entry keeps them: ":" + title with every ":" doubled + ":"
// + name; the name alone without a title.
std::string JoinTitle(const char *title, const std::string &name) {
  if (!title || !*title)
    return name;
  // Title "A:B" and name "x.txt" give ":A::B:x.txt". Colons in the name need no doubling, because
  // SplitTitle takes everything after the first single colon as it stands.
  std::string out = ":";
  for (const char *p = title; *p; ++p) {
    out += *p;
    if (*p == ':')
      out += ':';
  }
  return out + ":" + name;
}

// The reverse: title up to the first single ":" after the leading one.
void SplitTitle(const std::string &text, std::string &title, std::string &name) {
  title.clear();
  if (text.empty() || text.front() != ':') {
    name = text;
    return;
  }
  size_t i = 1;
  for (; i < text.size(); ++i) {
    if (text[i] != ':') {
      title += text[i];
      continue;
    }
    // In ":A::B:x.txt" the pair at 2 and 3 adds one ":" to the title, and the single colon at 5
    // ends it, leaving "A:B" and "x.txt".
    if (i + 1 < text.size() && text[i + 1] == ':') {
      title += ':';
      ++i;
      continue;
    }
    break;
  }
  // A text ending at the single colon gives an empty name, as does one where no single colon
  // follows.
  name = i < text.size() ? text.substr(i + 1) : std::string();
}

} // namespace

bool PutRichText(BlockChain &chain, FileEdit &edit) {
  chain.Clear();
  // RTF is written in plain mode too; the record's rich flag tells GetRichText which mode to
  // return to.
  const std::string rtf = edit.StreamOut(SF_RTF);
  if (rtf.empty())
    return false;
  std::memcpy(chain.AppendBlock(rtf.size()), rtf.data(), rtf.size());
  EditorTextRecord record;
  record.rich = edit.IsRich() ? 1 : 0;
  const auto [start, end] = edit.GetSelection();
  record.selStart = start;
  record.selEnd = end;
  MarginsToRecord(edit.margins, record.margins);
  // Pushed after the text was appended, yet it lands in front of it, where GetRichText looks for
  // it.
  record.Store(chain.PushBlock(EditorTextRecord::kSize));
  return true;
}

bool GetRichText(const BlockChain &chain, FileEdit &edit) {
  // The chain holds the entry as read (usually one block); take it whole.
  std::string bytes(static_cast<size_t>(chain.TotalSize()), '\0');
  BlockReader reader(chain);
  bytes.resize(static_cast<size_t>(reader.Read(bytes.data(), bytes.size())));
  const auto record =
      EditorTextRecord::Load(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
  const bool rich = record ? record->rich != 0 : true;
  if (record && record->HasMargins())
    MarginsFromRecord(record->margins, edit.margins);
  const size_t from = record ? std::min<size_t>(record->size, bytes.size()) : 0;
  const bool modified = edit.IsModified();
  // Emptied before SetMode, since the control takes a mode only while empty. If streaming then
  // fails, the text stays empty and just the modified flag is put back.
  edit.ClearText();
  edit.SetMode(rich ? kRtfMode : kPlainMode);
  if (bytes.size() <= from || !edit.StreamIn(std::string_view(bytes).substr(from), SF_RTF)) {
    edit.SetModified(modified);
    return false;
  }
  edit.ApplyWindowFont(true);
  edit.SetModified(false);
  // Last, because the positions refer to the text just streamed in.
  if (record)
    edit.SetSelection(record->selStart, record->selEnd);
  return true;
}

const char *EditFrame::SaveData(xdfile &file) {
  BlockChain chain;
  PutRichText(chain, *edit_);
  if (const char *error = file.WriteBlockChain(kTextEntryType, chain, 0))
    return error;
  // The flag comes back as fromFile. A dialog name that is merely a preset is stored with false
  // and so stays out of the caption after loading.
  const bool hasFile = edit_->fromFile || !edit_->BoundName().empty();
  const std::string name = edit_->BoundName().empty() ? edit_->DialogName() : edit_->BoundName();
  const std::string text = JoinTitle(edit_->userTitle.text, name);
  return file.WriteFileNameEntry(text.c_str(), hasFile);
}

const char *EditFrame::LoadData(xdfile &file) {
  BlockChain chain;
  if (const char *error = file.ReadBlockChain(-1, kTextEntryType, chain)) {
    edit_->ClearText();
    edit_->SetModified(false);
    return error;
  }
  // Each entry is stepped over after a successful read, in the order SaveData wrote them. A text
  // that fails to stream does not stop the file name from being read.
  file.NextEntry();
  GetRichText(chain, *edit_);
  NewStr text;
  bool flag = false;
  const char *error = file.ReadFileNameEntry(-1, text, flag);
  if (!error) {
    file.NextEntry();
    edit_->fromFile = flag;
    std::string title, name;
    SplitTitle(text.text ? text.text : "", title, name);
    edit_->userTitle.Assign(title.c_str());
    // The name is remembered but not bound, so the next save asks for a file. fromFile and the
    // user title must be set before the caption is rebuilt from them.
    edit_->SetDialogName(name);
    edit_->SetDocTitle(nullptr, 0);
  }
  return error;
}
