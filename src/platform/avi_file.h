#pragma once
// Reading the streams of RIFF AVI files: AVI 1.0 with its idx1 index and OpenDML files that
// continue in AVIX parts with two-level indexes (indx / ix##). A file without a usable index
// is walked chunk by chunk. Every size and offset from the file is checked against the file.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace platform {

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t kStreamTypeVideo = MakeFourCC('v', 'i', 'd', 's');

struct AviRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The stream header (strh) as far as it is used.
struct AviStreamInfo {
  uint32_t type = 0;
  uint32_t handler = 0;
  uint32_t flags = 0;
  uint32_t scale = 0;
  uint32_t rate = 0;
  uint32_t start = 0;
  uint32_t length = 0; // as the header states it; Length() counts what the file holds
  uint32_t suggestedBufferSize = 0;
  uint32_t sampleSize = 0;
  AviRect frame; // the header's frame rectangle, or the bitmap size when that is empty
};

struct AviSample {
  uint64_t offset = 0; // of the data, behind the chunk header
  uint32_t size = 0;
  bool key = true;
};

class AviStream {
public:
  ~AviStream();
  AviStream(const AviStream &) = delete;
  AviStream &operator=(const AviStream &) = delete;

  enum OpenResult { Opened, CannotOpen, NotAvi, NoStream };

  // The first stream of the given type (kStreamTypeVideo) of the open file, which the stream
  // takes over (closed with it); null with the reason (CannotOpen for a null file). Files are
  // opened by the caller, so that only a regular file is read.
  static std::unique_ptr<AviStream> OpenFromStdio(std::FILE *file, uint32_t type,
                                                  OpenResult *why = nullptr);

  // Samples (frames) the file holds for the stream.
  int32_t Length() const { return static_cast<int32_t>(samples.size()); }
  const AviStreamInfo &Info() const { return info; }
  // The stream format (strf), for video a bitmap info header and its colour table.
  const std::vector<uint8_t> &Format() const { return format; }
  int32_t StreamNumber() const { return number; }

  // The first key frame at or after pos; -1 when there is none.
  int32_t FindNextKeyFrame(int32_t pos) const;
  bool IsKeyFrame(int32_t n) const { return n >= 0 && n < Length() && samples[n].key; }
  // The last sample at or before n that holds data (an empty sample is a dropped frame); -1
  // when there is none.
  int32_t LastSampleWithData(int32_t n) const;
  const AviSample *Sample(int32_t n) const {
    return n >= 0 && n < Length() ? &samples[n] : nullptr;
  }
  // The data of sample n; false when it cannot be read.
  bool ReadSample(int32_t n, std::vector<uint8_t> &data) const;
  uint64_t FileSize() const { return fileSize; }

private:
  AviStream() = default;
  struct Parser;

  std::FILE *file = nullptr;
  uint64_t fileSize = 0;
  int32_t number = -1;
  AviStreamInfo info;
  std::vector<uint8_t> format;
  std::vector<AviSample> samples;
  std::vector<int32_t> keyFrames; // sample numbers of the key frames, ascending
  std::vector<int32_t> withData;  // sample numbers of the samples that hold data, ascending
};

} // namespace platform
