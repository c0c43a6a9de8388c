#pragma once
// The record one import command passes through its readers: which data set receives the next
// result, how many were filled, the options of the series and the result text. The client's
// target operations (Brelix::ChooseTargetDataSet, StoreImportedArrays, NameImportedSet) read
// and advance it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Option bits of ImportRequest::options; the other bits pass through unchanged.
inline constexpr uint32_t kImportSeries = 0x01;    // several files in a row: offer "Ok für a&lle"
inline constexpr uint32_t kImportAllChosen = 0x02; // "Ok für a&lle" was chosen
inline constexpr uint32_t kImportOverwrite = 0x08; // overwrite the target instead of inserting

// Flag of ImportRequest::entryFlags: the caller chose the entries, no list dialog.
inline constexpr uint32_t kImportEntriesChosen = 0x02;

inline constexpr const char *kBadObjectIndex = "Ungültiger Objektindex!";

// Target values besides a data-set index.
inline constexpr int32_t kImportAskTarget = -1;
inline constexpr int32_t kImportCancelled = -2;

struct ImportRequest {
  int32_t target = kImportAskTarget; // after a store: the set used; after naming: the next one
  int32_t count = 0;                 // data sets filled so far
  uint32_t options = 0;
  const char *fileName = nullptr; // not owned, unless it points to chosenName
  std::string chosenName;         // the file an import asked for
  // None: success; an empty text: cancelled without a message; else the message.
  std::optional<std::string> errorText;
  std::vector<int32_t> entries; // xdf data-set entries to read
  uint32_t entryFlags = 0;

  // Target -1, nothing filled, no file, no result; options := the remembered import options.
  void Init(uint32_t rememberedOptions);
  void Fail(std::string text) { errorText = std::move(text); }
  void Cancel() { errorText = std::string(); }
  bool Failed() const { return errorText.has_value(); }
};
