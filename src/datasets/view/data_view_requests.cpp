// The command language's requests that only data views answer: the shown data sets, the user
// title and the axes of the view's diagram.

#include "app/client/brelix.h"
#include "app/mdi/dmdi_child.h"
#include "base/text/new_str.h"
#include "datasets/view/data_frame.h"
#include "datasets/view/data_window.h"
#include "ui/dialog/client_request.h"

namespace {

enum : int32_t {
  kCodeAddSets = 1010,
  kCodeRemoveSets = 1011,
  kCodeViewSets = 1012,
  kCodeGetTitle = 1014,
  kCodeSetTitle = 1015,
  kCodeAxis = 1045,
  kCodeAxisTitle = 1046,
};

} // namespace

void DataViewRequest(Brelix &client, ClientRequest &r) {
  const int32_t id = r.a.Int();
  const int32_t code = r.code;
  r.code = 0;
  if (code < 1000 || code > 1046)
    return;
  r.a.word = 0;
  auto *frame = dynamic_cast<DataFrame *>(client.FindChildById(id));
  if (!frame || WindowKindOfId(id) != WindowKind::DataView)
    return;
  DataWindow &view = frame->View();
  switch (code) {
  case kCodeAddSets:
  case kCodeRemoveSets:
  case kCodeViewSets: {
    const int32_t count = r.b.Int();
    view.SelectDataSets(r.c.Ptr<const int32_t>(), count > 0 ? count : 0, code);
    r.code = id;
    break;
  }
  case kCodeGetTitle:
    if (auto *text = r.b.Ptr<NewStr>())
      text->Assign(view.TitleTemplate());
    r.code = id;
    break;
  case kCodeSetTitle:
    view.SetUserTitle(r.b.Ptr<const char>());
    r.code = id;
    break;
  case kCodeAxis: {
    const auto *request = r.b.Ptr<const AxisRequest>();
    const auto *values = r.c.Ptr<const AxisRequestValues>();
    r.code = request && values ? view.ExecAxisRequest(*request, *values) : 0;
    break;
  }
  case kCodeAxisTitle: {
    const auto *axis = r.b.Ptr<const int32_t>();
    r.code = axis && view.SetAxisTitle(*axis, r.c.Ptr<const char>()) ? 1 : 0;
    break;
  }
  default:
    break; // every other code, 1013 among them, is not a data view's
  }
}
