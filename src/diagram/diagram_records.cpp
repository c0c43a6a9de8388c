// Diagrams and curves in the xdf container: their headers, the order of their parts, the
// checks of the readers and the upgrades of older records.

#include "diagram/diagram_records.h"

#include "base/datafile/xdf_file.h"
#include "diagram/curve_layout_bytes.h"
#include "diagram/diagram.h"
#include "diagram/record_text.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

using namespace curve_layout_bytes;

namespace {

// The readers and writers here return a message text on failure and null on success.
constexpr char kDiagramFormat[] = "Diagrammformat nicht bekannt";
constexpr char kCurveFormat[] = "Kurvenformat nicht bekannt";
constexpr char kNoMemoryCurves[] = "Nicht genug Speicherplatz für weitere Kurven";
constexpr uint32_t kCurveRecordsSize = kCurveHeaderSize + Curve::kBlockSize;
// Header and block go out in one write, 126 + 1910 = 2036 bytes for a diagram.
constexpr uint32_t kDiagramRecordSize = kDiagramHeaderSize + Diagram::kBlockSize;

// The caller's text of a header (80 bytes) out, converted and terminated.
void TextOut(char *text, const unsigned char *field) {
  if (text)
    ReadCharField(text, field, kXdfTitleRoom);
}

// Header counts and indexes have 16 bits. A larger number is held at 65535 instead of wrapping, so
// 70000 does not turn into 4464.
uint16_t Count16(uint32_t n) { return static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n); }

// Every pair of direction bits merged into its lower bit.
uint16_t MergePairsLow(uint16_t m) { return static_cast<uint16_t>(m | ((m >> 1) & 0x555u)); }

// Each case fills in what its version lacked and falls through to the later ones: version 0 passes
// all steps up to case 5 and ends as 6, while 7 and 8 end at kVersion. The axes must already be in
// the diagram, because the step for version 0 changes their marks.
void UpgradeDiagramBlock(Diagram &d) {
  const uint16_t v = d.version;
  switch (v) {
  case 0:
    d.minorTickSize = 60;
    d.gridPenWidth = 50;
    d.supShift *= 1.3;
    // An index above 16 or a flag above 1 is out of range, so both fields are reset, and the lamps
    // with them.
    if (d.v6LegendBackIndex > 16 || d.legendTransparent > 1) {
      d.v6LegendBackIndex = 0;
      d.legendTransparent = 0;
      // Compared as signed numbers, so a stored 0xFFFF counts as -1 and is kept, unlike in the
      // unsigned test of v6LegendBackIndex above.
      if (static_cast<int16_t>(d.v6BackgroundIndex) > 16 ||
          static_cast<int16_t>(d.v6DataAreaIndex) > 16) {
        d.legendFlags = 0;
        d.v6BackgroundIndex = 0;
        d.v6DataAreaIndex = 0;
      }
      d.ResetLamps();
    } else if (d.ignoreFaceOrientation > 1) {
      d.ResetLamps();
    }
    std::memset(d.legendTitle, 0, sizeof d.legendTitle);
    d.legendFlags = 0;
    // In each pair the lower bit is set when the higher one is, and the higher bit stays: marks of
    // 0x2 become 0x3, and 0x8 becomes 0xC.
    if (d.type == Diag2D)
      for (AxisGroup *h = d.groups.head; h; h = h->next)
        for (int k = 0; k < 3; ++k)
          if (Axis *a = h->Get(k))
            a->marks = MergePairsLow(a->marks);
    d.frameExtentBits = 5;
    [[fallthrough]];
  case 1:
  case 2:
  case 3:
    // An old top view: a 3-D diagram looking straight down its space axis.
    if (d.type == Diag3D && d.depth > 100 * d.height && std::fabs(d.angle - 90) < 1e-5) {
      // With width 6, height 4, depth 500 and angle 90 the test holds, as 500 > 400; the diagram
      // becomes a top view with angle 40, depth 250 and height 6.
      d.SetType(DiagTopView, false);
      d.angle = 40;
      d.depth *= 0.5;
      d.height = d.width;
    }
    d.maxContourLines = 250;
    [[fallthrough]];
  case 4:
    d.legendTextSize = 100;
    [[fallthrough]];
  case 5:
    d.legendBackground = d.backgroundColour = d.dataAreaColour = -5;
    // Stopping at 6 keeps the last lines of this function from raising the version to kVersion.
    d.version = 6;
    break;
  case 7:
    d.axisArrowSize = 0;
    d.axisArrowFilled = 0;
    d.maxPoints = 0;
    d.contourColourDensity = 0;
    std::memset(d.reserved1038, 0, sizeof d.reserved1038);
    [[fallthrough]];
  case 8:
    // Also reached from version 7, where it replaces the zero set just above.
    d.contourColourDensity = d.interpolationDensity;
    break;
  default:
    break;
  }
  if (d.version != 6) // version 6 keeps its palette indices until the first paint
    d.version = Diagram::kVersion;
}

} // namespace

