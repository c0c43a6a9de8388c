// Reading a project file into the main client, after the current state was closed.

#include "app/project/project_writer.h"

#include "app/client/brelix.h"
#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_kinds.h"
#include "app/project/project_records.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "platform/application.h"
#include "platform/settings_store.h"
#include "script/saved_variables.h"
#include "script/script_context.h"
#include "ui/files/recent_lists.h"
#include "ui/shell/child_messages.h"

#include <set>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr const char kLoading[] = "Projekt wird geladen ";
constexpr const char kNoOptics[] = "In Brelix sind keine Optik-Funktionen verfügbar!";
constexpr const char kNotRestored[] = "Ein Fenster des Projekts konnte nicht geöffnet werden!";
constexpr const char kRule[] = "\n---------------------------------\n";

// Holds a text for the window record being read. Only the pointer is stored, so the text must stay
// valid until ReadWindow has returned it and it has been shown.
const char *g_restoreError = nullptr;

// Without an application or a main window this does nothing. The loader passes null between the
// window groups and at its end, and kLoading after each window.
void StatusText(const char *text) {
  Application *app = Application::Current();
  if (Window *main = app ? app->GetMainWindow() : nullptr)
    main->SendMessage(kMsgStatusText, 2, reinterpret_cast<LParam>(text));
}

// Looks for the type from the given entry on and makes the hit the current one. A miss leaves the
// current entry where it was.
bool SeekFrom(xdfile &file, uint16_t type, uint32_t from) {
  const int32_t at = file.FindEntryFrom(type, from);
  if (at < 0)
    return false;
  file.SetCurrentEntry(static_cast<uint32_t>(at));
  return true;
}

// The next entry of type with aux from the current one on.
bool SeekTagged(xdfile &file, uint16_t type, uint16_t aux) {
  // The last entry is included, and the first free entry ends the search early. As with SeekFrom,
  // a miss does not move the current entry.
  for (uint32_t i = file.CurrentEntry(); i <= file.LastEntry(); ++i) {
    const XdfEntry e = file.Entry(i);
    if (e.type == XDF_FREE)
      break;
    if (e.type == type && e.aux == aux) {
      file.SetCurrentEntry(i);
      return true;
    }
  }
  return false;
}

// Searches from entry 0, so it does not depend on the current position and can run twice: once for
// CheckProjectHeader and again when the loader starts.
const char *ReadHeader(xdfile &file, ProjectHeader &h) {
  const int32_t at = file.FindEntry(0, XDF_APP_PROJECT);
  if (at < 0)
    return kNoProjectText;
  if (const char *text = file.SeekEntry(at, XDF_APP_PROJECT))
    return text;
  unsigned char bytes[ProjectHeader::kSize];
  if (DataFileError code = file.ReadCode(bytes, sizeof bytes))
    return file.ErrorText(code);
  h.Read(bytes);
  if (h.tag != ProjectHeader::kTag && h.tag != ProjectHeader::kTagAlt)
    return file.ErrorText(DFE_UNKNOWN_TYPE);
  // The loader reads onward from the current entry, and its first steps count from the header, so
  // the position is set here explicitly.
  file.SetCurrentEntry(static_cast<uint32_t>(at));
  return nullptr;
}

} // namespace

// Meant to be called from within a window's readRecord. ReadWindow clears the text before each
// call and uses it only when that call fails.
void SetProjectRestoreError(const char *text) { g_restoreError = text; }

const char *CheckProjectHeader(xdfile &file, uint32_t &format) {
  ProjectHeader h;
  if (const char *text = ReadHeader(file, h))
    return text;
  const uint32_t stamp = file.ContentStamp();
  // The low byte of the stamp is the format number: kProjectStampBase plus 3 gives 3. A stamp with
  // another base is taken as the current format, so it never triggers the question about newer
  // versions.
  format = (stamp & 0xFFFFFF00u) == kProjectStampBase ? stamp & 0xFF : kProjectFormat;
  return nullptr;
}

class ProjectLoader {
public:
  ProjectLoader(Brelix &client, xdfile &file) : c(client), f(file) {}

