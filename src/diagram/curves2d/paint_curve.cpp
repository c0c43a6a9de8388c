// The curve dispatcher of a paint: binds the curve's data as the columns "X", "Y", "Z" of a
// fresh interpreter environment, so that label formats can use them, and records what the
// painter throws.

#include "base/array/dset_views.h"
#include "base/text/any_error.h"
#include "base/text/expression_hooks.h"
#include "diagram/diagram.h"

#include <cassert>
#include <memory>
#include <new>

namespace {

const char *const kColumnNames[3] = {"X", "Y", "Z"};
const char kForeignError[] = "Ausnahmefehler";

// The binding lives for one curve's paint; the diagram reaches it while the curve is painted.
class CurveBinding {
public:
  CurveBinding(Diagram &d, const Curve &curve) : d_(d) {
    // Shared views, not copies: expressions read the columns and cannot write them.
    const Arry *const *a = curve.Arrays();
    set_.SetArrays(a[0], a[1], a[2], Arry::CopyShare);
    const ExpressionHooks &hooks = TheExpressionHooks();
    assert(hooks.bindColumns && "RegisterScriptExpressions was not called");
    // Without the language the labels' expressions fail as any text it does not know.
    if (hooks.bindColumns)
      env_ = hooks.bindColumns(set_, 3, kColumnNames);
    d_.environment = env_.get();
  }
  ~CurveBinding() { d_.environment = nullptr; }
  CurveBinding(const CurveBinding &) = delete;
  CurveBinding &operator=(const CurveBinding &) = delete;

private:
  Diagram &d_;
  d2DSet set_;
  std::shared_ptr<ScriptEnv> env_;
};

} // namespace

void Diagram::PaintCurve(int32_t index, bool numberLabel) {
  Curve *curve = CheckedCurve(index);
  if (!curve)
    return;
  try {
    CurveBinding binding(*this, *curve);
    if (type == Diag2D)
      PaintCurve2D(*curve, numberLabel);
    else
      PaintCurve3D(*curve);
  } catch (const AnyError &e) {
    error.Set(DrawErrCodeCurveDraw, DrawErrFailure, CtxDrawCurve, index, e.GetText());
  } catch (const std::bad_alloc &) {
    error.Set(DrawErrCodeCurveDraw, DrawErrFailure, CtxDrawCurve, index, kForeignError);
  }
}
