// Request 13, sub-kind 7: the command language's requests to image windows. The client opens
// image windows and answers the star codes that name no window; every other code goes to the
// image window the request names, through the image kind's request function.

#include "app/client/brelix.h"

#include "align/stars/star_requests.h"
#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_kinds.h"
#include "base/text/any_error.h"
#include "stack/accum/work_image.h"
#include "ui/dialog/client_request.h"

#include <new>

namespace {

constexpr int32_t kFirstImageWindow = 20302;
constexpr int32_t kLastImageWindow = 25301;
enum : int32_t { kCodeImage = 17, kCodeCopy = 1028, kCodeMatch = 1042, kCodeMap = 1043 };

bool IsImageWindowNumber(int64_t n) { return n >= kFirstImageWindow && n <= kLastImageWindow; }

} // namespace

void Brelix::RouteImageRequest(ClientRequest &r) {
  const WindowKindEntry *kind = FindWindowKind(WindowKind::Image);
  try {
    if (r.code == kCodeImage) {
      const int32_t form = r.c.Int();
      r.code = 0;
      if (form == 1) {
        // Image window n, whether or not it exists; numbers outside the range name none.
        const int64_t n = r.b.word + int64_t{kFirstImageWindow};
        r.code = IsImageWindowNumber(n) ? static_cast<int32_t>(n) : 0;
      } else if (form >= 2 && form <= 4 && kind && kind->request) {
        r.code = kCodeImage;
        kind->request(r);
      }
      return;
    }
    if (r.a.word == 0 && r.code == kCodeMatch) {
      r.code = 0;
      const auto *m = r.c.Ptr<MatchRequestRecord>();
      if (m && m->reference && m->list && m->result &&
          MatchStarTables(*m->result, *m->reference, *m->list, m->planeMask, m->flags,
                          m->deviation) == 0)
        r.code = 1;
      return;
    }
    if (r.a.word == 0 && r.code == kCodeMap) {
      r.code = 0;
      const auto *m = r.c.Ptr<MapRequestRecord>();
      if (m && m->result && m->transform &&
          TransformImageByArray(*m->result, m->source, *m->transform, m->flags) == 0)
        r.code = 1;
      return;
    }
    DMDIChild *child = IsImageWindowNumber(r.a.word) ? FindChildById(r.a.Int()) : nullptr;
    if (!child || !kind || !kind->request) {
      r.a.SetPtr(nullptr);
      r.code = 0;
      return;
    }
    if (r.code == kCodeCopy && r.c.word > 100) {
      DMDIChild *target = IsImageWindowNumber(r.c.word) ? FindChildById(r.c.Int()) : nullptr;
      if (!target) {
        // A number that names no image window fails here: a null view would read as option 0.
        r.a.SetPtr(nullptr);
        r.code = 0;
        return;
      }
      r.c.SetPtr(target->GetClientWindow());
    }
    // The window's view answers; it finds itself in the window slot.
    r.a.SetPtr(child->GetClientWindow());
    kind->request(r);
  } catch (const std::bad_alloc &) {
    ShowDataSetError(this, nullptr);
    r.a.SetPtr(nullptr);
    r.code = 0;
  } catch (const AnyError &e) {
    ShowDataSetError(this, e.GetText());
    r.a.SetPtr(nullptr);
    r.code = 0;
  } catch (const std::exception &) {
    ShowDataSetError(this, nullptr);
    r.a.SetPtr(nullptr);
    r.code = 0;
  }
}
