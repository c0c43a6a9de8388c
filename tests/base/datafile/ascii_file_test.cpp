/*
 * Drives a text reader and writer over real files, memory blocks and open descriptors. The reading
 * calls share one position, so each continues where the one before it stopped, and Seek and Skip
 * move that position. Many cases put a boundary in an awkward place: a line end across two
 * buffers, a date in the last free slot, a field longer than the token buffer. The last test
 * compares parsed numbers with strtod's, bit for bit.
 */
#include "base/datafile/ascii_file.h"

#include "base/text/date_functions.h"
#include "base/text/new_str.h"
#include "support/child_limits.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
std::vector<unsigned char> Bytes(const std::string &s) { return {s.begin(), s.end()}; }

// Reads all lines of a file through ReadLine.
std::vector<std::string> Lines(AsciiFile &f) {
  std::vector<std::string> lines;
  NewStr line;
  while (!f.endOfFile) {
    EXPECT_EQ(f.ReadLine(line), nullptr);
    // The read that meets the end sets the flag but may still deliver a last line without a line
    // end. So an empty line is dropped only when the flag is set, and empty lines in the middle
    // are kept.
    if (!f.endOfFile || line.Length())
      lines.emplace_back(line.Length() ? line.text : "");
  }
  return lines;
}

// The result is the status of ReadValues: 0 when the line was read to its end, 1 when the slots
// are full and fields remain, 2 for an unreadable field at the end of the line, 3 for one with
// more behind it, 4 for a read error.
struct Row {
  int result;
  std::vector<double> values;
};

Row ReadRow(AsciiFile &f, int n) {
  // The extra element keeps data() pointing at real storage when n is 0.
  std::vector<double> values(static_cast<size_t>(n) + 1);
  int count = 0;
  const int result = f.ReadValues(n, values.data(), count);
  values.resize(static_cast<size_t>(count));
  return {result, values};
}
} // namespace

TEST(AsciiFile, LineEndsFromAFile) {
  TempDir dir;
  const std::string name = dir.File("lines.txt");
  // CR LF, LF CR and CR CR each count as one line end here, so no empty lines appear among the
  // four.
  WriteAll(name, Bytes("1 2\r\n3\n\r4\r\r5"));
  AsciiFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  EXPECT_EQ(Lines(f), (std::vector<std::string>{"1 2", "3", "4", "5"}));
}

TEST(AsciiFile, LineEndsInMemory) {
  // A 0x1A byte ends the text, and a zero byte reads as a blank. The literal is split after \x1a
  // because b is a hex digit and would join the escape; the one with the zero byte needs its
  // explicit length of 3.
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\r\nb", {"a", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\x1a"
       "b",
       {"a"}},
      {std::string("a\0b", 3), {"a b"}},
      {"", {}},
  };
  for (const Case &c : cases) {
    AsciiFile f;
    ASSERT_EQ(f.OpenMemory(c.text.data(), c.text.size()), nullptr);
    EXPECT_EQ(Lines(f), c.lines) << c.text;
  }
}

TEST(AsciiFile, LongLinesAcrossTheBuffer) {
  TempDir dir;
  const std::string name = dir.File("long.txt");
  std::string content(2500, 'x');
  content += "\r";
  content[999] = '\r'; // a CR at the end of the first buffer, its LF at the start of the next
  content[1000] = '\n';
  WriteAll(name, Bytes(content));
  AsciiFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  NewStr line;
  f.ReadLine(line);
  // Characters 0 to 998 form the first line and 1001 to 2499 the second, hence 999 and 1499. The
  // closing CR is the last byte of the file, and only the third read notices the end.
  EXPECT_EQ(line.Length(), 999u);
  EXPECT_GE(line.size, 1000u);
  f.ReadLine(line);
  EXPECT_EQ(line.Length(), 1499u);
  EXPECT_FALSE(f.endOfFile);
  f.ReadLine(line);
  EXPECT_TRUE(f.endOfFile);
  EXPECT_EQ(line.Length(), 0u);
}

