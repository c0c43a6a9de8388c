#pragma once
// A window whose image list holds a synthetic master and frames written as FITS files, with the
// transform injected into every frame, and helpers to answer the alignment dialogs.

#include "align/autoalign/res/auto_match_resources.h"
#include "align/stars/injected_transform.h"
#include "align/stars/synthetic_field.h"
#include "image/files/fits_writer.h"
#include "imagewin/align/auto_match_dialog.h"
#include "imagewin/view/image_window_fixture.h"
#include "stack/imagelist/image_list_entry.h"
#include "ui/files/cmnt_dialog.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace aligntest {

using namespace imagewintest;

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_autoalign_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

using ::Injected;
using ::RmsError;

inline const std::vector<Injected> &TwelveFrames() {
  static const std::vector<Injected> frames = {
      {12.5, -7.25, 0.3},  {-20.1, 3.6, -0.8}, {0.4, 0.2, 1.0},     {31.0, 17.75, -0.15},
      {-9.3, -25.6, 0.55}, {5.5, 5.5, -1.0},   {-14.2, 8.9, 0.05},  {22.6, -18.1, 0.7},
      {-3.3, 27.4, -0.45}, {17.9, 1.1, 0.9},   {-28.7, -4.4, -0.6}, {8.8, -12.2, 0.0},
  };
  return frames;
}

// Writes the master and the frames; the file names, the master first. The files whose place
// (the master's 0) topDown marks store their top row first and say ROWORDER = 'TOP-DOWN', as
// capture programs write them.
inline std::vector<std::string> WriteFrames(const Scratch &s, const std::vector<Injected> &frames,
                                            int w, int h, int stars = 160,
                                            const std::vector<bool> &topDown = {}) {
  const auto field = synth::RandomStars(stars, w, h, 17, 30);
  std::vector<std::string> names;
  const auto write = [&](const std::vector<synth::Star> &placed, uint32_t seed) {
    const std::string name = s.File("frame" + std::to_string(names.size()) + ".fits");
    const Arry image = synth::Render(w, h, placed, {1000, true, 0, seed});
    FitsWriteOptions o = CurrentFitsWriteOptions();
    o.flip = names.size() < topDown.size() && topDown[names.size()];
    EXPECT_EQ(WriteFitsRGB16(name.c_str(), image, false, FitsModeGrey, nullptr, &o), nullptr);
    names.push_back(name);
  };
  write(field, 1);
  for (size_t k = 0; k < frames.size(); ++k)
    write(synth::MapStars(field, w, h, w, h, [&](double &x, double &y) { frames[k].Map(x, y); }),
          static_cast<uint32_t>(k + 2));
  return names;
}

// Search settings for the synthetic fields.
inline void FieldSettings(AlignSettings &s) {
  s.detect.threshold = 3;
  s.detect.minDistance = 1;
}

// Every frame after the master counts as aligned (at the identity) and marked.
inline void MarkFramesAligned(ImageList &list) {
  for (int i = 1; i < list.Size(); ++i) {
    ImageListEntry &e = *list.Entry(i);
    e.mismatch = 1;
    e.SetMarked(true);
  }
}

// Tests on a window listing a master and frames of injected transforms, searched with the field
// settings.
class FramesWindowTest : public ImageWindowTest {
protected:
  BitmapView *WithFrames(const Scratch &scratch, const std::vector<Injected> &truth, int w = 800,
                         int h = 600, int stars = 160, const std::vector<bool> &topDown = {}) {
    const auto names = WriteFrames(scratch, truth, w, h, stars, topDown);
    BitmapView *v = OpenEmpty();
    if (!v)
      return nullptr;
    for (const std::string &n : names)
      v->List()->AppendEntry(n.c_str());
    v->StartList();
    FieldSettings(v->AutoAlignSettings());
    return v;
  }
};

} // namespace aligntest
