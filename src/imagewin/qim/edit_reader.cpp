// Reading one image edit into the window. The file is trusted in nothing: every object is
// checked before it is used, and what was read before an error stays in the window.
#include "align/geometry/distortion_template.h"
#include "base/array/dset_views.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "base/text/text_encoding.h"
#include "image/calib/temperature_scaling.h"
#include "imagewin/qim/edit_source_state.h"
#include "imagewin/qim/edit_state_record.h"
#include "imagewin/regions/region_list.h"

#include <cstring>
#include <new>

namespace {

constexpr const char *kNoMemory = "Nicht ausreichend Speicher verfügbar!";

bool Is2D(const Arry &a) { return a.Rank() == 2 && a.Data() && a.Count() > 0; }

// An 80-byte text field of the record, read only up to its end.
std::string FieldText(const char *field) {
  return ToUtf8(std::string_view(field, strnlen(field, EditStateRecord::kTextSize)));
}

// The array at the entry after the current one.
const char *ReadNextArray(xdfile &file, Arry &out) {
  file.NextEntry();
  Arry a;
  if (const char *text = file.ReadArrayInto(-1, a, false))
    return text;
  out = std::move(a);
  return nullptr;
}

const char *ReadNextText(xdfile &file, NewStr &out, uint16_t *aux = nullptr) {
  file.NextEntry();
  const char *text = file.ReadTextEntry(-1, out, XDF_STRING);
  if (!text && aux)
    *aux = file.CurrentAux();
  return text;
}

} // namespace

const char *BitmapView::ReadEdit(xdfile &file, int32_t n, int mode, const char *fileName) {
  EditSourceState state;
  const char *d = nullptr;
  try {
    // 1. The record.
    EditStateRecord r;
    uint32_t stored = 0;
    if (const char *text = ReadEditRecord(file, n, r, stored))
      return text;

    // 2. Alignment settings only from whole records.
    if (stored >= EditStateRecord::kSize) {
      std::memcpy(alignBlock_, r.align, sizeof alignBlock_);
      UpgradeAlignBlock(alignBlock_);
    }

    // 3. View values; the masters start empty.
    dataSet_ = r.dataSet;
    if (r.zoom != 0)
      zoom_ = r.zoom;
    viewFlags_ = r.viewFlags;
    CalibMaster &dark = Master(MasterDark);
    CalibMaster &flat = masters_[MasterFlat];
    CalibMaster &bias = masters_[MasterBias];
    CalibMaster &bad = masters_[MasterBadpixel];
    for (CalibMaster *m : {&dark, &flat, &bias, &bad})
      m->ClearImage();
    dark_.scaling.darkTemp = kUnknownTemperature;
    dark.weight = static_cast<int32_t>(r.darkWeight);
    flat.weight = static_cast<int32_t>(r.flatWeight);
    // The bias weight is restored too; records too short to hold it keep the window's.
    if (stored >= 272)
      bias.weight = static_cast<int32_t>(r.biasWeight);
    UnpackMasterFlags(r.packedFlags, dark.flags, flat.flags);

    // 4. The own image, stored or taken from the project's data set.
    if (r.localImage != -1) {
      d = ReadNextArray(file, localImage_);
      if (d)
        localImage_.Clear();
      else {
        state.ownImageStored = true;
        state.takenOver = dataSet_ >= 0;
      }
    } else if (mode == 1 || dataSet_ < 0) {
      localImage_.Clear();
    } else {
      const uint32_t resume = file.CurrentEntry();
      d2DSet set;
      localImage_.Clear();
      if (!file.ReadAppDataSet(dataSet_, set, nullptr, nullptr) && Is2D(set.Z)) {
        localImage_ = std::move(set.Z);
        state.takenOver = true;
      }
      file.SetCurrentEntry(resume);
    }

    // 5. Master pixels; the descriptions from the record in any case.
    if (r.dark != -1 && !d)
      d = ReadNextArray(file, dark.image);
    dark.description.Assign(FieldText(r.darkText).c_str());
    if (!d && r.flat != -1) {
      d = ReadNextArray(file, flat.image);
      if (!d)
        flatTable_.Invalidate();
    }
    flat.description.Assign(FieldText(r.flatText).c_str());
    if (!d && r.badPixels != -1)
      d = ReadNextArray(file, bad.image);
    appliedCrop_ = GetCropRecord();

    // 6. Description and the stored-file names of dark and flat.
    if (r.description == -1) {
      history_.Assign(FieldText(r.flatText).c_str());
    } else if (!d) {
      uint16_t aux = 0;
      d = ReadNextText(file, history_, &aux);
      state.generatedDescription = !d && aux == 1;
      if (!d)
        d = ReadNextText(file, dark.fileName);
      if (!d)
        d = ReadNextText(file, flat.fileName);
    }

    // 7. The image list.
    state.hasList = r.list != -1;
    if (!d && r.list != -1) {
      file.NextEntry();
      d = list_.Replace(file, -1, nullptr);
    }
    if (d)
      list_.Clear();

    // 8. Decoding settings (an empty text only says that unknown parts were skipped).
    if (!d) {
      file.NextEntry();
      if (const char *text = settings_.Read(file, -1); text && *text)
        d = text;
      state.modeWord = settings_.decodeMode;
    }

    // 9. The names list, then the full master flags.
    if (!d && r.names != -1) {
      file.NextEntry();
      NewStr names;
      d = file.ReadStrings(-1, names);
      if (!d) {
        NewStr *targets[6] = {&bias.fileName,    &dark.description, &flat.description,
                              &bias.description, &bad.fileName,     &bad.description};
        for (int k = 0; k < 6; ++k)
          if (const char *entry = names.GetEntry(k))
            targets[k]->Assign(entry);
        dark.flags = r.darkFlags;
        flat.flags = r.flatFlags;
        bias.flags = r.biasFlags;
        bad.flags = 0;
      }
    }

    // 10. Region list and distortion template, used only in their proper shapes (a template as
    // pasting takes one); the writer stores the template also without a region list.
    if (!d && r.regions != -1) {
      Arry regionList;
      d = ReadNextArray(file, regionList);
      if (!d && regionList.Rank() == 2 && regionList.DimSize(0) == 4)
        regionList_ = std::move(regionList);
    }
    if (!d && r.distortion != 0) {
      Arry tmpl;
      d = ReadNextArray(file, tmpl);
      if (!d && IsDistortionTemplate(tmpl))
        distortionTemplate_ = std::move(tmpl);
    }

    // 13. (kept for after the source choice) the third sub-field and the current one.
    subField3_.Load(r.subField3);
    const int current =
        r.currentSubField >= 1 && r.currentSubField <= 4 ? r.currentSubField - 2 : -1;
    state.currentSubField = !state.hasList && (current == 0 || current == 1) ? -1 : current;
    subFields_.current = -1;

    // 11.
    if (d)
      return d;

    // 14. Masters kept in files of their own are read again from them.
    if (mode != 2) {
      if (r.dark == -1 && (dark.flags & 3) == CalibMaster::Stored)
        state.darkReloaded = ReloadMasterFile(MasterDark, fileName, FieldText(r.darkText).c_str());
      if (r.flat == -1 && (flat.flags & 3) == CalibMaster::Stored)
        state.flatReloaded = ReloadMasterFile(MasterFlat, fileName, FieldText(r.flatText).c_str());
    }
    // 12, 15, 16.
    ChooseEditSource(fileName, mode, state);
    return nullptr;
  } catch (const std::bad_alloc &) {
    return kNoMemory;
  }
}
