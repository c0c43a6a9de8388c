// Data sets in xdf files: one group of entries per data set, headed by a type-29 entry with the
// data set's layout; projects and the xdf export and import use it.

#include "app/client/brelix.h"

#include "app/project/project_records.h"
#include "base/array/arry.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "base/text/text_encoding.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kGroupSize = DataSetEntryHeader::kSize + CurveLayout::kSize; // 222
constexpr int32_t kMaxDataSetIndex = 1000000;
constexpr const char kTooManyDataSets[] = "Zu viele Datensätze!";
constexpr const char kNoMemoryForDataSets[] = "Nicht genug Speicher für alle Datensätze vorhanden!";
// A stored index makes every data set up to it. Any file may reach as many as a session
// commonly holds; beyond that each data set must be backed by a group's worth of the file's
// bytes, as every data set with data is when the program saves it. A small damaged file thus
// cannot make a million data sets.
constexpr int64_t kDataSetsAnyFile = 10000;

bool FileBacksDataSets(xdfile &file, uint32_t index) {
  return index < std::max<int64_t>(kDataSetsAnyFile, file.Length() / kGroupSize);
}

uint32_t ShapeFlags(const BrelixData &set) {
  return ClassifyXYZ(&set.X, &set.Y, set.noZ ? nullptr : &set.Z);
}

// The bytes from an entry's data to the next entry's data (or the file's end).
uint64_t EntryExtent(xdfile &file, uint32_t index) {
  const uint32_t from = file.Entry(index).offset;
  int64_t end = file.Length();
  for (uint32_t i = index + 1; i <= file.LastEntry(); ++i) {
    const XdfEntry e = file.Entry(i);
    if (e.type == XDF_FREE)
      break;
    if (e.type != XDF_DIR_EXTENSION && e.offset > from)
      end = std::min<int64_t>(end, e.offset);
  }
  return end > from ? static_cast<uint64_t>(end - from) : 0;
}

// Positions the file on the next entry of type at or after from; false when there is none.
bool SeekFrom(xdfile &file, uint16_t type, uint32_t from) {
  const int32_t at = file.FindEntryFrom(type, from);
  if (at < 0)
    return false;
  file.SetCurrentEntry(static_cast<uint32_t>(at));
  return true;
}

// A text entry of type 31 into out (UTF-8, up to its zero).
const char *ReadTextOf(xdfile &file, uint32_t from, std::string &out) {
  if (!SeekFrom(file, XDF_STRINGS, from))
    return file.ErrorText(DFE_UNKNOWN_OBJECT);
  NewStr raw;
  if (const char *text = file.ReadBlob(-1, XDF_STRINGS, raw))
    return text;
  const char *p = raw.text ? raw.text : "";
  out = ToUtf8(std::string_view(p, raw.text ? strnlen(p, raw.size) : 0));
  return nullptr;
}

} // namespace

const char *Brelix::WriteDataSetEntry(xdfile &file, int index) {
  BrelixData *set = DataSet(index);
  if (!set)
    return file.ErrorText(DFE_NO_DATA);
  const uint32_t shape = ShapeFlags(*set);
  DataSetEntryHeader head;
  head.index = static_cast<uint32_t>(index);
  head.flags = shape & DataSetEntryHeader::ShapeMask;
  if (set->editor)
    head.flags |= DataSetEntryHeader::OpenGrid;
  if (set->comment[0])
    head.flags |= DataSetEntryHeader::HasName;
  if (!set->fileName.empty())
    head.flags |= DataSetEntryHeader::HasFileName;
  if (set->DataLabels())
    head.flags |= DataSetEntryHeader::HasDataLabels;

  uint32_t entry = 0;
  if (const char *text = file.NewEntry(entry, static_cast<uint16_t>(index)))
    return text;
  unsigned char bytes[kGroupSize];
  head.Write(bytes);
  set->Layout().Write(bytes + DataSetEntryHeader::kSize);
  if (DataFileError code = file.WriteCode(bytes, kGroupSize)) {
    file.Close(false);
    return file.ErrorText(code);
  }
  file.SetEntryType(entry, XDF_APP_DATASET);
  file.AddDataSize(kGroupSize);

  if (head.flags & DataSetEntryHeader::HasName)
    if (const char *text = file.WriteText(set->comment, 0, XDF_STRINGS))
      return text;
  if (head.flags & DataSetEntryHeader::HasFileName)
    if (const char *text = file.WriteText(set->fileName.c_str(), 0, XDF_STRINGS))
      return text;
  if (head.flags & DataSetEntryHeader::HasDataLabels) {
    unsigned char labels[DataLabelSettings::kSize];
    set->DataLabels()->Write(labels);
    if (const char *text = file.WriteBlob(XDF_DATALABEL_PARAMS, labels, sizeof labels, 0))
      return text;
  }
  if (shape & 7) {
    // Only the arrays present, in the order X, Y, Z.
    const Arry *arrays[3] = {};
    int count = 0;
    for (const Arry *a : {&set->X, &set->Y, set->noZ ? nullptr : &set->Z})
      if (a && a->Dims())
        arrays[count++] = a;
    const bool solid = count == 3 && (shape & (XyzSurface | XyzCloud));
    if (const char *text =
            file.WriteDataSet(arrays, solid ? kXdfThreeArrays : count, true, set->comment, 0))
      return text;
  }
  return nullptr;
}

