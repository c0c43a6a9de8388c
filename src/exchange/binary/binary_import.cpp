/*
 * Reads numbers from a file the caller has opened and stores them as one field of the request's
 * data set. The layout is edited in place, so with the remembered layout the user's choices carry
 * over to the next import. Errors from attaching and from reading meet in one place below and end
 * up in the request.
 */
#include "exchange/binary/binary_import.h"

#include "app/client/brelix.h"
#include "app/client/import_request.h"
#include "base/array/arry.h"
#include "base/datafile/random_file.h"
#include "exchange/binary/bin_fmt_dialog.h"

#include <cstdio>

const char *ImportBinaryFile(Brelix &client, int handle, ImportRequest &request,
                             BinaryLayout *given) {
  BinaryLayout &layout = given ? *given : ClientBinaryLayout();
  RandomImport file;
  const char *error = file.Attach(handle);
  bool asked = false;
  if (!error) {
    // The complement is undone in the layout itself: -5 becomes 4. A second call with the same
    // layout therefore shows the dialog.
    if (layout.type < 0) {
      layout.type = ~layout.type;
    } else {
      BinFmtDialog dialog(&client, layout, &file, request.fileName);
      if (dialog.RunModal() != platform::IDOK) {
        file.Detach();
        request.Cancel();
        return request.errorText->c_str();
      }
      asked = true;
    }
  }
  Arry values;
  if (!error)
    error = file.Read(values, layout);
  file.Detach(); // the caller keeps the handle
  if (error) {
    request.Fail(error);
    return request.errorText->c_str();
  }
  const Arry *fields[3] = {};
  // Exactly one of the three fields is set, the others stay null.
  fields[layout.target == 0 ? 0 : layout.target == 2 ? 2 : 1] = &values;
  if (!client.StoreImportedArrays(request, fields[0], fields[1], fields[2], 0, false, asked,
                                  &request.options)) {
    request.Cancel();
    return request.errorText->c_str();
  }
  char name[96];
  // Abstand is the distance between the starts of two values: Wort (2 bytes) with a gap of 6 gives
  // 8.
  std::snprintf(name, sizeof name, "Binärimport @ %ld, Typ %s, Abstand %ld",
                static_cast<long>(layout.start), BinaryTypeName(layout.type),
                static_cast<long>(BinaryTypeSize(layout.type) + layout.gap));
  client.NameSetFromRequest(request, name, request.fileName);
  return nullptr;
}
