// Asyst and curve files built from their layouts by an independent Python struct script, and
// our Asyst output decoded by the same script.

#include "base/array/arry.h"
#include "base/datafile/asyst_file.h"
#include "base/datafile/random_file.h"
#include "exchange/curves/curve_file.h"

#include "base/datafile/support/temp_dir.h"
#include "support/run_capturing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Python script used from both sides, so the layout is checked without our own code. "make" writes
// the three input files into a directory, and the other mode prints one of our files as text. An
// Asyst file has a 1024-byte header (eight 128-byte records), then 64-byte comments, two to a
// record, then field data. With three comments the data starts at record 8 + 2 = 10, byte 1280. A
// descriptor takes 12 + 2 * rank bytes, lists the dimensions last first and stores its first
// record less 8.
constexpr const char *kScript = R"PY(
import struct, sys

def asyst(path, comments, fields):
    # fields: (descriptor field count, type code, dims (first first), list of value lists)
    head = bytearray(1024)
    first = 8 + (len(comments) + 1) // 2
    record = first
    desc = 24
    data = bytearray()
    count = 0
    for n, code, dims, values in fields:
        size = {4: 2, 0x206: 4, 0x406: 4, 0x60A: 8}[code]
        fmt = {4: 'h', 0x206: 'i', 0x406: 'f', 0x60A: 'd'}[code]
        nbytes = size
        for d in dims:
            nbytes *= d
        recs = (nbytes + 127) // 128
        words = [n, 12 + 2 * len(dims), recs, code, len(dims)] + list(reversed(dims)) + [record - 8]
        struct.pack_into('<%dH' % len(words), head, desc, *words)
        desc += 2 * len(words)
        for v in values:
            block = struct.pack('<%d%s' % (len(v), fmt), *v)
            data += block + bytes(recs * 128 - len(block))
        record += n * recs
        count += n
    struct.pack_into('<7H', head, 0, count, 1024, record - first, len(comments), 0xA6A6, 0xA6A6, desc)
    with open(path, 'wb') as f:
        f.write(head)
        for c in comments:
            f.write(c.encode('cp1252').ljust(64, b' '))
        f.write(bytes(first * 128 - 1024 - 64 * len(comments)))
        f.write(data)

def module(path):
    b = bytearray(b' ' * 2200)
    b[12:19] = b'PV-9   '
    struct.pack_into('<h', b, 19, 3)
    struct.pack_into('<hhff', b, 61, 6, 10, 156.25, 100.0)
    struct.pack_into('<ff', b, 99, 37.5, 8.75)
    struct.pack_into('<f', b, 119, 250.0)
    for i in range(256):
        struct.pack_into('<ff', b, 152 + 8 * i, 0.15 * i, 8.75 - 0.03 * i)
    open(path, 'wb').write(b)

def tester(path):
    b = bytearray(b' ' * 4100)
    b[0:18] = b'DATA' + b' ' * 10 + b'\xff' * 4
    b[18:38] = 'Kennlinie Süd'.encode('cp1252').ljust(20, b' ')
    b[273:298] = b'Zelle 42'.ljust(25, b' ')
    b[298:314] = b'Los B'.ljust(16, b' ')
    b[816:824] = b'23:59:01'
    B = 908
    struct.pack_into('<ff', b, B - 44, 0.625, 9.5)
    struct.pack_into('<ff', b, B - 24, 0.5, 9.0)
    struct.pack_into('<f', b, B - 4, 0.75)
    struct.pack_into('<f', b, B, 21.5)
    struct.pack_into('<h', b, B + 8, 6)
    struct.pack_into('<5f', b, B + 2074, 0.0, 0.125, 0.25, 0.375, 0.5)
    struct.pack_into('<5f', b, 4010, 9.5, 9.25, 9.0, 8.0, 4.0)
    open(path, 'wb').write(b)

