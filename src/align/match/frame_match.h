#pragma once
// Matching a frame's stars against the master's, with the one-line result texts of the alignment
// log. Storing a result in the image list's entries is the alignment job's (stack/job/align_job.h).

#include <cstdint>

class Arry;
class ImageList;
class NewStr;
class StarList;
struct AlignSettings;

// What the matching needs of the image window that owns the list and the master.
class FrameMatchHost {
public:
  virtual ~FrameMatchHost() = default;
  // The window's star list of the master image.
  virtual StarList &MasterStars() = 0;
  // The window's image-format word (bit 4 raw Bayer data, bits 5-6 Bayer phase).
  virtual int32_t ImageFormat() const = 0;
  // Whether the window shows an image of its own (not a list image).
  virtual bool HasOwnImage() const = 0;
  // The window's image list (the alignment job's StoreMasterStats writes its master entry).
  virtual ImageList *List() = 0;
};

// Searches the frame image with the settings' detection header and matches it against the
// master list (the host's when null). Null on success, else the message to show.
const char *MatchFrame(FrameMatchHost &host, StarList &frameList, const Arry &image,
                       AlignSettings &settings, StarList *masterList);

// The same for a frame whose stars were already searched (with the settings' detection header
// and the frame's format word), as the alignment job does when it reads frames ahead.
const char *MatchFoundStars(FrameMatchHost &host, StarList &frameList, AlignSettings &settings,
                            StarList *masterList);

// Appends the result text; true when the match counts as identified.
bool AppendMatchResult(NewStr &log, AlignSettings &settings, const char *message);

void AppendSelectionMark(NewStr &log, bool evaluated);