// A line beyond the bound is refused once it passes the bound: the line was never held whole
// (a sparse file makes it without writing it; its zero bytes read as blanks).
TEST(AsciiFile, ReadLineRefusesALineBeyondTheBound) {
  TempDir dir;
  const std::string name = dir.File("lang.txt");
  const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // The gap covers kLongestLine + 1 positions, one more than a line may have; the line end and a
  // further line are written behind it.
  ASSERT_EQ(::ftruncate(fd, off_t{AsciiFile::kLongestLine} + 1), 0);
  ASSERT_EQ(::pwrite(fd, "\n1 2\n", 5, off_t{AsciiFile::kLongestLine} + 1), 5);
  ::close(fd);
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(640u << 20), [&] {
    AsciiFile f;
    // The line starts out non-empty, so a length of 0 shows that the refusal also cleared it.
    NewStr line("alt");
    return f.Open(name.c_str(), false) == nullptr && f.ReadLine(line) == AsciiFile::kLongLine &&
           line.Length() == 0;
  });
}

TEST(AsciiFile, ReadLineIntoCutsAndSkips) {
  const std::string text = "abcdefgh\nxy";
  AsciiFile f;
  f.OpenMemory(text.data(), text.size());
  // Four bytes hold three characters and the closing zero. The rest of the long line, defgh, is
  // dropped, so the next call starts at xy.
  char buffer[4];
  f.ReadLineInto(buffer, 4);
  EXPECT_STREQ(buffer, "abc");
  f.ReadLineInto(buffer, 4);
  EXPECT_STREQ(buffer, "xy");
  EXPECT_TRUE(f.endOfFile);
}

TEST(AsciiFile, SkipLines) {
  const std::string text = "1\n2\n3";
  AsciiFile f;
  f.OpenMemory(text.data(), text.size());
  // The unterminated last line counts as a line: three can be skipped, a fourth is missing.
  EXPECT_TRUE(f.SkipLines(3));
  EXPECT_TRUE(f.endOfFile);
  f.Seek(0);
  EXPECT_FALSE(f.SkipLines(4));
}

TEST(AsciiFile, ReadValues) {
  const double date = DayNumber(2021, 3, 12);
  // A field that is no number becomes -999 if it matches the missing-value pattern, where case is
  // ignored and * matches any rest. Without a pattern it is passed over; with one that does not
  // match, it ends the read. A date followed by a time gives one value, the day number plus the
  // fraction of the day (12:30 is 12.5 / 24), while the plain 7 after a date stays a value of its
  // own.
  struct Case {
    std::string line;
    int decimal;
    const char *missing;
    int n;
    Row row;
  } cases[] = {
      {"1,5;2,25", ',', "", 10, {0, {1.5, 2.25}}},
      {"1 N/A 3", '.', "n/a", 10, {0, {1, -999, 3}}},
      {"1 --- 3", '.', "--*", 10, {0, {1, -999, 3}}},
      {"1 x 3", '.', "*", 10, {0, {1, -999, 3}}},
      {"1 x 3", '.', "", 10, {0, {1, 3}}},
      {"1 x 3", '.', "n/a", 10, {3, {1}}},
      {"1 2 x", '.', "n/a", 10, {2, {1, 2}}},
      {"1 2 3", '.', "", 2, {1, {1, 2}}},
      {"12.3.2021 12:30", '.', "", 10, {0, {date + 12.5 / 24}}},
      {"12.3.2021 7", '.', "", 10, {0, {date, 7}}},
      {"12.3.2021;;", '.', "", 10, {0, {date}}},
      {"12.3.2021", '.', "", 10, {0, {date}}},
      {"6:00 +INF -NAN", '.', "", 10, {0, {0.25, INFINITY, NAN}}},
      {"1.2.3x 4", '.', "", 10, {0, {4}}},
      {"  ", '.', "", 10, {0, {}}},
      {"1 2", '.', "", 0, {1, {}}},
  };
  for (const Case &c : cases) {
    AsciiFile f;
    f.OpenMemory(c.line.data(), c.line.size());
    f.SetDecimalPoint(c.decimal);
    f.SetMissingValue(c.missing, -999);
    const Row row = ReadRow(f, c.n);
    EXPECT_EQ(row.result, c.row.result) << c.line;
    ASSERT_EQ(row.values.size(), c.row.values.size()) << c.line;
    for (size_t i = 0; i < row.values.size(); ++i) {
      // NaN compares unequal even to itself, so it needs its own check.
      if (std::isnan(c.row.values[i]))
        EXPECT_TRUE(std::isnan(row.values[i])) << c.line;
      else
        EXPECT_DOUBLE_EQ(row.values[i], c.row.values[i]) << c.line << " #" << i;
    }
  }
}

