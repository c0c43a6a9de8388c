// AVI frames in the load context, on the AVI layer of the platform.

#include "image/video/avi_frames.h"

#include "base/datafile/file_handles.h"
#include "image/decode/load_context.h"
#include "image/video/mjpeg_decompressor.h"
#include "platform/avi_decompress.h"
#include "platform/avi_file.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Lets the context own a platform stream through its general reader type. StreamOf casts back and
// gives null when the slot is empty or holds another kind.
struct AviStreamReader : OpenImageReader {
  std::unique_ptr<platform::AviStream> stream;
};

struct AviDecoderReader : OpenImageReader {
  std::unique_ptr<platform::AviFrameDecoder> decoder;
};

platform::AviStream *StreamOf(ImageFileIter *it) {
  auto *r = dynamic_cast<AviStreamReader *>(it->aviStream.get());
  return r ? r->stream.get() : nullptr;
}

platform::AviFrameDecoder *DecoderOf(ImageFileIter *it) {
  auto *r = dynamic_cast<AviDecoderReader *>(it->aviDecoder.get());
  return r ? r->decoder.get() : nullptr;
}

// The video library of the process: the decompressors beyond the built-in formats.
void InitVideoLibrary() { InstallMjpegDecompressor(); }

} // namespace

bool OpenAviStream(const char *name, ImageFileIter *it) {
  if (!it)
    return false;
  it->SetError(nullptr);
  InitVideoLibrary();
  // Whatever was open is closed first, so a failed open leaves no earlier video behind.
  CloseAvi(it);
  auto stream =
      platform::AviStream::OpenFromStdio(OpenReadStream(name), platform::kStreamTypeVideo);
  if (!stream) {
    it->SetError(kAviTextNoStream);
    return false;
  }
  auto reader = std::make_unique<AviStreamReader>();
  reader->stream = std::move(stream);
  // Stays valid after the move below, which transfers the owning pointer and not the stream
  // itself.
  const platform::AviStream &s = *reader->stream;
  it->aviStream = std::move(reader);
  it->aviDecoder.reset();
  it->aviFrameCount = s.Length();
  if (it->aviFrameCount > 0) {
    platform::AviBitmapHeader h;
    const bool read = platform::AviBitmapHeader::Parse(s.Format().data(), s.Format().size(), h);
    // Up to 8 bits per pixel counts as one channel; deeper formats and unreadable headers count as
    // three.
    it->channels = !read || h.bitCount > 8 ? 3 : 1;
    it->bitsPerSample = 8;
  } else {
    it->SetError(kAviTextNoFrames);
  }
  return true;
}

bool OpenAviDecoder(ImageFileIter *it, bool infoOnly) {
  if (!it)
    return false;
  // An open decoder is reused as it is, so ReadAviFrame can call this for every frame at little
  // cost.
  if (DecoderOf(it))
    return true;
  platform::AviStream *s = StreamOf(it);
  if (!s) {
    it->SetError(kAviTextNoAccess);
    return false;
  }
  const platform::AviRect &r = s->Info().frame;
  // The edges may come in either order, hence the absolute values.
  it->width = std::abs(r.right - r.left);
  it->height = std::abs(r.bottom - r.top);
  // Stopping here lets a video be described even when no decompressor for it can be opened.
  if (infoOnly)
    return true;
  std::string why;
  auto decoder = platform::AviFrameDecoder::Open(*s, &why);
  if (!decoder) {
    std::string text = kAviTextCannotDecode;
    if (!why.empty())
      text += "\n\n" + why;
    it->SetError(text.c_str());
    return false;
  }
  auto reader = std::make_unique<AviDecoderReader>();
  reader->decoder = std::move(decoder);
  it->aviDecoder = std::move(reader);
  return true;
}

bool ReadAviFrame(int32_t n, ImageFileIter *it) {
  if (!OpenAviDecoder(it, false))
    return false;
  it->aviFrame = DecoderOf(it)->GetFrame(n);
  if (!it->aviFrame) {
    it->SetError(kAviTextCannotReadFrame);
    return false;
  }
  return true;
}

void CloseAvi(ImageFileIter *it) {
  if (!it)
    return;
  // The frame comes from the decoder, so the pointer is cleared before the decoder goes.
  it->aviFrame = nullptr;
  it->aviDecoder.reset();
  it->aviStream.reset();
}

bool OpenAviFrame(const char *name, int32_t n, ImageFileIter *it) {
  if (!OpenAviStream(name, it))
    return false;
  if (!OpenAviDecoder(it, false) || !ReadAviFrame(n, it)) {
    CloseAvi(it);
    return false;
  }
  return true;
}

bool OpenAviInfo(const char *name, ImageFileIter *it) {
  if (!OpenAviStream(name, it))
    return false;
  if (!OpenAviDecoder(it, true)) {
    CloseAvi(it);
    return false;
  }
  return true;
}

bool AviInfo(ImageFileIter *it) {
  if (!it)
    return false;
  it->SetError(nullptr);
  return OpenAviDecoder(it, true);
}

// Works on a stream of its own and touches no load context. The list is left unchanged when there
// are no frames.
int32_t CountAviFrames(const char *name, std::vector<int32_t> *list) {
  InitVideoLibrary();
  auto s = platform::AviStream::OpenFromStdio(OpenReadStream(name), platform::kStreamTypeVideo);
  if (!s)
    return 0;
  const int32_t n = std::max(0, s->Length());
  if (n > 0 && list) {
    // Entry 0 is a placeholder that receives the count at the end: key frames 0, 30 and 60 give
    // {3, 0, 30, 60}.
    list->assign(1, 0);
    int32_t pos = 0;
    while (pos < n) {
      const int32_t key = s->FindNextKeyFrame(pos);
      if (key < 0 || key >= n)
        break;
      list->push_back(key);
      // Searching on from key + 1 keeps the same key frame from being found again, so the loop
      // ends.
      pos = key + 1;
    }
    (*list)[0] = static_cast<int32_t>(list->size() - 1);
  }
  return n;
}

bool LoadVideoFrame(ImageFileIter &it, const char *name, int32_t frame) {
  it.format = ImgFmtAvi;
  bool ok;
  // The open video is reused only with a decoder present. After ReadVideoInfo there is a stream
  // but no decoder, so the first frame takes the full path and opens the file again.
  if (DecoderOf(&it) && it.source == SrcVideoFrame && it.KeepsOpenFile(name)) {
    ok = ReadAviFrame(frame, &it);
  } else {
    it.ReleaseSource();
    // Taken before opening, so the stamp cannot describe a later state of the file than the one
    // opened.
    const FileStamp stamp = FileStamp::Of(name);
    ok = OpenAviFrame(name, frame, &it);
    if (ok) {
      it.source = SrcVideoFrame;
      it.sixteenBit = 0;
      it.KeepOpenFile(name, stamp);
    }
  }
  // Runs after a failure too, so the iterator does not keep its old position.
  it.RestartIter();
  return ok;
}

bool ReadVideoInfo(ImageFileIter &it, const char *name) {
  bool ok;
  if (it.source == SrcVideoFrame && it.KeepsOpenFile(name)) {
    ok = AviInfo(&it);
  } else {
    it.ReleaseSource();
    const FileStamp stamp = FileStamp::Of(name);
    ok = OpenAviInfo(name, &it);
    if (ok) {
      it.source = SrcVideoFrame;
      it.KeepOpenFile(name, stamp);
    }
  }
  if (ok)
    it.format = ImgFmtAvi;
  // A stream without frames opens successfully but leaves a message, and that makes the
  // description fail here.
  return ok && !it.HasMessage();
}
