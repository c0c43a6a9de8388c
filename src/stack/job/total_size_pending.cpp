// Until the total-size dialog exists the option that needs it is refused.

#include "stack/job/total_size.h"

#include "ui/progress/msg_box.h"

int MeasureTotalSize(platform::Window *parent, TotalSizeRecord &, StackJob &) {
  ErrorBox(parent, "Diese Funktion ist noch nicht verfügbar!");
  return 2;
}