// ---- diagrams -----------------------------------------------------------------------------

const char *xdfile::WriteDiagram(const Diagram &d, uint16_t kind, const char *text) {
  // The kind decides which curves go along. A template keeps one curve as its pattern, the first
  // curve standing in when there is no curveTemplate; a view keeps none; other kinds keep all
  // curves and the curveTemplate if there is one. The axes are written in each case.
  const Curve *templateCurve = nullptr;
  bool writeCurves = false;
  if (kind == DiagKindTemplate)
    templateCurve = d.curveTemplate ? d.curveTemplate : d.curves;
  else if (kind != DiagKindView) {
    writeCurves = true;
    templateCurve = d.curveTemplate;
  }
  const int32_t axisCount = d.CountAxes(true);
  unsigned char head[kDiagramRecordSize] = {};
  PutU16(head, kDiagramHeaderTag);
  PutU32(head + 2, Diagram::kBlockSize);
  // For each sort of part the header holds a count and the index its first entry will get, which
  // is the number of such entries now in the file. With 4 axes present and 2 to write, it says
  // count 2, first 4. The parts must therefore be written below without other entries of their
  // type coming between.
  PutU16(head + 6, Count16(static_cast<uint32_t>(axisCount)));
  PutU16(head + 8, Count16(CountEntries(XDF_AXIS)));
  PutU16(head + 10, Count16(writeCurves ? static_cast<uint32_t>(d.curveCount) : 0));
  PutU16(head + 12, Count16(CountEntries(XDF_CURVE)));
  PutU16(head + 14, templateCurve ? 1 : 0);
  PutU16(head + 16, Count16(CountEntries(XDF_CURVE_TEMPLATE)));
  CopyText80(reinterpret_cast<char *>(head + 46), text);
  d.WriteBlock(head + kDiagramHeaderSize);
  // Room is tested before the entry is made, so a full disk is reported without leaving a new
  // entry behind.
  if (!Fits(kDiagramRecordSize))
    return ErrorText(DFE_DISK_FULL);
  uint32_t entry = 0;
  if (const char *error = NewEntry(entry, kind))
    return error;
  if (DataFileError code = WriteCode(head, sizeof head))
    return Fail(code);
  SetEntryType(entry, XDF_DIAGRAM);
  AddDataSize(kDiagramRecordSize);
  // The place of an axis goes into the low 12 bits of its aux word and the diagram type above
  // them. For type 1, the second axis of the third group gives 4096 + 2 * 3 + 1 = 4103, and
  // ReadDiagram gets group 2 and axis 1 back from the 7.
  int32_t g = 0;
  for (const AxisGroup *h = d.groups.head; h; h = h->next, ++g)
    for (int k = 0; k < 3; ++k)
      if (const Axis *a = h->Get(k))
        if (const char *error =
                WriteAxis(*a, static_cast<uint16_t>(d.type * 4096 + ((g * 3 + k) & 0xFFF))))
          return error;
  if (writeCurves)
    for (const Curve *c = d.curves; c; c = c->next)
      if (const char *error = WriteCurve(*c, kind, text, false))
        return error;
  if (templateCurve)
    if (const char *error = WriteCurve(*templateCurve, kind, text, true))
      return error;
  return nullptr;
}

