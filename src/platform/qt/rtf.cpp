/*
 * Converts between a QTextDocument and RTF. WriteRtf walks the blocks and fragments of a range,
 * writes the body while collecting the fonts and colours it meets, and then puts the finished
 * tables in front. Reading takes two stages: Reader parses the text into paragraphs of runs
 * without touching the document, and ReadRtf then inserts them at the cursor, resolving font and
 * colour numbers through the tables. Paragraph alignment is coded 1 for left, 2 for right and 3
 * for centred on both sides. The reader leaves out groups it does not use, such as pictures and
 * style sheets.
 */
#include "platform/qt/rtf.h"

#include <QTextBlock>
#include <QTextList>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace platform::detail {

namespace {

constexpr QChar kParagraph(0x2029);
constexpr QChar kLineBreak(0x2028);

// ---- writer -------------------------------------------------------------------------------

int AlignmentCode(Qt::Alignment a) {
  if (a & Qt::AlignHCenter)
    return 3;
  if (a & Qt::AlignRight)
    return 2;
  return 1;
}

void AppendText(std::string &out, const QString &text) {
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c == kLineBreak.unicode() || c == '\n') {
      out += "\\line ";
    } else if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      // other control characters carry nothing the format keeps
    } else {
      out += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
    }
  }
}

// Gives each distinct font and colour a number in the order of first use. Fonts count from 0 and
// colours from 1, as the first entry of the written colour table is the automatic one.
struct Tables {
  std::vector<QString> fonts;
  std::vector<QColor> colours;
  int Font(const QString &f) {
    auto it = std::find(fonts.begin(), fonts.end(), f);
    if (it != fonts.end())
      return static_cast<int>(it - fonts.begin());
    fonts.push_back(f);
    return static_cast<int>(fonts.size()) - 1;
  }
  int Colour(const QColor &c) { // 0 = automatic
    auto it = std::find(colours.begin(), colours.end(), c);
    if (it != colours.end())
      return static_cast<int>(it - colours.begin()) + 1;
    colours.push_back(c);
    return static_cast<int>(colours.size());
  }
};

QString FaceOf(const QTextCharFormat &f) {
  const QStringList families = f.fontFamilies().toStringList();
  return families.isEmpty() ? QStringLiteral("Courier New") : families.front();
}

} // namespace

