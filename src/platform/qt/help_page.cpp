// What the text layout is given of a help page: see help_page.h. The book's largest page has some
// 45 KB, 800 tags, two tables one in the other, a style sheet of a dozen rules and no picture;
// the bounds lie far above that.

#include "platform/qt/help_page.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace platform::detail {

namespace {

constexpr qsizetype kMaxLayoutChars = qsizetype{512} << 10;
// Elements of a page; the cells of a table's grid count too (a span widens the grid of every
// row), since the layout makes each cell of it.
constexpr int kMaxLayoutElements = 4000;
constexpr int kMaxTableDepth = 4;
// A word longer than this gets a place to break: no line of a help page needs more.
constexpr int kLongestWord = 200;
// Accents on one letter: more only cost the layout time.
constexpr int kMostMarks = 8;
// The pictures of a page together, by the heights given to them.
constexpr double kMaxPicturesHeight = 100000;
// Selectors of a page's style elements together, and of each style sheet it links; style
// sheets a page links.
constexpr int kMaxStyleSelectors = 64;
constexpr int kMaxStyleSheets = 2;
// A size or a number in a style: lines, margins and fonts this large make the layout hang.
constexpr double kMaxNumber = 2000;

bool IsMark(char32_t code) {
  switch (QChar::category(code)) {
  case QChar::Mark_NonSpacing:
  case QChar::Mark_SpacingCombining:
  case QChar::Mark_Enclosing:
    return true;
  default:
    return code == 0x200C || code == 0x200D; // the joiners extend a letter as well
  }
}

// "&...;" at s[at] as the text engine reads it: at most 9 characters to the ';', no blank.
// Returns the entity's length (0: the '&' stands for itself) and sets code to the character a
// numeric one stands for (0 for a named one).
qsizetype Entity(const QString &s, qsizetype at, char32_t &code) {
  code = 0;
  qsizetype p = at + 1;
  for (;; ++p) {
    if (p >= s.size() || s[p].isSpace() || p - at > 9)
      return 0;
    if (s[p] == ';')
      break;
  }
  const QStringView name = QStringView(s).mid(at + 1, p - at - 1);
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    bool ok = false;
    const uint value = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
    code = ok && value <= 0x10FFFF ? value : 0;
  }
  return p - at + 1;
}

// A word of a tag as the text engine reads it: quoted, or up to a blank, '=', '<', '>' or "/>";
// numeric entities decoded.
QString Word(const QString &s, qsizetype &p) {
  QString word;
  auto take = [&] {
    char32_t code = 0;
    const qsizetype length = s[p] == '&' ? Entity(s, p, code) : 0;
    if (length > 0 && code != 0) {
      word += QString::fromUcs4(&code, 1);
      p += length;
    } else {
      word += s[p++];
    }
  };
  if (p < s.size() && (s[p] == '"' || s[p] == '\'')) {
    const QChar quote = s[p++];
    while (p < s.size() && s[p] != quote)
      take();
    p = std::min(p + 1, s.size());
    return word;
  }
  while (p < s.size()) {
    const QChar c = s[p];
    if (c == '>' || c == '<' || c == '=' || c.isSpace() ||
        (c == '/' && p + 1 < s.size() && s[p + 1] == '>'))
      break;
    take();
  }
  return word;
}

void SkipSpace(const QString &s, qsizetype &p) {
  while (p < s.size() && s[p].isSpace())
    ++p;
}

struct Attribute {
  QString name;  // lower case
  QString value; // entities decoded
  qsizetype from = 0, valueFrom = 0, to = 0;
};

// A tag at s[at] == '<' as the text engine reads it: every '<' begins one.
struct Tag {
  qsizetype end = 0; // one past it
  QString name;      // lower case
  bool closing = false;
  bool declaration = false; // a comment or "<!...>"
  QList<Attribute> attributes;

