// The image window's answers to command files: the request codes of the window's view, each
// reading its fields, acting on the window and writing its result. The data, information, range
// and star answers live beside this file.

#include "imagewin/view/bitmap_view.h"

#include "base/engine/element_convert.h"
#include "base/text/any_error.h"
#include "imagewin/frame/bitmap_frame.h"
#include "ui/dialog/client_request.h"

#include <filesystem>
#include <new>
#include <string>

namespace {

constexpr const char *kRenderErrorCaption = "Fehler bei der Bilderzeugung:";

enum : int32_t {
  kSetDirty = 1013,
  kGetComment = 1014,
  kSetComment = 1015,
  kGetInfo = 1016,
  kOpen = 1017,
  kOpenImage = 1021,
  kSave = 1022,
  kSaveAs = 1023,
  kSaveImage = 1025,
  kIsDirty = 1027,
  kCopy = 1028,
  kPaste = 1029,
  kView = 1030,
  kGetFileName = 1031,
  kSetFileName = 1032,
  kSetDataSet = 1033,
  kSetData = 1034,
  kGetData = 1035,
  kDim = 1038,
  kSetGradation = 1039,
  kFindStars = 1040,
  kAddStars = 1041,
  kMatchStars = 1042,
  kMapImage = 1043,
  kSetRange = 1045,
};

// A null slot reads as the empty text, so callers can build strings and file names from the result
// without a check of their own.
const char *TextOf(const RequestSlot &slot) {
  const char *t = slot.Ptr<const char>();
  return t ? t : "";
}

// The window's detection answer as the script's error state.
int32_t FindStarsStatus(int n) {
  // Success is 0 for the script, so the sense turns round: a result of 5 gives 0, while a result
  // of 0 gives 3.
  switch (n) {
  case -2:
    return 1;
  case -1:
    return 2;
  case 0:
    return 3;
  default:
    return 0;
  }
}

} // namespace

