#pragma once
// The automatic-alignment dialog 19300: the values it edits, prepared from the window's
// alignment settings for one of its forms and put back after it closed, and the dialog over the
// options record (check boxes 19316 + bit, scaling radios, closing buttons OK, analyse now and
// selection criteria). The window runs it (BitmapView::AutoMatch).

#include "ui/dialog/auto_rows.h"

#include <cstdint>

class ImageList;
struct AlignSettings;

// The form word of the dialog.
enum : int {
  AutoMatchFromManual = 0x1, // called from the interactive alignment
  AutoMatchFindStars = 0x2,
  AutoMatchTemplate = 0x4,         // alignment with a distortion-correction template
  AutoMatchTemplateUndistort = 0x8 // with 0x4: option bit 12 starts on
};

// Closing buttons: their numbers in AutoOptions::result.
enum : int { AutoMatchClosedOk = 1, AutoMatchClosedAnalyse = 2, AutoMatchClosedCriteria = 3 };

struct AutoMatchValues {
  int mode = 0;
  int32_t listSize = 0;
  int32_t fitRadius = 4; // as shown: a radius, never the complement
  int32_t medianRadius = 1;
  int32_t maxStars = 1000;
  int32_t edge = 0;
  int32_t maxDeviation = 3;
  int32_t minStars = 6;
  int32_t first = 1;
  int32_t last = 1;
  double threshold = 7.0;
  double minDistance = 10.0;
  double selectLimit = 10.0;

  // The check values, enable masks and radio of the options record and the shown values.
  // subField: the window has a current sub-field; imagePassed: an image is analysed instead of
  // the window's own.
  void Prepare(AutoOptions &options, const AlignSettings &settings, int form, const ImageList &list,
               bool subField, bool imagePassed);
  // After every close but Cancel: radii, star limits, deviation, planes and the search values.
  void StoreDetect(AlignSettings &settings, const AutoOptions &options) const;
  // After OK: the block to the list, scaling, options and minimum to the settings.
  void Accept(AlignSettings &settings, ImageList &list, const AutoOptions &options) const;

  bool FindStarsForm() const { return mode & AutoMatchFindStars; }
  bool TemplateForm() const { return mode & AutoMatchTemplate; }
  bool PlainForm() const { return !(mode & (AutoMatchFromManual | AutoMatchFindStars)); }
};

// The record shared by all windows while the program runs: check values, enable masks, radio
// value and the closing button.
AutoOptions &AutoMatchOptions();

// The rows of the dialog's edits, made before the dialog that binds them.
struct AutoMatchRows {
  // Binds the rows to the values (ids, ranges and enabling by the form); the null-terminated list.
  AutoEditItem *const *Bind(AutoMatchValues &values);
  AutoEditItem items[11];
  AutoEditItem *list[12] = {};
};

class AutoMatchDialog : private AutoMatchRows, public AutoInputDialog {
public:
  AutoMatchDialog(platform::Window *parent, AutoOptions &options, AutoMatchValues &values);

protected:
  void SetupWindow() override;

private:
  AutoMatchValues &values_;
};