// Writes the characters from start up to but not including end. A block that begins exactly at end
// still counts: with "ab" at 0 and "cd" at 3, the range 1 to 3 gives "b", a \par and an empty
// paragraph, so the selected line break is kept.
std::string WriteRtf(const QTextDocument &doc, int start, int end) {
  Tables tables;
  std::string body;
  QTextBlock block = doc.findBlock(start);
  bool firstBlock = true;
  for (; block.isValid() && block.position() <= end; block = block.next()) {
    if (!firstBlock) {
      if (block.position() > end)
        break;
      body += "\\par\n";
    }
    firstBlock = false;
    const QTextBlockFormat bf = block.blockFormat();
    // Resets the paragraph, so a bullet or alignment does not carry over from the one before.
    body += "\\pard";
    switch (AlignmentCode(bf.alignment())) {
    case 2:
      body += "\\qr";
      break;
    case 3:
      body += "\\qc";
      break;
    default:
      body += "\\ql";
    }
    if (block.textList()) {
      // The bullet is written twice: \pntext is the plain text for readers that know no lists, and
      // the \pn group describes the list itself. Reader skips the first and takes the bullet from
      // the second.
      body += "{\\pntext\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb\\'B7}}"
              "\\fi-360\\li360";
    }
    body += ' ';
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      const int fs = frag.position(), fe = fs + frag.length();
      // Cuts the fragment to the range: one at 10 with 5 characters and a range of 12 to 20 leaves
      // 12 to 15, that is mid(2, 3).
      const int s = std::max(fs, start), e = std::min(fe, end);
      if (s >= e)
        continue;
      const QTextCharFormat f = frag.charFormat();
      // \plain clears the previous run's attributes, so only those that are set need writing.
      body += "\\plain\\f" + std::to_string(tables.Font(FaceOf(f)));
      const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : 10.0;
      // \fs counts half points: 10 points become 20. A fragment without a point size is written as
      // 10 points.
      body += "\\fs" + std::to_string(static_cast<int>(pt * 2 + 0.5));
      if (f.foreground().style() != Qt::NoBrush)
        body += "\\cf" + std::to_string(tables.Colour(f.foreground().color()));
      if (f.background().style() != Qt::NoBrush)
        body += "\\highlight" + std::to_string(tables.Colour(f.background().color()));
      if (f.fontWeight() >= QFont::DemiBold)
        body += "\\b";
      if (f.fontItalic())
        body += "\\i";
      if (f.fontUnderline())
        body += "\\ul";
      if (f.fontStrikeOut())
        body += "\\strike";
      // This space ends the last control word and is swallowed by the reader. Without it a text
      // starting with a digit would run into the number.
      body += ' ';
      AppendText(body, frag.text().mid(s - fs, e - s));
    }
  }
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  // The header names font 0 as the default, so the table needs an entry even when no text was
  // written.
  if (tables.fonts.empty())
    tables.fonts.push_back(QStringLiteral("Courier New"));
  for (std::size_t i = 0; i < tables.fonts.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fnil ";
    AppendText(out, tables.fonts[i]);
    out += ";}";
  }
  // The lone semicolon is entry 0, the automatic colour, and shifts the collected colours to start
  // at 1.
  out += "}\n{\\colortbl ;";
  for (const QColor &c : tables.colours)
    out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
           std::to_string(c.blue()) + ";";
  out += "}\n\\uc1";
  out += body;
  out += "}\n";
  return out;
}

// ---- reader -------------------------------------------------------------------------------

