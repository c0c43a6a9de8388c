/*
 * Reads an Asyst file into a data set, by default field 0 as X, field 1 as Y and field 2, if
 * present, as Z. ImportAsystFile reads the first fields before it asks for a target set, so an
 * unreadable file changes none. Transmission and reflection spectra are recognised by shape and
 * extension and converted to photon energies; other files with three or more fields go through a
 * replaceable chooser for the starting field. Errors collect in one string, which is handed to the
 * request at the end.
 */
#include "exchange/asyst/asyst_import.h"

#include "app/client/brelix.h"
#include "app/client/import_request.h"
#include "base/array/arry.h"
#include "base/datafile/asyst_file.h"
#include "base/datafile/file_names.h"
#include "base/text/any_error.h"
#include "datasets/model/brelix_data.h"
#include "platform/messages.h"
#include "ui/dialog/input_dialogs.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr const char *kCancelled = "Import abgebrochen!";

int AskFirstField(platform::Window *owner, int fieldCount) {
  return AskItemNumber(owner, 0, fieldCount - 1, "Ab welchem Datenfeld soll gelesen werden?",
                       "ASYST-Datei importieren");
}

// A function-local static is built on first use, so it is ready whenever SetAsystFieldChooser is
// called, even during static initialisation.
AsystFieldChooser &FieldChooser() {
  static AsystFieldChooser chooser = AskFirstField;
  return chooser;
}

// Three fields, field 0 of 8 values and the extension TRN or RFL: a transmission or
// reflection spectrum whose field 0 holds the scale.
bool IsTransmission(const AsystDataFile &file, const Arry &first, const char *name) {
  if (file.FieldCount() != 3 || first.Rank() != 1 || first.DimSize(0) != 8 || !name)
    return false;
  const char *ext = GetFileExt(name);
  return strcasecmp(ext, "TRN") == 0 || strcasecmp(ext, "RFL") == 0;
}

const double *Doubles(const Arry &a) { return reinterpret_cast<const double *>(a.Data()); }

} // namespace

void SetAsystFieldChooser(AsystFieldChooser chooser) {
  // A null chooser brings back the dialog.
  FieldChooser() = chooser ? std::move(chooser) : AsystFieldChooser(AskFirstField);
}

const char *Brelix::ImportAsystFile(int handle, ImportRequest &request) {
  SetWaitCursor(true);
  AsystDataFile file;
  std::string error;
  const char *err = file.Attach(handle);
  Arry head; // field 0, double
  Arry x, y, z;
  if (!err)
    err = file.ReadField(0, head);
  const bool transmission = !err && IsTransmission(file, head, request.fileName);
  if (!err)
    err = file.ReadField(transmission ? 2 : 1, y);
  int target = -1;
  if (!err) {
    target = ChooseTargetDataSet(request.target, &request.options);
    request.target = target;
  }
  if (err) {
    error = err;
  } else if (target >= 0) {
    NotifyDataSetChange(true, target);
    BrelixData *set = DataSet(target);
    bool normal = !transmission;
    // Stays false for a spectrum, whose stored values are calculated rather than those of the
    // file.
    bool loaded = false; // the set then matches the file
    if (transmission) {
      try {
        Arry scaled(y, ArrDouble, 0);
        double *py = reinterpret_cast<double *>(scaled.Data());
        const double *h = Doubles(head);
        for (uint32_t i = 0; i < scaled.Count(); ++i)
          py[i] /= h[2];
        // Asked before X and Y are assigned, so a refusal leaves both as they were.
        if (!ConfirmDeleteZ(target, true)) {
          error = kCancelled;
        } else {
          // Evenly spaced wavelengths in nm, then photon energies in eV.
          Arry energies(ArrDouble, scaled.Count());
          energies.FillLinear(h[2], h[1]);
          double *pe = reinterpret_cast<double *>(energies.Data());
          // A wavelength of 620 nm gives 2 eV.
          for (uint32_t i = 0; i < energies.Count(); ++i)
            pe[i] = 1240 / pe[i];
          set->X = std::move(energies);
          set->Y = std::move(scaled);
        }
      } catch (const AnyError &) {
        // If the conversion throws, the file is imported as plain columns: head is still intact as
        // X, and field 1 replaces the spectrum's field 2 as Y.
        normal = true;
        y.Clear();
        if (const char *e = file.ReadField(1, y))
          error = e;
      }
    }
    if (normal && error.empty()) {
      x = std::move(head);
      int d = 0;
      if (file.FieldCount() >= 3) {
        d = FieldChooser()(this, file.FieldCount());
        // For 0 the fields already read are used; a later start needs both columns read anew.
        if (d > 0) {
          x.Clear();
          y.Clear();
          err = file.ReadField(d, x);
          if (!err)
            err = file.ReadField(d + 1, y);
          if (err)
            error = err;
        }
      }
      if (d >= 0 && error.empty()) {
        // With 5 fields and d = 2, field 4 becomes Z; with d = 3 only X and Y remain.
        const bool withZ = file.FieldCount() > d + 2;
        if (withZ) {
          if (const char *e = file.ReadField(d + 2, z))
            error = e;
        }
        // Nothing is stored after a failed Z read, and the question about deleting Z is not asked.
        // It is also left out when the file brings its own Z.
        if (!error.empty()) {
        } else if (withZ || ConfirmDeleteZ(target, false)) {
          set->X = std::move(x);
          set->Y = std::move(y);
          if (withZ) {
            set->Z = std::move(z);
            set->noZ = 0;
          }
          loaded = true;
        } else {
          error = kCancelled;
        }
      }
    }
    // Also reached after an error or refusal, to follow the NotifyDataSetChange above.
    DataSetChanged(target, true);
    if (loaded)
      SetDataSetModifiedQuiet(target, false);
    if (error.empty()) {
      std::string line;
      file.ReadComment(0, line);
      NameSetFromRequest(request, line.c_str(), request.fileName);
    }
  }
  // The branches above do not return early, so failed and cancelled imports detach here too.
  file.Detach();
  // Tested before target, which is also negative when reading failed, so a failure is not reported
  // as a cancellation.
  if (!error.empty())
    request.Fail(error);
  else if (target < 0)
    request.Cancel();
  SetWaitCursor(false);
  return request.errorText ? request.errorText->c_str() : nullptr;
}
