/*
 * Imports a solar-cell curve file through a handle the caller has opened and keeps. The curves
 * pass from ReadCurveFile through StoreImportedArrays into the request; a read error fails the
 * request, and a refused store cancels it.
 */
#include "app/client/brelix.h"
#include "app/client/import_request.h"
#include "base/datafile/random_file.h"
#include "exchange/curves/curve_file.h"

const char *Brelix::ImportCurveFile(int handle, ImportRequest &request) {
  SetWaitCursor(true);
  RandomImport file;
  CurveFileData data;
  const char *err = file.Attach(handle);
  if (!err)
    err = ReadCurveFile(file, data);
  file.Detach(); // the caller keeps the handle
  if (err)
    request.Fail(err);
  else if (StoreImportedArrays(request, &data.x, &data.y, nullptr, 0, false, true,
                               &request.options))
    NameSetFromRequest(request, data.name.c_str(), request.fileName);
  else
    request.Cancel();
  SetWaitCursor(false);
  return request.errorText ? request.errorText->c_str() : nullptr;
}
