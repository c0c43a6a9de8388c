/*
 * Checks the script's colour functions, which pack channels into one number: 8 bits each in a
 * signed 32-bit value, or 16 bits each in the raw 64 bits of a double. Script lines leave results
 * in variables, and the tests read them back as numbers or, for the 16-bit form, mostly as bit
 * patterns, since a pattern that reads as NaN would not even equal itself. Lines within a test
 * build on variables set before them, so their order matters. The last test calls the channel
 * operations directly on arrays.
 */
#include "builtin_test_util.h"

#include "script/builtins/colour_channels.h"

#include <cmath>
#include <cstring>

namespace {

class Colours : public BuiltinTest {
protected:
  // Raw 64-bit patterns of a number variable or of the elements of an array variable.
  static std::vector<uint64_t> Patterns(const char *name) {
    ScriptValue &v = Slot(name);
    std::vector<uint64_t> out;
    if (v.kind == SvArrayVar) {
      // The reference points at the variable's own array, so nothing is converted on the way and
      // the bits are the stored ones.
      const Arry &a = *SvArrayPtr(v);
      EXPECT_EQ(a.Type(), ArrDouble);
      const char *p = a.FirstElementPtr();
      for (uint32_t i = 0; i < a.Count(); ++i) {
        uint64_t b;
        // Copying bytes into an integer avoids a floating-point load, which may set the quiet bit
        // of a signalling NaN and so hide the very change the tests look for.
        std::memcpy(&b, p + 8 * i, 8);
        out.push_back(b);
      }
    } else {
      out.push_back(SvGet<uint64_t>(v)); // a variable holds its number in place
    }
    return out;
  }