namespace {

// Windows-1252 for 0x80-0x9F; the rest is Latin-1.
char16_t FromCp1252(unsigned char b) {
  static constexpr char16_t k80[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  return (b >= 0x80 && b < 0xA0) ? k80[b - 0x80] : static_cast<char16_t>(b);
}

// What becomes of the characters in the current group: document text, a font name, the end of a
// colour entry, or nothing for Skip and Pn.
enum class Dest { Text, Skip, FontTable, ColourTable, Pn };

// The defaults are what \plain restores: 10 points, automatic colours and no font, which ReadRtf
// turns into font 0.
struct CharState {
  bool bold = false, italic = false, underline = false, strike = false;
  int font = -1;
  int halfPoints = 20;
  int colour = 0, back = 0;
};

// Saved at an opening brace and restored at the closing one, so formatting, destination and
// substitute count end with their group. Paragraph settings are not part of it and outlast the
// group.
struct GroupState {
  CharState ch;
  Dest dest = Dest::Text;
  int uc = 1;
};

struct Run {
  QString text;
  CharState ch;
};

struct Paragraph {
  std::vector<Run> runs;
  int align = 1;
  bool bullet = false;
};

class Reader {
public:
  explicit Reader(std::string_view d) : data_(d) {}

  void Parse() {
    while (pos_ < data_.size()) {
      const char c = data_[pos_++];
      if (c == '{') {
        // Bounds the memory for saved states. The group is passed over up to its matching brace,
        // so the outer levels stay balanced.
        if (stack_.size() >= 4096) { // absurd nesting: skip the rest of that group's content
          SkipGroup();
          continue;
        }
        skipCount_ = 0;
        starred_ = false;
        stack_.push_back(state_);
        // True until the next character or control word. A word can name a destination just at
        // this place or after \*.
        groupStart_ = true;
        continue;
      }
      if (c == '}') {
        skipCount_ = 0;
        starred_ = false;
        EndGroup();
        continue;
      }
      if (c == '\\') {
        ControlWord();
        groupStart_ = false;
        continue;
      }
      groupStart_ = false;
      starred_ = false;
      // Line ends in the source are layout of the file, not text; paragraphs come from \par.
      if (c == '\r' || c == '\n')
        continue;
      Char(FromCp1252(static_cast<unsigned char>(c)));
    }
    FlushPending();
  }

  std::vector<Paragraph> paragraphs{Paragraph{}};
  std::vector<QString> fonts;
  std::map<int, QString> fontByIndex;
  std::vector<QColor> colours; // entry 0 stands for the automatic colour

private:
  void SkipGroup() {
    int depth = 1;
    while (pos_ < data_.size() && depth > 0) {
      const char c = data_[pos_++];
      // An escaped brace must not count towards the depth, so the character after a backslash is
      // passed over.
      if (c == '\\' && pos_ < data_.size())
        ++pos_;
      else if (c == '{')
        ++depth;
      else if (c == '}')
        --depth;
    }
  }

  void EndGroup() {
    // Takes a last font name that lacks its semicolon, while the destination is still known.
    if (state_.dest == Dest::FontTable && !fontName_.isEmpty())
      CommitFont();
    if (stack_.empty())
      return; // a stray closing brace
    const Dest was = state_.dest;
    state_ = stack_.back();
    stack_.pop_back();
    // The bullet is handed over on leaving the \pn group for the text, since para_ describes the
    // paragraph around it.
    if (was == Dest::Pn && state_.dest == Dest::Text)
      para_.bullet = para_.bullet || pnBullet_;
  }

  void CommitFont() {
    QString name = fontName_.trimmed();
    if (name.endsWith(';'))
      name.chop(1);
    if (!name.isEmpty())
      fontByIndex[fontIndex_] = name;
    fontName_.clear();
  }

  void Char(char16_t c) {
    if (skipCount_ > 0) {
      --skipCount_;
      return;
    }
    Emit(c);
  }

  void Emit(char16_t c) {
    switch (state_.dest) {
    case Dest::Text:
      AddText(QChar(c));
      break;
    case Dest::FontTable:
      if (c == ';')
        CommitFont();
      else
        fontName_ += QChar(c);
      break;
    case Dest::ColourTable:
      // A semicolon closes the entry, and the parts go back to 0 for the next. In "{\colortbl
      // ;\red255;}" the first one adds a placeholder as entry 0 and the second adds red as entry
      // 1.
      if (c == ';') {
        colours.push_back(QColor(r_, g_, b_));
        r_ = g_ = b_ = 0;
      }
      break;
    default:
      break;
    }
  }

  void AddText(QChar c) {
    Paragraph &p = paragraphs.back();
    // Starts a new run just where the formatting differs, so a control word that changes nothing
    // does not split the text.
    if (p.runs.empty() || !Same(p.runs.back().ch, state_.ch))
      p.runs.push_back({QString(), state_.ch});
    p.runs.back().text += c;
  }

  static bool Same(const CharState &a, const CharState &b) {
    return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
           a.strike == b.strike && a.font == b.font && a.halfPoints == b.halfPoints &&
           a.colour == b.colour && a.back == b.back;
  }

  // The settings are taken when the paragraph ends, so \qc counts wherever it stands in the
  // paragraph. They stay in para_ for the next one until \pard clears them.
  void EndParagraph() {
    paragraphs.back().align = para_.align;
    paragraphs.back().bullet = para_.bullet;
    paragraphs.push_back(Paragraph{});
  }

  // The last paragraph often has no closing \par and gets its settings here. The list starts with
  // one paragraph, so back() is valid even for empty input.
  void FlushPending() {
    paragraphs.back().align = para_.align;
    paragraphs.back().bullet = para_.bullet;
  }

  // Reads letters, an optional number and one blank that belongs to the word: "\fs24 Text" calls
  // Word with "fs" and 24 and goes on at the "T". A backslash at the very end of the data is
  // ignored.
  void ControlWord() {
    if (pos_ >= data_.size())
      return;
    const char c = data_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      Symbol(c);
      return;
    }
    std::string word;
    while (pos_ < data_.size() && IsLetter(data_[pos_]) && word.size() < 32)
      word += data_[pos_++];
    while (pos_ < data_.size() && IsLetter(data_[pos_]))
      ++pos_; // an over-long word: the rest is dropped
    bool hasNumber = false, negative = false;
    long long n = 0;
    // A minus sign belongs to the word only if a digit follows; otherwise it is left as text.
    if (pos_ < data_.size() && data_[pos_] == '-' && pos_ + 1 < data_.size() &&
        IsDigit(data_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    while (pos_ < data_.size() && IsDigit(data_[pos_])) {
      hasNumber = true;
      // The cap keeps a long row of digits from overflowing n; the clamp below then brings the
      // value into the range of int.
      n = std::min<long long>(n * 10 + (data_[pos_++] - '0'), 1LL << 40);
    }
    if (negative)
      n = -n;
    if (pos_ < data_.size() && data_[pos_] == ' ')
      ++pos_;
    const int num = static_cast<int>(std::clamp<long long>(n, -(1LL << 30), 1LL << 30));
    Word(word, hasNumber, num);
  }

  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static int Hex(char c) {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  }

  void Symbol(char c) {
    switch (c) {
    case '\\':
    case '{':
    case '}':
      Char(static_cast<char16_t>(c));
      break;
    case '\'': {
      // Two hex digits form a byte: \'e9 is 14 * 16 + 9 = 233. If they are incomplete nothing is
      // shown, and what follows is read as ordinary text.
      if (pos_ + 1 < data_.size() && Hex(data_[pos_]) >= 0 && Hex(data_[pos_ + 1]) >= 0) {
        const int b = Hex(data_[pos_]) * 16 + Hex(data_[pos_ + 1]);
        pos_ += 2;
        Char(FromCp1252(static_cast<unsigned char>(b)));
      }
      break;
    }
    case '~':
      Char(0xA0);
      break;
    case '_':
      Char(0x2011);
      break;
    case '*':
      if (groupStart_)
        starred_ = true;
      return;
    // A backslash before a line end means the same as \par.
    case '\r':
    case '\n':
      if (state_.dest == Dest::Text)
        EndParagraph();
      break;
    default:
      break; // \- and others: nothing to show
    }
  }

  // The order of the checks matters: binary data first, then skipped groups, destinations,
  // Unicode, the words inside tables and last the text formatting.
  void Word(const std::string &w, bool hasNumber, int n) {
    const bool first = groupStart_ || starred_;
    const bool starred = starred_;
    starred_ = false;
    if (w == "bin") { // binary data: never text
      // Jumps over the bytes even in a skipped group, as they may contain braces that would upset
      // the nesting. The jump is limited to the data left.
      pos_ += std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), data_.size() - pos_);
      return;
    }
    // Groups inside a skipped one inherit Skip with the copied state, so the whole branch stays
    // silent until its closing brace.
    if (state_.dest == Dest::Skip)
      return;
    // Destinations
    if (first && w == "fonttbl") {
      state_.dest = Dest::FontTable;
      return;
    }
    if (first && w == "colortbl") {
      state_.dest = Dest::ColourTable;
      return;
    }
    if (first && w == "pn") {
      state_.dest = Dest::Pn;
      pnBullet_ = false;
      return;
    }
    static const char *const kSkipped[] = {"stylesheet",
                                           "info",
                                           "pict",
                                           "object",
                                           "header",
                                           "footer",
                                           "headerl",
                                           "headerr",
                                           "headerf",
                                           "footerl",
                                           "footerr",
                                           "footerf",
                                           "fldinst",
                                           "listtable",
                                           "pntext",
                                           "listtext",
                                           "pntxta",
                                           "pntxtb",
                                           "xe",
                                           "tc",
                                           "revtbl",
                                           "filetbl",
                                           "listoverridetable",
                                           "rsidtbl",
                                           "generator",
                                           "themedata",
                                           "latentstyles"};
    if (first) {
      for (const char *s : kSkipped)
        if (w == s) {
          state_.dest = Dest::Skip;
          return;
        }
      // \* marks a destination that readers may ignore if they do not know it.
      if (starred && !Known(w)) {
        state_.dest = Dest::Skip;
        return;
      }
    }
    if (w == "u") {
      // Undoes the sign: -1279 becomes 64257 again, which is U+FB01.
      const auto unit = static_cast<char16_t>(static_cast<std::uint16_t>(n));
      if (skipCount_ == 0)
        Emit(unit);
      skipCount_ = std::max(0, state_.uc);
      return;
    }
    // Another control word ends the substitutes, even if fewer came than announced.
    skipCount_ = 0;
    if (w == "uc") {
      state_.uc = std::clamp(n, 0, 16);
      return;
    }
    // An attribute without a number or with a non-zero one is switched on; \b0 switches bold off.
    const bool on = !hasNumber || n != 0;
    CharState &ch = state_.ch;
    if (state_.dest == Dest::FontTable) {
      // In the font table \f opens an entry, so a name still pending is stored under the old
      // number first.
      if (w == "f") {
        if (!fontName_.isEmpty())
          CommitFont();
        fontIndex_ = n;
      }
      return;
    }
    if (state_.dest == Dest::ColourTable) {
      if (w == "red")
        r_ = std::clamp(n, 0, 255);
      else if (w == "green")
        g_ = std::clamp(n, 0, 255);
      else if (w == "blue")
        b_ = std::clamp(n, 0, 255);
      return;
    }
    if (state_.dest == Dest::Pn) {
      if (w == "pnlvlblt")
        pnBullet_ = true;
      return;
    }
    if (w == "par") {
      EndParagraph();
    } else if (w == "line") {
      AddText(kLineBreak);
    } else if (w == "tab") {
      AddText(QChar('\t'));
    } else if (w == "pard") {
      para_ = {};
    } else if (w == "plain") {
      ch = CharState{};
    } else if (w == "b") {
      ch.bold = on;
    } else if (w == "i") {
      ch.italic = on;
    } else if (w == "ul") {
      ch.underline = on;
    } else if (w == "ulnone") {
      ch.underline = false;
    } else if (w == "strike") {
      ch.strike = on;
    } else if (w == "f") {
      ch.font = n;
    } else if (w == "fs") {
      // Without a number the size is 24 half points, that is 12 points.
      ch.halfPoints = std::clamp(hasNumber ? n : 24, 2, 3276);
    } else if (w == "cf") {
      ch.colour = std::max(0, n);
    } else if (w == "highlight" || w == "cb") {
      ch.back = std::max(0, n);
    } else if (w == "ls") {
      para_.bullet = n > 0; // a list of another writer shows as bullets
    } else if (w == "ql" || w == "qj") {
      para_.align = 1;
    } else if (w == "qr") {
      para_.align = 2;
    } else if (w == "qc") {
      para_.align = 3;
    } else if (w == "emdash") {
      AddText(QChar(0x2014));
    } else if (w == "endash") {
      AddText(QChar(0x2013));
    } else if (w == "bullet") {
      AddText(QChar(0x2022));
    } else if (w == "lquote") {
      AddText(QChar(0x2018));
    } else if (w == "rquote") {
      AddText(QChar(0x2019));
    } else if (w == "ldblquote") {
      AddText(QChar(0x201C));
    } else if (w == "rdblquote") {
      AddText(QChar(0x201D));
    }
  }

  static bool Known(const std::string &w) { return w == "pn"; }

  // A view of the caller's data, which has to outlive the parsing; the results are copies.
  std::string_view data_;
  std::size_t pos_ = 0;
  GroupState state_;
  std::vector<GroupState> stack_;
  // Settings of the paragraph being read, copied into it when it ends.
  Paragraph para_;
  bool groupStart_ = false, starred_ = false, pnBullet_ = false;
  int skipCount_ = 0;
  int fontIndex_ = 0;
  QString fontName_;
  int r_ = 0, g_ = 0, b_ = 0;
};

// A block made by insertBlock takes over the format and list of the one before. Hence a bullet
// joins the previous block's list or opens a new one, and a paragraph without a bullet has to be
// taken out of the list and its indent cleared.
void ApplyBlockFormat(QTextCursor &cursor, const Paragraph &p) {
  QTextBlockFormat bf = cursor.blockFormat();
  bf.setAlignment(p.align == 2 ? Qt::AlignRight : p.align == 3 ? Qt::AlignHCenter : Qt::AlignLeft);
  cursor.setBlockFormat(bf);
  QTextList *list = cursor.currentList();
  if (p.bullet && !list) {
    const QTextBlock prev = cursor.block().previous();
    if (prev.isValid() && prev.textList())
      prev.textList()->add(cursor.block());
    else
      cursor.createList(QTextListFormat::ListDisc);
  } else if (!p.bullet && list) {
    list->remove(cursor.block());
    QTextBlockFormat plain = cursor.blockFormat();
    plain.setIndent(0);
    cursor.setBlockFormat(plain);
  }
}

} // namespace