TEST(AsciiFile, ReadValuesLeavesTheRestForTheNextCall) {
  const std::string text = "1 2 3\n4";
  AsciiFile f;
  f.OpenMemory(text.data(), text.size());
  Row row = ReadRow(f, 2);
  EXPECT_EQ(row.result, 1);
  EXPECT_EQ(row.values, (std::vector<double>{1, 2}));
  // The second call picks up at 3 and stops at the line end, although a slot is free and 4 follows
  // on the next line.
  row = ReadRow(f, 2);
  EXPECT_EQ(row.result, 0);
  EXPECT_EQ(row.values, (std::vector<double>{3}));
  row = ReadRow(f, 2);
  EXPECT_EQ(row.values, (std::vector<double>{4}));
  EXPECT_TRUE(f.endOfFile);
}

TEST(AsciiFile, DateWithOneSlotLeftKeepsTheNextField) {
  const std::string text = "12.3.2021 7 8\n";
  AsciiFile f;
  f.OpenMemory(text.data(), text.size());
  // After a date the reader has to look at the next field, which could be its time. Here it is 7,
  // which must not be lost when the only slot is already taken.
  Row row = ReadRow(f, 1);
  EXPECT_EQ(row.result, 1);
  EXPECT_EQ(row.values, (std::vector<double>{double(DayNumber(2021, 3, 12))}));
  row = ReadRow(f, 5);
  EXPECT_EQ(row.result, 0);
  EXPECT_EQ(row.values, (std::vector<double>{7, 8}));
}

TEST(AsciiFile, LongFieldsAreSplit) {
  std::string line(130, '1');
  AsciiFile f;
  f.OpenMemory(line.data(), line.size());
  // The token buffer holds 127 characters and a zero. On a split the return value is the character
  // that comes next, and it is not used up: 127 + 3 = 130. The end of the data is reported as a
  // line end.
  EXPECT_EQ(f.ReadToken(), '1');
  EXPECT_EQ(std::strlen(f.text), 127u);
  EXPECT_EQ(f.ReadToken(), '\n');
  EXPECT_STREQ(f.text, "111");
}

TEST(AsciiFile, SeekAndSkip) {
  TempDir dir;
  const std::string name = dir.File("seek.txt");
  // Digit i % 10 stands at offset 2i with its LF behind it, 1200 bytes in all. Offset 1100 is
  // therefore digit 550, a 0, and offset 100 is digit 50, also a 0.
  std::string content;
  for (int i = 0; i < 600; ++i)
    content += std::to_string(i % 10) + "\n";
  WriteAll(name, Bytes(content));
  AsciiFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  EXPECT_EQ(f.GetChar(), '0');
  EXPECT_EQ(f.Skip(2), 3); // inside the buffer
  EXPECT_EQ(f.GetChar(), '\n');
  EXPECT_EQ(f.Seek(1100), 1100); // beyond it
  EXPECT_EQ(f.GetChar(), '0');
  EXPECT_EQ(f.Skip(-1001), 100); // back before the new buffer
  EXPECT_EQ(f.GetChar(), '0');
  EXPECT_EQ(f.Seek(2), 2);
  EXPECT_EQ(f.GetChar(), '1');

  const std::string text = "abc";
  AsciiFile m;
  m.OpenMemory(text.data(), text.size());
  // Targets outside the data are clamped to the first or last byte; with no data there is no valid
  // position, and the answer is -1.
  EXPECT_EQ(m.Seek(10), 2);
  EXPECT_EQ(m.GetChar(), 'c');
  EXPECT_EQ(m.Skip(-10), 0);
  EXPECT_EQ(m.GetChar(), 'a');
  AsciiFile empty;
  empty.OpenMemory("", 0);
  EXPECT_EQ(empty.Seek(0), -1);
  EXPECT_EQ(empty.Skip(1), -1);
}

TEST(AsciiFile, Writing) {
  TempDir dir;
  const std::string name = dir.File("out.txt");
  AsciiFile f;
  ASSERT_EQ(f.Create(name.c_str(), CreateNew), nullptr);
  f.separator = ";";
  f.SetDecimalPoint(',');
  const double values[] = {1.5, 2};
  const int32_t ints[] = {7, -8};
  EXPECT_EQ(f.WriteDoubles(values, 2), nullptr);
  EXPECT_EQ(f.NewLine(), nullptr);
  // The separator goes before a value that is not the first in its line, even across calls: 7 and
  // -8 come from two calls and give 7;-8. Before the text it is written explicitly.
  EXPECT_EQ(f.WriteInts(ints, 1), nullptr);
  EXPECT_EQ(f.WriteInts(ints + 1, 1), nullptr);
  EXPECT_EQ(f.WriteSeparator(), nullptr);
  EXPECT_EQ(f.WriteText("x"), nullptr);
  const double specials[] = {INFINITY, 1e-20};
  f.separator = " ";
  f.NewLine();
  f.WriteDoubles(specials, 2);
  f.Close(false);
  const auto bytes = ReadAll(name);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1,5;2\r\n7;-8;x\r\n+INF 1E-20");
  AsciiFile closed;
  EXPECT_STREQ(closed.WriteText("x"), "Keine Datei zum Schreiben geöffnet");
}

