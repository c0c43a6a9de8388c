/*
 * Keeps one optional entry per window kind in a table indexed by the kind's number. Registration
 * fills a slot, and lookups by kind, window id or file extension return a pointer into it, or null
 * when nothing fits. Such a pointer lasts only until its kind is registered again or unregistered,
 * since both destroy the old entry.
 */
#include "app/mdi/window_kinds.h"

#include <array>
#include <cctype>
#include <memory>

namespace {

std::array<std::unique_ptr<WindowKindEntry>, kWindowKindCount> &Entries() {
  // Built on first use, so a registration made during static initialisation already finds the
  // table ready.
  static std::array<std::unique_ptr<WindowKindEntry>, kWindowKindCount> entries;
  return entries;
}

bool SameExtension(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  // The casts matter because tolower is undefined for negative char values, which bytes above 127
  // can be.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

} // namespace

// Defined beside their window kinds.
void RegisterImageWindowKind();
void RegisterCommandWindowKind();
void RegisterTextWindowKinds();
void RegisterGridWindowKind();
void RegisterPlotWindowKind();
void RegisterFitWindowKind();
void RegisterDataViewKind();

void RegisterProgramWindowKinds() {
  RegisterImageWindowKind();
  RegisterCommandWindowKind();
  RegisterTextWindowKinds();
  RegisterGridWindowKind();
  RegisterPlotWindowKind();
  RegisterFitWindowKind();
  RegisterDataViewKind();
}

void RegisterWindowKind(WindowKindEntry entry) {
  const int k = static_cast<int>(entry.kind);
  if (k < 0 || k >= kWindowKindCount)
    return;
  Entries()[k] = std::make_unique<WindowKindEntry>(std::move(entry));
}

void UnregisterWindowKind(WindowKind kind) {
  const int k = static_cast<int>(kind);
  if (k >= 0 && k < kWindowKindCount)
    Entries()[k].reset();
}

const WindowKindEntry *FindWindowKind(WindowKind kind) {
  const int k = static_cast<int>(kind);
  return k >= 0 && k < kWindowKindCount ? Entries()[k].get() : nullptr;
}

const WindowKindEntry *FindWindowKindOfId(int32_t id) { return FindWindowKind(WindowKindOfId(id)); }

// Slots are searched in the order of the kind numbers, not of registration, so the lower number
// wins a shared extension. One leading dot is dropped: ".TXT" and "txt" match alike, while "."
// alone finds nothing.
const WindowKindEntry *FindWindowKindForExtension(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.')
    extension.remove_prefix(1);
  if (extension.empty())
    return nullptr;
  for (const auto &e : Entries())
    if (e)
      for (const std::string &x : e->extensions)
        if (SameExtension(x, extension))
          return e.get();
  return nullptr;
}
