// The image window in a project: saved as its image edit and its edit file name, restored with
// its number, and no longer passed over by the project reader.

#include "app/project/project_fixture.h"

#include "image/pixels/drgb16.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"

namespace {

using namespace projtest;

BitmapFrame *FindImageWindow(Brelix &c, int32_t id) {
  BitmapFrame *found = nullptr;
  c.ForEachChild([&](DMDIChild &w) {
    if (auto *f = dynamic_cast<BitmapFrame *>(&w); f && f->GetWindowId() == id)
      found = f;
  });
  return found;
}

TEST_F(ProjectTest, ImageWindowComesBackFromItsProject) {
  RegisterImageWindowKind();
  Brelix &c = *Client();
  BitmapFrame *frame = NewImageWindow(c, -1, nullptr, false);
  ASSERT_NE(frame, nullptr);
  BitmapView *v = frame->View();
  Arry image;
  CreateRGB16Image(image, 7, 5);
  v->UseLocalImage(image, false);
  v->Description().Assign("Summe aus 12 Bildern");
  v->Master(MasterDark).weight = 4;
  v->EditFileName().Set(PathOf("bild.qim").c_str(), 0x01);
  v->SetEditBound(true);
  const int32_t id = frame->GetWindowId();
  const std::string file = PathOf("mit_bild.qpr");
  ASSERT_TRUE(c.SaveProject(file.c_str(), 0));
  // Saved with the project: no longer bound to its own edit file.
  EXPECT_FALSE(v->EditBound());

  ASSERT_TRUE(c.OpenProject("", false));
  EXPECT_EQ(FindImageWindow(c, id), nullptr);
  ASSERT_TRUE(c.OpenProject(file.c_str(), false));
  Pump();
  BitmapFrame *back = FindImageWindow(c, id);
  ASSERT_NE(back, nullptr);
  BitmapView *w = back->View();
  ASSERT_NE(w->CurrentImage(), nullptr);
  EXPECT_EQ(w->CurrentImage()->DimSize(0), 7u);
  EXPECT_EQ(std::string(w->Description().text), "Summe aus 12 Bildern");
  EXPECT_EQ(w->Master(MasterDark).weight, 4);
  EXPECT_EQ(std::string(w->EditFileName().Text()), PathOf("bild.qim"));
  EXPECT_FALSE(w->EditBound());
  back->StateQuery(0);
  UnregisterWindowKind(WindowKind::Image);
}

} // namespace
