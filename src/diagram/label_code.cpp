/*
 * Finds where a formatting code in a label text ends, without interpreting it.
 */
#include "diagram/label_code.h"

#include <cstring>

const char *SkipTextCode(const char *p) {
  // Tested first because strchr would also match the terminating zero.
  if (!p || !*p)
    return p;
  if (std::strchr("biuk-+.^v_~s,{}gmn ", *p))
    return p + 1;
  if (!std::strchr("aAcl/>", *p))
    return p;
  const char *q = p + 1;
  if (*q == '(') {
    while (*q && *q != ')')
      ++q;
    return *q ? q + 1 : q;
  }
  while (*q >= '0' && *q <= '9')
    ++q;
  return q;
}
