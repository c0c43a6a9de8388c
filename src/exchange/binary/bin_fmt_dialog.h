#pragma once
// "Auswahl von Binärdaten:": the user describes a run of numbers in a file (element type,
// signedness, start, count, gap and, where the caller has one, the X/Y/Z target). The layout
// is edited in place when the dialog closes with Ok; with a file, runs beyond its end are
// refused and the dialog stays open.

#include "base/datafile/binary_layout.h"
#include "ui/dialog/hdialog.h"

#include <functional>
#include <string>

class DataFile;
class IntEdit;

inline constexpr int kBinFmtDialogId = 15700;
inline constexpr int kBinFmtHelp = 7706;
inline constexpr int kBinFmtKindGroupId = 15702;
inline constexpr int kBinFmtByteId = 15703; // the six kinds 15703 … 15708
inline constexpr int kBinFmtLongDoubleId = 15708;
inline constexpr int kBinFmtSignedId = 15709;
inline constexpr int kBinFmtStartId = 15710;
inline constexpr int kBinFmtCountId = 15711;
inline constexpr int kBinFmtGapId = 15712;
inline constexpr int kBinFmtTargetGroupId = 15713;
inline constexpr int kBinFmtXId = 15714; // X, Y, Z: 15714 … 15716
inline constexpr int kBinFmtZId = 15716;
inline constexpr int kBinFmtInspectId = 15717;
inline constexpr int kBinFmtFileTextId = 15718;

inline constexpr const char *kBinFmtCaption = "Auswahl von Binärdaten:";
inline constexpr const char *kStartBeyondEndText =
    "Die angegebene Startposition liegt hinter dem Dateiende!";
inline constexpr const char *kRangeBeyondEndText =
    "Der angegebene Datenbereich reicht über das Dateiende hinaus!";

class BinFmtDialog : public HDialog {
public:
  // file: the open file or null; name: its name (may be null).
  BinFmtDialog(platform::Window *parent, BinaryLayout &layout, DataFile *file, const char *name);

  // The detail view of a file at a position ("Datei &inspizieren"); without one the button
  // stays disabled.
  using Inspector = std::function<void(platform::Window *owner, DataFile &file, int64_t pos)>;
  static void SetInspector(Inspector inspector);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  void CmInspect();
  int ChosenType() const;

  BinaryLayout &layout_;
  DataFile *file_;
  std::string name_;
  int64_t length_ = -1;
  int32_t start_, count_, gap_;
  IntEdit *startEdit_, *countEdit_, *gapEdit_;
};

// Registers the template (once); answers its id.
int RegisterBinFmtDialogResources();