// The bits of parts choose what is loaded besides the settings: 1 the axes, 2 the curves, 4 the
// curve template. The text may be null. After a failure past the seek the diagram is left cleared
// or partly filled, so the caller must not use it as a complete one.
const char *xdfile::ReadDiagram(int32_t n, Diagram &d, uint32_t parts, char *text,
                                bool dataFromApplication) {
  if (const char *error = SeekEntry(n, XDF_DIAGRAM))
    return error;
  d.Clear();
  unsigned char head[kDiagramRecordSize];
  if (DataFileError code = ReadCode(head, kDiagramHeaderSize))
    return ErrorText(code);
  // Tag and size are checked before the block is read, as the fixed offsets hold for this one
  // size.
  if (GetU16(head) != kDiagramHeaderTag || GetU32(head + 2) != Diagram::kBlockSize)
    return kDiagramFormat;
  TextOut(text, head + 46);
  if (DataFileError code = ReadCode(head + kDiagramHeaderSize, Diagram::kBlockSize))
    return ErrorText(code);
  const uint16_t axisCount = GetU16(head + 6), firstAxis = GetU16(head + 8);
  const uint16_t curveCount = GetU16(head + 10), firstCurve = GetU16(head + 12);
  const uint16_t hasTemplate = GetU16(head + 14), templateIndex = GetU16(head + 16);
  d.ReadBlock(head + kDiagramHeaderSize);
  d.ResetRuntime();
  if (d.type < Diag2D || d.type > DiagTopView)
    return kDiagramFormat;
  // Counts and first indexes must name entries the file holds.
  if ((parts & 1) && uint32_t{firstAxis} + axisCount > CountEntries(XDF_AXIS))
    return kDiagramFormat;
  // Added in 32 bits, so that 65535 + 2 gives 65537 and cannot wrap to a small index that passes.
  if ((parts & 2) && uint32_t{firstCurve} + curveCount > CountEntries(XDF_CURVE))
    return kDiagramFormat;
  // When the file has no template entries at all, the header's template flag is ignored instead of
  // failing the read.
  const uint32_t templates = CountEntries(XDF_CURVE_TEMPLATE);
  if ((parts & 4) && hasTemplate && templates && templateIndex >= templates)
    return kDiagramFormat;

  // Old 2-D diagrams numbered two axes per group, where the code now counts three. An old id of 5
  // is group 2, axis 1, and becomes 2 * 3 + 1 = 7.
  const bool oldNumbering = d.version < 4 && d.type == Diag2D;
  if (parts & 1)
    for (uint32_t i = 0; i < axisCount; ++i) {
      const int32_t ordinal = static_cast<int32_t>(firstAxis + i);
      const uint16_t aux = GetEntryAux(ordinal, XDF_AXIS);
      uint32_t id = aux & 0xFFFu;
      if (oldNumbering)
        id = (id >> 1) * 3 + (aux & 1u);
      AxisIdBuffer ids;
      ids.id = id;
      ids.diagramType = d.type;
      auto axis = std::make_unique<Axis>();
      axis->Init(&d);
      if (const char *error = ReadAxis(ordinal, *axis, &ids))
        return error;
      if (d.version == 0 && axis->maxRoundPct == 0)
        axis->maxRoundPct = 10;
      // Up to version 2 the first axis of each group gets a smaller label gap, and the rounding
      // limit is set to 10 whatever was stored.
      if (d.version <= 2) {
        if (id % 3 == 0)
          axis->labelGap -= 0.67;
        axis->maxRoundPct = 10;
      }
      // A link is an axis id plus 1, with 0 for none, so it needs the same renumbering: 4 stands
      // for old id 3, which becomes 4 and is stored as 5.
      if (oldNumbering && axis->link > 0) {
        const int32_t l = axis->link - 1;
        axis->link = static_cast<int16_t>((l >> 1) * 3 + (l & 1) + 1);
      }
      d.PutAxis(static_cast<int>(id % 3), static_cast<int>(id / 3), axis.release());
    }
  if (parts & 2)
    for (uint32_t i = 0; i < curveCount; ++i) {
      // Allocated without throwing, so that running out of memory here comes back as a message
      // like the other failures.
      std::unique_ptr<Curve> curve(new (std::nothrow) Curve(2));
      if (!curve)
        return kNoMemoryCurves;
      if (const char *error = ReadCurve(static_cast<int32_t>(firstCurve + i), *curve, nullptr,
                                        false, dataFromApplication))
        return error;
      d.AppendCurve(curve.release());
    }
  if ((parts & 4) && hasTemplate && templates) {
    auto curve = std::make_unique<Curve>(2);
    if (const char *error = ReadCurve(templateIndex, *curve, nullptr, true, false))
      return error;
    d.SetCurveTemplate(curve.release());
  }
  // A negative distance stands for a frame that is not drawn: -30 becomes 30 with frameDrawn 0.
  // Zero switches the frame off as well.
  if (static_cast<int16_t>(d.frameDistance) <= 0) {
    d.frameDistance = static_cast<uint16_t>(-static_cast<int16_t>(d.frameDistance));
    d.frameDrawn = 0;
  }
  d.pageAngle = 0;
  // Has to come last: the axis loop still tests the stored version, and the upgrade overwrites it.
  UpgradeDiagramBlock(d);
  return nullptr;
}

