// File names read from a container (FName::ReadFrom) on hostile input: the input is the
// container. Every text entry is read as a file name, which is then taken apart, completed,
// given other extensions, folders and backup names, and written to a second container and read
// back, which must give the same name. Any crash, hang, runaway allocation or broken round trip
// is a finding.

#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "ui/files/fname.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// In memory where there is a tmpfs: every round trip is a safe save with its flush.
std::string TempName(const char *tag) {
  const char *folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  char pattern[96];
  std::snprintf(pattern, sizeof pattern, "%s/fname_read_fuzz_%s_XXXXXX", folder, tag);
  const int fd = mkstemp(pattern);
  if (fd >= 0)
    close(fd);
  return pattern;
}

// What the save and open commands do with a name they were given.
void Exercise(const FName &read, uint32_t salt) {
  FName name(read);
  name.NamePart();
  name.Ext();
  name.SetBackupExt((salt & 1) ? "bak" : "jpeg2");
  name.BackupName();
  NewStr full;
  name.FullPath(full, nullptr, (salt & 2) != 0);
  name.FullPath(full, "rel/x.y", false);
  FName other;
  other.Set("/base/folder/start.xdf", 0);
  other.Set(name.Text(), 0x10 | ((salt & 4) ? 0x20 : 0) | ((salt & 8) ? 0x04 : 0));
  other.SetOrDefault(name.Text(), nullptr);
  name.SetFilter("Daten (*.xdf)|*.xdf;*.dat|Alle|*.*|");
  name.SetFilterIndex(static_cast<int>(salt % 4));
  name.StripForeignExt();
  name.SetExtension((salt & 16) ? nullptr : "txt");
  name.SetDirectory(other.Text());
  name.SetNamePart(read.NamePart());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string in = TempName("in");
  static const std::string out = TempName("out");
  FILE *file = std::fopen(in.c_str(), "wb");
  if (!file)
    return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  XtdDataFile xdf;
  if (xdf.Open(in.c_str(), false))
    return 0;
  const uint32_t count = xdf.CountEntries(XDF_STRING);
  for (uint32_t n = 0; n < count && n < 64; ++n) {
    FName name;
    bool flag = false;
    if (name.ReadFrom(static_cast<int32_t>(n), xdf, flag))
      continue;
    Exercise(name, n * 2654435761u);
    // Written and read back: the same name and flag.
    std::remove(out.c_str());
    XtdDataFile copy;
    if (copy.Create(out.c_str(), 0, ""))
      continue;
    const char *error = name.WriteTo(copy, flag);
    const char *closed = copy.Close(true);
    if (error || closed)
      continue; // a name too long for an entry is refused, not cut
    XtdDataFile back;
    if (back.Open(out.c_str(), false))
      std::abort();
    FName again;
    bool flagAgain = !flag;
    if (again.ReadFrom(0, back, flagAgain) || std::strcmp(again.Text(), name.Text()) != 0 ||
        flagAgain != flag)
      std::abort();
  }
  xdf.Close(false);
  return 0;
}
