/*
 * Both tables follow ArryType's order: code 6 takes 16 bytes.
 */
#include "base/array/arry_type.h"

const uint8_t ArryTypeSize[ArryTypeCount] = {1, 4, 4, 4, 8, 8, 16};

const char *const ArryTypeFormat[ArryTypeCount] = {
    "%d ", "%d ", "%ld ", "%f ", "%lf ", "%lf ", "%lf,i%lf ",
};