const char *Brelix::ReadDataSetEntry(xdfile &file, int32_t entry, int32_t &target,
                                     bool keepLayout) {
  if (entry < 0) {
    if (!SeekFrom(file, XDF_APP_DATASET, file.CurrentEntry()))
      return file.ErrorText(DFE_UNKNOWN_OBJECT);
  } else if (file.EntryType(static_cast<uint32_t>(entry)) != XDF_APP_DATASET) {
    return file.ErrorText(DFE_UNKNOWN_OBJECT);
  } else {
    file.SetCurrentEntry(static_cast<uint32_t>(entry));
  }
  const uint32_t at = file.CurrentEntry();
  if (EntryExtent(file, at) < kGroupSize)
    return file.ErrorText(DFE_BAD_OBJECT_SIZE);
  if (const char *text = file.SeekEntry(-1, XDF_APP_DATASET))
    return text;
  unsigned char bytes[kGroupSize];
  if (DataFileError code = file.ReadCode(bytes, kGroupSize))
    return file.ErrorText(code);
  DataSetEntryHeader head;
  head.Read(bytes);
  if (head.tag != DataSetEntryHeader::kTag)
    return file.ErrorText(DFE_UNKNOWN_TYPE);
  // A stored index would make that many data sets: a damaged one must not.
  if (head.index >= static_cast<uint32_t>(kMaxDataSetIndex))
    return kTooManyDataSets;
  if (!FileBacksDataSets(file, head.index))
    return file.ErrorText(DFE_UNKNOWN_TYPE);

  const int32_t stored = static_cast<int32_t>(head.index);
  const int32_t keptTarget = nextLoadTarget;
  nextLoadTarget = stored;
  int32_t index = target == -2 ? stored : target;
  if (index < 0)
    index = nextLoadTarget >= 0 ? nextLoadTarget : ActiveDataSet();
  nextLoadTarget = keptTarget;
  // Only memory can fail here: the data set is not read, and the load must not look whole.
  if (!EnsureDataSets(index))
    return kNoMemoryForDataSets;
  target = index;
  BrelixData &set = *DataSet(index);

  if (!keepLayout)
    set.Layout().ReadStored(bytes + DataSetEntryHeader::kSize);
  set.flags &= ~static_cast<uint32_t>(DsModified);

  uint32_t next = at + 1;
  const auto textOf = [&](uint32_t bit, std::string &out) -> const char * {
    out.clear();
    if (!(head.flags & bit))
      return nullptr;
    const char *text = ReadTextOf(file, next, out);
    next = file.CurrentEntry() + 1;
    return text;
  };
  std::string name, fileName;
  if (const char *text = textOf(DataSetEntryHeader::HasName, name))
    return text;
  set.SetComment(name.c_str());
  if (const char *text = textOf(DataSetEntryHeader::HasFileName, fileName))
    return text;
  set.SetFileName(fileName.empty() ? nullptr : fileName.c_str());

  const bool labels = (head.flags & DataSetEntryHeader::HasDataLabels) != 0;
  if (!keepLayout)
    set.EnableDataLabels(labels);
  if (labels) {
    if (!SeekFrom(file, XDF_DATALABEL_PARAMS, next))
      return file.ErrorText(DFE_UNKNOWN_OBJECT);
    next = file.CurrentEntry() + 1;
    if (!keepLayout && set.DataLabels()) {
      unsigned char raw[DataLabelSettings::kSize];
      if (const char *text =
              file.ReadRecord(-1, XDF_DATALABEL_PARAMS, raw, DataLabelSettings::kSize))
        return text;
      set.DataLabels()->Read(raw);
      set.EnableDataLabels(true);
    }
  }
  if (head.flags & 7) {
    if (!SeekFrom(file, XDF_DATASET, next))
      return file.ErrorText(DFE_UNKNOWN_OBJECT);
    next = file.CurrentEntry() + 1;
    // The reader of the arrays steps onto the data-set entry itself.
    file.SetCurrentEntry(next - 2);
    if (const char *text = file.ReadAppDataSetArrays(head.flags & 7, set))
      return text;
    if (head.flags & 4)
      set.noZ = 0;
  }
  // The next reader starts after the group.
  file.SetCurrentEntry(next);
  return nullptr;
}
