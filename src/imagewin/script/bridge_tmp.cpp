/*
 * Stubs that refuse both requests with false and touch nothing.
 */
#include "imagewin/view/bitmap_view.h"
bool BitmapView::BridgeShowDataSet(int32_t, int, int) { return false; }
bool BitmapView::BridgeCopyEditTo(BitmapView &) { return false; }