def decode(path):
    b = open(path, 'rb').read()
    count, hsize, used, ncom, m1, m2, free = struct.unpack_from('<7H', b, 0)
    out = ['fields %d used %d comments %d free %d length %d' % (count, used, ncom, free, len(b))]
    for i in range(ncom):
        out.append('comment %d [%s]' % (i, b[1024 + 64 * i:1088 + 64 * i].decode('utf-8').rstrip(' ')))
    desc, k = 24, 0
    while k < count:
        n, size, recs, code, rank = struct.unpack_from('<5H', b, desc)
        dims = list(reversed(struct.unpack_from('<%dH' % rank, b, desc + 10)))
        v = struct.unpack_from('<H', b, desc + 10 + 2 * rank)[0]
        fmt = {0x206: 'i', 0x60A: 'd', 0x712: 'd'}[code]
        total = 1
        for d in dims:
            total *= d
        if code == 0x712:
            total *= 2
        for j in range(n):
            vals = struct.unpack_from('<%d%s' % (total, fmt), b, 128 * (v + 8 + j * recs))
            out.append('field %d code %d dims %s recs %d: %s' % (k, code, dims, recs, ' '.join('%g' % x for x in vals)))
            k += 1
        desc += size
    print('\n'.join(out))

if sys.argv[1] == 'make':
    d = sys.argv[2]
    asyst(d + '/py.dat', ['Spektrum Nord', 'zweite Zeile', 'Meßwerte µA'],
          [(2, 0x60A, [20], [[0.5 * i for i in range(20)], [i * i for i in range(20)]]),
           (1, 4, [3, 4], [list(range(-6, 6))]),
           (1, 0x406, [6], [[0.25 * i for i in range(6)]])])
    module(d + '/module.dat')
    tester(d + '/tester.dat')
else:
    decode(sys.argv[2])
)PY";

// Copies the array's raw bytes out as doubles without converting anything. The length comes from
// the byte size, so a complex element would give two doubles. It does not suit int arrays, which
// is why the test copies those itself.
std::vector<double> Values(const Arry &a) {
  std::vector<double> v(a.Rank() ? a.Count() * a.ElementSize() / 8 : 0);
  // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
  if (!v.empty())
    std::memcpy(v.data(), a.Data(), v.size() * 8);
  // A rank 0 array ends up here as an empty vector.
  return v;
}

// The shell's exit status gives the answer; the redirections keep the lookup out of the test log.
bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

} // namespace

// Reads an Asyst file, a module file and a tester file that the script packed byte by byte.
TEST(AsystLayoutCheck, ReadsFilesBuiltByPythonStruct) {
  if (!HavePython())
    GTEST_SKIP() << "python3 is not on PATH";
  TempDir dir;
  const std::string script = dir.File("layout.py");
  // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
  // closed before Python opens it.
  std::ofstream(script) << kScript;
  // The make mode prints nothing when it succeeds, hence the empty string.
  ASSERT_EQ(testrun::RunCapturing({"python3", script, "make", dir.path.string()}), "");

  AsystDataFile f;
  ASSERT_EQ(f.Open(dir.File("py.dat").c_str(), false), nullptr);
  // The script writes three descriptors, but the first one covers two fields of the same shape,
  // which makes four.
  ASSERT_EQ(f.FieldCount(), 4);
  std::string line;
  ASSERT_EQ(f.ReadComment(2, line), nullptr);
  // The script stores comments in cp1252 padded with blanks to 64 bytes, so this matches only if
  // the reader converts the text and drops the padding.
  EXPECT_EQ(line, "Meßwerte µA");
  Arry a;
  ASSERT_EQ(f.ReadField(1, a), nullptr);
  // Field 1 is the second one under the first descriptor and holds i * i, so its last value is 19
  // * 19 = 361. Twenty doubles take 160 bytes, so it starts two records after field 0.
  EXPECT_EQ(Values(a)[19], 361);
  // The file holds 16-bit values here (code 4), while the copy below takes twelve 32-bit ones, so
  // the reader has to widen them.
  Arry ints(ArrInt, 1);
  ASSERT_EQ(f.ReadField(2, ints), nullptr);
  ASSERT_EQ(ints.Rank(), 2);
  // The descriptor holds the dimensions as 4, 3; the reader has to turn them round to give 3 and
  // 4.
  EXPECT_EQ(ints.DimSize(0), 3u);
  EXPECT_EQ(ints.DimSize(1), 4u);
  int32_t v[12];
  std::memcpy(v, ints.Data(), sizeof v);
  EXPECT_EQ(v[0], -6);
  EXPECT_EQ(v[11], 5);
  ASSERT_EQ(f.ReadField(3, a), nullptr);
  // The field holds 4-byte floats that must arrive as doubles. Multiples of 0.25 are exact in
  // both, so plain equality works. The array still held 20 values from field 1 and must come back
  // with six.
  EXPECT_EQ(Values(a), (std::vector<double>{0, 0.25, 0.5, 0.75, 1, 1.25}));

  RandomImport module;
  ASSERT_EQ(module.Open(dir.File("module.dat").c_str(), false), nullptr);
  CurveFileData m;
  ASSERT_EQ(ReadCurveFile(module, m), nullptr);
  // FF is 250 / (37.5 * 8.75) = 76.2%. Eff is 250 W over 60 cells of 156.25 cm² at 100 mW/cm²,
  // which is 937.5 W, so 26.67%. The name holds a backslash and an n, not a line end.
  EXPECT_EQ(m.name, "Modul PV-9.3, 6x10 Zellen x 156.2cm², 100mW/cm²\\nVoc=37.50V, Isc=8.75A, "
                    "P=250.0W, FF=76.2%, Eff=26.67%");
  ASSERT_EQ(Values(m.x).size(), 256u);
  // The points are stored as floats, so 8.75 - 0.03 * 100 is compared with float tolerance.
  EXPECT_FLOAT_EQ(Values(m.y)[100], 8.75f - 3.0f);
  RandomImport tester;
  ASSERT_EQ(tester.Open(dir.File("tester.dat").c_str(), false), nullptr);
  CurveFileData t;
  ASSERT_EQ(ReadCurveFile(tester, t), nullptr);
  // The texts come from fixed-width fields whose trailing blanks must go, and the last one has an
  // umlaut stored in cp1252.
  EXPECT_EQ(t.name, "Zelle 42:Los B, 21.5% 0.5V/9A FF=75% Voc=0.625V Isc=9.5A Kennlinie Süd");
  // The script stores 6 as the count for five points: the number in the file is one more than the
  // points that follow.
  EXPECT_EQ(Values(t.x), (std::vector<double>{0, 0.125, 0.25, 0.375, 0.5}));
  EXPECT_EQ(Values(t.y), (std::vector<double>{9.5, 9.25, 9, 8, 4}));
}

