#pragma once
// "Bildausrichtung bearbeiten": one entry of an image window's list, its image file and its
// alignment transform (order and eight coefficients per axis), with the read-only result of the
// star-field match that aligned it; "<< --&-" and "&++ >>" step through the list. The dialog
// does not hold the list: it asks the window for it with message 1241 (wParam 3) and reports
// every stored change with the same message (wParam 4).

#include "ui/dialog/hdialog.h"
#include "ui/files/fname.h"

#include <cstdint>
#include <string>

class DblGrid;
class FileComboBox;
class ImageList;
class RadioGroup;

class ImageDescDialog : public HDialog {
public:
  // window: the image window that owns the list; index: the entry shown first.
  ImageDescDialog(platform::Window *window, int index);
  ~ImageDescDialog() override;

  // Shows entry n; the list, or null when the window gave none.
  ImageList *LoadEntry(int n);
  // Stores the edits into the current entry, asking first when ask; false: stay in the dialog.
  bool StoreEntry(bool ask);
  int CurrentIndex() const { return index_; }
  std::string MatchText() const;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  // OK stores without asking.
  bool CanClose() override;

private:
  ImageList *AskList();
  void CmStep(int id);
  void CmBrowse();

  platform::Window *window_;
  int index_;
  FName file_;
  double values_[16] = {}; // rows: coefficient 0..7; columns: x, y
  int16_t order_ = 0;
  DblGrid *grid_;
  FileComboBox *combo_;
  RadioGroup *orders_;
};
