#pragma once
// The started program for the project tests: a window kind of its own that saves a text entry,
// modal dialogs answered from a timer, and file helpers.

#include "app/client/brelix.h"
#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_kinds.h"
#include "app/project/project_records.h"
#include "app/shell/shell_fixture.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "platform/application.h"
#include "platform/scripted_prompter.h"
#include "script/symbol_table.h"
#include "support/dialog_answer.h"
#include "support/test_window.h"
#include "ui/dialog/hdialog.h"

#include <functional>
#include <string>
#include <vector>

namespace projtest {

inline platform::ScriptedPrompter &Prompts() {
  return static_cast<platform::ScriptedPrompter &>(platform::GetPrompter());
}

inline void Pump() {
  for (int i = 0; i < 5; ++i)
    platform::Application::Current()->PumpWaitingMessages();
}

// A fit window stand-in: it saves its note as one type-31 entry and reads it back.
class NoteWindow : public DMDIChild {
public:
  NoteWindow(platform::MdiClient *client, int32_t id, const char *title)
      : DMDIChild(client, title, id, new platform::Window(nullptr, 1)) {}
  NoteWindow(platform::MdiClient *client, int32_t *counter, const char *title)
      : DMDIChild(client, title, counter, new platform::Window(nullptr, 1)) {}

  void GetSaveInfo(uint16_t *version, int32_t *extra, int) override {
    version[0] = 3;
    version[1] = 7;
    extra[0] = 11;
    extra[10] = -5;
  }
  const char *SaveData(xdfile &file) override {
    return file.WriteText(note.c_str(), 0, XDF_STRINGS);
  }
  using DMDIChild::SetStateBits;
  std::string note;
};

inline void RegisterNoteWindows() {
  WindowKindEntry e;
  e.kind = WindowKind::Fit;
  e.readRecord = [](platform::MdiClient &client, const ProjectWindowRecord &r,
                    xdfile &file) -> DMDIChild * {
    auto *w = new NoteWindow(&client, r.WindowId(), "Notiz");
    NewStr text;
    if (file.ReadBlob(-1, XDF_STRINGS, text)) {
      delete w;
      return nullptr;
    }
    w->note = text.text ? text.text : "";
    if (!w->CreateFromRecord(r.Rect(), r.style, r.layerWord)) {
      delete w;
      return nullptr;
    }
    return w;
  };
  RegisterWindowKind(std::move(e));
}

using uitest::DialogAnswer;

// The data of the directory entry with this index.
inline std::vector<unsigned char> EntryBytes(const std::string &file, uint32_t index,
                                             uint32_t size) {
  XtdDataFile xdf;
  std::vector<unsigned char> out(size);
  if (xdf.Open(file.c_str(), false) || xdf.Seek(xdf.Entry(index).offset) < 0 ||
      xdf.ReadCode(out.data(), size))
    out.clear();
  xdf.Close(false);
  return out;
}

// (type, aux) of every directory entry in order.
inline std::vector<std::pair<int, int>> Directory(const std::string &file) {
  XtdDataFile xdf;
  std::vector<std::pair<int, int>> out;
  if (xdf.Open(file.c_str(), false))
    return out;
  for (uint32_t i = 0; i <= xdf.LastEntry(); ++i) {
    const XdfEntry e = xdf.Entry(i);
    if (e.type == XDF_FREE)
      break;
    if (e.type != XDF_DIR_EXTENSION)
      out.emplace_back(e.type, e.aux);
  }
  xdf.Close(false);
  return out;
}

} // namespace projtest

class ProjectTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // A project holds the command language's variables, which live as long as the process:
    // earlier tests must not leave theirs in the files written here.
    SymbolTable::ClearAll();
    Start();
    projtest::RegisterNoteWindows();
    projtest::Prompts().Clear();
  }
  void TearDown() override {
    EXPECT_EQ(projtest::Prompts().PendingAnswers(), 0u);
    UnregisterWindowKind(WindowKind::Fit);
    ShellTest::TearDown();
  }
  std::string PathOf(const char *name) const { return (dir_ / name).string(); }
  // No unsaved data: the next open asks nothing.
  void MarkAllSaved() {
    Brelix &c = *Client();
    c.StateBroadcast(4, kProjectKinds);
    for (uint32_t i = 0; i < c.DataSetCount(); ++i)
      c.DataSet(static_cast<int>(i))->flags &= ~static_cast<uint32_t>(DsModified);
    c.SetModified(false);
    c.descriptionChanged = false;
  }
};
