#pragma once
// The question what to do with a file that exists: number the name on or overwrite (template
// 15450, for a save-flags word of 6), or append or overwrite (15451, any other word). The answer
// goes into the caller's save-flags word, never into the dialog's end code: the dialog sets the
// word to 0 when it is made, "&Durchnummerieren" writes 5 and "&Anhängen" 2, "&Überschreiben"
// writes 1, and cancel leaves 0.

#include "platform/dialog.h"

#include <cstdint>

class SaveAppDialog : public platform::Dialog {
public:
  // caption (the file name, may be null) replaces the template's.
  SaveAppDialog(platform::Window *parent, uint32_t &flags, const char *caption);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void CmFirst();
  void CmOverwrite();

  uint32_t &flags_;
  uint32_t answer_; // of the first button: 5 or 2
  std::string caption_;
};

// Runs the dialog modally over flags, owned by owner; returns the word it leaves.
uint32_t AskSaveApp(platform::Window *owner, uint32_t &flags, const char *caption);
