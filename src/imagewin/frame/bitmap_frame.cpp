/*
 * Provides the MDI child window around an image view and the functions that open, restore and
 * register such windows. NewImageWindow builds the view first, hands it to a BitmapFrame and sizes
 * the frame from the view's requested client area. Afterwards the frame passes closing, saving of
 * settings and size changes on to the view. RegisterImageWindowKind enters the same routines as
 * callbacks, so that the rest of the program can open image windows by kind.
 */
#include "imagewin/frame/bitmap_frame.h"

#include "app/client/brelix.h"
#include "app/mdi/window_kinds.h"
#include "imagewin/postproc/polynom_surface.h"
#include "imagewin/res/image_menus.h"
#include "imagewin/script/image_window_requests.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/mdi_client.h"
#include "platform/response_table.h"
#include "ui/shell/shell_ids.h"

using namespace platform;

namespace {

constexpr uint32_t kMsgMarkModified = WM_USER + 219;
constexpr int kCmMenuType = 17921;

// The fallback numbering for frames created without a counter; all of them share this one, which
// starts at 20302.
int32_t &OwnImageCounter() {
  static int32_t counter = 20302;
  return counter;
}

} // namespace

BitmapFrame::BitmapFrame(MdiClient *client, BitmapView *view, int32_t *counter)
    : DMDIChild(client, "Bild", counter ? counter : &OwnImageCounter(), view), view_(view) {
  Init();
}

BitmapFrame::BitmapFrame(MdiClient *client, BitmapView *view, int32_t windowId)
    : DMDIChild(client, "Bild", windowId, view), view_(view) {
  Init();
}

// Both constructors end here. The view may be null, so each use of view_ in this class tests it
// first.
void BitmapFrame::Init() {
  RegisterImageWindowResources();
  if (view_) {
    view_->SetFrame(this);
    view_->ClaimKeys(true);
  }
}

void BitmapFrame::GetSaveInfo(uint16_t *version, int32_t *, int) {
  if (version) {
    version[0] = 1;
    version[1] = 1; // 65537 as one 32-bit value
  }
}

// The view is asked only when StateQuery(-5) returns false. Its settings are saved after it has
// agreed, so a refused close saves nothing.
bool BitmapFrame::CanClose() {
  if (!StateQuery(-5) && view_ && !view_->CanClose())
    return false;
  if (view_)
    view_->SaveSettings(-1);
  return true;
}

// The table is built on the first call and shared by all frames. Messages it does not list go to
// the base class.
std::optional<LResult> BitmapFrame::Respond(const Message &m) {
  static const ResponseTable<BitmapFrame> table{
      OnMessage(WM_SIZE, &BitmapFrame::EvSize),
      OnMessage(WM_SAVE_SETTINGS, &BitmapFrame::EvSaveSettings),
      ResponseEntry<BitmapFrame>(ResponseKind::Message, kMsgMarkModified, kMsgMarkModified, 0,
                                 [](BitmapFrame &f, const Message &) -> LResult {
                                   f.StateQuery(1);
                                   return 0;
                                 }),
      OnCommand(kCmMenuType, &BitmapFrame::CmMenuType),
      OnCommandEnable(kCmMenuType, &BitmapFrame::CeMenuType),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return DMDIChild::Respond(m);
}

LResult BitmapFrame::EvSaveSettings(const Message &) {
  if (view_)
    view_->SaveSettings(-1);
  return 0;
}

LResult BitmapFrame::EvSize(const Message &m) {
  // Measured before the base class handles the message, since that may resize the view. A view
  // without a window counts as 0 x 0, so its first real size is reported too.
  const Rect before = view_ && view_->Exists() ? view_->GetClientRect() : Rect{};
  if (auto r = DMDIChild::Respond(m); !r)
    DefaultProcessing(m);
  // The view hears of a new size of its own only; the fitting of the frame to the picture
  // resizes the frame itself.
  if (view_ && view_->Exists()) {
    const Rect after = view_->GetClientRect();
    // The message carries the view's own client size, not the frame's: a frame change that leaves
    // the view at 400 x 300 sends nothing.
    if (after.Width() != before.Width() || after.Height() != before.Height())
      view_->SendMessage(WM_SIZE, m.wParam, MakeLParam(after.Width(), after.Height()));
  }
  return 0;
}

BitmapFrame *NewImageWindow(MdiClient &client, int32_t dataSet, const char *fileName, bool hidden,
                            std::optional<Point> placement, int32_t *counter) {
  auto *brelix = dynamic_cast<Brelix *>(&client);
  // A counter passed by the caller wins, then the one of the main client; with any other client it
  // stays null and the frame uses its own.
  if (!counter && brelix)
    counter = brelix->windowIds.For(WindowKind::Image);
  auto *view = new BitmapView(&client, dataSet, fileName, 0);
  auto *frame = new BitmapFrame(&client, view, counter);
  if (hidden)
    frame->Show(SW_HIDE);
  const Size s = view->RequestedClientSize();
  // The frame takes the view's size: the client area plus the frame's borders and caption.
  const int width = s.cx + 2 * 4 + 20;
  // A requested view of 640 x 480 gives a frame of 668 x 514.
  const int height = s.cy + 2 * 4 + 2 + 24;
  const int layer = brelix ? brelix->CurrentLayerIndex() : -1;
  if (!frame->CreateShown(width, height, layer, placement)) {
    // On failure the caller gets null and has nothing to release.
    delete frame;
    return nullptr;
  }
  return frame;
}

// The callbacks for an empty window and for a file both pass -1 as the data set; only the second
// has a file name.
void RegisterImageWindowKind() {
  InstallRadialSurfaceFit();
  WindowKindEntry entry;
  entry.kind = WindowKind::Image;
  entry.create = [](MdiClient &client) -> DMDIChild * {
    return NewImageWindow(client, -1, nullptr, false);
  };
  entry.openFile = [](MdiClient &client, const std::string &file,
                      std::optional<Point> placement) -> DMDIChild * {
    return NewImageWindow(client, -1, file.c_str(), false, placement);
  };
  entry.addFile = [](DMDIChild &window, const std::string &file) {
    auto *frame = dynamic_cast<BitmapFrame *>(&window);
    // A window that is not a BitmapFrame gives false rather than a failed cast.
    return frame && AddFileToImageList(*frame, file.c_str());
  };
  entry.readRecord = RestoreImageWindowRecord;
  entry.request = AnswerImageWindowRequest;
  RegisterWindowKind(std::move(entry));
}
