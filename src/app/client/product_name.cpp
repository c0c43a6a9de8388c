/*
 * Replaces one product name with another in texts to be shown. The holder form does the search;
 * the other two run it on a temporary holder and copy the result out.
 */
#include "app/client/product_name.h"

#include "base/text/new_str.h"

#include <cstring>

namespace {
constexpr const char kSibling[] = "Brelix";
constexpr const char kOwn[] = "Orvalis";
constexpr std::size_t kSiblingLen = sizeof kSibling - 1;
} // namespace

bool SubstituteProductName(ProductNameHolder &holder, const char *text) {
  holder.result_ = text;
  if (!text || !std::strstr(text, kSibling))
    return false;
  std::string out;
  // Each hit makes the text one character longer, so ten hits fit without growing the buffer
  // again.
  out.reserve(std::strlen(text) + 10);
  const char *rest = text;
  for (const char *hit = std::strstr(rest, kSibling); hit; hit = std::strstr(rest, kSibling)) {
    out.append(rest, static_cast<std::size_t>(hit - rest));
    out.append(kOwn);
    rest = hit + kSiblingLen;
  }
  out.append(rest);
  holder.buffer_ = std::move(out);
  holder.result_ = holder.buffer_.c_str();
  return true;
}

bool SubstituteProductName(NewStr &text) {
  ProductNameHolder holder;
  if (!SubstituteProductName(holder, text.text))
    return false;
  // The rewritten text lives in the holder's own buffer, so replacing the source string cannot
  // disturb it.
  text.Assign(holder.Result());
  return true;
}

std::string WithProductName(const char *text) {
  ProductNameHolder holder;
  SubstituteProductName(holder, text);
  return holder.Result() ? holder.Result() : "";
}
