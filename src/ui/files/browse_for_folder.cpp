/*
 * Runs the prompter's folder dialog and copies the answer into the caller's string.
 */
#include "ui/files/browse_for_folder.h"

#include "base/text/new_str.h"
#include "platform/prompter.h"

bool BrowseForFolder(platform::Window *owner, NewStr &path) {
  platform::FolderDialogSpec spec;
  spec.title = "Verzeichnis suchen:";
  if (path.text)
    spec.initialDir = path.text;
  const auto chosen = platform::GetPrompter().AskFolder(owner, spec);
  // An empty answer counts as cancelled and leaves path untouched.
  if (!chosen || chosen->empty())
    return false;
  path.Assign(chosen->c_str());
  return true;
}
