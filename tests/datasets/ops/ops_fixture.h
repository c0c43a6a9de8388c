#pragma once
// The started program for the data-set operations: data sets filled from value lists, the
// client's notices recorded by a probe window, message boxes answered by the scripted prompter
// and the command's dialogs answered in order by scripts that type into them.

#include "app/client/client_fixture.h"
#include "base/array/arry.h"
#include "datasets/ops/dataset_ops.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace opstest {

inline Arry Values(const std::vector<double> &v, ArryType type = ArrDouble) {
  if (v.empty())
    return Arry();
  Arry d(ArrDouble, static_cast<uint32_t>(v.size()));
  if (!v.empty())
    std::copy(v.begin(), v.end(), reinterpret_cast<double *>(d.FirstElementPtr()));
  if (type == ArrDouble)
    return d;
  return Arry(d, type, 0);
}

inline std::vector<double> Read(const Arry &a) {
  if (a.Count() == 0)
    return {};
  const Arry d(a, ArrDouble, 0);
  const double *p = reinterpret_cast<const double *>(d.FirstElementPtr());
  return std::vector<double>(p, p + d.Count());
}

inline Arry Grid(uint32_t nx, uint32_t ny, const std::function<double(uint32_t, uint32_t)> &f) {
  const uint32_t counts[2] = {nx, ny};
  Arry z(ArrDouble, 2, counts);
  double *p = reinterpret_cast<double *>(z.FirstElementPtr());
  // x first: the values of one x (a column) lie together.
  for (uint32_t x = 0; x < nx; ++x)
    for (uint32_t y = 0; y < ny; ++y)
      p[x * ny + y] = f(x, y);
  return z;
}

class OpsTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    Client()->EnsureDataSets(2);
    answerer_ = std::make_unique<ProbeChild::View>(nullptr, 1);
    answerer_->onMessage = [this](const platform::Message &m) -> std::optional<platform::LResult> {
      if (m.msg != uitest::kScriptMessage)
        return std::nullopt;
      OnScript();
      return 0;
    };
    answerer_->Create();
  }
  void TearDown() override {
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " dialog answers left";
    answerer_.reset();
    ClientTest::TearDown();
  }

  BrelixData &Set(int i) { return *Client()->DataSet(i); }
  void Fill(int i, const std::vector<double> &x, const std::vector<double> &y) {
    Set(i).X = Values(x);
    Set(i).Y = Values(y);
  }
  void Command(int id) {
    Arm();
    Client()->SendMessage(platform::WM_COMMAND, platform::CommandWParam(id), 0);
  }
  bool Modified(int i) { return (Set(i).flags & DsModified) != 0; }

  // The next dialog the command opens: the script fills it (and closes it).
  void Answer(std::function<void(HDialog &)> script) { answers_.push_back(std::move(script)); }
  // An input dialog answered with text in its edit and OK.
  void AnswerValue(const char *text, int editId = 1276, std::string caption = {}) {
    Answer([=](HDialog &d) {
      if (!caption.empty()) {
        EXPECT_EQ(d.GetCaption(), caption);
      }
      uitest::Type(d, editId, text);
      uitest::Click(d, platform::IDOK);
    });
  }
  void AnswerCancel() {
    Answer([](HDialog &d) { uitest::Click(d, platform::IDCANCEL); });
  }
  // From now on every dialog a command opens is cancelled, however many there are.
  void CancelEveryDialog() { cancelAll_ = true; }
  // The text an edit of the open dialog shows.
  static std::string EditText(HDialog &d, int id) {
    auto *e = dynamic_cast<platform::Edit *>(d.GetControl(id));
    return e ? e->GetCaption() : std::string("<none>");
  }

  uitest::Prompts prompts;

private:
  void Arm() {
    tries_ = 0;
    if (!answers_.empty() || cancelAll_)
      answerer_->PostMessage(uitest::kScriptMessage);
  }
  void OnScript() {
    for (platform::Window *w : Client()->GetChildren()) {
      auto *d = dynamic_cast<HDialog *>(w);
      if (d && d->Exists() && cancelAll_) {
        tries_ = 0;
        answerer_->PostMessage(uitest::kScriptMessage);
        uitest::Click(*d, platform::IDCANCEL);
        return;
      }
      if (d && d->Exists()) {
        auto script = std::move(answers_.front());
        answers_.pop_front();
        tries_ = 0;
        if (!answers_.empty())
          answerer_->PostMessage(uitest::kScriptMessage);
        script(*d);
        return;
      }
    }
    if (++tries_ < 500 && (!answers_.empty() || (cancelAll_ && tries_ < 20)))
      answerer_->PostMessage(uitest::kScriptMessage);
  }

  std::unique_ptr<ProbeChild::View> answerer_;
  std::deque<std::function<void(HDialog &)>> answers_;
  int tries_ = 0;
  bool cancelAll_ = false;
};

} // namespace opstest
