// Writing one image edit: the state record and the objects it announces, in their order.
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "imagewin/qim/edit_state_record.h"
#include "imagewin/view/bitmap_view.h"

#include <cstring>
#include <filesystem>
#include <new>

namespace {

bool HasPixels(const Arry &a) { return a.Rank() >= 2 && a.Data() && a.Count() > 0; }

// The error-code overload reports a failing query as false instead of throwing, since WriteEdit
// catches only bad_alloc.
bool StoredFileExists(const CalibMaster &m) {
  std::error_code ec;
  return m.fileName.text && *m.fileName.text &&
         std::filesystem::is_regular_file(m.fileName.text, ec);
}

const char *TextOf(const NewStr &s) { return s.text ? s.text : ""; }

} // namespace

// Works in two passes: first each object gets the number it will have among the file's entries of
// its type, then the record and the objects are written. ReadEdit finds the objects by stepping
// from entry to entry, so their order here must stay the order it reads them in.
const char *BitmapView::WriteEdit(xdfile &file, bool forProject) {
  try {
    EditStateRecord r;
    r.zoom = zoom_;
    r.viewFlags = viewFlags_;
    r.dataSet = dataSet_;
    subField3_.Store(r.subField3);
    std::memcpy(r.align, alignBlock_, sizeof r.align);
    r.currentSubField = static_cast<uint8_t>(subFields_.current + 2);

    // Arrays are numbered on from those already in the file: with three present, a local image
    // becomes 3 and a stored dark master 4.
    uint32_t k = file.CountEntries(XDF_ARRAY);
    const Arry *local = nullptr;
    if (HasPixels(localImage_)) {
      local = &localImage_;
    } else if (!forProject && dataSet_ >= 0) {
      // Outside a project the data set's pixels go into the edit itself; for a project the number
      // is enough, as ReadEdit loads the image by it.
      FetchDataSet();
      if (HasPixels(dataSetField_))
        local = &dataSetField_;
    }
    if (local)
      r.localImage = static_cast<int16_t>(k++);

    // Masters kept in files of their own are stored by name only while those files exist.
    CalibMaster *pair[2] = {&Master(MasterDark), &masters_[MasterFlat]};
    bool storePixels[2] = {false, false};
    for (int m = 0; m < 2; ++m) {
      CalibMaster &master = *pair[m];
      if (!master.HasImage())
        continue;
      // This changes the window's own master, so it must come before the flags are copied into the
      // record; the pixels are then stored below.
      if ((master.flags & 3) == CalibMaster::Stored && !StoredFileExists(master))
        master.flags &= ~uint32_t{CalibMaster::Stored};
      if ((master.flags & 3) != CalibMaster::Stored) {
        storePixels[m] = true;
        (m == 0 ? r.dark : r.flat) = static_cast<int16_t>(k++);
      }
      CopyText80(m == 0 ? r.darkText : r.flatText, TextOf(master.description));
    }
    // A one-dimensional array is enough here, unlike for the local image.
    const Arry &badPixels = masters_[MasterBadpixel].image;
    if (HasPixels(badPixels) || (badPixels.Rank() >= 1 && badPixels.Data()))
      r.badPixels = static_cast<int16_t>(k++);
    if (regionList_.Data() && regionList_.Count() > 0)
      r.regions = static_cast<int16_t>(k++);
    // Zero means no template, so the field holds the array number plus one: array 6 is stored as
    // 7.
    if (distortionTemplate_.Rank() == 2 && distortionTemplate_.Data())
      r.distortion = static_cast<uint16_t>(++k);

    const CalibMaster &darkM = Master(MasterDark), &flatM = masters_[MasterFlat];
    const CalibMaster &biasM = masters_[MasterBias];
    r.darkWeight = static_cast<uint32_t>(darkM.weight);
    r.flatWeight = static_cast<uint32_t>(flatM.weight);
    r.packedFlags = PackMasterFlags(darkM.flags, flatM.flags);
    r.one = 1;
    r.biasWeight = static_cast<uint32_t>(biasM.weight);
    r.darkFlags = darkM.flags;
    r.flatFlags = flatM.flags;
    // The bias pixels are not written; bit 0x10000 notes that the window had some.
    r.biasFlags = biasM.flags | (biasM.HasImage() ? 0x10000u : 0u);
    r.names = static_cast<int16_t>(file.CountEntries(XDF_STRINGS));
    // Number of the first of three texts: the description, then the dark and flat file names.
    r.description = static_cast<int16_t>(file.CountEntries(XDF_STRING));
    if (list_.Size() > 0)
      r.list = static_cast<int16_t>(file.CountEntries(XDF_IMAGE_FILE_LIST));
    r.settings = static_cast<int16_t>(file.CountEntries(XDF_COLOR_SETTINGS));

    unsigned char bytes[EditStateRecord::kSize];
    r.Write(bytes);
    uint32_t entry = 0;
    if (const char *text = file.NewEntry(entry, 0))
      return text;
    if (DataFileError code = file.WriteCode(bytes, sizeof bytes)) {
      file.Close(false);
      return file.ErrorText(code);
    }
    file.SetEntryType(entry, XDF_IMAGE_EDIT);
    file.AddDataSize(sizeof bytes);

    const Arry *arrays[3] = {local, storePixels[0] ? &darkM.image : nullptr,
                             storePixels[1] ? &flatM.image : nullptr};
    for (const Arry *a : arrays)
      if (a)
        if (const char *text = file.WriteArray(*a, true, EditStateRecord::kAuxArray))
          return text;
    if (r.badPixels != -1)
      if (const char *text = file.WriteArray(badPixels, true, EditStateRecord::kAuxArray))
        return text;

    if (history_.text && *history_.text) {
      if (const char *text = file.WriteText(history_.text, 0, XDF_STRING))
        return text;
    } else {
      // The 1 passed below marks a generated text; ReadEdit sees it as the entry's aux word.
      NewStr generated;
      InfoText(generated, nullptr, 15);
      if (const char *text = file.WriteText(TextOf(generated), 1, XDF_STRING))
        return text;
    }
    // Written even when empty, because ReadEdit steps through a fixed three texts.
    if (const char *text = file.WriteText(TextOf(darkM.fileName), 0, XDF_STRING))
      return text;
    if (const char *text = file.WriteText(TextOf(flatM.fileName), 0, XDF_STRING))
      return text;

    if (r.list != -1)
      if (const char *text = list_.Save(file))
        return text;
    if (const char *text = settings_.Write(file))
      return text;

    const CalibMaster &badM = masters_[MasterBadpixel];
    // Six texts in the order of ReadEdit's targets table. The descriptions are whole here, while
    // the record's fields hold at most 79 bytes; on reading, these replace the record's.
    NewStr names(TextOf(biasM.fileName));
    for (const NewStr *s : {&darkM.description, &flatM.description, &biasM.description,
                            &badM.fileName, &badM.description})
      names.AddEntry(TextOf(*s));
    if (const char *text = file.WriteStrings(names, 0))
      return text;

    // The texts written since the master arrays do not shift the numbers given above, which count
    // array entries alone.
    if (r.regions != -1)
      if (const char *text = file.WriteArray(regionList_, true, EditStateRecord::kAuxRegions))
        return text;
    if (r.distortion != 0)
      if (const char *text =
              file.WriteArray(distortionTemplate_, true, EditStateRecord::kAuxTemplate))
        return text;
    return nullptr;
  } catch (const std::bad_alloc &) {
    return "Nicht ausreichend Speicher verfügbar!";
  }
}