// Returns false without touching the document when the data, after leading blanks, does not begin
// with "{\rtf". Otherwise the result replaces the selection, and the edit block makes it a single
// step for undo.
bool ReadRtf(std::string_view data, QTextCursor &cursor) {
  std::size_t i = 0;
  while (i < data.size() &&
         (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t'))
    ++i;
  if (data.substr(i, 5) != "{\\rtf")
    return false;
  Reader reader(data.substr(i));
  reader.Parse();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  bool first = true;
  for (const Paragraph &p : reader.paragraphs) {
    // The first paragraph flows into the block where the cursor stands and sets that block's
    // alignment and bullet too.
    if (!first)
      cursor.insertBlock();
    first = false;
    ApplyBlockFormat(cursor, p);
    for (const Run &r : p.runs) {
      QTextCharFormat f;
      // A number missing from the font table falls back to font 0, and then to Courier New if that
      // is missing as well.
      const auto font = reader.fontByIndex.find(r.ch.font);
      const QString face = font != reader.fontByIndex.end() ? font->second
                           : reader.fontByIndex.count(0)    ? reader.fontByIndex[0]
                                                            : QStringLiteral("Courier New");
      f.setFontFamilies(QStringList{face});
      f.setFontPointSize(r.ch.halfPoints / 2.0);
      f.setFontWeight(r.ch.bold ? QFont::Bold : QFont::Normal);
      f.setFontItalic(r.ch.italic);
      f.setFontUnderline(r.ch.underline);
      f.setFontStrikeOut(r.ch.strike);
      // Entry 0 means automatic, and a number beyond the table names no colour; both leave the
      // document's default.
      const auto colours = static_cast<int>(reader.colours.size());
      if (r.ch.colour > 0 && r.ch.colour < colours)
        f.setForeground(reader.colours[r.ch.colour]);
      if (r.ch.back > 0 && r.ch.back < colours)
        f.setBackground(reader.colours[r.ch.back]);
      cursor.insertText(r.text, f);
    }
  }
  cursor.endEditBlock();
  return true;
}

void InsertPlain(std::string_view utf8, QTextCursor &cursor) {
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // The pairs go first: replacing single returns before them would turn "\r\n" into two line ends
  // and add empty paragraphs.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  cursor.insertText(text); // "\n" becomes a new paragraph
}

} // namespace platform::detail
