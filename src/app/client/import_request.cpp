/*
 * Puts the whole record back to its starting state, keeping only the passed options.
 */
#include "app/client/import_request.h"

void ImportRequest::Init(uint32_t rememberedOptions) {
  target = kImportAskTarget;
  count = 0;
  options = rememberedOptions;
  fileName = nullptr;
  chosenName.clear();
  errorText.reset();
  entries.clear();
  entryFlags = 0;
}
