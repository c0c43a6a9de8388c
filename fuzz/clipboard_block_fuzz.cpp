// A clipboard block as another program might put it: the first byte chooses the kind (and the
// element type asked for), the rest is the block: 24-byte header, payload, text. It is read as
// a clipboard file (every entry of the image by its kind, and the text), pasted as data-set
// arrays and as curve data, and copied out as a raw record. Any crash, hang or runaway
// allocation is a finding.

#include "base/array/arry.h"
#include "base/array/arry_shape.h"
#include "base/array/dset_views.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/curve_data.h"
#include "base/text/new_str.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void ReadEntries(XtdClipbdFile &f) {
  const uint32_t last = f.LastEntry();
  for (uint32_t i = 0; i <= last && i < 4096; ++i) {
    const uint16_t type = f.EntryType(i);
    if (type == XDF_FREE)
      break;
    const int32_t ordinal = f.EntryOrdinal(static_cast<int32_t>(i), type);
    NewStr text;
    switch (type) {
    case XDF_STRING:
      f.ReadString(ordinal, text);
      break;
    case XDF_STRINGS:
      f.ReadStrings(ordinal, text);
      break;
    case XDF_ARRAY: {
      Arry *array = nullptr;
      f.ReadArray(ordinal, array, true, -1);
      delete array;
      break;
    }
    case XDF_DATASET: {
      d2DSet set;
      char name[80];
      f.ReadDataSetObject(ordinal, set, -1, name, nullptr);
      break;
    }
    case XDF_APP_DATASET: {
      d2DSet set;
      char name[80];
      f.ReadAppDataSet(ordinal, set, name, nullptr);
      break;
    }
    default:
      f.ReadBlob(ordinal, type, text);
      break;
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::Clipboard::Get().UseInProcessStore(true);
  RegisterClipFormats();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  const int kind = data[0] % kClipKinds;
  const int type = (data[0] >> 5) == 7 ? -1 : data[0] >> 5; // -1, or ArryType 0..6
  platform::Clipboard &clipboard = platform::Clipboard::Get();
  if (!clipboard.Open())
    std::abort(); // a reader before left it open
  clipboard.Empty();
  clipboard.SetData(GetClipFormat(kind), std::span(data + 1, size - 1));
  clipboard.Close();

  {
    XtdClipbdFile file(nullptr, kind);
    NewStr text;
    file.GetText(text);
    if (file.Holds())
      ReadEntries(file);
  }
  Arry *arrays[3] = {};
  char name[80];
  PasteDataSetArrays(nullptr, arrays, type, name);
  for (Arry *a : arrays)
    delete a;
  CurveData curve;
  PasteCurveData(nullptr, curve, name);
  unsigned char record[548];
  NewStr text;
  GetClipboardBlock(nullptr, record, sizeof record, &text, kind);
  if (clipboard.IsOpen())
    std::abort(); // the clipboard must be free after every reader
  return 0;
}