// The code is saved first because r.code also carries the answer. Code and slot a are then
// cleared, so an unknown code or a missing argument answers 0 and null without further work in the
// cases.
void BitmapView::AnswerRequest(ClientRequest &r) {
  const int32_t code = r.code;
  r.code = 0;
  r.a.SetPtr(nullptr);
  try {
    switch (code) {
    case kSetDirty: {
      // The argument -1 only asks for the state. It is asked before the new state is set, because
      // the answer is the state as it was before the request.
      const bool before = frame_ && frame_->StateQuery(-1);
      if (frame_)
        frame_->StateQuery(r.b.Int() != 0 ? 1 : 0);
      r.code = before ? 1 : 0;
      break;
    }
    case kGetComment:
      if (NewStr *target = r.b.Ptr<NewStr>())
        target->Assign(history_.text ? history_.text : "");
      break;
    case kSetComment:
      history_.Assign(TextOf(r.b));
      MarkModified();
      UpdateTitle();
      break;
    case kGetInfo:
      r.code = AnswerInfo(r);
      break;
    case kOpen:
      // Scripts count from 1, so 1 is passed on as 0. The subtraction runs in double, where even
      // the smallest int32 cannot overflow.
      r.code = LoadEditFile(TextOf(r.b), TruncToInt32(double(r.c.Int()) - 1.0), false) ? 1 : 0;
      break;
    case kOpenImage: {
      const int32_t *pair = r.c.Ptr<const int32_t>();
      // Slot c points to two numbers; without them the first image is opened with option 0.
      const int32_t n = pair ? pair[0] : 1, option = pair ? pair[1] : 0;
      r.code = OpenImageFiles(TextOf(r.b), TruncToInt32(double(n) - 1.0), option) ? 1 : 0;
      break;
    }
    case kSave: {
      // Two switches share one number: the low byte is the first, everything above it the second.
      // 0x100 therefore sets only the second and 0x101 sets both.
      const int32_t packed = r.b.Int();
      r.code = SaveEdit((packed & 0xFF) != 0, 0, (packed >> 8) != 0) ? 1 : 0;
      break;
    }
    case kSaveAs: {
      const int32_t packed = r.c.Int();
      std::string name = TextOf(r.b);
      // An empty name saves under the window's present name. The name is then made absolute; if
      // that fails, it stays as given.
      if (name.empty())
        name = editName_.Text() ? editName_.Text() : "";
      std::error_code ec;
      const std::filesystem::path full = std::filesystem::absolute(name, ec);
      if (!ec)
        name = full.string();
      // The script's name is used as given: no dialog unless the script asks for one.
      editName_.Set(name.c_str(), (packed & 0xFF) != 0 ? 0x01 : 0x05);
      r.code = SaveEdit((packed & 0xFF) != 0, 1, (packed >> 8) != 0) ? 1 : 0;
      break;
    }
    case kSaveImage: {
      const int32_t *abc = r.c.Ptr<const int32_t>();
      ScriptSave save;
      // Without the three numbers the defaults of ScriptSave hold.
      if (abc) {
        save.selector = abc[0];
        save.options = static_cast<uint32_t>(abc[1]);
        save.format = abc[2] & 0xFF;
        // The second byte is the pattern plus 1, so that 0 can stand for none: 0x0203 gives format
        // 3 and bayer 1, 0x0003 gives format 3 and bayer -1.
        save.bayer = ((abc[2] >> 8) & 0xFF) - 1;
      }
      r.code = ScriptSaveImage(TextOf(r.b), save) > 0 ? 1 : 0;
      break;
    }
    case kIsDirty:
      r.code = frame_ && frame_->StateQuery(-1) ? 1 : 0;
      break;
    case kCopy:
      r.code = AnswerCopy(r);
      break;
    case kPaste:
      r.code = Paste(-1) ? 1 : 0;
      break;
    case kView:
      if (const int32_t *values = r.b.Ptr<const int32_t>())
        r.code = AnswerView(values);
      break;
    case kGetFileName:
      // The code tells whether the name is bound; the name itself is handed out in either case.
      r.code = editBound_ ? 1 : 0;
      r.a.SetPtr(editName_.Text());
      break;
    case kSetFileName:
      editName_.Set(TextOf(r.b), 0x01);
      UpdateTitle();
      r.code = 1;
      break;
    case kSetDataSet:
    case kSetData:
      r.code = AnswerSetData(r, code == kSetDataSet);
      break;
    case kGetData:
      r.code = AnswerGetData(r);
      break;
    case kDim:
      if (const double *values = r.b.Ptr<const double>())
        r.code = AnswerDim(values);
      break;
    case kSetGradation: {
      Arry *const *pair = r.b.Ptr<Arry *const>();
      // Here 1 is the answer for no change: it stays when an array is missing or SetCurve returns
      // true. Only a false from SetCurve gives 0, with a redraw.
      r.code = 1;
      if (pair && pair[0] && pair[1]) {
        const int32_t kind = r.c.Int();
        DecodeSettings &s = settings_;
        if (!s.SetCurve(*pair[0], *pair[1], kind == 4 || kind == 2)) {
          r.code = 0;
          RequestRedraw(true);
          MarkModified();
        }
      }
      break;
    }
    case kFindStars: {
      Arry *table = r.b.Ptr<Arry>();
      const double *numbers = r.c.Ptr<const double>();
      if (!table || !numbers)
        break;
      FindStarsParams params;
      // The script's buffer must hold at least 11 doubles; its length is not known here.
      std::copy(numbers, numbers + 11, params.p);
      r.code = FindStarsStatus(FindStars(*table, params));
      break;
    }
    case kAddStars: {
      const Arry *table = r.b.Ptr<const Arry>();
      double *numbers = r.c.Ptr<double>();
      if (!table || !numbers)
        break;
      PaintStarsParams params;
      std::copy(numbers, numbers + 5, params.q);
      const bool painted = PaintStars(*table, params);
      // The first of the five numbers is also a result. It is written back even when painting
      // fails, so the script's buffer must be writable.
      numbers[0] = params.q[0];
      r.code = painted ? 1 : 0;
      break;
    }
    case kMatchStars: {
      const auto *m = r.c.Ptr<MatchRequestRecord>();
      if (!m || !m->list || !m->result)
        break;
      StarList list;
      list.FromTable(*m->list, m->planeMask);
      // The called function reports success as 0, the script expects 1, hence the comparison.
      r.code = MatchTableToMaster(*m->result, list, m->flags, m->deviation) == 0 ? 1 : 0;
      break;
    }
    case kMapImage: {
      const auto *m = r.c.Ptr<MapRequestRecord>();
      if (!m || !m->result || !m->transform)
        break;
      r.code = TransformByArray(*m->result, *m->transform, m->mode, m->flags) == 0 ? 1 : 0;
      break;
    }
    case kSetRange:
      r.code = AnswerRange(r);
      break;
    default:
      break;
    }
  } catch (const std::bad_alloc &) {
    // No exception of these kinds leaves the window: the user sees a message, and r.code keeps
    // what the case had set before the throw, which is 0 except where a case sets its answer
    // early.
    ShowImageError(nullptr);
  } catch (const AnyError &e) {
    ShowImageError(e.GetText());
  } catch (const std::exception &) {
    ShowImageError(nullptr);
  }
}

// Slot c holds either a small number or a window. Values from 0 to 100 are taken as a copy option,
// anything else as a pointer, which the cast then checks. Copying a window onto itself is refused.
int32_t BitmapView::AnswerCopy(ClientRequest &r) {
  const int64_t option = r.c.word;
  if (option >= 0 && option <= 100)
    return ScriptCopy(static_cast<int>(option)) ? 1 : 0;
  // The router has put the target window's view here (null when it is no image window).
  auto *target = dynamic_cast<BitmapView *>(r.c.Ptr<platform::Window>());
  if (!target || target == this)
    return 0;
  return CopyEditTo(*target) ? 1 : 0;
}

// Expects five numbers. The data set counts from 1, so 3 shows index 2, and a negative one is
// passed on as -2; a scale outside 0 to 2 also becomes -2. View mode and zoom are applied only
// after the data set could be shown.
int32_t BitmapView::AnswerView(const int32_t *v) {
  const int32_t d = v[0], m = v[1], b = v[2], s = v[3];
  const uint32_t z = static_cast<uint32_t>(v[4]);
  const int32_t scale = m >= 0 && m <= 2 ? m : -2;
  if (!ShowDataSet(d < 0 ? -2 : d - 1, scale, b))
    return 0;
  if (s >= 0 && s <= 2) {
    static constexpr uint16_t kModes[3] = {kViewFitWindow, kViewZoomToWindow, 0};
    SetViewFlags(kModes[s], false);
    RequestRedraw(false);
    MarkModified();
    UpdateTitle();
  }
  // The zoom sits above the low byte: 0x6400 gives 100. Values below 2 are raised to 2, the upper
  // limit still fits into 16 bits, and z = 0 leaves the zoom alone.
  if (z != 0)
    ApplyZoom(static_cast<uint16_t>(std::clamp<uint32_t>(z >> 8, 2, 32768)));
  return 1;
}