TEST(AsciiFile, AttachReadsFromTheStart) {
  TempDir dir;
  const std::string name = dir.File("attach.txt");
  WriteAll(name, Bytes("5 6\n"));
  const int fd = ::open(name.c_str(), O_RDONLY);
  ::lseek(fd, 2, SEEK_SET);
  // The descriptor stands at offset 2, on the 6. Reading both 5 and 6 shows that Attach goes back
  // to the start.
  AsciiFile f;
  ASSERT_EQ(f.Attach(fd), nullptr);
  Row row = ReadRow(f, 5);
  EXPECT_EQ(row.values, (std::vector<double>{5, 6}));
  EXPECT_STREQ(f.Attach(-1), "Pfad/Datei nicht gefunden");
}

TEST(AsciiFile, ReadErrorIsReported) {
  // A folder's descriptor reads nothing but errors (opened by name, a folder is refused).
  TempDir dir;
  AsciiFile f;
  const int fd = ::open(dir.path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GT(fd, 0);
  ASSERT_EQ(f.Attach(fd), nullptr);
  NewStr line;
  EXPECT_NE(f.ReadLine(line), nullptr);
  EXPECT_TRUE(f.endOfFile);
  EXPECT_NE(f.lastError, 0);
  // From the start again, ReadValues meets the same failure and reports it as status 4.
  f.Seek(0);
  EXPECT_EQ(ReadRow(f, 3).result, 4);
}

#include "base/text/float_specials.h"

#include <bit>
#include <cstdio>
#include <random>

// Every field's value is bit for bit what strtod makes of it, for plain decimals of every
// length and form as for what strtod reads its own way (hexadecimal, specials, out of range).
TEST(AsciiFile, FieldValuesAreThoseOfStrtod) {
  std::vector<std::string> fields = {
      "0",      "-0",       "007",        "1.",      ".5",       "-.5e-3",    "5e",
      "5e+",    "1E+05",    "2.5E-3",     "0x1A",    "-0x1p3",   "4.9e-324",  "2e-320",
      "1e-400", "1e400",    "-1e400",     "+3",      "+NAN",     "-INF",      "1.7976931348623157e308",
      "9007199254740993", "0.1000000000000000055511151231257827021181583404541015625",
      "123456789012345678901234567890e-10"};
  std::mt19937_64 rng(7);
  char text[64];
  for (int i = 0; i < 3000; ++i) {
    // The mask clears the sign bit and the lowest exponent bit, so the exponent is never all ones
    // and neither infinity nor NaN comes up. The sign then follows from i: odd is positive, even
    // negative.
    const double v = std::bit_cast<double>(rng() & 0x7FEFFFFFFFFFFFFFull) * (i % 2 ? 1 : -1);
    const char *formats[] = {"%.17g", "%.6f", "%g", "%.3e", "%.25g"};
    // The %.6f format writes every digit before the point, and a value near 1e300 would not fit
    // into 64 bytes, so fmod first brings it below 1e6.
    std::snprintf(text, sizeof text, formats[i % 5], i % 5 == 1 ? std::fmod(v, 1e6) : v);
    fields.push_back(text);
  }
  std::string all;
  for (const std::string &f : fields)
    all += f + "\n";
  AsciiFile f;
  ASSERT_EQ(f.OpenMemory(all.data(), all.size()), nullptr);
  for (const std::string &field : fields) {
    double value = 0;
    int count = 0;
    const int status = f.ReadValues(1, &value, count);
    const char *end = nullptr;
    const double want = StrtodSpecial(field.c_str(), &end);
    if (*end == 0) { // the whole field is a number
      ASSERT_EQ(count, 1) << field;
      // Comparing bits tells -0 from 0 and lets a NaN match, which == would not do.
      EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(want)) << field;
    } else {
      EXPECT_EQ(count, 0) << field; // no number: passed over (no missing-value token is set)
      EXPECT_EQ(status, 0) << field;
    }
  }
}
