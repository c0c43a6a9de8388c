/*
 * Puts a handler in front of the client's data-set file hook that serves seven request codes
 * against one set, given by index, and leaves the rest to the hook found there before. For text,
 * binary and image requests the client's importName settles the file, and an ImportRequest takes
 * target, options and file name to the reader and brings back the count of filled sets and any
 * error. Filled sets are shown before an error is reported, so a partly successful import does
 * both.
 */
#include "exchange/targets/dataset_file_requests.h"

#include "app/client/brelix.h"
#include "app/client/import_request.h"
#include "base/datafile/file_kind.h"
#include "datasets/model/brelix_data.h"
#include "exchange/binary/binary_import.h"
#include "exchange/targets/general_import.h"
#include "exchange/text/text_import.h"
#include "ui/dialog/client_request.h"
#include "ui/files/fname.h"
#include "ui/progress/msg_box.h"

#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr int32_t kCodeLoad = 1017;
constexpr int32_t kCodeOpenText = 1018;
constexpr int32_t kCodeOpenBinary = 1019;
constexpr int32_t kCodeOpenSheet = 1020;
constexpr int32_t kCodeOpenImage = 1021;
constexpr int32_t kCodeCopy = 1028;
constexpr int32_t kCodePaste = 1029;
// Paste flags of code 1029: data only, no error box.
constexpr int kPasteFlags = 1 | 2;

// The file of a request: the given name, else the set's remembered file unless that is an xdf
// file. A name without wildcards is used without a dialog; one with them presets the dialog.
void PresetName(FName &name, const char *given, const BrelixData &set) {
  std::string text = given ? given : "";
  if (text.empty() && set.FileName()) {
    const std::string_view remembered = set.FileName();
    // The length test keeps size() - 3 from wrapping on short names. With "a.xdf" the tail from
    // position 2 is "xdf" and the name is dropped; the comparison is case-sensitive, so "a.XDF" is
    // kept.
    if (remembered.size() < 3 || remembered.substr(remembered.size() - 3) != "xdf")
      text = remembered;
  }
  if (!text.empty())
    name.Set(text.c_str(), 0x04);
}

int32_t ImportIntoSet(Brelix &client, ClientRequest &r, BrelixData &set, int index) {
  const bool text = r.code == kCodeOpenText;
  FName &name = client.importName;
  name.SetOwner(&client);
  name.SetFilterIndex(text ? 1 : 7);
  PresetName(name, r.b.Ptr<const char>(), set);
  const char *error = nullptr;
  const char *caption = nullptr;
  const int handle = OpenImportFile(
      name, text ? "Text-Datei importieren (*.txt)" : "Datei im Binärformat importieren", error,
      caption);
  if (handle <= 0) {
    if (error)
      FileErrorBox(&client, name.Text(), error, caption, 0);
    return 0;
  }
  ImportRequest request;
  request.Init(client.importOptions);
  request.target = index;
  // The given set is overwritten; a binary import into set 0 keeps the remembered options.
  if (text || index > 0)
    request.options = kImportOverwrite;
  // The request keeps only a pointer to the name, so this copy must live as long as the request is
  // used.
  const std::string file = name.Text();
  request.fileName = file.c_str();
  if (text)
    client.ImportTextFile(handle, request, name, r.c.Ptr<TextImportOptions>());
  else
    ImportBinaryFile(client, handle, request, r.c.Ptr<BinaryLayout>());
  ::close(handle);
  if (request.count > 0)
    ShowImportedSets(client);
  if (request.Failed() && !request.errorText->empty())
    FileErrorBox(&client, file.c_str(), request.errorText->c_str(), caption, 0);
  // Text answers how many sets were filled, even after a failure; binary answers only success. Two
  // sets followed by an error give 2 for text but 0 for binary.
  if (text)
    return request.count;
  return request.count > 0 && !request.Failed() ? 1 : 0;
}

// Code 1021: one image of a file into the set, converted as the flags word says.
int32_t ImportImageIntoSet(Brelix &client, ClientRequest &r, BrelixData &set, int index) {
  FName &name = client.importName;
  name.SetOwner(&client);
  name.SetFilterIndex(5);
  PresetName(name, r.b.Ptr<const char>(), set);
  const bool chosen =
      AskImportFileName(name, "Bitmap-Grafik importieren (*.bmp, *.png, *.jpg, *.tif, *.avi)");
  const std::string file = name.Text();
  // Runs whether or not a file was chosen, hence before the test below.
  name.SetExternal(nullptr);
  if (!chosen)
    return 0;
  ImportRequest request;
  request.Init(client.importOptions);
  request.target = index;
  if (index > 0)
    request.options = kImportOverwrite;
  request.fileName = file.c_str();
  const uint32_t *flags = r.c.Ptr<const uint32_t>();
  int32_t windows = 0;
  // Must come before the import, so that sets marked by earlier loads are not offered along with
  // the new ones.
  client.SetFlagOnAllDataSets(DsNewlyLoaded, false);
  client.ImportImageFile(request, flags ? *flags : 0, FK_BINARY, windows);
  if (request.count > 0)
    ShowImportedSets(client);
  if (request.Failed() && !request.errorText->empty())
    FileErrorBox(&client, file.c_str(), request.errorText->c_str(), nullptr, 0);
  return request.count;
}

} // namespace

void InstallDataSetImportRequests(Brelix &client) {
  // Copied before the assignment below replaces it; the lambda's own copy keeps the old hook
  // callable.
  auto before = client.services.dataSetFileService;
  client.services.dataSetFileService = [&client, before](ClientRequest &r, BrelixData &set,
                                                         int index) -> int32_t {
    switch (r.code) {
    case kCodeLoad:
      // For an xdf file the last argument picks the entry: 0 takes all sets, a negative value the
      // last, and others count from 1, so 3 reads entry 2.
      return client.LoadIntoDataSet(r.b.Ptr<const char>(), index, r.c.Int());
    case kCodeOpenText:
    case kCodeOpenBinary:
      return ImportIntoSet(client, r, set, index);
    case kCodeOpenSheet:
      return client.ImportSpreadsheetFile(r.b.Ptr<const char>(), index, r.c.Ptr<void>()) ? 1 : 0;
    case kCodeOpenImage:
      return ImportImageIntoSet(client, r, set, index);
    case kCodeCopy:
      return client.CopyDataSetToClipboard(index) ? 1 : 0;
    case kCodePaste:
      return client.PasteIntoDataSet(index, kPasteFlags) ? 1 : 0;
    }
    return before ? before(r, set, index) : 0;
  };
}
