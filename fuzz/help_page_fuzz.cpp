// A page of a damaged or hand-made help book: the input is the page, and also the style sheet
// "regeln.css" and the picture "bild.png" a page may name. Written as 7692.html and 5004.html, the
// page is one the program ships only when it is that file's bytes (a seed); any other is shown as
// its text. It is shown as the help window shows it, as the pop-up topic of a control and by the
// first full-text search, headless on the offscreen platform. Any crash, hang or runaway
// allocation is a finding.

#include "platform/application.h"
#include "platform/help.h"
#include "platform/window.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path g_book; // the folder "Orvalis" of the book lies in

void Write(const std::string &name, const uint8_t *data, size_t size) {
  std::ofstream(g_book / "Orvalis" / name, std::ios::binary)
      .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

platform::HelpRequest Request(unsigned command) {
  platform::HelpRequest r;
  r.command = command;
  r.file = (g_book / "Orvalis.chm").string();
  return r;
}

} // namespace

// fontconfig keeps its caches until the process ends (nothing of ours).
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static platform::Application app("OrvalisFuzz");
  char pattern[] = "/tmp/orv_fuzz_help_XXXXXX";
  if (!mkdtemp(pattern))
    std::abort();
  g_book = pattern;
  std::filesystem::create_directories(g_book / "Orvalis");
  const std::string index = "<h2>Inhalt</h2><a href=\"7692.html\">Seite</a>";
  Write("index.html", reinterpret_cast<const uint8_t *>(index.data()), index.size());
  std::atexit([] { std::filesystem::remove_all(g_book); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  platform::ShowHelp(Request(platform::HELP_QUIT)); // the book is read again
  for (const char *name : {"7692.html", "5004.html", "regeln.css", "bild.png"})
    Write(name, data, size);

  platform::HelpRequest page = Request(platform::HELP_CONTEXT);
  page.context = 7692;
  platform::ShowHelp(page);

  static platform::Window dialog;
  static platform::Window field(&dialog, 1115);
  platform::HelpRequest popup = Request(platform::HELP_CONTEXTMENU);
  popup.table = {{1115, 5004}, {0, 0}};
  popup.window = field.GetHandle();
  platform::ShowHelp(popup);

  platform::SearchHelp("seite");
  return 0;
}
