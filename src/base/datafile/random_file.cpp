/*
 * Moves an open file to another DataFile, leaving self-transfer without effect.
 */
#include "base/datafile/random_file.h"

void RandomFile::HandOver(DataFile &target) {
  if (&target == this)
    return;
  target.Close(target.written);
  PassFileTo(target);
}
