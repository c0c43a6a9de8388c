#include "ui/files/fname.h"

#include <cstring>

FName::FName() = default;

bool FName::Set(const char *text, unsigned how) {
  if (how & 0x08) {
    external_ = text;
    externalIsBuffer_ = false;
    return false;
  }
  if (!text || (!*text && !(how & 0x01)))
    return false;
  if (!*text || std::strpbrk(text, "*?"))
    how &= ~0x16u;
  bool written = false;
  if (!(how & 0x02)) {
    const std::size_t length = std::strlen(text);
    if (length + 1 > static_cast<std::size_t>(capacity_))
      capacity_ = static_cast<int>(length + 1);
    buffer_.assign(text, length);
    written = true;
  }
  externalIsBuffer_ = (how & 0x04) != 0;
  external_ = externalIsBuffer_ ? nullptr : (how & 0x02) ? text : nullptr;
  return written;
}

const char *FName::NamePart() const {
  const char *text = Text();
  const char *part = text;
  for (const char *p = text; *p; ++p)
    if (*p == '/' || *p == '\\')
      part = p + 1;
  return part;
}

const char *FName::Ext() const {
  const char *part = NamePart();
  const char *dot = std::strrchr(part, '.');
  return dot ? dot + 1 : part + std::strlen(part);
}
