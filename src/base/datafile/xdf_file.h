#pragma once
// The xdf container: a 1024-byte header with a title and the first 113 directory entries,
// followed by the data of the entries; the directory grows by continuation blocks stored among
// the data. Every reader checks what it takes from the file against the file and what it
// allocates: a damaged file ends in an error text, never in a crash or a runaway allocation.

#include "base/datafile/data_file.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_share_table.h"

#include <cstdint>
#include <vector>

class Arry;
class ArryShape;
class BlockChain;
class NewStr;
class d2DSet;
class CurveData;
class Curve;
class Diagram;
struct CurveArrays;
struct PlotSettings;
class Axis;
struct AxisIdBuffer;

constexpr uint32_t kXdfMagic1 = 0x17A6BB13;
constexpr uint32_t kXdfMagic2 = 0x17A6BB14;
constexpr uint32_t kXdfHeaderSize = 1024;
constexpr uint32_t kXdfDirectoryOffset = 120;
constexpr uint32_t kXdfHeaderEntries = 113;
constexpr uint32_t kXdfTitleRoom = 80;
constexpr uint16_t kXdfArrayTag = 29292;
constexpr uint16_t kXdfFileNameAux = 33056;
constexpr uint16_t kXdfThreeArrays = 30000;
constexpr int kXdfStringListKind = 30001;

// Flags of an array entry.
enum : uint16_t {
  XdfArrFull = 0x01,
  XdfArrShapeOnly = 0x02,
  XdfArrShared = 0x04,
  XdfArrShareable = 0x08,
  XdfArrCompressed = 0x10,
};

// One directory entry as decoded from the header block.
struct XdfEntry {
  uint16_t type;
  uint16_t aux;
  uint32_t offset;
};

// 1 or 2 for the two magics, else 0.
int XdfVersion(uint32_t magic);
// Bounded copy into an 80-character field.
void CopyText80(char *dst, const char *text);

class xdfile : public DataFile {
public:
  xdfile();
  ~xdfile() override;

  // ---- opening and closing ----
  const char *Create(const char *name, uint32_t stamp, const char *title);
  void InitHeader(uint32_t stamp, const char *title);
  const char *Open(const char *name, bool update);
  const char *Attach(int fd, bool update);
  const char *ReadHeader();
  DataFileError WriteHeader() override;
  // Writes bytes and returns the count written.
  virtual uint64_t WriteRaw(const void *data, uint64_t n);

  // ---- header ----
  uint32_t ContentStamp() const;
  void SetContentStamp(uint32_t stamp);
  const char *GetTitle() const;
  uint32_t EndOfData() const;
  void AddDataSize(uint64_t n);

  // ---- directory queries ----
  XdfEntry Entry(uint32_t index) const; // zero beyond the last slot
  void SetEntryType(uint32_t index, uint16_t type);
  uint16_t EntryType(uint32_t index) const;
  int32_t FindEntry(int32_t n, uint16_t type);
  int32_t FindEntryFrom(uint16_t type, uint32_t index) const;
  uint32_t FindFreeEntry(uint32_t index) const;
  uint16_t GetEntryAux(int32_t n, uint16_t type);
  uint16_t CurrentAux() const { return Entry(current).aux; }
  uint32_t CountEntries(uint16_t type) const;
  uint32_t CountDataSets(uint16_t aux) const;
  int32_t EntryOrdinal(int32_t index, uint16_t type) const;
  void NextEntry();
  uint32_t CurrentEntry() const { return current; }
  void SetCurrentEntry(uint32_t index) { current = index; }
  uint32_t LastEntry() const { return last; }
  uint32_t FirstFreeEntry() const { return firstFree; }

  // ---- positioning and reading ----
  const char *SeekEntry(int32_t n, uint16_t type);
  const char *ReadUInt(uint32_t &out, int width);
  const char *ReadEntrySize(int32_t n, uint16_t type, uint32_t &out);
  const char *ReadString(int32_t n, NewStr &str);
  const char *ReadStrings(int32_t n, NewStr &str);
  const char *ReadTextEntry(int32_t n, NewStr &str, uint16_t type);
  const char *ReadTextInto(int32_t n, char *buf, uint32_t len, uint16_t type);
  const char *ReadFileNameEntry(int32_t n, NewStr &str, bool &flag);
  const char *ReadBlob(int32_t n, uint16_t type, NewStr &str, uint16_t *aux = nullptr);
  const char *ReadBlockChain(int32_t n, uint16_t type, BlockChain &chain, uint16_t *aux = nullptr);
  const char *ReadRecord(int32_t n, uint16_t type, void *buf, uint32_t size,
                         uint16_t *aux = nullptr);
  const char *ReadSizedRecord(int32_t n, uint16_t type, void *buf, uint32_t capacity, int prefix);

  // ---- writing ----
  // Reserves the next directory entry (its type stays 0 until the writer sets it) and
  // positions the file at its data.
  const char *NewEntry(uint32_t &entry, uint16_t aux);
  const char *WriteTextEntry(const void *data, uint64_t size, uint16_t aux, int kind);
  const char *WriteText(const char *text, uint16_t aux, int kind);
  const char *WriteStrings(const NewStr &list, uint16_t aux);
  const char *WriteFileNameEntry(const char *name, bool flag);
  const char *WriteBlob(uint16_t type, const void *data, uint64_t size, uint16_t aux);
  const char *WriteBlockChain(uint16_t type, const BlockChain &chain, uint16_t aux);

