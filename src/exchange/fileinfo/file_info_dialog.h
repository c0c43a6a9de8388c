#pragma once
// "Datei-Info": what a file holds before it is imported. Lists the objects of an xdf file, the
// first lines of a text or a hex dump of anything else; copies a line or an object to the
// clipboard and asks its owner (message 1185) to load the file or one object.

#include "base/array/arry.h"
#include "base/datafile/binary_layout.h"
#include "ui/dialog/hdialog.h"

#include <cstdint>
#include <string>
#include <vector>

class DiagControl;
class FileComboBox;
class XtdDataFile;
namespace platform {
class ListBox;
}

inline constexpr int kFileInfoDialogId = 15770;
inline constexpr int kFileInfoListId = 15771;
inline constexpr int kFileInfoDetailsId = 15772;
inline constexpr int kFileInfoDiagramId = 15773;
inline constexpr int kFileInfoNameId = 15774;
inline constexpr int kFileInfoFormatId = 15775;
inline constexpr int kFileInfoLoadId = 15776;
inline constexpr int kFileInfoEnterId = 15777;
inline constexpr int kFileInfoCopyId = 15778;
inline constexpr int kFileInfoGroupId = 15780;
inline constexpr int kFileInfoAutoId = 15781; // then text, binary, graphics
inline constexpr int kFileInfoComboId = 15785;
inline constexpr int kFileInfoBrowseId = 15786;
inline constexpr int32_t kFileInfoHelp = 7705;

// Kinds found and shown.
inline constexpr int kInfoUnknown = 1;
inline constexpr int kInfoXdf = 2;
inline constexpr int kInfoAsyst = 3;
inline constexpr int kInfoText = 128;
inline constexpr int kInfoDiagram = -2;

inline constexpr const char *kNotDrawableText =
    "Objekte dieses Typs können nicht grafisch dargestellt werden!";

class FileInfoDialog : public HDialog {
public:
  // loadable: the object ids the owner loads, zero-terminated; null: the owner loads nothing.
  FileInfoDialog(platform::Window *parent, const char *fileName, const char *section,
                 const int32_t *loadable);

  // Lists the file named in the combo; the kind shown.
  int ListFile();
  platform::ListBox *List() const { return list_; }
  int KindFound() const { return kindFound_; }
  int HeaderLines() const { return headerLines_; }
  int KindShown() const { return kindShown_; }
  DiagControl *DiagramView() const { return diagram_; }
  // The values last read through the layout.
  const Arry &LayoutData() const { return data_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  // Writes the combo's recent names to its settings section.
  void Destroy(int code = 0) override;

protected:
  void SetupWindow() override;

private:
  void CmEnter();
  void CmBrowse();
  // The name typed (unless ask), else the last file inspected, else the file dialog's choice.
  void ChooseFile(bool ask);
  void CmCopy();
  void CmLoad();
  void CmDetails();
  void EvListDblClk();
  // The display choice 0 "&Auto" … 3 "&Grafik".
  void SetChoice(int k);
  // The run of numbers the user describes with the layout dialog into the data: null, an empty
  // text when the user cancelled, else the error.
  const char *ReadLayoutData();
  // Draws the values read (kind -2 of a file that is not xdf).
  void ShowLayoutData();
  // Draws object index of the xdf file; false when its type cannot be drawn.
  bool ShowXdfObject(XtdDataFile &file, int index, const char *&error);
  // The list or the diagram control.
  void ShowDiagram(bool on);
  void EvSelChange();
  void EvComboSelect();
  // The object id of an xdf line ("(ID = n)"), -1 for none.
  int SelectedObjectId() const;
  // The directory index of the selected xdf line, -1 for none.
  int SelectedObject() const;
  bool SendToOwner(int mode, int kind, int index);

  FileComboBox *combo_;
  platform::ListBox *list_;
  DiagControl *diagram_;
  BinaryLayout layout_;
  Arry data_;
  std::string fileName_;
  std::vector<int32_t> loadable_;
  bool hasLoadable_;
  int kindFound_ = 0;
  int kindShown_ = -1;
  int listed_ = -1; // the kind of the list's lines
  int headerLines_ = 0;
  bool firstListing_ = true;
};

// Runs the dialog modally.
void ShowFileInfoDialog(platform::Window *parent, const char *fileName, const char *section,
                        int format, const int32_t *loadable);

// Registers the template (once); answers its id.
int RegisterFileInfoResources();
