#pragma once
// GridFrame: the data-entry window (ids 5102-5201) in which the user edits one data set of the
// main client as a spreadsheet. Its client is a captionless GridDialog owned by the frame: the
// frame answers the owner protocol by reading and writing the data set, keeps the data set's
// editor link, carries the "&Bearbeiten" menu and saves its state in projects.
//
// Project words: 0 the data-set index; 1 the grid's settings flags plus bit 28 when the dialog
// is out of step; 2-9 the rest of the settings record. With bit 1 or 28 the version word is 1
// and the grid's own arrays follow as a data-set entry.

#include "app/mdi/dmdi_child.h"

#include <cstdint>
#include <string>

class Brelix;
class BrelixData;
class GridDialog;
struct DSetGridSettings;
class d2DSet;

inline constexpr uint32_t kGridSyncBit = 0x10000000;

class GridFrame : public DMDIChild {
public:
  // id 0 draws a new window id; set is shown (null: none, the link is the caller's).
  GridFrame(Brelix &client, int32_t id, d2DSet *set);
  ~GridFrame() override;

  GridDialog *Dialog() const { return dialog_; }
  // The linked data set and its index (null when none).
  BrelixData *Linked(uint32_t &index) const;
  // Null, or the German message.
  const char *SwitchDataSet(int index);
  void SetTitle(const BrelixData *set, int index);
  bool Closing() const { return closing_; }

  void OpenRecentFile(int commandId) override;
  void OpenRecentDir(int commandId) override;
  bool StateQuery(int code) override;
  void GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) override;
  const char *SaveData(xdfile &file) override;
  // The stored words onto the grid (after creation from a project).
  void ApplySavedWords(const int32_t *words);

  bool CanClose() override;
  void Destroy(int code = 0) override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  platform::LResult EvOwner(platform::WParam code, platform::LParam record);
  platform::LResult EvNotice(platform::WParam kind, platform::LParam window);
  platform::LResult EvDropQuery(platform::WParam code, platform::LParam record);
  platform::LResult EvClose(platform::WParam, platform::LParam);
  platform::LResult EvSetFocus(platform::WParam, platform::LParam);
  void TakeOverInto(BrelixData &set, uint32_t index, struct GridTransfer &record);
  void CmGrid(int id);
  void CmDataSet();
  void CmHelp();
  void CeRows(platform::CommandEnabler &ce);
  void CeColumns(platform::CommandEnabler &ce);
  void CeRowWise(platform::CommandEnabler &ce);

  GridDialog *dialog_ = nullptr;
  bool closing_ = false;
  Brelix *client_ = nullptr;
};

// The window kind of data-entry windows (new windows and windows from a project); both are
// defined with the client's side of the grids (grid_client.cpp).
void RegisterGridWindowKind();
// Command 7187 and request 16 of the main client open data-entry windows.
void InstallGridWindows(Brelix &client);