// ---- curves -----------------------------------------------------------------------------

const char *xdfile::WriteCurve(const Curve &curve, uint16_t kind, const char *text,
                               bool asTemplate) {
  // These stay 0 for a template, which is written without data or channel arrays.
  uint16_t dataIndex = 0, extra = 0, firstArray = 0;
  int32_t source = -1;
  const Arry *const *arrays = curve.Arrays();
  const int dataKind = curve.kind == 3 ? 3 : 2;
  if (!asTemplate) {
    // Index of the first channel array. If the curve's own data goes into the file, its two or
    // three arrays are written before the channels, so with 10 arrays present and kind 3 the index
    // becomes 13.
    firstArray = Count16(CountEntries(XDF_ARRAY));
    source = curve.DataSetIndex();
    // In a project file a curve tied to an application data set stores just that set's index and
    // the marker kCurveDataInApp; the data itself is not written here.
    if (source >= 0 && (ContentStamp() & ~0xFFu) == kProjectStamp) {
      dataIndex = kCurveDataInApp;
    } else {
      dataIndex = Count16(CountEntries(XDF_DATASET));
      firstArray = static_cast<uint16_t>(firstArray + dataKind);
    }
    extra = curve.ChannelSummary();
  }
  const DataLabelSettings *labels = curve.GetDataLabels();
  const ContourSettings *contour = curve.contour.get();
  unsigned char head[kCurveRecordsSize] = {};
  PutU16(head, kCurveHeaderTag);
  PutU32(head + 2, Curve::kBlockSize);
  PutU16(head + 6, dataIndex);
  PutU16(head + 8, extra);
  PutU16(head + 10, firstArray);
  // Contour and label indexes are stored plus 1, so that 0 can mean none: with 3 such entries
  // present the field is 4, and ReadCurve looks up entry 3.
  PutU16(head + 12, contour ? Count16(CountEntries(XDF_CONTOUR_PARAMS) + 1) : 0);
  PutU16(head + 14, labels ? Count16(CountEntries(XDF_DATALABEL_PARAMS) + 1) : 0);
  PutI32(head + 16, source);
  CopyText80(reinterpret_cast<char *>(head + 44), text);
  unsigned char *block = head + kCurveHeaderSize;
  curve.WriteBlock(block);
  // Done after WriteBlock, so that the channels' current values and modes are what ends up at
  // these offsets.
  for (int c = 0; c < Curve::kChannels; ++c) {
    PutF64(block + 1400 + 8 * c, curve.channels[c].value);
    PutI16(block + 1448 + 2 * c, curve.channels[c].mode);
  }
  if (!Fits(kCurveRecordsSize))
    return ErrorText(DFE_DISK_FULL);
  uint32_t entry = 0;
  if (const char *error = NewEntry(entry, kind))
    return error;
  if (DataFileError code = WriteCode(head, sizeof head))
    return Fail(code);
  SetEntryType(entry, asTemplate ? XDF_CURVE_TEMPLATE : XDF_CURVE);
  AddDataSize(kCurveRecordsSize);
  if (!asTemplate) {
    if (dataIndex != kCurveDataInApp) {
      const Arry *set[3] = {arrays[0], arrays[1], dataKind == 3 ? arrays[2] : nullptr};
      if (const char *error =
              WriteDataSet(set, dataKind == 3 ? kXdfThreeArrays : 2, false, nullptr, 0))
        return error;
    }
    // Empty arrays are left out and the others follow in rising slot order, the order in which
    // ReadCurve hands them out again.
    for (int c = 0; c < Curve::kChannels; ++c)
      if (const Arry *a = curve.channels[c].array.get(); a && a->Dims())
        if (const char *error = WriteArray(*a, false, static_cast<uint16_t>(c)))
          return error;
  }
  if (labels) {
    unsigned char bytes[DataLabelSettings::kSize];
    labels->Write(bytes);
    if (const char *error = WriteBlob(XDF_DATALABEL_PARAMS, bytes, sizeof bytes, 0))
      return error;
  }
  if (contour) {
    unsigned char bytes[ContourSettings::kSize];
    contour->Write(bytes);
    if (const char *error = WriteBlob(XDF_CONTOUR_PARAMS, bytes, sizeof bytes, 0))
      return error;
  }
  return nullptr;
}

