// Opens a container written from the input and reads every entry by its kind: texts, string
// lists, blobs, records, arrays (raw, shared, compressed), data sets and data-set objects,
// object extents. Any crash, hang or runaway allocation is a finding.

#include "base/array/arry.h"
#include "base/array/arry_shape.h"
#include "base/array/dset_views.h"
#include "base/datafile/xdf_file.h"
#include "base/text/block_chain.h"
#include "base/text/new_str.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The initialiser of the static runs once per process, so all inputs of one run reuse a single
// file, and mkstemp gives processes running side by side different ones.
std::string TempName() {
  static std::string name = [] {
    char pattern[] = "/tmp/xdf_fuzz_XXXXXX";
    const int fd = mkstemp(pattern);
    // Only the name is wanted here; the file is reopened by name for each input.
    if (fd >= 0)
      close(fd);
    return std::string(pattern);
  }();
  return name;
}

void ReadEntry(xdfile &f, uint32_t index) {
  const uint16_t type = f.EntryType(index);
  // The readers take a number within the type, not the directory index; a negative one means there
  // is nothing to read for this entry.
  const int32_t ordinal = f.EntryOrdinal(static_cast<int32_t>(index), type);
  if (ordinal < 0)
    return;
  NewStr text;
  switch (type) {
  case XDF_STRING: {
    bool flag = false;
    f.ReadString(ordinal, text);
    f.ReadFileNameEntry(ordinal, text, flag);
    char small[7];
    f.ReadTextInto(ordinal, small, sizeof small, type);
    break;
  }
  case XDF_STRINGS:
    f.ReadStrings(ordinal, text);
    break;
  case XDF_ARRAY: {
    Arry *array = nullptr;
    f.ReadArray(ordinal, array, true, -1);
    delete array;
    f.ReadArray(ordinal, array, false, ArrComplex);
    delete array;
    ArryShape shape(0);
    int t = 0;
    f.ReadArrayShape(ordinal, shape, t);
    break;
  }
  case XDF_DATASET: {
    Arry *arrays[3] = {};
    uint16_t aux = 0;
    char name[80];
    // Zero means success, and the three arrays then belong to this function; deleting one that
    // stayed null does nothing.
    if (!f.ReadDataSetArrays(ordinal, arrays, -30000, -1, name, &aux))
      for (Arry *a : arrays)
        delete a;
    d2DSet set;
    f.ReadDataSetObject(ordinal, set, -1, name, &aux);
    break;
  }
  case XDF_APP_DATASET: {
    d2DSet set;
    char name[80];
    uint32_t id = 0;
    f.ReadAppDataSet(ordinal, set, name, &id);
    // Looks the set up again by the id just read, or by 0 if the read left it unset.
    f.FindAppDataSet(id, set);
    break;
  }
  case XDF_RTF: {
    BlockChain chain;
    f.ReadBlockChain(ordinal, type, chain);
    break;
  }
  default: {
    f.ReadBlob(ordinal, type, text);
    unsigned char buf[64];
    // Even entries pass 1 and odd ones 2, so both values are tried across a container.
    f.ReadSizedRecord(ordinal, type, buf, sizeof buf, 1 + (index & 1));
    f.ReadRecord(ordinal, type, buf, 20);
    break;
  }
  }
  char name[80];
  f.SetCurrentEntry(index);
  f.GetEntryInfo(name);
  f.SkipObject(ordinal, type, index & 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string name = TempName();
  FILE *out = std::fopen(name.c_str(), "wb");
  if (!out)
    return 0;
  // Mode "wb" has emptied the file, so no tail of a longer earlier input remains.
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  XtdDataFile f;
  if (f.Open(name.c_str(), false))
    return 0;
  const uint32_t last = f.LastEntry();
  // The last index is included, and the cap of 4096 entries bounds the time when the container
  // claims a huge directory.
  for (uint32_t i = 0; i <= last && i < 4096; ++i) {
    if (f.EntryType(i) == XDF_FREE)
      break;
    ReadEntry(f, i);
  }
  f.Close(false);
  return 0;
}
