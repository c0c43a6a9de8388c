#pragma once
// The project description window (id 5101, at most one): an editor in insert mode over the main
// client's description buffer. It takes the buffer's text when it is set up and gives its text
// back when it closes and whenever the project is saved; it never asks before closing and
// saves nothing of its own into a project.

#include "app/texts/edit_frame.h"

class BlockChain;
class Brelix;
struct ProjectWindowRecord;

inline constexpr int32_t kDescriptionId = 5101;
inline constexpr int kDescriptionIconId = 16206;
inline constexpr int kDescriptionHelpContext = 7690;
inline constexpr char kDescriptionCaption[] = "Projektbeschreibung";

class PDocFrame : public EditFrame {
public:
  PDocFrame(Brelix *client, BlockChain *buffer);

  BlockChain *Buffer() const { return buffer_; }
  // The text into the buffer when modified (then the buffer's changed byte is set and the
  // window counts as unmodified); always true.
  bool CanClose() override;

  void GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) override;
  const char *SaveData(xdfile &file) override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  void InstallMenu() override;

private:
  void CmHelp();
  Brelix *client_;
  BlockChain *buffer_;
};

// The main client's side of the description (its buffer is Brelix::description with the
// changed byte Brelix::descriptionChanged).
// Command 7119 (record null) and the project reader (the window's record): shows, toggles out
// of the current layer, or makes the window. The window, or nullptr when it could not be made.
PDocFrame *ShowProjectDescription(Brelix &client, const ProjectWindowRecord *record);
// The window with id 5101, or nullptr.
PDocFrame *FindProjectDescription(Brelix &client);
// The buffer with the window's text in it; for the project writer.
BlockChain &GetProjectDescription(Brelix &client);
bool IsDescriptionChanged(Brelix &client);
// "Projektbeschreibung", with " [file]" when the project has a file name.
void UpdateDescriptionCaption(Brelix &client);
