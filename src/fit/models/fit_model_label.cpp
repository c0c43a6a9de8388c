// The parameter label of a fit model: the default template from the
// catalogue's pattern and the expansion of names and values into it.

#include "base/text/text_encoding.h"
#include "base/text/text_routines.h"
#include "base/text/value_format.h"
#include "fit/models/fit_model.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kZeroThreshold = 2.2250738585072014e-305;

// For i = 3 this appends "$3 = %3"; ParameterValueText later puts the name in place of $3 and the
// value in place of %3.
void DefaultLine(std::string &out, int32_t i, const char *separator) {
  char line[64];
  std::snprintf(line, sizeof line, "$%d = %%%d", i, i);
  out += line;
  out += separator;
}

// Number at p (digits); its end in end.
int32_t ReadNumber(const char *p, const char *&end) {
  int32_t n = 0;
  end = p;
  // Digits are no longer consumed once n has reached 100000, so n stays below a million and cannot
  // overflow. Without a digit, end stays at p, which is how callers notice that there was no
  // number.
  while (std::isdigit(static_cast<unsigned char>(*end)) && n < 100000)
    n = n * 10 + (*end++ - '0');
  return n;
}

// Writes value by the format text between the parentheses (spec, without them).
void FormatByText(std::string &out, const std::string &spec, double value) {
  static const char kKept[] = "feEgGpP]";
  std::string text = spec;
  char conv[kFormatSpecRoom];
  const char *in = text.c_str();
  char caret = ParseFormatSpec(conv, in, true);
  // The test for the end of the text has to come first: strchr also finds the terminating zero and
  // would report it as a kept letter. Any other character at this place is replaced by 'g', and a
  // text that ends here gets a 'g' appended.
  if (!*in || !std::strchr(kKept, *in)) {
    const size_t at = static_cast<size_t>(in - text.c_str());
    if (at < text.size())
      text[at] = 'g';
    else
      text += 'g';
    in = text.c_str();
    // Parsed again from the start, since the text has changed and the append may have moved its
    // buffer.
    caret = ParseFormatSpec(conv, in, true);
  }
  char buffer[kFormatValueRoom];
  FormatValue(buffer, conv, value, caret, false, kZeroThreshold);
  out += buffer;
}

} // namespace

void FitModel::ParameterNames(std::string &out, const char *separator) const {
  out.clear();
  const char *pattern = entry ? entry->labelPattern : nullptr;
  const char *p = pattern;
  bool exhausted = false;
  // Parameters and pattern items advance together. Without a pattern each parameter gets a default
  // line; when the last item is used up without "~", the remaining parameters get none.
  for (int32_t i = 1; i <= function.count; ++i) {
    if (!pattern) {
      DefaultLine(out, i, separator);
      continue;
    }
    if (exhausted)
      break;
    const char *bar = std::strchr(p, '|');
    const std::string item(p, bar ? static_cast<size_t>(bar - p) : std::strlen(p));
    // p is not moved on here, so "~" applies again to each following parameter.
    if (item == "~") {
      DefaultLine(out, i, separator);
      continue;
    }
    if (bar)
      p = bar + 1;
    else
      exhausted = true;
    if (item.empty()) {
      DefaultLine(out, i, separator);
      continue;
    }
    // An item with a leading slash is copied without the slash, and neither a value placeholder
    // nor a separator is added.
    const bool slash = item[0] == '/';
    bool placeholder = false;
    for (size_t k = slash ? 1 : 0; k < item.size(); ++k) {
      // "%?" becomes the parameter's number, while "%%" is kept doubled because ParameterValueText
      // reduces it later. Any other % counts as a placeholder of the item's own and suppresses the
      // automatic " = %i".
      if (item[k] == '%' && k + 1 < item.size() && item[k + 1] == '?') {
        out += std::to_string(i);
        ++k;
      } else if (item[k] == '%' && k + 1 < item.size() && item[k + 1] == '%') {
        out += "%%";
        ++k;
      } else {
        if (item[k] == '%')
          placeholder = true;
        out += item[k];
      }
    }
    if (!placeholder && !slash)
      out += " = %" + std::to_string(i);
    if (!slash)
      out += separator;
  }
  const size_t sep = std::strlen(separator);
  if (sep && out.size() >= sep && out.compare(out.size() - sep, sep, separator) == 0)
    out.resize(out.size() - sep);
}

