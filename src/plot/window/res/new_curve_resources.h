#pragma once
// Dialog 2660 "Neue Kurve erzeugen": the curves of the diagram (list 1305), the kind of the new
// curve (radio group 1310: 2-D, 3-D, copy) and "&Daten nur referenzieren" (1309).

#include "platform/resources.h"

inline constexpr int kNewCurveDialogId = 2660;
inline constexpr int32_t kNewCurveHelp = 4540;

// Registers the template once; answers its id.
int RegisterNewCurveResources();
