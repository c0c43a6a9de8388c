/*
 * Completes a template with the shared dialog style and adds it to the application's module; the
 * id comes back unchanged as the caller's result.
 */
#include "plot/props/res/prop_resources.h"

namespace propres {

platform::ResourceId AddTemplate(const platform::ResourceId &id, const char *caption,
                                 platform::Size dlu,
                                 std::span<const platform::ControlSpec> controls) {
  platform::ApplicationModule().Add(
      platform::DialogSpec{id, caption, {}, dlu, kDialogStyle, controls});
  return id;
}

} // namespace propres
