// Readers that open a file by name take regular files only: a FIFO without a writer or a link
// to a device is refused at once, never opened (which would block) nor read without end.

#include "image/decode/load_context.h"
#include "image/files/tiff_reader.h"
#include "image/video/avi_frames.h"
#include "image/video/mlv_reader.h"

#include "image_files_fixture.h"
#include "support/child_limits.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// Runs five readers on each of the two names, ten calls in one child process. The child returns
// true only if every call is refused, so a block or an endless read can end the child but not the
// test program.
TEST(ReadersByName, RefuseAFifoAndADeviceAtOnce) {
  ScratchDir dir;
  const std::string fifo = dir.File("rohr.mlv"), zero = dir.File("null.mlv");
  // Both special files must exist. Otherwise the readers would merely refuse a missing name and
  // the cases below would prove nothing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), ([&] {
                            alarm(10); // ends the child should an open block
                            struct Case {
                              const char *what;
                              // True means refused. Each lambda turns its reader's own failure
                              // sign into that: no frames counted, false, a non-null result from
                              // Open, or a negative result. They capture nothing, so they convert
                              // to plain function pointers.
                              bool (*refused)(const char *name);
                            } cases[] = {
                                {"AVI-Bilder zählen",
                                 [](const char *n) {
                                   std::vector<int32_t> keys;
                                   return CountAviFrames(n, &keys) == 0;
                                 }},
                                {"AVI öffnen",
                                 [](const char *n) {
                                   ImageFileIter it(nullptr, nullptr);
                                   return !OpenAviStream(n, &it);
                                 }},
                                {"MLV öffnen",
                                 [](const char *n) {
                                   MlvReader r;
                                   return r.Open(n, 0, nullptr) != nullptr;
                                 }},
                                {"TIFF prüfen", [](const char *n) { return !IsReadableTiff(n); }},
                                {"TIFF lesen",
                                 [](const char *n) {
                                   ImageFileIter it(nullptr, nullptr);
                                   return ReadTiffImage(n, -1, true, &it, true) < 0;
                                 }},
                            };
                            // The first call that is not refused ends the loops, so the cases
                            // after it are not run.
                            for (const std::string &name : {fifo, zero})
                              for (const Case &c : cases)
                                if (!c.refused(name.c_str())) {
                                  // The returned false does not tell which case failed, so the
                                  // reader and the file are printed first.
                                  std::fprintf(stderr, "%s: %s\n", c.what, name.c_str());
                                  return false;
                                }
                            return true;
                          }));
}

} // namespace
