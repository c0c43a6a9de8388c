// Recent image-edit files and folders, and single objects of an xdf file chosen in the
// file-information dialog.
#include "app/client/xdf_object_record.h"
#include "base/array/dset_views.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"

#include <new>

using namespace platform;

namespace {

// Checks the data pointer and the count too, so an empty field is refused as a picture.
bool Is2D(const Arry &a) { return a.Rank() == 2 && a.Data() && a.Count() > 0; }

// Set by FadeBorders when a rendered result becomes the image of the window.
constexpr uint16_t kOptResultImage = 0x2000;

} // namespace

// wParam holds the list group above the low byte and the command offset in it: 1549 is group 6 and
// command 15913. Commands up to 15912 open the path as an image; higher ones treat it as a folder
// in which to choose an edit file.
LResult BitmapView::EvOpenRecent(const Message &m) {
  const int code = static_cast<int>(m.wParam);
  const int group = code >> 8;
  const int command = 15900 + (code & 255);
  std::string path;
  if (!RecentLists::Instance().ResolveCommand(this, group, command, path))
    return 0;
  if (command <= 15912) {
    OpenImage(path.c_str());
    return 0;
  }
  if (!AskSaveEdit("Soll die aktuelle Bildbearbeitung vor dem Öffnen einer Datei gespeichert "
                   "werden?"))
    return 0;
  // Choosing the folder changes editName_, so the old name is kept and put back if the file dialog
  // is cancelled.
  const std::string before = editName_.Text();
  editName_.SetOwner(this);
  editName_.SetDirectory(path.c_str());
  editName_.SetDlgFlags(OFN_FILEMUSTEXIST);
  if (editName_.AskOpen("Bildbearbeitungsdatei laden (*.qim)") != 0) {
    XtdDataFile file;
    const char *error = file.Open(editName_.Text(), false);
    if (!error) {
      // No name is passed, because the question about the current edit has already been asked
      // above; -1 lets the user choose among several edits.
      error = ChooseEdit(file, -1, nullptr);
      file.Close(false);
    }
    if (error && *error)
      editName_.Error(error);
    return 0;
  }
  if (MsgBoxEx(this, 0,
               "Soll das aus der Liste gewählte Verzeichnis als Bilderverzeichnis verwendet "
               "werden?",
               "Verzeichnisauswahl", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    // Only the folder is exchanged: "old/a.jpg" with the path "new" becomes "new/a.jpg". A name
    // without a slash is appended whole.
    const size_t cut = fileName_.find_last_of('/');
    fileName_ = path + "/" + (cut == std::string::npos ? fileName_ : fileName_.substr(cut + 1));
  }
  editName_.Set(before.c_str(), 0x01);
  return 0;
}

// Action 0 takes the object into this window, action 2 copies it to the clipboard. Returns 1 on
// success and 0 otherwise, including when the user cancels.
LResult BitmapView::EvFileObject(const Message &m) {
  const int action = static_cast<int>(m.wParam);
  const auto *ref = reinterpret_cast<const XdfObjectRecord *>(m.lParam);
  if (!ref || !ref->fileName)
    return 0;
  // Files of other kinds hold no single objects and are opened as images, whatever the action.
  if (ref->kind != kObjectFileXdf) {
    return OpenImage(ref->fileName) >= 0 ? 1 : 0;
  }
  if (action != 0 && action != 2)
    return 0;
  const char *error = nullptr;
  try {
    XtdDataFile file;
    error = file.Open(ref->fileName, false);
    const uint16_t type = error ? 0 : file.EntryType(static_cast<uint32_t>(ref->index));
    // The record counts over all entries of the file, while the readers below expect the position
    // among entries of one type, hence the conversion. A negative index or a failed opening gives
    // -1.
    const int32_t ordinal = error || ref->index < 0 ? -1 : file.EntryOrdinal(ref->index, type);
    if (!error && (type == XDF_FREE || ordinal < 0))
      error = "Ungültiger Objektindex!";
    if (!error && action == 0) {
      switch (type) {
      case XDF_ARRAY:
      case XDF_DATASET:
      case XDF_APP_DATASET: {
        Arry field;
        if (type == XDF_ARRAY) {
          error = file.ReadArrayInto(ordinal, field, false);
          if (!error && !Is2D(field))
            error = "Nur 2D-Felder können als Bild verwendet werden!";
        } else {
          d2DSet set;
          error = type == XDF_DATASET ? file.ReadDataSetObject(ordinal, set, -1, nullptr, nullptr)
                                      : file.ReadAppDataSet(ordinal, set, nullptr, nullptr);
          if (!error) {
            // The first array of the set must be the picture.
            Arry *firstArray = set.X.Data() ? &set.X : set.Y.Data() ? &set.Y : &set.Z;
            if (!Is2D(*firstArray))
              error = "Kein 2D-Feld gefunden!";
            else
              field = std::move(*firstArray);
          }
        }
        if (!error) {
          // The field replaces the image, so the mark for a rendered result no longer applies. An
          // existing history is kept; only an empty one gets the file name.
          UseLocalImage(field, true);
          settings_.options &= static_cast<uint16_t>(~kOptResultImage);
          if (!(history_.text && *history_.text))
            history_.Assign(ref->fileName);
        }
        break;
      }
      case XDF_IMAGE_FILE_LIST:
        error = PasteList(file, ordinal);
        break;
      case XDF_COLOR_SETTINGS:
        error = settings_.Read(file, ordinal);
        // An empty error text from the settings reader is treated as success, unlike the one from
        // ChooseEdit, which means cancelled.
        if (error && !*error)
          error = nullptr;
        if (!error) {
          MarkModified();
          SetSettingsInUse(nullptr);
          Refresh();
        }
        break;
      case XDF_IMAGE_EDIT:
        // Passing the file name makes ChooseEdit ask before the current edit is replaced.
        error = ChooseEdit(file, ordinal, ref->fileName);
        break;
      default:
        error = "Objekte dieses Typs können nicht in Bildbearbeitungen aufgenommen werden!";
      }
    } else if (!error && action == 2) {
      XtdClipbdFile clip;
      // Stays -1 for types that have no clipboard form, and nothing is then put on the clipboard.
      int kind = -1;
      if (type == XDF_IMAGE_FILE_LIST) {
        ImageList list;
        error = list.Load(file, ordinal, nullptr);
        if (!error)
          error = list.Save(clip);
        kind = CLIP_IMAGE_LIST;
      } else if (type == XDF_COLOR_SETTINGS) {
        DecodeSettings settings;
        error = settings.Read(file, ordinal);
        if (error && !*error)
          error = nullptr;
        if (!error)
          error = settings.Write(clip);
        kind = CLIP_COLOR_SETTINGS;
      } else if (type == XDF_IMAGE_EDIT) {
        // The edit passes through a temporary view, so the image and settings of this window are
        // not touched by the copy.
        BitmapView temporary;
        error = temporary.ReadEdit(file, ordinal, 2, ref->fileName);
        if (!error)
          error = temporary.WriteEdit(clip, false);
        kind = CLIP_BITMAP_VIEW;
      }
      // The clipboard is reached only after reading and writing have both succeeded, so a failure
      // leaves its former content alone.
      if (!error && kind >= 0)
        error = clip.PutOnClipboard(this, nullptr, kind);
    }
    file.Close(false);
  } catch (const std::bad_alloc &) {
    error = "Nicht ausreichend Speicher verfügbar!";
  }
  // An empty text stands for a cancelled choice and shows no box, but still returns 0.
  if (error && *error)
    FileErrorBox(this, ref->fileName, error, nullptr, 0);
  return error ? 0 : 1;
}