  static Tag Read(const QString &s, qsizetype at) {
    Tag tag;
    qsizetype p = at + 1;
    SkipSpace(s, p);
    auto endAt = [&](qsizetype close, qsizetype length) {
      tag.end = close < 0 ? s.size() : close + length;
    };
    if (p < s.size() && s[p] == '!') {
      tag.declaration = true;
      if (p + 2 < s.size() && s[p + 1] == '-' && s[p + 2] == '-')
        endAt(s.indexOf(QLatin1String("-->"), p + 3), 3);
      else
        endAt(s.indexOf('>', p), 1);
      return tag;
    }
    tag.closing = p < s.size() && s[p] == '/';
    p += tag.closing ? 1 : 0;
    tag.name = Word(s, p).toLower().trimmed();
    // A tag longer than a page may be is cut there anyway: its attributes are not kept.
    while (!tag.closing && p < s.size() && p - at <= kMaxLayoutChars) {
      SkipSpace(s, p);
      if (p >= s.size() || s[p] == '>' || s[p] == '/')
        break;
      Attribute a;
      a.from = p;
      a.name = Word(s, p).toLower();
      if (a.name.isEmpty())
        break;
      SkipSpace(s, p);
      a.value = QStringLiteral("1");
      if (p < s.size() && s[p] == '=') {
        ++p;
        SkipSpace(s, p);
        a.valueFrom = p;
        a.value = Word(s, p);
      }
      a.to = p;
      if (!a.value.isEmpty())
        tag.attributes.append(a);
    }
    endAt(s.indexOf('>', p), 1);
    return tag;
  }

  const Attribute *Find(const char *attribute) const {
    for (const Attribute &a : attributes)
      if (a.name == QLatin1String(attribute))
        return &a;
    return nullptr;
  }
};

// The number a size attribute gives, as the text engine reads it; nullopt when it gives none.
std::optional<double> Number(const QString &value) {
  bool ok = false;
  const double v = value.toDouble(&ok);
  return ok && !std::isnan(v) ? std::optional<double>(v) : std::nullopt;
}

// The digits of a number at css[i] (not part of a name or a colour), held at kMaxNumber.
qsizetype HeldNumber(QStringView css, qsizetype i, QString &out) {
  qsizetype p = i;
  while (p < css.size() && (css[p].isDigit() ||
                            (css[p] == '.' && p + 1 < css.size() && css[p + 1].isDigit() && p > i)))
    ++p;
  const QStringView digits = css.mid(i, p - i);
  bool ok = false;
  const double v = digits.toDouble(&ok);
  if (ok && v > kMaxNumber)
    out += QString::number(kMaxNumber);
  else
    out += digits;
  return p;
}

// css cut before the rule that would pass the selectors left (counted off), and at an '&':
// in a page the engine reads entities in it, and one could spell a brace or a comma. Numbers
// held at kMaxNumber.
QString CutStyle(QStringView css, int &selectorsLeft) {
  QString out;
  out.reserve(css.size());
  enum { Plain, Comment, Quoted } state = Plain;
  QChar quote;
  int selectors = 1;
  qsizetype ruleStart = 0; // in out: where the rule being read began
  for (qsizetype i = 0; i < css.size();) {
    const QChar c = css[i];
    const QChar next = i + 1 < css.size() ? css[i + 1] : QChar();
    if (c == '&')
      break;
    if (state == Comment) {
      out += c;
      ++i;
      if (c == '*' && next == '/') {
        out += next;
        ++i;
        state = Plain;
      }
      continue;
    }
    if (state == Quoted) {
      out += c;
      ++i;
      if (c == '\\' && i < css.size())
        out += css[i++];
      else if (c == quote || c == '\n')
        state = Plain;
      continue;
    }
    const QChar before = i > 0 ? css[i - 1] : QChar();
    if (c.isDigit() && !before.isLetterOrNumber() && before != '#' && before != '_' &&
        before != '.' && before != '\\') {
      i = HeldNumber(css, i, out);
      continue;
    }
    if (c == '/' && next == '*') {
      state = Comment;
      out += c;
      out += next;
      i += 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      state = Quoted;
      quote = c;
    } else if (c == ',') {
      ++selectors;
    } else if (c == '{') {
      if (selectors > selectorsLeft) {
        out.truncate(ruleStart);
        selectorsLeft = 0;
        return out;
      }
      selectorsLeft -= selectors;
      selectors = 1;
    } else if (c == '}' || c == ';') {
      selectors = 1;
      ruleStart = out.size() + 1;
    }
    out += c;
    ++i;
  }
  return out;
}

