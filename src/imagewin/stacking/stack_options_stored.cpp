// Until the options dialog exists, an addition runs with the options stored in the list (the
// default word while unset), refused as the dialog would refuse them.

#include "imagewin/view/bitmap_view.h"
#include "stack/job/stack_job.h"
#include "stack/job/stack_option_checks.h"
#include "ui/progress/msg_box.h"

bool BitmapView::StackOptions(Arry &image) {
  uint32_t options = list_.StackOptions == ImageList::OptionUnset ? list_.DefaultStackOptions(false)
                                                                  : list_.StackOptions;
  StackOptionFacts facts;
  facts.subFieldEnabled = HasActiveSubField();
  facts.autoAlignEnabled = list_.CountUnaligned() > 0;
  facts.imageHasWeights = HasWeights();
  facts.scale = StackScaleFactor(list_.StackScaling);
  const std::string problems = StackOptionProblems(options, facts);
  if (!problems.empty()) {
    MsgBoxEx(this, 0, problems.c_str(), kStackOptionsCaption,
             platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return false;
  }
  return StackSetup(image, options) != nullptr;
}
