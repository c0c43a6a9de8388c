#pragma once
// "Datei-Info -- Details": a hex and number dump of a file at a chosen position, with the
// values of the first bytes there in every integer and floating-point width. The binary layout
// dialog opens it through its inspector hook; dropping a file on it shows that file.

#include "ui/dialog/hdialog.h"

#include <cstdint>
#include <memory>
#include <string>

class DataFile;
class RandomFile;
class U32Edit;

inline constexpr int kFileDetailDialogId = 15740;
inline constexpr int kFileDetailLabelId = 15741;
inline constexpr int kFileDetailPositionId = 15742;
inline constexpr int kFileDetailFirstValueId = 15743; // 15743-15751, 15753-15755
inline constexpr int kFileDetailDumpId = 15752;
inline constexpr int kFileDetailEnterId = 15757;
inline constexpr int kFileDetailGroupId = 15758;
inline constexpr int kFileDetailChoiceId = 15759; // ten buttons: six value kinds, four steps
inline constexpr int kFileDetailStepId = kFileDetailChoiceId + 6;
inline constexpr int32_t kFileDetailHelp = 7710;

class FileDetailDialog : public HDialog {
public:
  // file: open, not owned; it stays the caller's unless a dropped file replaces it.
  FileDetailDialog(platform::Window *parent, DataFile *file, int64_t length, const char *name);
  ~FileDetailDialog() override;

  uint32_t Position() const { return position_; }
  int ValueKind() const { return kind_; }
  int Lines() const { return lines_; }
  int64_t FileLength() const { return length_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  void SetupLayout() override;

private:
  void Dump();
  void ShowLabel();
  void CmEnter();
  void EvPositionChanged();
  void CmChoice(int id);
  void EvSize();
  platform::LResult EvDropFiles(const platform::Message &m);

  DataFile *file_;
  std::unique_ptr<RandomFile> dropped_; // a file dropped on the view, owned here
  int64_t length_;
  std::string name_;
  uint32_t position_ = 0;
  int kind_ = 0;
  int lines_ = 8;
  U32Edit *positionEdit_;
  platform::FontHolder font_;
};

// Runs the detail view modally; "Die Datei ist leer!" for an empty file, else null.
const char *ShowFileDetail(platform::Window *parent, DataFile &file, const char *name);

// caption, then " (", the text of the owner's first child window that has one and ")", cut
// with "..." to 80 characters in all; caption alone when there is no such text.
std::string CaptionWithOwnerText(const char *caption, platform::Window *self);

// Makes the binary layout dialog's "Datei &inspizieren" open the detail view.
void InstallFileDetailInspector();

// Registers the template (once); answers its id.
int RegisterFileDetailResources();
