#include "align/settings/align_settings.h"

const AlignSettings &AlignSettings::Defaults() {
  static const AlignSettings defaults = [] {
    AlignSettings s;
    // The detection searches the planes the option bits show (green by default).
    s.detect.planes = s.OptionPlanes();
    return s;
  }();
  return defaults;
}
