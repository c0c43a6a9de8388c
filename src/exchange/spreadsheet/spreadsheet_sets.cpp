// The client's spreadsheet imports: ranges marked in a running spreadsheet become data sets
// (a 2-D area split as the user chooses), and request 1020 reads one sheet of a file into a
// data set or into the caller's array.

#include "app/client/brelix.h"
#include "app/client/import_request.h"
#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/file_kind.h"
#include "base/text/new_str.h"
#include "datasets/model/brelix_data.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "exchange/spreadsheet/spreadsheet_read.h"
#include "exchange/targets/field_split_dialog.h"
#include "exchange/text/text_import.h"
#include "script/spreadsheet_import_options.h"
#include "ui/files/fname.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The default name is the text JoinedName starts from, and the separator also joins a line's name
// with the title of its X in StoreField.
constexpr const char *kDefaultName = "Excel-Import";
constexpr const char *kTitleSeparator = " vs. ";
constexpr const char *kFileCaption = "Excel-Import";
constexpr const char *kFileTitle = "Excel-Datei importieren";
constexpr int kSheetFilter = 4;

// An array counts as delivered only with dimensions and at least one element; the callers pass a
// null pointer in place of any other.
bool Filled(const Arry &a) { return a.Dims() && a.Count() > 0; }

// X values for lines without their own: Ramp(4) holds 0, 1, 2, 3. An empty ramp is not filled,
// because its last value would be -1.
Arry Ramp(uint32_t n) {
  Arry ramp(ArrDouble, n);
  if (n > 0)
    ramp.FillLinear(0, n - 1.0);
  return ramp;
}

// The name goes into JoinColumnTitles already holding the default, so a text is there even if no
// title is added.
std::string JoinedName(const SpreadsheetImport &import) {
  std::string name = kDefaultName;
  import.JoinColumnTitles(name, kTitleSeparator, false);
  return name;
}

// A 2-D field of the range import into data sets, as the user chooses.
void StoreField(Brelix &client, ImportRequest &request, d3DSet &view,
                const SpreadsheetImport &import, int bits) {
  // Dimension 0 of Z counts the columns and dimension 1 the rows; the split below relies on this
  // order.
  const uint32_t columns = view.Z.DimSize(0), rows = view.Z.DimSize(1);
  // The last argument is true only when one dimension is exactly 3, since a 3-D line needs three
  // lines to serve as x, y and z.
  const int choice =
      AskFieldSplit(&client, (bits & SsMadeX) != 0, columns == 3 || rows == 3);
  const uint32_t options = FieldSplitOptions();
  const std::string sheet = (options & kFieldSheetComment) ? import.sourceName : std::string();
  const bool withFile = (options & kFieldFileComment) != 0;
  switch (choice) {
  case FieldSplitCancelled:
    request.Cancel();
    return;
  case FieldKeep2D:
    if (client.StoreImportedArrays(request, &view.X, &view.Y, &view.Z, 0, false, true,
                                   &request.options))
      client.NameImportedSet(request, JoinedName(import).c_str(), sheet.c_str(), withFile);
    return;
  case Field3DLine: {
    // A field of 3 by 3 fits both ways and is read by columns.
    const bool byColumns = columns == 3;
    const Arry x = FieldLine(view.Z, 0, byColumns), y = FieldLine(view.Z, 1, byColumns),
               z = FieldLine(view.Z, 2, byColumns);
    if (client.StoreImportedArrays(request, &x, &y, &z, 0, false, true, &request.options))
      client.NameImportedSet(request, JoinedName(import).c_str(), sheet.c_str(), withFile);
    return;
  }
  default:
    break;
  }
  // With 4 columns and 10 rows, a split by columns gives 4 sets over X = 0 to 9, or 3 sets when
  // the first column serves as X.
  const bool byColumns = choice == FieldSplitColumns;
  const uint32_t lines = byColumns ? columns : rows;
  // The first line replaces X only where X was made up, so an X the user marked is kept, and only
  // if at least one line is left for Y.
  const bool firstAsX = (options & kFieldFirstAsX) && (bits & SsMadeX) && lines > 1;
  const Arry x = firstAsX ? FieldLine(view.Z, 0, byColumns) : Ramp(byColumns ? rows : columns);
  // X's own title only; a made-up "Spalte 1" names no axis.
  std::string xTitle;
  if (firstAsX && import.titleDirection == (byColumns ? 0 : 1))
    import.GetText(xTitle, 0);
  // Stays -1 until a line is stored; from then on it holds the index of the first set, which the
  // later sets refer to.
  int first = -1;
  for (uint32_t i = firstAsX ? 1 : 0; i < lines; ++i) {
    const Arry y = FieldLine(view.Z, i, byColumns);
    // The first line always brings X along. Later ones do so only on request; otherwise they pass
    // no X but (first + 1) * 2, which is 2 for set 0 and so never the 0 that goes with an own X.
    const bool own = first < 0 || (options & kFieldOwnX);
    if (!client.StoreImportedArrays(request, own ? &x : nullptr, &y, nullptr,
                                    own ? 0 : (first + 1) * 2, false, true, &request.options))
      return;
    if (first < 0)
      first = request.target;
    std::string name = FieldLineName(import, i, byColumns);
    if (!xTitle.empty())
      name += kTitleSeparator + xTitle;
    client.NameImportedSet(request, name.c_str(), sheet.c_str(), withFile);
  }
}

} // namespace

