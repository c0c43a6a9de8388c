#pragma once
// What to do with dropped files: the push-button dialog 19260 (several files or a folder) or
// 19261 (one file). The dialog ends with the id of the button pressed (IDCANCEL for none).

#include "ui/dialog/hdialog.h"

#include <string>

struct DropChoice {
  bool oneFile = true;
  std::string title;             // empty keeps the template's
  bool settingsEnabled = false;  // "Einstellungen bearbeiten wenn erstes Bild"
  bool overwriteEnabled = false; // "Aktuelle Bilderliste überschreiben ohne zu sichern"
  bool settingsChecked = false;  // in and out
  bool overwriteChecked = false; // out (always unchecked at first)
};

class DropDialog : public HDialog {
public:
  DropDialog(platform::Window *parent, DropChoice &choice);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void OnButton(int id);

  DropChoice &choice_;
};
