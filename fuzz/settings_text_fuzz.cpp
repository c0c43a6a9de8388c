// A settings file edited by hand, then changed by the program: the input's first 16 bytes choose
// eight changes (kind, key, value name, value), the rest is the file. Each change edits the
// file's text line by line while the store keeps what it answers; after every change the store
// must answer the same once the file is read anew (the text and the kept answers agree). Any
// crash, hang, runaway allocation or disagreement is a finding.

#include "platform/settings_changes.h"
#include "platform/settings_store.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::SettingsStore;

// The settings go to a private folder, in memory when the machine offers one.
const std::string &File() {
  static const std::string file = [] {
    char pattern[] = "/dev/shm/settings_text_fuzz_XXXXXX";
    char fallback[] = "/tmp/settings_text_fuzz_XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made)
      made = mkdtemp(fallback);
    if (!made)
      abort();
    return std::string(made) + "/registry.ini";
  }();
  return file;
}

// As another program writes it: a new file in its place.
void WriteText(const std::string &text) {
  const std::string temp = File() + ".new";
  FILE *f = std::fopen(temp.c_str(), "wb");
  if (!f)
    abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  if (std::rename(temp.c_str(), File().c_str()) != 0)
    abort();
}

std::string ReadText() {
  std::string text;
  if (FILE *f = std::fopen(File().c_str(), "rb")) {
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
      text.append(chunk, n);
    std::fclose(f);
  }
  return text;
}

const char *const kKeys[] = {"Software\\Qantrel\\Orvalis",
                             "Software\\Qantrel\\Orvalis\\Frame",
                             "Software\\Qantrel\\Orvalis\\frame\\Sub",
                             "Software\\Qantrel\\Orvalis\\A",
                             "Software\\Qantrel\\Orvalis\\a\\b\\c",
                             "Software\\Qantrel\\Orvalis\\Plot"};
const char *const kNames[] = {"", "@", "X", "x", "Name", "a=b", " lead", "Größe"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 16 || size > (1u << 16))
    return 0;
  SettingsStore store(File());
  // Nothing seen of an earlier input counts: the file is missing once.
  ::unlink(File().c_str());
  store.KeyExists(kKeys[0]);
  WriteText(std::string(reinterpret_cast<const char *>(data) + 16, size - 16));
  for (int i = 0; i < 8; ++i) {
    const uint8_t a = data[2 * i], b = data[2 * i + 1];
    settingstest::MakeChange(store, a, kKeys[(a >> 3) % 6], kNames[b & 7], b >> 3);
    std::string kept;
    settingstest::DumpSettings(store, kKeys[0], kept, 8);
    WriteText(ReadText() + "\n;\n"); // read anew at the next use
    std::string read;
    settingstest::DumpSettings(store, kKeys[0], read, 8);
    if (kept != read) {
      std::fprintf(stderr, "after change %d:\n--- kept\n%s--- read\n%s--- file\n%s\n", i,
                   kept.c_str(), read.c_str(), ReadText().c_str());
      abort();
    }
  }
  return 0;
}