void FitModel::ParameterValueText(std::string &out, const char *tmpl) const {
  const char *t = tmpl ? tmpl : labelTemplate;
  // out is cleared before the template is read, so tmpl must not point into it.
  out.clear();
  for (const char *p = t; *p;) {
    const char c = *p;
    if ((c == '$' || c == '%') && p[1] == c) {
      out += c;
      p += 2;
      continue;
    }
    const char *end = p + 1;
    const int32_t n = (c == '$' || c == '%') ? ReadNumber(p + 1, end) : 0;
    // A marker without a valid number is copied as plain text: with four parameters, "%7" stays
    // "%7".
    if (end == p + 1 || n < 1 || n > function.count) {
      out += c;
      ++p;
      continue;
    }
    p = end;
    if (c == '$') {
      out += ParameterName(n - 1);
      continue;
    }
    const double value = function.values[static_cast<size_t>(n - 1)];
    // An opening parenthesis without a closing one is not a format; the value is then written with
    // four significant digits, 3.14159 as 3.142, and the parenthesis follows as text.
    const char *close = *p == '(' ? std::strchr(p, ')') : nullptr;
    if (close) {
      FormatByText(out, std::string(p + 1, close), value);
      p = close + 1;
    } else {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.4g", value);
      out += buffer;
    }
  }
}

int32_t FitModel::ParameterText(char *buffer, int32_t room, const char *tmpl) const {
  if (!buffer || room <= 0)
    return -1;
  std::string text;
  ParameterValueText(text, tmpl);
  // The terminator needs a byte too: with room for 10, a text of 9 bytes fits and returns 9. A
  // longer one is cut and returns -1, as does an unusable buffer, which is left untouched.
  if (text.size() < static_cast<size_t>(room)) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int32_t>(text.size());
  }
  CutUtf8(text, static_cast<size_t>(room) - 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return -1;
}

int32_t FitModel::TemplateEntry(int32_t i, std::string &out) const {
  out.clear();
  const std::string t = labelTemplate;
  const auto digit = [&](size_t k) {
    return k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]));
  };
  size_t at = std::string::npos, numberEnd = 0;
  for (size_t k = 0; k < t.size(); ++k) {
    if (t[k] != '%' || !digit(k + 1))
      continue;
    const char *end;
    const int32_t n = ReadNumber(t.c_str() + k + 1, end);
    // i counts from 0 but the template from 1. The whole number is compared, so %1 does not match
    // within %12.
    if (n == i + 1) {
      at = k;
      numberEnd = static_cast<size_t>(end - t.c_str());
      break;
    }
  }
  if (at == std::string::npos)
    return 0;
  size_t begin = 0;
  for (size_t k = at; k-- > 0;) {
    const char c = t[k];
    if (c == ',' || c == ';' || (c == 'n' && k > 0 && t[k - 1] == '\\')) {
      begin = k + 1;
      break;
    }
    // Digits end the search only if a % stands before the whole run, so the 2 of "$2" is passed
    // over.
    if (digit(k)) {
      size_t j = k;
      while (j > 0 && digit(j - 1))
        --j;
      if (j > 0 && t[j - 1] == '%') {
        begin = k + 1;
        break;
      }
    }
  }
  size_t end = numberEnd;
  while (end < t.size()) {
    const char c = t[end];
    if (c == ',' || c == ';' || (c == '%' && digit(end + 1)) ||
        (c == '\\' && end + 1 < t.size() && t[end + 1] == 'n'))
      break;
    ++end;
  }
  out = t.substr(begin, end - begin);
  return static_cast<int32_t>(out.size());
}
