/*
 * Builds a save name by cutting the extension and an old numeric suffix, then appending the
 * weight: with weight 20, "dark_12.fit" and "dark_S12.fit" both give "dark_S20".
 */
#include "stack/calib/master_scale.h"

std::string MasterSaveName(const std::string &name, int32_t weight) {
  const size_t sep = name.find_last_of("/\\");
  const size_t partStart = sep == std::string::npos ? 0 : sep + 1;
  // A dot inside a directory name is not an extension, hence the comparison with partStart.
  const size_t dot = name.find_last_of('.');
  // The end of the stem: the extension's dot, or the whole name without one.
  size_t end = dot != std::string::npos && dot >= partStart ? dot : name.size();
  size_t cut = end;
  while (cut > partStart && name[cut - 1] >= '0' && name[cut - 1] <= '9')
    --cut;
  if (cut < end) {
    if (cut > partStart && (name[cut - 1] == '-' || name[cut - 1] == '_'))
      --cut;
    else if (cut >= partStart + 2 && name[cut - 1] == 'S' && name[cut - 2] == '_')
      cut -= 2;
  }
  return name.substr(0, cut) + "_S" + std::to_string(weight);
}