// Answers null on success, else the request's error text, which belongs to the request and must
// not be used after it. A result of 0 stores the arrays as marked, while made-up axes mean a 2-D
// area and lead to StoreField.
const char *Brelix::ImportSpreadsheetData(ImportRequest &request) {
  SpreadsheetImport import;
  import.titleMode = 0;
  d3DSet view;
  import.target = &view;
  std::string error;
  const int result =
      ImportSpreadsheetRange(this, request.fileName, import, SsRangeAnyShape, error);
  if (result < 0) {
    // A negative result with an empty error is a silent cancel, so the two cases are reported to
    // the request differently.
    request.target = kImportCancelled;
    if (error.empty())
      request.Cancel();
    else
      request.Fail(error);
    return request.errorText->c_str();
  }
  if (request.fileName && *request.fileName)
    RecentLists::Instance().Add(0, request.fileName);
  try {
    if (result == 0) {
      const bool withZ = !view.noZ && Filled(view.Z);
      if (StoreImportedArrays(request, Filled(view.X) ? &view.X : nullptr,
                              Filled(view.Y) ? &view.Y : nullptr, withZ ? &view.Z : nullptr, 0,
                              false, true, &request.options))
        NameImportedSet(request, JoinedName(import).c_str(), import.sourceName.c_str(), true);
    } else {
      StoreField(*this, request, view, import, result);
    }
  } catch (const std::exception &e) {
    request.Fail(e.what());
  }
  return request.Failed() ? request.errorText->c_str() : nullptr;
}

// Mode 0 delivers to the caller's array, any other mode to the data set at index. False means a
// cancelled file dialog or an error, which has been shown by then.
bool Brelix::ImportSpreadsheetFile(const char *file, int index, void *optionsRecord) {
  // Declared outside the choice below because options may refer to it until the end of the method.
  SpreadsheetImportOptions defaults;
  const auto &options =
      optionsRecord ? *static_cast<const SpreadsheetImportOptions *>(optionsRecord) : defaults;
  BrelixData *set = DataSet(index);
  FName &name = importName;
  name.SetOwner(this);
  name.SetFilterIndex(kSheetFilter);
  std::string given = file ? file : "";
  // Without a name the set's remembered file, when it is no xdf or spreadsheet file and the
  // values go into data sets.
  if (given.empty() && set && set->FileName() && options.mode != 0) {
    const std::string remembered = set->FileName();
    const bool xdf = remembered.size() >= 3 && remembered.ends_with("xdf");
    if (!xdf && !IsExcelFileName(remembered.c_str()))
      given = remembered;
  }
  std::string path = given;
  // A name with wildcards, such as *.xls, is no file yet: it presets the dialog, as the user still
  // has to choose.
  if (given.empty() || given.find_first_of("*?") != std::string::npos) {
    if (!given.empty())
      name.Set(given.c_str(), 0x04);
    const bool chosen = AskImportFileName(name, kFileTitle);
    path = name.Text();
    name.SetExternal(nullptr);
    if (!chosen)
      return false;
  }
  SpreadsheetImport import;
  import.titleMode = options.titles ? 0 : kTitlesNone;
  d3DSet view;
  import.target = &view;
  std::string error;
  // Tested for >= 0 and not for 0, because an import handed over to the range import answers its
  // result bits.
  bool done = ImportSpreadsheet(this, path.c_str(), import, error, options) >= 0;
  if (done) {
    Arry *arrays[3] = {&view.X, &view.Y, &view.Z};
    if (options.mode == 0) {
      // The caller's array takes the last of X, Y and Z that came.
      if (options.target)
        for (Arry *a : arrays)
          if (Filled(*a))
            options.target->Assign(*a, Arry::CopyShare);
    } else {
      ImportRequest request;
      request.Init(importOptions);
      request.target = index;
      request.options = kImportOverwrite;
      request.fileName = path.c_str();
      // Stays false when no array is wanted or storing fails; the set, if it exists, then still
      // remembers the file.
      bool stored = false;
      if (options.flags & (SsWantX | SsWantY | SsWantZ)) {
        const bool withZ = !view.noZ && Filled(view.Z);
        stored = StoreImportedArrays(request, Filled(view.X) ? &view.X : nullptr,
                                     Filled(view.Y) ? &view.Y : nullptr,
                                     withZ ? &view.Z : nullptr, 0, false, true, &request.options);
        if (stored)
          NameImportedSet(request, nullptr, import.sourceName.c_str(), true);
      }
      if (!stored)
        if (BrelixData *target = DataSet(index))
          target->SetFileName(path.c_str());
    }
    if (options.titles)
      import.CopyTitlesTo(*options.titles, !(options.flags & SsTitlesNoSource));
  }
  // An error text makes the answer false even if the reading itself succeeded.
  if (!error.empty()) {
    ReportError(this, error.c_str(), kFileCaption);
    done = false;
  }
  return done;
}
