#include "align/profile/line_profile.h"

#include <algorithm>

namespace {

// The channels one pass looks at: all enabled ones when pooled, else the current one.
int Channels(const ChannelSelect &s, int out[3], bool pooled) {
  int n = 0;
  for (int c = 0; c < 3; ++c)
    if (pooled ? s.enabled[c] != 0 : c == s.channel)
      out[n++] = c;
  return n;
}

// Sum and number of the values with a count over the given channels.
bool MeanOf(const std::vector<LineProfileRecord> &records, const int *channels, int n, float &out) {
  double sum = 0;
  uint64_t count = 0;
  for (const LineProfileRecord &r : records)
    for (int i = 0; i < n; ++i)
      if (r.count[channels[i]] != 0) {
        sum += r.value[channels[i]];
        ++count;
      }
  if (count == 0)
    return false;
  out = static_cast<float>(sum / static_cast<double>(count));
  return true;
}

} // namespace

void LineProfile::Average() {
  for (LineProfileRecord &r : records)
    for (int c = 0; c < 3; ++c)
      if (r.count[c] > 1)
        r.value[c] /= static_cast<int32_t>(r.count[c]);
}

int32_t LineProfile::Minimum(const ChannelSelect &select) const {
  int32_t result = 0;
  for (const LineProfileRecord &r : records)
    for (int c = 0; c < 3; ++c)
      if (select.enabled[c] && r.count[c] != 0)
        result = std::min(result, r.value[c]);
  return result;
}

bool LineProfile::Mean(const ChannelSelect &select, float &out) const {
  int channels[3];
  const int n = Channels(select, channels, select.together != 0);
  return n > 0 && MeanOf(records, channels, n, out);
}

void LineProfile::Normalise(const ChannelSelect &select) {
  Average();
  // One pool of all enabled channels, or each enabled channel on its own.
  int groups[3][3];
  int sizes[3] = {0, 0, 0};
  int groupCount = 0;
  if (select.together) {
    int channels[3];
    sizes[0] = Channels(select, channels, true);
    std::copy(channels, channels + 3, groups[0]);
    groupCount = sizes[0] > 0 ? 1 : 0;
  } else {
    for (int c = 0; c < 3; ++c)
      if (select.enabled[c]) {
        groups[groupCount][0] = c;
        sizes[groupCount++] = 1;
      }
  }
  for (int g = 0; g < groupCount; ++g) {
    float mean = 0;
    // A zero mean would turn every factor into an infinity: the channel is left as it is.
    if (!MeanOf(records, groups[g], sizes[g], mean) || mean == 0.0f)
      continue;
    for (LineProfileRecord &r : records)
      for (int i = 0; i < sizes[g]; ++i) {
        const int c = groups[g][i];
        if (r.count[c] != 0)
          r.SetFactor(c, static_cast<float>(r.value[c]) / mean);
      }
  }
}

bool LineProfileIter::Init(const Arry *image) {
  if (!Arr2DIter::Init(image))
    return false;
  selected = nullptr;
  index = nullptr;
  // Dimension 0 of an image is x: the number of columns; dimension 1 the rows.
  profiles[0].records.assign((mask & kRows) ? cursor[1].count : 0, LineProfileRecord{});
  profiles[1].records.assign((mask & kColumns) ? cursor[0].count : 0, LineProfileRecord{});
  return true;
}

bool LineProfileIter::Select(int k) {
  if (k < 0 || k > 1 || !(mask & (1u << k)))
    return false;
  selected = &profiles[k];
  index = k == 0 ? &cursor[1].index : &cursor[0].index;
  return true;
}
