#pragma once
// The main client's binary import: a run of numbers of an open file into the request's target
// data set, described by a layout that the user confirms in "Auswahl von Binärdaten:" unless
// the caller marks it as final.

#include "base/datafile/binary_layout.h"

class Brelix;
struct ImportRequest;

// layout: null for the remembered one; a negative type is the complement of the type to read
// and means no dialog. The layout's target chooses the field (0 X, 2 Z, otherwise Y). The set
// is named "Binärimport @ start, Typ name, Abstand step". The handle stays open. Null on
// success, else the request's error text (empty: cancelled).
const char *ImportBinaryFile(Brelix &client, int handle, ImportRequest &request,
                             BinaryLayout *layout);