// The grid of a table open on the page: rows by the widest row's columns.
struct Grid {
  qsizetype rows = 0, reach = 0, columns = 0, rowColumns = 0;
  qsizetype Cells() const { return std::max(rows, reach) * columns; }
};

// A span as the engine reads it, held where it already passes the bound.
qsizetype Span(const Tag &tag, const char *name) {
  const Attribute *a = tag.Find(name);
  bool ok = false;
  const int span = a ? a->value.toInt(&ok) : 1;
  return ok ? std::clamp(span, 1, kMaxLayoutElements + 1) : 1;
}

} // namespace

QString HelpStyleSheet(const QString &css) {
  int selectors = kMaxStyleSelectors;
  return CutStyle(css, selectors);
}

QString HelpLayoutHtml(const QString &html) {
  QString out;
  out.reserve(std::min(html.size(), kMaxLayoutChars) + 64);
  const qsizetype size = html.size();
  qsizetype elements = 0;
  QList<Grid> tables;
  int word = 0, marks = 0, styleSelectors = kMaxStyleSelectors, styleSheets = 0;
  double picturesHeight = 0;
  bool raw = false;   // inside <script>, or <style> past its style sheet: no text to lay out
  bool style = false; // just past <style>: the text up to the next tag is its style sheet

  // One character or entity of text, as a unit: a letter's accents beyond kMostMarks are left
  // off, and a word gets a place to break after kLongestWord.
  auto text = [&](qsizetype at, qsizetype length, char32_t code) {
    if (IsMark(code)) {
      if (++marks <= kMostMarks)
        out += QStringView(html).mid(at, length);
      return;
    }
    marks = 0;
    if (code == ' ' || code == '\n' || code == '\t' || code == '\r') {
      word = 0;
    } else if (++word > kLongestWord) {
      out += QChar(0x200B);
      word = 1;
    }
    out += QStringView(html).mid(at, length);
  };

  for (qsizetype i = 0; i < size && out.size() < kMaxLayoutChars;) {
    const QChar c = html[i];
    if (c == '<') {
      const Tag tag = Tag::Read(html, i);
      const bool element = !tag.closing && !tag.declaration;
      if (element && ++elements > kMaxLayoutElements)
        break;
      QString written = html.mid(i, tag.end - i);
      // Edits of the tag as written, from its end back: [from, to) -> text.
      QList<std::tuple<qsizetype, qsizetype, QString>> edits;
      auto hold = [&](const Attribute &a, double most) {
        if (const auto v = Number(a.value); v && std::abs(*v) > most && a.valueFrom > 0)
          edits.append({a.valueFrom, a.to, "\"" + QString::number(std::copysign(most, *v)) + "\""});
      };
      if (tag.name == QLatin1String("table")) {
        if (!tag.closing && tables.size() == kMaxTableDepth)
          break;
        if (!tag.closing)
          tables.append(Grid());
        else if (!tables.isEmpty())
          tables.removeLast();
      } else if (!tag.closing &&
                 (tag.name == QLatin1String("tr") || tag.name == QLatin1String("td") ||
                  tag.name == QLatin1String("th"))) {
        if (tables.isEmpty())
          tables.append(Grid()); // the engine makes a table of cells outside one
        Grid &grid = tables.last();
        const qsizetype before = grid.Cells();
        if (tag.name == QLatin1String("tr")) {
          ++grid.rows;
          grid.rowColumns = 0;
        } else {
          grid.rows = std::max<qsizetype>(grid.rows, 1);
          grid.rowColumns += Span(tag, "colspan");
          grid.columns = std::max(grid.columns, grid.rowColumns);
          grid.reach = std::max(grid.reach, grid.rows - 1 + Span(tag, "rowspan"));
        }
        elements += grid.Cells() - before;
        if (elements > kMaxLayoutElements)
          break;
      } else if (tag.name == QLatin1String("img") && !tag.closing) {
        // Both sizes or none: with one, the other follows the picture's shape, unbounded.
        const Attribute *width = tag.Find("width"), *height = tag.Find("height");
        bool sized = width && height;
        for (const Attribute &a : tag.attributes)
          if (a.name == QLatin1String("width") || a.name == QLatin1String("height"))
            sized = sized && Number(a.value) && *Number(a.value) >= 0;
        for (const Attribute &a : tag.attributes) {
          if (a.name != QLatin1String("width") && a.name != QLatin1String("height"))
            continue;
          if (!sized)
            edits.append({a.from, a.to, QStringLiteral(" ")});
          else
            hold(a, kMaxPictureSide);
        }
        if (sized)
          picturesHeight += std::min<double>(*Number(height->value), kMaxPictureSide);
        if (picturesHeight > kMaxPicturesHeight)
          break;
      } else if (tag.name == QLatin1String("link") && !tag.closing &&
                 ++styleSheets > kMaxStyleSheets) {
        written.clear();
      } else if (tag.name == QLatin1String("style") || tag.name == QLatin1String("script")) {
        raw = !tag.closing;
        style = raw && tag.name == QLatin1String("style");
      } else if (raw) {
        style = false;
        if (tag.declaration)
          written.clear(); // a comment in a style element: the engine may read it as rules
      }
      for (const Attribute &a : tag.attributes) {
        static const char *const sizes[] = {"width", "height", "border", "cellpadding",
                                            "cellspacing"};
        if (tag.name != QLatin1String("img") &&
            std::any_of(std::begin(sizes), std::end(sizes),
                        [&](const char *s) { return a.name == QLatin1String(s); }))
          hold(a, kMaxNumber);
        if (a.name == QLatin1String("style") && a.valueFrom > 0) {
          int unbounded = kMaxLayoutElements;
          QString held = CutStyle(a.value, unbounded);
          if (held != a.value)
            edits.append({a.valueFrom, a.to,
                          "\"" + held.replace('&', "&amp;").replace('"', "&quot;") + "\""});
        }
      }
      std::sort(edits.begin(), edits.end(),
                [](const auto &a, const auto &b) { return std::get<0>(a) > std::get<0>(b); });
      for (const auto &[from, to, by] : edits)
        written.replace(from - i, to - from, by);
      if (out.size() + written.size() > kMaxLayoutChars)
        break;
      out += written;
      i = tag.end;
      continue;
    }
    if (style) {
      const qsizetype end = html.indexOf('<', i) < 0 ? size : html.indexOf('<', i);
      const qsizetype room = kMaxLayoutChars - out.size();
      out += CutStyle(QStringView(html).mid(i, std::min(end - i, room)), styleSelectors);
      i = end;
      style = false;
      continue;
    }
    if (raw) {
      ++i; // after the style sheet: never shown, left off
      continue;
    }
    char32_t code = c.unicode();
    qsizetype length = 1;
    if (c == '&') {
      char32_t decoded = 0;
      if (const qsizetype entity = Entity(html, i, decoded); entity > 0) {
        code = decoded;
        length = entity;
      }
    } else if (c.isHighSurrogate() && i + 1 < size && html[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(c, html[i + 1]);
      length = 2;
    }
    text(i, length, code);
    i += length;
  }
  return out;
}

} // namespace platform::detail
