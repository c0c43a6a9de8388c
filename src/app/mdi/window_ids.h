#pragma once
// Window ids of the client area: every kind of child window draws its ids from a range of its
// own, so an id tells the kind (command files address windows by id, projects store ids, and the
// toolbars and recent-file lists are chosen by the kind).

#include <cstdint>

enum class WindowKind : int {
  DataView = 0,           // 100-5098
  Plot = 1,               // 15302-20301
  DataGrid = 2,           // 5102-5201
  Editor = 3,             // 5202-5301
  Optics = 4,             // 5302-10301 (kept in ids and projects, not creatable)
  Fit = 5,                // 10302-15301
  CommandWindow = 6,      // 5099, 5100
  ProjectDescription = 7, // 5101
  Image = 8,              // 20302-25301
  Other = 9,              // every other id
};

inline constexpr int kWindowKindCount = 10;
// The recent-list group of the project list.
inline constexpr int kProjectMruGroup = 7;

WindowKind WindowKindOfId(int32_t id);
// The first id of the range the id lies in; 0 for kind Other.
int32_t WindowIdBase(int32_t id);
// How many ids the kind's range holds (0 for Other): no more windows of it can exist at once.
int32_t WindowKindIdCount(WindowKind kind);
// The kind's bit for window queries (1 << kind).
uint32_t WindowKindMask(int32_t id);
// The recent-list group of the id's kind, -1 for a kind without recent lists.
int MruGroupOfId(int32_t id);

// Draws a new id from counter: a counter at the top of its range is first set back to the
// range's base, then it is incremented and its new value is the id.
int32_t NewWindowId(int32_t &counter);

namespace platform {
class MdiClient;
}
// NewWindowId, passing over ids that windows of client hold, so that a project saved later never
// holds one id twice (its reader refuses that); when every id of the range is held, the drawn
// id is taken as it is.
int32_t NewWindowIdIn(const platform::MdiClient *client, int32_t &counter);

// The counters of the main client, one per kind with a range of several ids; each holds the last
// id given out.
struct WindowIdCounters {
  int32_t dataView = 100;
  int32_t plot = 15302;
  int32_t dataGrid = 5102;
  int32_t editor = 5202;
  int32_t optics = 5302;
  int32_t fit = 10302;
  int32_t image = 20302;

  // The counter of kind, nullptr for the kinds with a single id and for Other.
  int32_t *For(WindowKind kind);
};

// The counter of constructors given none; starts at 25302.
int32_t &FallbackWindowIdCounter();
