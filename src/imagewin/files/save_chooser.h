#pragma once
// The template and the enable rules of the save chooser "Bild(er) speichern als:".

#include <cstdint>

inline constexpr int kSaveChooserDialog = 19280;
inline constexpr int kSaveChooserSaveId = 19281;  // "&Speichern"; 19282 "... speichern &unter"
inline constexpr int kSaveChooserGroupId = 19290; // radio buttons 19291-19295
inline constexpr int kSaveChooserCheckId = 19300; // check boxes 19300-19304

// The radio buttons.
enum : int {
  SaveChoiceProject = 0,
  SaveChoiceEdit = 1,
  SaveChoiceGraphic = 2,
  SaveChoiceDark = 3,
  SaveChoiceFlat = 4,
};

// The check boxes.
enum : uint32_t {
  SaveCheckWhole = 0x01,   // "G&esamtes Rohbild (statt Ausschnitt)"
  SaveCheckWeights = 0x02, // "Pixelge&wichte im Alpha-Kanal speichern"
  SaveCheckRaw = 0x04,     // "&Rohdaten des Bildes"
  SaveCheckBayer = 0x08,   // "Als Ba&yerbild speichern"
  SaveCheckReload = 0x10,  // "&auslagern und aus Datei wieder laden"
};

int RegisterSaveChooserResources();
// Project and edit always; the picture with a display bitmap; the masters holding pixels.
uint32_t ChooserRadioMask(bool display, bool dark, bool flat);
// Nothing without a display bitmap; raw data, Bayer and reload always; the whole raw image
// with a current sub-field; weights for weighted pixels that are not Bayer-coded.
uint32_t ChooserCheckMask(bool display, bool subField, bool weights, bool bayer);
// A selection that is not enabled becomes the picture when that is enabled, else the project.
int ChooserSelection(int selection, uint32_t radios);