  // The sections share one position in the file, so their order here must match the order in which
  // they were written. The first error skips the later reading steps, but the settings, the
  // stacking order and the loading flag are still put in order before it is returned.
  const char *Run() {
    ProjectHeader h;
    if (const char *text = ReadHeader(f, h))
      return text;
    RestoreHeader(h);
    const char *error = nullptr;
    if (h.flags & ProjectHeader::HasDescription)
      error = ReadDescription();
    if (!error)
      error = ReadDataSets(h);
    // Comes after the data sets because it selects one of them, and before the windows, which are
    // then built with the project's current layer and palette in place.
    RestoreCurrents(h);
    // While this is set, SaveProject in mode 2 refuses to write, since the windows are only partly
    // restored.
    c.projectLoading_ = true;
    if (!error)
      error = ReadWindows(h);
    // The layer's order and windows come back also after an error.
    c.layers.RestoreStackingOrder(nullptr);
    if (!error)
      error = Finish(h);
    c.projectLoading_ = false;
    StatusText(nullptr);
    return error;
  }

private:
  void RestoreHeader(const ProjectHeader &h) {
    for (int i = 0; i < 7; ++i) {
      const WindowKind kind = kProjectCounterOrder[i];
      // A kind that is not in the mask keeps the client's present counter.
      if (!(h.kindsMask & (1u << static_cast<int>(kind))))
        continue;
      const int32_t base = WindowKindBase(kind);
      // The file holds the distance from the kind's base. Adding it unsigned makes a damaged value
      // wrap around instead of overflowing; the range checks below then catch it.
      int32_t value =
          static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(h.counters[i]));
      // A plot counter is accepted from 15302 to 20300, and anything else becomes 15312: 15301 and
      // 20301 both end there.
      if (kind == WindowKind::Plot) {
        // Plots have a rule of their own.
        if (value < 15302 || value > 20300)
          value = 15312;
      } else if (WindowKindOfId(value) != kind) {
        // A counter that left its range starts again at the base.
        value = base;
      }
      *c.windowIds.For(kind) = value;
    }
  }

  const char *ReadDescription() {
    if (!SeekFrom(f, XDF_RTF, f.CurrentEntry() + 1))
      return f.ErrorText(DFE_UNKNOWN_OBJECT);
    return f.ReadBlockChain(-1, XDF_RTF, c.description);
  }

  const char *ReadDataSets(const ProjectHeader &h) {
    // Steps off the header, or off the position the description left, to the first data set.
    f.SetCurrentEntry(f.CurrentEntry() + 1);
    int32_t highest = -1;
    for (uint32_t k = 0; k < h.dataSetCount; ++k) {
      // The start value lies below every index, so an entry that fails before it names its target
      // does not move highest.
      int32_t target = -2;
      const char *text = c.ReadDataSetEntry(f, -1, target, false);
      if (target > highest) {
        // Walked along the list: a lookup per index would cost the square of a large index.
        BrelixData *set = c.DataSet(highest + 1);
        // Indexes the file leaves out are emptied, so no data of the previous project survives in
        // them. With highest at 1 and a target of 4, the sets 2 and 3 are reset. This happens
        // before the error is returned, so it holds for a damaged file too.
        for (int32_t i = highest + 1; i < target && set; ++i, set = set->next)
          set->Reset();
        highest = target;
      }
      if (text)
        return text;
    }
    // A project without data sets still leaves set 0, emptied, since highest becomes 0 and the
    // deletion below starts at 1.
    if (highest < 0) {
      if (BrelixData *set = c.DataSet(0))
        set->Reset();
      highest = 0;
    }
    const int32_t n = static_cast<int32_t>(c.DataSetCount());
    // Removes what the client had beyond the project's last set: with 10 sets and highest at 4,
    // the five from index 5 on go.
    if (highest + 1 < n)
      c.DeleteDataSets(highest + 1, n - highest - 1);
    return nullptr;
  }

  void RestoreCurrents(const ProjectHeader &h) {
    // An index the client cannot activate falls back to the first set.
    if (!c.SetActiveDataSet(static_cast<int>(h.currentDataSet)))
      c.SetActiveDataSet(0);
    c.nextLoadTarget = h.nextLoadTarget;
    // Stored relative to the first plot number: 3 stands for window 15305. The layer below must
    // lie between 0 and 9, or layer 0 is taken.
    c.SetCurrentWindowNumber(15302 + h.currentPlot);
    c.SetCurrentLayer(h.currentLayer <= 9 ? static_cast<int>(h.currentLayer) : 0);
    // A header of version 0 leaves the client's palette as it is.
    if (h.version >= 1) {
      ColorPalette colours;
      for (int i = 0; i < 16; ++i)
        colours.colors[i] = h.palette[i];
      c.SetClientPalette(colours);
    }
  }

  const char *ReadWindow(int slot) {
    const uint32_t from = f.CurrentEntry();
    if (!SeekFrom(f, XDF_APP_VIEW, from))
      return f.ErrorText(DFE_UNKNOWN_OBJECT);
    const uint32_t at = f.CurrentEntry();
    if (const char *text = f.SeekEntry(-1, XDF_APP_VIEW))
      return text;
    unsigned char bytes[ProjectWindowRecord::kSize];
    if (DataFileError code = f.ReadCode(bytes, sizeof bytes))
      return f.ErrorText(code);
    ProjectWindowRecord r;
    r.Read(bytes);
    // The record must be one, of its slot's kind, with an id of that kind that no window of
    // the project holds yet (the open windows went before the project was read).
    const WindowKind kind = SlotKind(slot);
    // The insert stands last so that an id is entered only after tag and kind have passed. A
    // second record with the same id makes the insert fail and is refused as damage.
    if (r.tag != ProjectWindowRecord::kTag || kind == WindowKind::Other ||
        r.kind != static_cast<uint16_t>(kind) || WindowKindOfId(r.WindowId()) != kind ||
        !ids.insert(r.WindowId()).second)
      return f.ErrorText(DFE_UNKNOWN_TYPE);
    // A saveVersion other than 0 puts the window's reader on the entry after the record; with 0 it
    // starts on the record itself.
    f.SetCurrentEntry(r.saveVersion != 0 ? at + 1 : at);
    // Cleared before readRecord sees the record, so the saved style alone does not make a window
    // visible while the project is being built.
    r.style &= ~WS_VISIBLE;
    if (kind == WindowKind::Optics)
      return kNoOptics;
    const WindowKindEntry *entry = FindWindowKind(kind);
    // A kind without a reader is counted and passed over, unlike optics above, which ends the
    // loading with an error.
    if (!entry || !entry->readRecord) {
      ++skipped;
    } else {
      // Cleared first, so that a text left by an earlier window is not reported for this one.
      g_restoreError = nullptr;
      if (!entry->readRecord(c, r, f))
        return g_restoreError ? g_restoreError : kNotRestored;
    }
    // The next record lies after this one and after what its window read.
    const uint32_t next = f.CurrentEntry() > at + 1 ? f.CurrentEntry() : at + 1;
    f.SetCurrentEntry(next);
    StatusText(kLoading);
    return nullptr;
  }

  // The bound keeps the table access valid; a slot beyond it yields Other, which ReadWindow
  // refuses.
  static WindowKind SlotKind(int slot) {
    return slot < 9 ? kProjectSaveOrder[slot] : WindowKind::Other;
  }

  // The count is used only if the mask names the kind; otherwise it is taken as 0, whatever the
  // header holds.
  static uint16_t SlotCount(const ProjectHeader &h, int slot) {
    return (h.kindsMask & (1u << static_cast<int>(SlotKind(slot)))) ? h.windowCounts[slot] : 0;
  }

  const char *ReadWindows(const ProjectHeader &h) {
    // A kind cannot hold more windows than its range has ids: a count beyond that is damage,
    // refused before any window is built.
    for (int slot = 0; slot < kProjectSaveSlots; ++slot)
      if (SlotCount(h, slot) > WindowKindIdCount(SlotKind(slot)))
        return f.ErrorText(DFE_UNKNOWN_TYPE);
    // Starts only after all slots have passed the check above, so a bad count in the last slot is
    // found before the first window exists.
    for (int slot = 0; slot < kProjectSaveSlots; ++slot) {
      StatusText(nullptr);
      const uint16_t count = SlotCount(h, slot);
      for (uint16_t k = 0; k < count; ++k)
        if (const char *text = ReadWindow(slot))
          return text;
    }
    return nullptr;
  }

  const char *Finish(const ProjectHeader &h) {
    // Variables, recent lists, tool buttons and layer names are searched forward from the current
    // entry or read at it, so these blocks cannot be swapped without changing the writer too.
    if (h.flags & ProjectHeader::HasVariables) {
      NewStr note;
      if (const char *text = RestoreVariables(-1, f, note, &ScriptEnv::Default()))
        return text;
      if (note.text && *note.text)
        c.PrintToCommandWindow((std::string(kRule) + note.text + kRule).c_str());
    }
    if (h.dialogPosition != kNoDialogPosition)
      c.ModelessDialog(0, 2, h.dialogPosition);
    if (const char *text = ReadRecentLists(h))
      return text;
    if (h.toolButtons) {
      // Inactive until the person allows the project's commands (the opener asks).
      const char *text = ReadToolButtons(h);
      // Done before the error check: buttons from a list that broke off halfway must not stay
      // active either.
      c.toolButtons.list.SetAllInactive(true);
      if (text)
        return text;
      c.PostToolButtonsChanged();
    }
    // The version alone is not enough; the mark must also be there, or the layer names are not
    // looked for.
    if (h.version >= 2 && h.layerNamesMark == kLayerNamesMark) {
      if (!SeekFrom(f, XDF_LAYER_NAMES, f.CurrentEntry()))
        return f.ErrorText(DFE_UNKNOWN_OBJECT);
      NewStr block;
      if (const char *text = f.ReadBlob(-1, XDF_LAYER_NAMES, block))
        return text;
      c.layers.SetNamesBlock(reinterpret_cast<const uint8_t *>(block.text), block.size);
      c.layers.UpdateLayerMenu(c.GetActiveChild(), true);
    }
    return nullptr;
  }

  const char *ReadRecentLists(const ProjectHeader &h) {
    RecentLists &recent = RecentLists::Instance();
    // Every list goes back in one rewrite of the settings file, not one per list.
    const platform::SettingsStore::Batch settings;
    for (int g = 0; g < 7; ++g) {
      // Each group has its own flag bit, and a group without it keeps the client's present lists.
      if (!(h.flags & (1u << (ProjectHeader::RecentBase + g))))
        continue;
      for (int which = 0; which < 2; ++which) {
        // The aux number identifies the list: group 3 has its files under 17706 and its
        // directories under 17707. A flagged group that lacks either list is an error.
        if (!SeekTagged(f, XDF_STRINGS, static_cast<uint16_t>(17700 + 2 * g + which)))
          return f.ErrorText(DFE_UNKNOWN_OBJECT);
        RecentMenu &list = which == 0 ? recent.FileMenu(g) : recent.DirMenu(g);
        if (const char *text = list.LoadFromXdf(f, -1))
          return text;
        // Moves past the list just read, so the next search goes only forward and the lists must
        // lie in the file in this order.
        f.SetCurrentEntry(f.CurrentEntry() + 1);
      }
    }
    return nullptr;
  }

  const char *ReadToolButtons(const ProjectHeader &h) {
    if (h.version >= 2)
      return c.toolButtons.list.LoadFrom(f, h.toolButtons);
    // Older projects kept each button as a string list: its text, then its command line.
    for (uint16_t k = 0; k < h.toolButtons; ++k) {
      if (!SeekFrom(f, XDF_STRINGS, f.CurrentEntry()))
        return f.ErrorText(DFE_UNKNOWN_OBJECT);
      NewStr list;
      if (const char *text = f.ReadStrings(-1, list))
        return text;
      f.SetCurrentEntry(f.CurrentEntry() + 1);
      const char *first = list.GetEntry(0);
      const char *second = list.GetEntry(1);
      // With two strings the first is the button's text and the second its command. A single
      // string is the command, and the text stays empty. An empty command defines no button, but k
      // still counts on, so later buttons keep their positions.
      const char *command = second ? second : first;
      if (command && *command)
        c.toolButtons.list.Define(k, second ? first : "", command, 0);
    }
    return nullptr;
  }

public:
  // Public because ReadProject fetches it after Run, also when Run returned an error.
  int skipped = 0;

private:
  Brelix &c;
  xdfile &f;
  std::set<int32_t> ids; // of the window records read so far
};

// A new loader for each project means that the set of window ids and the skipped count start
// empty.
const char *ReadProject(Brelix &client, xdfile &file, int &skipped) {
  ProjectLoader loader(client, file);
  const char *error = loader.Run();
  skipped = loader.skipped;
  return error;
}