// The opposite direction: our writer makes the file and the script takes it apart.
TEST(AsystLayoutCheck, PythonDecodesOurFiles) {
  if (!HavePython())
    GTEST_SKIP() << "python3 is not on PATH";
  TempDir dir;
  const std::string script = dir.File("layout.py");
  std::ofstream(script) << kScript;
  const std::string name = dir.File("ours.dat");
  // One array for each type code that the script can decode: double, int and complex.
  Arry x(ArrDouble, 3), y(ArrInt, 3), z(ArrComplex, 1);
  x.FillLinear(0.5, 1.5);
  y.FillLinear(-1, 1);
  // A single complex element; the script prints it as the two doubles 2 and 0.
  z.FillLinear(2, 2);
  {
    // The block ends the file object's life before Python reads the file.
    AsystDataFile f;
    ASSERT_EQ(f.Create(name.c_str()), nullptr);
    // Sets up three comments, of which only the last is written below. The script strips blanks
    // alone, so the two unwritten ones must be filled with blanks to print as [].
    f.InitHeader(3);
    ASSERT_EQ(f.WriteComment(2, "Grüße"), nullptr);
    const Arry *arrays[] = {&x, &y, &z};
    ASSERT_EQ(f.WriteFields(3, arrays), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  // Each rank 1 descriptor takes 14 bytes, so the free offset is 24 + 3 * 14 = 66. The length is
  // 1280 bytes before the data plus three records of 128, 1664. The codes print in decimal: 1546
  // is 0x60A, 518 is 0x206 and 1810 is 0x712. The script decodes comments as UTF-8, so that is
  // what the writer must store.
  EXPECT_EQ(testrun::RunCapturing({"python3", script, "decode", name}),
            "fields 3 used 3 comments 3 free 66 length 1664\n"
            "comment 0 []\ncomment 1 []\ncomment 2 [Grüße]\n"
            "field 0 code 1546 dims [3] recs 1: 0.5 1 1.5\n"
            "field 1 code 518 dims [3] recs 1: -1 0 1\n"
            "field 2 code 1810 dims [1] recs 1: 2 0\n");
}