// Reads header and block, then data, channel arrays, labels and contour settings. A template skips
// the data and the arrays. A failure part way leaves the curve partly filled.
const char *xdfile::ReadCurve(int32_t n, Curve &curve, char *text, bool asTemplate,
                              bool dataFromApplication) {
  if (const char *error = SeekEntry(n, asTemplate ? XDF_CURVE_TEMPLATE : XDF_CURVE))
    return error;
  unsigned char head[kCurveRecordsSize];
  if (DataFileError code = ReadCode(head, kCurveHeaderSize))
    return ErrorText(code);
  if (GetU32(head + 2) != Curve::kBlockSize || GetU16(head) != kCurveHeaderTag)
    return kCurveFormat;
  TextOut(text, head + 44);
  if (DataFileError code = ReadCode(head + kCurveHeaderSize, Curve::kBlockSize))
    return ErrorText(code);
  const uint16_t dataIndex = GetU16(head + 6), extra = GetU16(head + 8);
  // Wider than the stored field because an old file can lower it below zero, which is tested
  // before use.
  int32_t firstArray = GetU16(head + 10);
  uint16_t contourIndex = GetU16(head + 12);
  const uint16_t labelIndex = GetU16(head + 14);
  const int32_t source = GetI32(head + 16);

  // The in-memory part starts afresh; the kind comes with the block.
  curve.ReleaseData(false);
  curve.DeleteContourSettings();
  curve.DeleteDataLabels();
  curve.ClearChannels();
  curve.ReadBlock(head + kCurveHeaderSize);
  // Kept aside, since the kind is set again after the data has been attached.
  const int16_t kind = curve.kind;
  if (kind != 0 && kind != 2 && kind != 3)
    return kCurveFormat;
  // Taken before UpgradeBlock, as the later steps depend on the stored version. A negative version
  // counts as the current one and gets no old-file corrections.
  const int16_t v = curve.version < 0 ? Curve::kVersion : curve.version;
  if (v == 0)
    contourIndex = 0;
  curve.UpgradeBlock();

  if (!asTemplate) {
    std::unique_ptr<Arry> read[3];
    // Three sources of data: the curve is just linked to the application's data set, or takes over
    // arrays fetched from it, or reads them from the file.
    if (dataIndex == kCurveDataInApp) {
      if (dataFromApplication) {
        curve.SetDataSetIndex(source, false);
        curve.kind = kind;
      } else {
        d2DSet set;
        if (const char *error = FindAppDataSet(static_cast<uint32_t>(source), set))
          return error;
        read[0] = std::make_unique<Arry>(std::move(set.X));
        read[1] = std::make_unique<Arry>(std::move(set.Y));
        if (kind == 3)
          read[2] = std::make_unique<Arry>(std::move(set.Z));
        // Before version 10 the index also counted the data arrays, although they are not in the
        // file: 12 with kind 3 means 9.
        if (v < 10)
          firstArray -= kind;
      }
    } else {
      // The reader hands over arrays it made, also when it fails part way.
      Arry *arrays[3] = {};
      const char *error = ReadDataSetArrays(dataIndex, arrays, -3, ArrDouble, nullptr, nullptr);
      for (int i = 0; i < 3; ++i)
        read[i].reset(arrays[i]);
      if (error)
        return error;
    }
    if (dataIndex != kCurveDataInApp || !dataFromApplication) {
      if (kind != 3)
        read[2].reset();
      curve.SetData(read[0].release(), read[1].release(), read[2].release(), true, false);
      curve.kind = kind;
      if (!curve.IsValid())
        return kCurveFormat;
    }
  }
  // The descriptors must be loaded before the array loop below, which picks slots by mode in files
  // without a slot mask.
  curve.LoadChannelDescriptors();
  if (v < 11)
    for (CurveChannel &c : curve.channels)
      if (c.mode == ChannelArray && c.value != 0 && c.value != 1)
        c.value = 0;

  if (!asTemplate) {
    // The low four bits count the arrays and the next six mark their slots. For 162 the count is 2
    // and the mask 10, so array firstArray goes to slot 1 and the next one to slot 3.
    const int count = extra & 0xF;
    const uint32_t slotMask = (extra >> 4) & 0x3F;
    int slot = -1;
    for (int k = 0; k < count; ++k) {
      // The next slot of the mask, or in old files the next one in array mode.
      for (++slot; slot < Curve::kChannels; ++slot)
        if (slotMask ? ((slotMask >> slot) & 1) : curve.channels[slot].mode == ChannelArray)
          break;
      // A count larger than the slots found is not an error; the remaining arrays are left unread.
      if (slot >= Curve::kChannels)
        break;
      Arry *array = nullptr;
      if (firstArray + k < 0)
        return kCurveFormat;
      const char *error = ReadArray(firstArray + k, array, false, ArrDouble);
      // Taken over before the error test, so that an array handed out by a failed read is still
      // freed.
      curve.channels[slot].array.reset(array);
      if (error)
        return error;
    }
  }
  if (labelIndex) {
    unsigned char bytes[DataLabelSettings::kSize];
    if (const char *error =
            ReadRecord(labelIndex - 1, XDF_DATALABEL_PARAMS, bytes, sizeof bytes, nullptr))
      return error;
    DataLabelSettings labels;
    labels.Read(bytes);
    // Before version 8 any negative angle is brought to the single value -360; the contour labels
    // below get the same treatment.
    if (v < 8 && labels.angle < 0)
      labels.angle = -360;
    curve.SetDataLabels(labels);
  }
  if (contourIndex) {
    unsigned char bytes[ContourSettings::kSize];
    if (const char *error =
            ReadRecord(contourIndex - 1, XDF_CONTOUR_PARAMS, bytes, sizeof bytes, nullptr))
      return error;
    ContourSettings contour;
    contour.Read(bytes);
    if (v < 8 && contour.labelAngle < 0)
      contour.labelAngle = -360;
    // The level table has room for 20 values.
    if (contour.levelCount > ContourSettings::kLevels)
      contour.levelCount = ContourSettings::kLevels;
    if (contour.levelCount < 0)
      contour.levelCount = 0;
    curve.SetContourSettings(contour);
  }
  return nullptr;
}
