// The command window in a project: its whole text with the selection as one type-32 entry (the
// editors' layout, plain text with its zero), restored into the one command window.

#include "app/client/brelix.h"
#include "app/cmdwin/cmd_frame.h"
#include "app/project/project_records.h"
#include "app/project/project_writer.h"
#include "base/datafile/xdf_file.h"
#include "base/text/block_chain.h"

using namespace platform;

namespace {

constexpr const char kTitle[] = "Befehlseingabe";

// Lets BlockChain read and fill the command window's edit control through the EditTextControl
// interface. It holds only a reference, so SaveData and LoadData each make one on the stack for a
// single transfer.
class CmdEditText : public EditTextControl {
public:
  explicit CmdEditText(CmdEdit &edit) : edit_(edit) {}
  std::string GetText() override { return edit_.Text(); }
  void SetText(std::string_view text) override {
    // Clearing first resets the control's room count, so the restored text is not trimmed on
    // account of the output it replaces.
    edit_.Clear();
    edit_.Append(text);
    edit_.Flush();
  }
  int GetTextLength() override { return edit_.Length(); }
  // Positions count in the text as shown: what is collected goes in first.
  std::pair<int, int> GetSelection() override {
    edit_.Flush();
    return edit_.GetSelection();
  }
  void SetSelection(int start, int end) override {
    edit_.Flush();
    edit_.SetSelection(start, end);
  }

private:
  CmdEdit &edit_;
};

} // namespace

// The nonzero version matters on the way back: RestoreCommandWindow calls LoadData only when the
// record's saveVersion is not 0.
void CmdFrame::GetSaveInfo(uint16_t *version, int32_t *, int) { version[0] = 1; }

const char *CmdFrame::SaveData(xdfile &file) {
  BlockChain chain;
  CmdEditText text(Edit());
  chain.PutEditText(text);
  return file.WriteBlockChain(XDF_RTF, chain, 0);
}

const char *CmdFrame::LoadData(xdfile &file) {
  BlockChain chain;
  // The chain is read completely before the control is touched, so a failed read leaves the
  // window's present text as it was.
  if (const char *error = file.ReadBlockChain(-1, XDF_RTF, chain))
    return error;
  CmdEditText text(Edit());
  chain.GetEditText(text, nullptr);
  return nullptr;
}

const char *Brelix::RestoreCommandWindow(const ProjectWindowRecord &record, xdfile &file) {
  // The cast gives null both when no window is found and when the one found is not a CmdFrame;
  // either way a new one is made.
  auto *frame = dynamic_cast<CmdFrame *>(FindCommandWindow());
  if (!frame) {
    frame = new CmdFrame(this, kTitle, this);
    if (!frame->CreateFromRecord(record.Rect(), record.style, record.layerWord)) {
      delete frame;
      return "Das Befehlsfenster konnte nicht geöffnet werden!";
    }
  }
  frame->SetClient(this);
  frame->Env().SetDataList(&dataSets);
  frame->SetToolbarSelector(100);
  frame->BringToView();
  // A load error is returned with the window already open and attached.
  return record.saveVersion != 0 ? frame->LoadData(file) : nullptr;
}

DMDIChild *RestoreCommandWindowRecord(MdiClient &client, const ProjectWindowRecord &record,
                                      xdfile &file) {
  auto *brelix = dynamic_cast<Brelix *>(&client);
  if (!brelix)
    return nullptr;
  // Null with an error set means the restore failed; the null above, for a client that is no
  // Brelix, sets none.
  if (const char *error = brelix->RestoreCommandWindow(record, file)) {
    SetProjectRestoreError(error);
    return nullptr;
  }
  return brelix->FindCommandWindow();
}
