#include "imagewin/tools/image_tools.h"

#include "app/mdi/dmdi_child.h"
#include "imagewin/view/bitmap_view.h"
#include "ui/settings/ini_import.h"
#include "ui/shell/child_messages.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr ImageTool kTools[] = {
    {18471, "Bild-Lupe.qcm"},
    {18472, "Flatkombination.qcm"},
    {18473, "Pattern-Noise.qcm"},
    {18474, "GraXpert.qcm"},
    {18480, "Rejection-Inspector.qcm"},
    {18481, "RGB-Align.qcm"},
    {18482, "Bild-Schnitte.qcm"},
    {18483, "CalibRGB.qcm"},
    {18484, "Digitize.qcm"},
    {18485, "BadPixel.qcm"},
    {18486, "CameraTemp.qcm"},
    {18487, "Noise.qcm"},
    {18488, "ColorExport.qcm"},
    {18489, "BgndColor.qcm"},
    {18490, "Raw-Histo.qcm"},
    {18491, "Raw-Statistik.qcm"},
    {18492, "RAW-Gain.qcm"},
    {18493, "Oiii-Aufbereitung.qcm"},
    {18494, nullptr},
    {18495, "Blink.qcm"},
    {18496, "Streifenkorrektur.qcm"},
    {18497, "Starnet.qcm"},
    {18498, "Raw-Fourier.qcm"},
    {18499, "Eckenmosaik.qcm"},
};

constexpr const char *kToolFolder = "tools/";

// Paths handed out once stay where they are: a posted message may still point at one.
const char *KeepForever(std::string path) {
  static std::mutex guard;
  static std::set<std::string> kept;
  std::lock_guard lock(guard);
  return kept.insert(std::move(path)).first->c_str();
}

} // namespace

std::span<const ImageTool> ImageTools() { return kTools; }

const char *ImageToolFile(int id) {
  for (const ImageTool &t : kTools)
    if (t.id == id)
      return t.file;
  return nullptr;
}

const char *ImageToolPath(int id) {
  const char *file = ImageToolFile(id);
  if (!file)
    return nullptr;
  std::string holder;
  const char *path = WindowsDirPath(holder, (std::string(kToolFolder) + file).c_str());
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(path, ec))
    return nullptr;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? nullptr : KeepForever(full.lexically_normal().string());
}

void BitmapView::RunImageTool(int id) {
  // Only the tool folder's own file runs under a tool's name: a bare name would be looked up in
  // the current folder first, where any downloaded file of that name would take its place. A
  // missing tool lets the command window ask for the file.
  if (platform::Window *main = DMDIChild::MainClient())
    main->PostMessage(kMsgRunCommandFile, 0, reinterpret_cast<platform::LParam>(ImageToolPath(id)));
}
