/*
 * Steps an FName's name through numbered variants by rewriting a fixed-width digit field in front
 * of the extension. Init binds the FName, which must outlive the counter, and Next then yields one
 * name per save, using Locate to find or insert the field and Increment to advance it. The save
 * mode is read from the FName on each call, so an answer stored there steers later calls.
 */
#include "ui/files/fname_counter.h"

#include "base/datafile/file_handles.h"
#include "ui/files/fname.h"
#include "ui/files/save_app_dialog.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

const char *const kNumberingOverflow = "Überlauf bei der Nummerierung der Dateinamen!";

void FNameCounter::Init(FName &name, unsigned width) {
  name_ = &name;
  width_ = width;
  position_ = -2;
  if (name.SaveMode() == SaveNumbered) {
    position_ = -1;
    Locate();
  }
}

const char *FNameCounter::Locate() {
  if (!name_)
    return nullptr;
  std::string text = name_->Text();
  const std::size_t part = static_cast<std::size_t>(name_->NamePart() - name_->Text());
  std::size_t at = text.rfind('.');
  // A dot inside a folder name is no extension: for "/a.b/img" the field goes at the end, giving
  // "/a.b/img001".
  if (at == std::string::npos || at < part)
    at = text.size();
  bool digits = at > width_;
  for (std::size_t i = at - (digits ? width_ : 0); digits && i < at; ++i)
    digits = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
  if (digits) {
    position_ = static_cast<int>(at - width_);
    // In mode 5 the number found is itself a candidate, since NumberName tests the name before its
    // first Increment; otherwise "img009.fit" becomes "img010.fit" here.
    return name_->SaveMode() == SaveNumbered ? nullptr : Increment();
  }
  std::string field(width_, '0');
  if (width_ > 0)
    field.back() = '1';
  text.insert(at, field);
  name_->Set(text.c_str(), 0x01);
  position_ = static_cast<int>(at);
  return nullptr;
}

const char *FNameCounter::Increment() {
  if (!name_ || position_ < 0)
    return nullptr;
  char *text = name_->MutableText();
  const std::size_t length = std::strlen(text);
  const std::size_t at = static_cast<std::size_t>(position_);
  // The name was changed behind the counter's back: find the field anew.
  bool valid = at + width_ <= length;
  for (std::size_t i = at; valid && i < at + width_; ++i)
    valid = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
  if (!valid) {
    position_ = -1;
    return Locate();
  }
  unsigned long value = 0;
  bool allNines = true;
  for (std::size_t i = at; i < at + width_; ++i) {
    value = value * 10 + static_cast<unsigned long>(text[i] - '0');
    allNines = allNines && text[i] == '9';
  }
  // Stopping at all nines keeps value + 1 within the field, so the copy below never changes the
  // name's length.
  if (width_ == 0 || allNines)
    return kNumberingOverflow;
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*lu", static_cast<int>(width_), value + 1);
  // Copies the digits without their terminating zero, which would cut off the extension.
  std::memcpy(text + at, digits, width_);
  return nullptr;
}

const char *FNameCounter::Next() {
  if (!name_)
    return nullptr;
  if (position_ == -2) {
    position_ = -1;
    return nullptr;
  }
  if (position_ == -1) {
    if (const char *error = Locate())
      return error;
    // Mode 7 numbers past existing files like mode 6 after its question.
    const uint32_t mode = name_->SaveMode();
    if (mode != SaveAskNumber && mode != SaveNumberIfExists)
      return nullptr;
  } else if (name_->SaveMode() == SaveCreate) {
    return Increment();
  }
  while (FileExists(name_->Text())) {
    if (name_->SaveMode() == SaveAskNumber) {
      uint32_t word = name_->SaveFlags();
      AskSaveApp(name_->Owner(), word, name_->Text());
      name_->SetSaveFlags(word);
      if (word == 0)
        return "";
      // The stored mode is now 1, so the next call takes the Increment branch without testing for
      // files.
      if (word == SaveCreate)
        return nullptr;
    }
    if (const char *error = Increment())
      return error;
  }
  return nullptr;
}
