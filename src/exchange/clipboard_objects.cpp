// Objects of xdf files through the clipboard: copied from file to file or to blocks or plain
// text, and a table of numbers pasted as text. They carry curves, axes and diagrams and read
// pasted text with the text import, so they sit above both.

#include "exchange/clipboard_objects.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/le_bytes.h"
#include "base/text/new_str.h"
#include "base/text/text_encoding.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/plot_settings.h"
#include "exchange/text/text_import.h"

#include <memory>
#include <string>

namespace {

constexpr char kNotCopyable[] = "Dieser Objekttyp kann nicht in die Zwischenablage kopiert werden!";

// A document may start with a tag and the count of leading bytes that are not text.
constexpr uint16_t kDocumentSkipTag = 14511;

// The texts of a string list, one line each.
std::string ListText(const NewStr &list) {
  std::string text;
  for (int i = 0; const char *entry = list.GetEntry(i); ++i) {
    if (i)
      text += '\n';
    text += entry;
  }
  return text;
}

// The bytes of a type-32 document as text: a leading skip count is bounded by the document.
const char *DocumentText(xdfile &file, int32_t ordinal, std::string &text) {
  uint32_t size = 0;
  if (const char *error = file.ReadEntrySize(ordinal, XDF_RTF, size))
    return error;
  const int64_t length = file.Length();
  if (length < 0 || size > static_cast<uint64_t>(length))
    return DataFile::ErrorText(DFE_UNEXPECTED_EOF);
  std::string bytes(size, '\0');
  if (const char *error = file.ReadRecord(ordinal, XDF_RTF, bytes.data(), size))
    return error;
  uint32_t skip = 0;
  const auto *raw = reinterpret_cast<const unsigned char *>(bytes.data());
  if (size > 3 && GetU16(raw) == kDocumentSkipTag)
    skip = std::min<uint32_t>(GetU16(raw + 2), size);
  text = ToUtf8(std::string_view(bytes.c_str() + skip));
  return nullptr;
}

// Puts the object, written anew into a clipboard container, as a block of the kind.
const char *CopyObject(platform::Window *window, xdfile &file, uint16_t type, int32_t ordinal,
                       uint16_t aux, int kind) {
  XtdClipbdFile clip;
  if (const char *error = CopyXdfObject(file, type, ordinal, clip, aux))
    return error;
  return clip.PutOnClipboard(window, nullptr, kind);
}

// The axis record itself is the payload, not a container.
const char *CopyAxis(platform::Window *window, xdfile &file, int32_t ordinal) {
  Axis axis;
  axis.Init(nullptr);
  if (const char *error = file.ReadAxis(ordinal, axis, nullptr))
    return error;
  unsigned char record[Axis::kRecordSize];
  axis.WriteRecord(record);
  return PutClipboardBlock(window, record, sizeof record, nullptr, CLIP_AXIS);
}

// The plot record as stored, then each of the plot's diagrams.
const char *CopyPlot(platform::Window *window, xdfile &file, int32_t ordinal) {
  unsigned char header[kPlotSettingsHeaderSize];
  uint32_t palette[ColorPalette::kSize];
  uint16_t count = 0, aux = 0;
  if (const char *error = file.ReadPlotSettingsRaw(ordinal, header, palette, count, &aux))
    return error;
  XtdClipbdFile clip;
  if (const char *error = clip.WritePlotSettingsRaw(header, palette, count, aux))
    return error;
  const uint16_t diagrams = GetU16(header + 4), first = GetU16(header + 6);
  for (uint32_t i = 0; i < diagrams; ++i) {
    Diagram diagram;
    if (const char *error =
            file.ReadDiagram(static_cast<int32_t>(first + i), diagram, 255, nullptr, false))
      return error;
    if (const char *error = clip.WriteDiagram(diagram, DiagKindClipboard, nullptr))
      return error;
  }
  return clip.PutOnClipboard(window, nullptr, CLIP_PLOT);
}

} // namespace