  // A 3 x 3 matrix variable, rows given in order.
  static void SetMatrix(const char *name, std::initializer_list<double> rowMajor) {
    // The values are copied without a length check, so the list must have nine numbers at most;
    // with fewer, the rest of the matrix is not set here.
    Arry &m = MakeArrayVar(name, {3, 3});
    std::copy(rowMajor.begin(), rowMajor.end(), reinterpret_cast<double *>(m.FirstElementPtr()));
  }
};

TEST_F(Colours, EightBitComposeAndChannels) {
  struct Case {
    const char *expression;
    double value;
  } cases[] = {
      {"RGB(255, 128, 0)", 33023},
      {"RGB(300, -1, 0)", 65535}, // green refers to the red argument
      {"RGB(1, 2, 3)", 1 + 2 * 256 + 3 * 65536},
      {"RGB(0, 0, 0, 255)", -16777216},
      {"RGB(7.9, 0, -1)", 7 + 7 * 65536},
      {"ALPHA(RGB(0, 0, 0, 255))", 255},
      {"ALPHA(4278190080)", 255}, // the same colour written unsigned
      {"RED(RGB(9, 8, 7, 200))", 9},
      {"GREEN(RGB(9, 8, 7, 200))", 8},
      {"BLUE(RGB(9, 8, 7, 200))", 7},
      {"COLOR(RGB(9, 8, 7, 200), 3)", 200},
      {"COLOR(RGB(100, 100, 100), -1)", 0.299 * 100 + 0.58699 * 100 + 0.114 * 100},
  };
  // Exact comparison works because packed colours are whole numbers. Channels are cut to integers
  // and clamped: 7.9 gives 7 and 300 gives 255. A negative number -n repeats argument n, so in
  // RGB(300, -1, 0) green is also 255, giving 255 + 255 * 256 = 65535.
  for (const Case &c : cases)
    EXPECT_EQ(Value(c.expression), c.value) << c.expression;
  // The grey value is not rounded.
  EXPECT_LT(Value("GREY(RGB(100, 100, 100))"), 100);
  // The weights 0.299, 0.58699 and 0.114 add up to 0.99999, so an even grey of 100 comes out as
  // 99.999.
  EXPECT_NEAR(Value("GREY(RGB(100, 100, 100))"), 99.999, 1e-9);
  // Channel numbers run from 0 to 3, with -1 for grey; a missing number gives the same message as
  // a bad one.
  RunFails("X = COLOR(5, 4)", "Ungültiger Farbindex!");
  RunFails("X = COLOR(5)", "Ungültiger Farbindex!");
  // -5 would refer to a fifth argument, which this call does not have.
  RunFails("X = RGB(1, 2, -5)", "Ungültiger Farbindex!");
  RunFails("X = RED(\"a\")", "Numerischer Parameter erwartet!");
}

TEST_F(Colours, EightBitArrays) {
  RunOk("A = VECTOR(10, 300, -5)");
  RunOk("B = RGB(A, 0, 0)");
  // Inside an array a negative element is a plain value and is clamped to 0; only a negative
  // number argument is a reference.
  EXPECT_EQ(Values("B"), (V{10, 255, 0}));
  // An array referred to by a negative argument; numbers are added to every element.
  RunOk("B = RGB(A, -1, 1, 255)");
  // First element: red 10, green repeats it as 10 * 256, blue adds 65536, and alpha 255 in the
  // sign byte adds -16777216.
  EXPECT_EQ(Values("B"), (V{10 + 10 * 256 + 65536 - 16777216.0,
                            255 + 255 * 256 + 65536 - 16777216.0, 65536 - 16777216.0}));
  // The call form must leave its array argument as it was, unclamped values included.
  EXPECT_EQ(Values("A"), (V{10, 300, -5}));
  RunOk("X = ALPHA(B)");
  EXPECT_EQ(Values("X"), (V{255, 255, 255}));
  RunOk("X = GREEN(B)");
  EXPECT_EQ(Values("X"), (V{10, 255, 0}));
  RunOk("X = COLOR(B, 2)");
  EXPECT_EQ(Values("X"), (V{1, 1, 1}));
  RunFails("X = RGB(A, VECTOR(1, 2))", "Alle Felder müssen dieselbe Form und Größe haben!");
}

TEST_F(Colours, SixteenBitComposeAndChannels) {
  RunOk("CC = RGB16(1, 2, 3)");
  // Red sits in the lowest 16 bits, then green, blue and alpha in the highest, so the hex digits
  // read in reverse order of the arguments.
  EXPECT_EQ(Patterns("CC")[0], 0x0000000300020001ull);
  RunOk("CC = RGB16(1, 2, 3, -1)");
  // Among number arguments, -1 leaves the channel as it is in the start pattern instead of
  // repeating red: alpha becomes 0xBF8D, which is 49037, and not 1.
  EXPECT_EQ(Patterns("CC")[0], 0xBF8D000300020001ull);
  RunOk("CC = RGB16(-1, -1, -1, -1)");
  EXPECT_EQ(Patterns("CC")[0], ColorValue16::kStart);
  EXPECT_EQ(Value("ALPHA16(CC)"), 49037);
  RunOk("CC = RGB16(70000, 2.7, 0, 4)");
  EXPECT_EQ(Value("RED16(CC)"), 65535);
  EXPECT_EQ(Value("GREEN16(CC)"), 2);
  EXPECT_EQ(Value("BLUE16(CC)"), 0);
  EXPECT_EQ(Value("ALPHA16(CC)"), 4);
  EXPECT_EQ(Value("COLOR16(RGB16(100, 100, 100), -1)"), 0.299 * 100 + 0.58699 * 100 + 0.114 * 100);
  EXPECT_EQ(Value("GREY16(RGB16(100, 100, 100))"), Value("COLOR16(RGB16(100, 100, 100), -1)"));
  RunFails("X = COLOR16(CC, -2)", "Ungültiger Farbindex!");

  // Arrays: the colour of the number arguments, with array channels filled in.
  RunOk("A = VECTOR(10, 70000, -5)");
  RunOk("B = RGB16(A, 5, -1)");
  const std::vector<uint64_t> b = Patterns("B");
  // With an array argument, -1 does refer back: blue repeats the clamped elements 10, 65535 and 0
  // of A. Alpha is not given and ends up 0.
  EXPECT_EQ(b, (std::vector<uint64_t>{0x0000000A0005000Aull, 0x0000FFFF0005FFFFull,
                                      0x0000000000050000ull}));
  RunOk("B = RGB16(1, 2, 3, A)");
  EXPECT_EQ(Patterns("B"), (std::vector<uint64_t>{0x000A000300020001ull, 0xFFFF000300020001ull,
                                                  0x0000000300020001ull}));
  RunOk("X = ALPHA16(B)");
  EXPECT_EQ(Values("X"), (V{10, 65535, 0}));
  RunFails("X = RGB16(A, VECTOR(1, 2))", "Alle Felder müssen dieselbe Form und Größe haben!");
  RunFails("X = RGB16(A, -7)", "Ungültiger Farbindex!");
}

// Colours whose pattern reads as NaN travel unchanged through variables, arrays and functions.
TEST_F(Colours, NanPatternsAreKeptAsBits) {
  // All exponent bits are set and the mantissa is not zero, so both patterns are NaN. The top
  // mantissa bit tells them apart: it is set here and clear in the next one.
  const uint64_t quiet = 0xFFFF000300020001ull;      // alpha 65535
  const uint64_t signalling = 0x7FF0000000000001ull; // alpha 32752, red 1
  RunOk("CC = RGB16(1, 2, 3, 65535)");
  RunOk("D = RGB16(1, 0, 0, 32752)");
  ASSERT_EQ(Patterns("CC")[0], quiet);
  ASSERT_EQ(Patterns("D")[0], signalling);
  // Makes sure the pattern really is a NaN as a double; otherwise the copies below would prove
  // nothing.
  EXPECT_TRUE(std::isnan(SvGet<double>(Slot("D"))));
  RunOk("EE = D");
  EXPECT_EQ(Patterns("EE")[0], signalling);
  RunOk("A = VECTOR(CC, D, EE)");
  EXPECT_EQ(Patterns("A"), (std::vector<uint64_t>{quiet, signalling, signalling}));
  RunOk("F = A[1]");
  EXPECT_EQ(Patterns("F")[0], signalling);
  RunOk("A[2] = CC");
  EXPECT_EQ(Patterns("A")[2], quiet);
  EXPECT_EQ(Value("RED16(A[1])"), 1);
  EXPECT_EQ(Value("ALPHA16(A[1])"), 32752);
  RunOk("X = ALPHA16(A)");
  EXPECT_EQ(Values("X"), (V{65535, 32752, 65535}));
  // With the identity matrix each channel maps to itself, so any changed bit comes from the way
  // the value is carried.
  SetMatrix("M", {1, 0, 0, 0, 1, 0, 0, 0, 1});
  RunOk("F = XRGB16(D, M)");
  EXPECT_EQ(Patterns("F")[0], signalling);
  RunOk("B = XRGB16(A, M)");
  EXPECT_EQ(Patterns("B"), Patterns("A"));
  // A channel array makes a NaN pattern inside RGB16 itself.
  RunOk("B = RGB16(1, 0, 0, VECTOR(32752, 65535))");
  EXPECT_EQ(Patterns("B"), (std::vector<uint64_t>{signalling, 0xFFFF000000000001ull}));
}

TEST_F(Colours, MatrixTransform) {
  SetMatrix("M", {1, 0, 0, 0, 1, 0, 0, 0, 1});
  // The 8-bit transform drops alpha, here 40, while the 16-bit one below keeps it as 0x0028.
  EXPECT_EQ(Value("XRGB(RGB(10, 20, 30, 40), M)"), Value("RGB(10, 20, 30)"));
  RunOk("CC = XRGB16(RGB16(10, 20, 30, 40), M)");
  EXPECT_EQ(Patterns("CC")[0], 0x0028001E0014000Aull);
  // Rows give the output channels: red <- green, green <- blue, blue <- red.
  SetMatrix("M", {0, 1, 0, 0, 0, 1, 1, 0, 0});
  // Confirms that the helper's row order matches script indexing; the channel expectations below
  // depend on it.
  ASSERT_EQ(Value("M[0, 1]"), 1);
  EXPECT_EQ(Value("XRGB(RGB(10, 20, 30), M)"), Value("RGB(20, 30, 10)"));
  // Fixed-point rounding and clamping: 0.5 * 3 = 1.5 rounds up, negative sums give 0.
  SetMatrix("M", {0.5, 0, 0, 0, 2, 0, 0, 0, -1});
  EXPECT_EQ(Value("XRGB(RGB(3, 200, 50), M)"), Value("RGB(2, 255, 0)"));
  // Green gives 2 * 40000 = 80000, clamped to 65535; alpha 7 does not take part in the matrix.
  RunOk("CC = XRGB16(RGB16(3, 40000, 50, 7), M)");
  EXPECT_EQ(Patterns("CC")[0], 0x00070000FFFF0002ull);

  // Call form copies, object notation works in place.
  RunOk("A = VECTOR(RGB(3, 200, 50), RGB(0, 10, 0))");
  RunOk("B = XRGB(A, M)");
  EXPECT_EQ(Values("A"), (V{Value("RGB(3, 200, 50)"), Value("RGB(0, 10, 0)")}));
  EXPECT_EQ(Values("B"), (V{Value("RGB(2, 255, 0)"), Value("RGB(0, 20, 0)")}));
  RunOk("D = A.XRGB(M)");
  EXPECT_EQ(Values("A"), Values("B"));
  EXPECT_EQ(Values("D"), Values("B"));

  // A matrix with too few rows and a plain number are refused with the same message.
  MakeArrayVar("N", {2, 3});
  RunFails("X = XRGB(1, N)", "Die Transformationsmatrix muss (mindestens) 3x3 Elemente groß sein!");
  RunFails("X = XRGB(1, 5)", "Die Transformationsmatrix muss (mindestens) 3x3 Elemente groß sein!");
}

TEST(ColourChannels, ArrayOperations) {
  auto doubles = [](std::initializer_list<double> v) {
    Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
    std::copy(v.begin(), v.end(), reinterpret_cast<double *>(a.FirstElementPtr()));
    return a;
  };
  // Reads elements as integers for the 16-bit cases, where comparing doubles would fail on NaN.
  auto bits = [](const Arry &a) {
    std::vector<uint64_t> out(a.Count());
    std::memcpy(out.data(), a.FirstElementPtr(), 8 * out.size());
    return out;
  };
  auto values = [](const Arry &a) {
    const double *p = reinterpret_cast<const double *>(a.FirstElementPtr());
    return V(p, p + a.Count());
  };

  // 8-bit, same shape: clamp and keep the other channels; other shape: scaled, not clamped.
  Arry t = doubles({-16777216.0 + 5, 0});
  // The first element holds alpha 255 and red 5. Green 300 is clamped to 255 and 7.8 is cut to 7,
  // while alpha and red stay.
  SetColorChannel8FromArray(t, doubles({300, 7.8}), 1);
  EXPECT_EQ(values(t), (V{-16777216.0 + 5 + 255 * 256, 7 * 256}));
  Arry u = doubles({1});
  // One element against two: the target takes over the source's shape, its old value 1 is lost,
  // and 300 stays 300.
  SetColorChannel8FromArray(u, doubles({300, 2}), 2);
  EXPECT_EQ(values(u), (V{300 * 65536.0, 2 * 65536.0}));
  // Channel 3 changes nothing here, although the shapes now match.
  SetColorChannel8FromArray(u, doubles({1, 1}), 3);
  EXPECT_EQ(values(u), (V{300 * 65536.0, 2 * 65536.0}));

  // 16-bit: a new shape starts from the start pattern.
  Arry w = doubles({0});
  SetColorChannel16FromArray(w, doubles({-3, 70000}), 1);
  EXPECT_EQ(bits(w), (std::vector<uint64_t>{0xBF8D000000000000ull, 0xBF8D0000FFFF0000ull}));
  // Only the low 16 bits count: 0x17FF0 becomes 0x7FF0 and is not clamped to 0xFFFF.
  SetColorChannel16(w, 0x17FF0, 3);
  EXPECT_EQ(bits(w), (std::vector<uint64_t>{0x7FF0000000000000ull, 0x7FF00000FFFF0000ull}));
  SetColorChannel16(w, 1, 0);
  SetColorChannel16(w, 9, 4); // no such channel
  EXPECT_EQ(bits(w), (std::vector<uint64_t>{0x7FF0000000000001ull, 0x7FF00000FFFF0001ull}));
  // Scaling cuts fractions, 1 * 2.5 giving 2, and clamps green at 65535. Alpha keeps its value.
  ScaleColor16(w, 2.5);
  EXPECT_EQ(bits(w), (std::vector<uint64_t>{0x7FF0000000000002ull, 0x7FF00000FFFF0002ull}));
  // Extraction overwrites its array, so grey is taken from a copy and w still holds colours for
  // the red case.
  Arry g(w, ArrDouble, 0);
  ExtractColorChannel16(g, -1);
  EXPECT_EQ(values(g), (V{0.299 * 2, 0.299 * 2 + 0.58699 * 65535}));
  ExtractRed16(w);
  EXPECT_EQ(values(w), (V{2, 2}));
  // Alpha 255 makes the number negative; blue must still come out as 3 from 0x030201.
  Arry e = doubles({-16777216.0 + 0x030201});
  ExtractColorChannel8(e, 2);
  EXPECT_EQ(values(e), (V{3}));
}

} // namespace