  // ---- arrays and data sets ----
  const char *WriteArray(const Arry &array, bool compact, uint16_t aux);
  const char *WriteDataSet(const Arry *const *arrays, int count, bool compact, const char *name,
                           uint16_t arrayAux);
  const char *WriteDataSetObject(const d2DSet &set, int count, bool compact, const char *name,
                                 uint16_t arrayAux);
  const char *WriteCurveData(const CurveData &curve, int count, bool compact, const char *name,
                             uint16_t arrayAux);
  // out is null on failure; the caller owns the array.
  const char *ReadArray(int32_t n, Arry *&out, bool acceptShapeOnly, int type);
  const char *ReadArrayInto(int32_t n, Arry &array, bool acceptShapeOnly);
  const char *ReadArrayShape(int32_t n, ArryShape &shape, int &type);
  const char *ReadDataSetArrays(int32_t n, Arry **arrays, int32_t aux, int type, char *name,
                                uint16_t *arrayAux);
  const char *ReadDataSetObject(int32_t n, d2DSet &set, int32_t aux, char *name,
                                uint16_t *arrayAux);
  const char *ReadAppDataSet(int32_t n, d2DSet &set, char *name, uint32_t *id);
  const char *FindAppDataSet(uint32_t id, d2DSet &set);
  const char *ReadAppDataSetHeader(int32_t n, unsigned char *header);
  const char *ReadAppDataSetArrays(uint32_t flags, d2DSet &set);

  // ---- diagram records (bodies in src/diagram/diagram_records*.cpp) ----
  const char *WriteDiagram(const Diagram &diagram, uint16_t kind, const char *text);
  // parts: 1 axes, 2 curves, 4 template (255 all); text receives 80 characters when not null.
  const char *ReadDiagram(int32_t n, Diagram &diagram, uint32_t parts, char *text,
                          bool dataFromApplication);
  const char *WriteCurve(const Curve &curve, uint16_t kind, const char *text, bool asTemplate);
  const char *ReadCurve(int32_t n, Curve &curve, char *text, bool asTemplate,
                        bool dataFromApplication);
  const char *WritePlotSettings(const PlotSettings &settings, uint16_t diagramCount, uint16_t kind);
  // diagrams (when not null) receives the diagram count and the index of the first diagram.
  const char *ReadPlotSettings(int32_t n, PlotSettings &settings, uint16_t *diagrams);
  // The header and palette as stored (header: 198 bytes; palette: the colours that follow).
  const char *WritePlotSettingsRaw(const unsigned char *header, const uint32_t *palette,
                                   uint16_t count, uint16_t aux);
  const char *ReadPlotSettingsRaw(int32_t n, unsigned char *header, uint32_t *palette,
                                  uint16_t &count, uint16_t *aux);
  const char *ReadArrayAsCurveData(int32_t n, uint16_t type, CurveArrays &out, char *name);
  const char *ReadArrayIntoCurve(int32_t n, uint16_t type, Curve &curve, char *name);

  // ---- axis records (bodies in src/diagram/axis/) ----
  // The n-th axis object; ids supplies id and diagram type for records below version 3.
  const char *ReadAxis(int32_t n, Axis &axis, const AxisIdBuffer *ids);
  // aux = diagram type * 4096 + axis id.
  const char *WriteAxis(const Axis &axis, uint16_t aux);

  // ---- compression ----
  const char *WriteCompressed(const void *data, uint64_t &size);
  const char *ReadCompressed(void *dest, uint64_t destSize, uint64_t srcLen);

  // ---- object extents ----
  uint32_t GetEntryInfo(char *name);
  const char *SkipObject(int32_t n, uint16_t type, bool stopAtLast);

  XdfShareTable &ShareTable() { return share; }

protected:
  // Closes without header (a failed write) and returns the text of the code.
  const char *Fail(DataFileError code);
  const char *FailText(const char *text);
  // Bytes left in the file from the current position (0 when unknown).
  uint64_t Remaining();
  // True when n more bytes of data still fit the container's 32-bit offsets.
  bool Fits(uint64_t n) const;
  unsigned char *EntryPtr(uint32_t index);
  const unsigned char *EntryPtr(uint32_t index) const;
  void SkipLinks();
  const char *ReadArrayAt(uint32_t index, Arry *&out, bool acceptShapeOnly);
  const char *ReadArrayData(const unsigned char *head, uint32_t index, uint64_t allocBytes,
                            char *&block);
  uint64_t StreamLength(uint32_t index);
  const char *ReadSharedSource(int32_t source, uint64_t bytes, char *&block);

  std::vector<unsigned char> block; // header and continuation entries
  uint32_t current = 0;
  uint32_t firstFree = 0;
  uint32_t last = kXdfHeaderEntries - 1;
  XdfShareTable share;
};

// The container on a disk file.
class XtdDataFile : public xdfile {};
