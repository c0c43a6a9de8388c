/*
 * Writes the job's images to files, one written image per Step. Step moves the job's cursor,
 * Convert puts the entry alone into the job's accumulator, ConvertTargetName builds the path, and
 * Write scales the accumulator and saves it. Convert also leaves the file's note, grey flag and
 * row order in members that Write passes on, so Write needs a successful Convert of the same entry
 * before it. Step answers with the count so far, or -1 at the end, -2 when the user stops and -3
 * after a load error.
 */
#include "stack/convert/convert_job.h"

#include "image/decode/load_context.h"
#include "image/files/fits_writer.h"
#include "image/files/image_save.h"
#include "platform/messages.h"
#include "image/decode/row_decoder.h"
#include "stack/imagelist/image_list_entry.h"
#include "ui/progress/msg_box.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

using namespace platform;

namespace {

constexpr const char *kCaption = "Bild-Konvertierung wird ausgeführt:";
constexpr const char *kExists =
    "Eine Datei dieses Namens existiert bereits - bitte zuerst löschen!";
constexpr const char *kNotStored = "Die Datei konnte nicht gelesen werden!";
constexpr const char *kWriteCaption = "Fehler beim Schreiben:";
constexpr const char *kNotLoaded = "Das Bild konnte nicht geladen werden!";

// Offset of the file name part (after the last '/').
size_t NameStart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Offset of the extension's dot within the name part, or the path's length.
size_t ExtensionStart(std::string_view path) {
  const size_t name = NameStart(path);
  const size_t dot = path.rfind('.');
  // A dot left of the name belongs to a folder: in /data.old/m31 it is ignored and all of m31 is
  // the stem.
  return dot == std::string_view::npos || dot < name ? path.size() : dot;
}

bool FileExists(const std::string &path) {
  std::error_code ec;
  // The link itself is looked at, so a dangling link also counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

} // namespace

std::string ConvertTargetName(const char *target, const char *source, uint32_t frame) {
  const std::string_view t = target ? target : "", s = source ? source : "";
  const size_t sName = NameStart(s);
  std::string out(t.substr(0, NameStart(t)));
  out += s.substr(sName, ExtensionStart(s) - sName);
  if (frame != 0) {
    char suffix[16];
    // Four digits are a minimum: frame 12345 gives _12345, and the largest 32-bit value still fits
    // the buffer.
    std::snprintf(suffix, sizeof suffix, "_%04u", frame);
    out += suffix;
  }
  out += t.substr(ExtensionStart(t));
  return out;
}

CnvProgressDialog::CnvProgressDialog(Window *parent, ConvertJob *job, bool ownsJob)
    : ProgressDialog(parent, 0, kCaption), job_(job) {
  if (ownsJob)
    owned_.reset(job);
  const int total = job->CountImages();
  SetFormat("%%d von %d Bildern konvertiert", total);
  SetRange(0, total);
  job->Rewind();
}

CnvProgressDialog::~CnvProgressDialog() = default;

void CnvProgressDialog::Destroy(int code) {
  ProgressDialog::Destroy(code);
  // Deleted once the window is gone, also when the dialog itself lives on.
  owned_.reset();
}

bool CnvProgressDialog::Convert(ImageListEntry &e) {
  ConvertJob &job = *job_;
  const bool loaded = job.LoadCurrent();
  if (loaded) {
    ImageFileIter &it = *job.Loader();
    WorkImage &w = job.accumulator;
    // Without the sub-field option the accumulator takes each file's own size, so images of
    // different sizes can follow one another.
    if (!(job.Options() & StackOptSubField)) {
      int32_t fw = 0, fh = 0;
      it.SourceSize(fw, fh);
      w.Allocate(static_cast<uint32_t>(fw), static_cast<uint32_t>(fh), w.scale);
    }
    w.Clear(false);
    // A copy with its alignment reset, so that the image is added unshifted and unrotated while
    // the list's entry keeps its values.
    ImageListEntry plain;
    plain.CopyHeader(e);
    plain.alignment.Reset();
    plain.alignment.transform.order = PolyTransform::KindNone;
    if (job.AddCalibrated(w, plain, static_cast<uint16_t>(job.backgroundLimit)) && !job.ErrorText())
      w.Normalize(job.zeroOffset, 1.0);
    comment_.Take(it.note);
    grey_ = job.LoadedFrameIsGrey(e);
    rowsTopDown_ = (it.format & ImgFmtRowsTopDown) != 0;
  }
  // Adding can fail after a good load, so the error text counts in both cases; kNotLoaded is shown
  // when a failed load gave none.
  if (const char *error = job.ErrorText(); error || !loaded) {
    FileErrorBox(this, e.name.c_str(), error ? error : kNotLoaded, nullptr, 0);
    return false;
  }
  return true;
}

const char *CnvProgressDialog::Write(const std::string &path) {
  if (FileExists(path))
    return kExists;
  ConvertJob &job = *job_;
  WorkImage &w = job.accumulator;
  Arry image;
  if (!w.StoreScaled(0, 1.0, &image))
    return kNotStored;
  const int32_t mode = w.decoder.mode;
  int rawMode = !(mode & RdRawDisabled) ? 0 : (mode & RdOption20) ? 1 : 3;
  // A grey frame stays grey: one plane, not three equal ones.
  if (rawMode == 0 && grey_)
    rawMode = FitsModeGrey;
  return SaveImageFile(job.format, path.c_str(), image, false, job.jpegQuality, rawMode,
                       comment_.text, rowsTopDown_);
}

int32_t CnvProgressDialog::Step() {
  if (converted_ == 0)
    HideButton(0);
  ConvertJob &job = *job_;
  bool advance = true;
  for (;;) {
    // A retry keeps the cursor, and the image is then loaded anew, not just written again.
    if (advance && !job.Advance(false, 1))
      return -1;
    advance = true;
    ImageListEntry &e = *job.CurrentEntry();
    // Read errors pause; going on continues with the next image.
    if (!Convert(e))
      return -3;
    const std::string path =
        ConvertTargetName(job.target.text, e.name.c_str(), static_cast<uint32_t>(e.frame));
    const char *message = Write(path);
    // Ignored images are not counted, so the last count can stay below the total.
    if (!message)
      return ++converted_;
    char text[4096];
    std::snprintf(text, sizeof text, "%s :\n\n%s", path.c_str(), message);
    switch (MsgBoxEx(this, 0, text, kWriteCaption, MB_ABORTRETRYIGNORE | MB_ICONWARNING)) {
    case IDRETRY:
      advance = false; // the same image again
      break;
    case IDIGNORE:
      break;
    default:
      return -2;
    }
  }
}
