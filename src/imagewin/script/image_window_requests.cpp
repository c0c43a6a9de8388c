/*
 * Answers script requests for image windows. A request to open one is handled here, as no view
 * exists yet; the others go to the view in slot a. r.code carries the request in and the result
 * out, so it is read before it is set to 0.
 */
#include "imagewin/script/image_window_requests.h"

#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/mdi_client.h"
#include "ui/dialog/client_request.h"

namespace {

constexpr int32_t kCodeImage = 17;
enum : int32_t { kFormEmpty = 2, kFormDataSet = 3, kFormArray = 4 };

void OpenImageWindow(ClientRequest &r) {
  const int32_t form = r.c.Int();
  r.code = 0;
  auto *client = dynamic_cast<platform::MdiClient *>(MainClientWindow());
  if (!client || form < kFormEmpty || form > kFormArray)
    return;
  // The array is checked before the window is made, so an unusable one leaves no empty window
  // behind.
  const Arry *array = form == kFormArray ? r.b.Ptr<const Arry>() : nullptr;
  if (form == kFormArray && (!array || array->Rank() != 2 || !array->Data()))
    return;
  const int32_t dataSet = form == kFormDataSet ? r.b.Int() : -1;
  BitmapFrame *frame = NewImageWindow(*client, dataSet, nullptr, false);
  if (!frame)
    return;
  r.code = frame->GetWindowId();
  if (array && frame->View())
    frame->View()->PasteIntoArea(nullptr, *array, 0);
}

} // namespace

void AnswerImageWindowRequest(ClientRequest &r) {
  if (r.code == kCodeImage && r.a.word == 0) {
    OpenImageWindow(r);
    return;
  }
  auto *view = dynamic_cast<BitmapView *>(r.a.Ptr<platform::Window>());
  if (!view) {
    r.a.SetPtr(nullptr);
    r.code = 0;
    return;
  }
  view->AnswerRequest(r);
}