const char *PasteTextDataSet(platform::Window *window, d2DSet &set) {
  NewStr text;
  if (const char *error = GetClipboardText(window, text))
    return error;
  AsciiFile file;
  if (const char *error = file.OpenMemory(text.text ? text.text : "", text.Length()))
    return error;
  // The remembered options of the text import, probed for header lines and decimal character.
  TextImportOptions options = ClientTextImportOptions();
  options.Probe(file);
  file.Seek(0);
  return ReadTextLayout(file, set, options);
}

const char *CopyXdfObject(xdfile &from, uint16_t type, int32_t ordinal, xdfile &to, uint16_t aux) {
  switch (type) {
  case XDF_ARRAY: {
    Arry *read = nullptr;
    if (const char *error = from.ReadArray(ordinal, read, false, -1))
      return error;
    const std::unique_ptr<Arry> array(read);
    return to.WriteArray(*array, false, aux);
  }
  case XDF_DATASET: {
    d2DSet set;
    char name[kXdfTitleRoom] = {};
    if (const char *error = from.ReadDataSetObject(ordinal, set, 0, name, nullptr))
      return error;
    return to.WriteDataSetObject(set, 0, false, name, aux);
  }
  case XDF_DIAGRAM: {
    Diagram diagram;
    if (const char *error = from.ReadDiagram(ordinal, diagram, 255, nullptr, false))
      return error;
    return to.WriteDiagram(diagram, aux, nullptr);
  }
  case XDF_CURVE: {
    Curve curve(2);
    if (const char *error = from.ReadCurve(ordinal, curve, nullptr, false, false))
      return error;
    return to.WriteCurve(curve, aux, nullptr, false);
  }
  case XDF_STRINGS: {
    NewStr list;
    if (const char *error = from.ReadStrings(ordinal, list))
      return error;
    return to.WriteStrings(list, aux);
  }
  default:
    return kNotCopyable;
  }
}

const char *CopyFileObjectToClipboard(platform::Window *window, const char *fileName,
                                      int32_t index) {
  XtdDataFile file;
  if (const char *error = file.Open(fileName, false))
    return error;
  const auto at = static_cast<uint32_t>(index);
  const uint16_t type = index >= 0 ? file.EntryType(at) : 0;
  const int kind = EntryTypeClipKind(type);
  const int32_t ordinal = index >= 0 ? file.EntryOrdinal(index, XDF_FREE) : -1;
  if (ordinal < 0 || kind == kClipNotCopied) {
    file.Close(false);
    return nullptr;
  }
  const uint16_t aux = file.Entry(at).aux;
  const char *result = nullptr;
  NewStr str;
  std::string text;
  switch (type) {
  case XDF_STRING:
    result = file.ReadString(ordinal, str);
    if (!result)
      result = PutClipboardText(window, str.text, true);
    break;
  case XDF_STRINGS:
    result = file.ReadStrings(ordinal, str);
    if (!result)
      result = PutClipboardText(window, ListText(str).c_str(), true);
    break;
  case XDF_RTF:
    result = DocumentText(file, ordinal, text);
    if (!result)
      result = PutClipboardText(window, text.c_str(), true);
    break;
  case XDF_ARRAY:
    result = CopyObject(window, file, type, ordinal, aux, CLIP_ARRAY);
    break;
  case XDF_DATASET:
    result = CopyObject(window, file, type, ordinal, aux, CLIP_DATASET);
    break;
  case XDF_DIAGRAM:
    result = CopyObject(window, file, type, ordinal, DiagKindClipboard, CLIP_DIAGRAM);
    break;
  case XDF_AXIS:
    result = CopyAxis(window, file, ordinal);
    break;
  case XDF_CURVE:
    result = CopyObject(window, file, type, ordinal, DiagKindClipboard, CLIP_CURVE);
    break;
  case XDF_PLOT:
    result = CopyPlot(window, file, ordinal);
    break;
  case XDF_APP_DATASET:
    break;
  default:
    result = kNotCopyable;
    break;
  }
  const char *closed = file.Close(false);
  return result ? result : closed;
}
