/*
 * Edits the project description in a child window over a buffer that belongs to the main client,
 * so the text outlives the window. SetupWindow loads the buffer into the editor; CanClose and
 * GetProjectDescription copy the text back. Unsaved changes can sit in two places, the window's
 * modified state and the client's descriptionChanged, and IsDescriptionChanged asks both. The free
 * functions find the window by its id, so they also work while it is closed.
 */
#include "app/texts/pdoc_frame.h"

#include "app/client/brelix.h"
#include "app/project/project_records.h"
#include "app/texts/res/editor_resources.h"
#include "base/datafile/file_names.h"
#include "base/text/block_chain.h"
#include "platform/drop.h"
#include "platform/menu.h"
#include "platform/response_table.h"
#include "ui/help/help.h"
#include "ui/shell/child_messages.h"

using namespace platform;

PDocFrame::PDocFrame(Brelix *client, BlockChain *buffer)
    : EditFrame(client, kDescriptionId, true), buffer_(buffer) {
  acceptDrops_ = false;
  // During the construction of EditFrame a virtual call cannot reach this override, so it is
  // called here.
  InstallMenu();
}

void PDocFrame::InstallMenu() {
  RegisterEditorResources();
  // The editor's popups with the description's own File popup in front.
  const MenuDescr editor(kEditorMenuResId, {1, 1, 1, 1, 0, 0});
  const MenuDescr file(kDescriptionMenuResId, {1, 0, 0, 0, 0, 0});
  MenuDescr merged(editor.Merge(file), {1, 1, 1, 1, 0, 0});
  if (client_)
    client_->SendMessage(kMsgProjectMenu, 0, reinterpret_cast<LParam>(&merged));
  SetMenuDescr(MenuDescr(merged.GetMenu(), {1, 3, -1, -1, 0, 0}));
  keys_ = AcceleratorTable::Load(kDescriptionKeysId);
  SetIcon(kDescriptionIconId);
}

void PDocFrame::SetupWindow() {
  EditFrame::SetupWindow();
  if (buffer_)
    GetRichText(*buffer_, Editor());
  // Comes after the base setup so that the refusal of dropped files has the last word.
  DragAcceptFiles(*this, false);
}

bool PDocFrame::CanClose() {
  // An unmodified window skips the copying and leaves the buffer as it was.
  if (StateQuery(-1)) {
    if (buffer_)
      PutRichText(*buffer_, Editor());
    if (StateQuery(-1)) {
      if (client_)
        client_->descriptionChanged = true;
      StateQuery(0);
    }
  }
  return true;
}

void PDocFrame::GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) {
  // Names DMDIChild directly, as SaveData does, to pass over the editor frame's level.
  DMDIChild::GetSaveInfo(version, extra, capacity);
}

const char *PDocFrame::SaveData(xdfile &file) { return DMDIChild::SaveData(file); }

void PDocFrame::CmHelp() { ShowHelpContext(this, kDescriptionHelpContext); }

std::optional<LResult> PDocFrame::Respond(const Message &m) {
  static const ResponseTable<PDocFrame> table{
      OnCommand(kCmActiveWindowHelp, &PDocFrame::CmHelp),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return EditFrame::Respond(m);
}

// --- the main client's side -------------------------------------------------------------------

PDocFrame *FindProjectDescription(Brelix &client) {
  return dynamic_cast<PDocFrame *>(client.FindChildById(kDescriptionId));
}

PDocFrame *ShowProjectDescription(Brelix &client, const ProjectWindowRecord *record) {
  if (PDocFrame *frame = FindProjectDescription(client)) {
    Window *focus = Window::GetFocus();
    // Must be read before SetFocus, after which it would always be true. A window that had the
    // focus is taken out of the current layer; one that had not, or was not in the layer, is added
    // to it. A minimised window is restored and added in either case.
    const bool hadFocus = focus && focus->IsWithin(frame);
    frame->SetFocus();
    if (frame->IsMinimized()) {
      frame->Show(SW_RESTORE);
      client.layers.AddToCurrentLayer(*frame);
    } else if (!(hadFocus && client.layers.RemoveFromCurrentLayer(*frame))) {
      client.layers.AddToCurrentLayer(*frame);
    }
    return frame;
  }
  auto *frame = new PDocFrame(&client, &client.description);
  // A record restores the stored place, style and layers; without one the window opens at 600 by
  // 400 on the current layer.
  const bool made = record
                        ? frame->CreateFromRecord(record->Rect(), record->style, record->layerWord)
                        : frame->CreateShown(600, 400, client.CurrentLayerIndex());
  if (!made) {
    delete frame;
    return nullptr;
  }
  // Possible only now, because the caption function looks the window up by its id.
  UpdateDescriptionCaption(client);
  return frame;
}

BlockChain &GetProjectDescription(Brelix &client) {
  if (PDocFrame *frame = FindProjectDescription(client)) {
    PutRichText(client.description, frame->Editor());
    // The text now lies in the buffer, so the changed mark moves from the window to the client.
    // Clearing the window without setting the client's flag would lose the change for
    // IsDescriptionChanged.
    if (frame->StateQuery(-1)) {
      client.descriptionChanged = true;
      frame->StateQuery(0);
    }
  }
  return client.description;
}

bool IsDescriptionChanged(Brelix &client) {
  // The flag covers text already copied back, the window's state edits still in the editor.
  if (client.descriptionChanged)
    return true;
  if (PDocFrame *frame = FindProjectDescription(client))
    return frame->StateQuery(-1);
  return false;
}

void UpdateDescriptionCaption(Brelix &client) {
  PDocFrame *frame = FindProjectDescription(client);
  // Without the window nothing is lost, as ShowProjectDescription sets the caption when it makes
  // one.
  if (!frame)
    return;
  std::string caption = kDescriptionCaption;
  const char *name = client.projectName.Text();
  if (name && *name)
    caption += std::string(" [") + GetFileName(name) + "]";
  frame->SetCaption(caption);
}
