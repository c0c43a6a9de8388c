// A recent list loaded from hostile project data: the input after the first byte is the data of
// a type-31 entry in a container. The first byte chooses the number of slots, the longest name
// the list keeps and whether the list already holds names. After loading, every entry must read
// back as a non-empty name the list can hold, no two alike ignoring case, and saving and loading
// the list again must give the same entries. Any crash, hang, runaway allocation or broken
// round trip is a finding.

#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "base/text/text_encoding.h"
#include "ui/files/recent_profile.h"
#include "ui/settings/settings_key.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

const char kRoot[] = "Software\\Qantrel\\Orvalis";

// The settings go to a private folder, in memory when the machine offers one.
const std::string &Folder() {
  static const std::string folder = [] {
    char pattern[] = "/dev/shm/recent_profile_fuzz_XXXXXX";
    char fallback[] = "/tmp/recent_profile_fuzz_XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made)
      made = mkdtemp(fallback);
    if (!made)
      abort();
    setenv("ORVALIS_CONFIG_DIR", made, 1);
    return std::string(made);
  }();
  return folder;
}

std::vector<std::string> Entries(RecentProfile &list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i)
    if (list.Has(i))
      out.push_back(list.Entry());
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t options = data[0];
  ++data;
  --size;
  const std::string name = Folder() + "/p.xdf";
  {
    XtdDataFile f;
    std::remove(name.c_str());
    if (f.Create(name.c_str(), 0, "F"))
      return 0;
    uint32_t entry = 0;
    if (f.NewEntry(entry, 0) || (size && f.WriteMsg(data, size)))
      return 0;
    f.SetEntryType(entry, XDF_STRINGS);
    f.AddDataSize(size);
    if (f.Close(true))
      return 0;
  }
  const int slots = 1 + (options & 0x0F) % 25;
  const int lengths[4] = {4, 16, 260, 1024};
  const int maxLength = lengths[(options >> 4) & 3];
  // An empty list to begin with: the settings file goes.
  std::remove((Folder() + "/registry.ini").c_str());
  RecentProfile list;
  list.Setup(new SettingsKey(kRoot, "Fuzz", true), "MRU%dFile", slots, maxLength);
  if (options & 0x40)
    for (const char *present : {"/a/eins.xdf", "/A/EINS.XDF", "/b/zwei.qgm"})
      list.Add(present);
  XtdDataFile f;
  if (f.Open(name.c_str(), false))
    return 0;
  list.LoadFromXdf(f, 0);
  const std::vector<std::string> loaded = Entries(list);
  if ((options & 0x40) && loaded.empty())
    abort(); // the present names stay when nothing was read
  if (static_cast<int>(loaded.size()) > slots)
    abort();
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    if (loaded[i].empty() || loaded[i].size() > static_cast<std::size_t>(maxLength) ||
        !IsValidUtf8(loaded[i]))
      abort();
    for (std::size_t k = 0; k < i; ++k)
      if (strcasecmp(loaded[i].c_str(), loaded[k].c_str()) == 0)
        abort();
  }
  // Saved and loaded again (a list merges with itself): the same entries.
  const std::string again = Folder() + "/again.xdf";
  {
    XtdDataFile out;
    std::remove(again.c_str());
    if (out.Create(again.c_str(), 0, "F") || list.SaveToXdf(out, 0) || out.Close(true))
      return 0;
  }
  XtdDataFile in;
  if (in.Open(again.c_str(), false) || list.LoadFromXdf(in, 0))
    abort();
  if (Entries(list) != loaded)
    abort();
  return 0;
}
