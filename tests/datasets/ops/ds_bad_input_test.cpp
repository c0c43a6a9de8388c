// Every data-set command on sets that are empty, a single point, NaN and infinite, integer,
// sub-ranged, shared or complex: its message at most, never a crash or an escaped error.

#include "datasets/ops/ops_fixture.h"

#include <cmath>

using namespace opstest;

namespace {

// Answers every message box with No (an OK box takes any answer) and records the texts.
class AnyAnswer : public uitest::Prompts {
public:
  int MessageBox(platform::Window *, std::string_view text, std::string_view, unsigned) override {
    texts.emplace_back(text);
    return platform::IDNO;
  }
  std::vector<std::string> texts;
};

class BadInputTest : public OpsTest {};

std::vector<int> AllCommands() {
  std::vector<int> ids;
  for (int id = 7131; id <= 7157; ++id)
    if (id != 7138 && id != 7142 && id != 7150)
      ids.push_back(id);
  for (int id = 7302; id <= 7399; ++id)
    if ((id - 7301) % 5 >= 1 && (id - 7301) % 5 <= 3)
      ids.push_back(id);
  for (int id = 7414; id <= 7428; ++id)
    if (id != 7418)
      ids.push_back(id);
  return ids;
}

} // namespace

TEST_F(BadInputTest, EveryCommandOnEveryShape) {
  AnyAnswer answers;
  CancelEveryDialog();
  struct Shape {
    const char *what;
    std::function<void(BrelixData &)> make;
  } shapes[] = {
      {"empty", [](BrelixData &) {}},
      {"one point",
       [](BrelixData &d) {
         d.X = Values({1});
         d.Y = Values({2});
       }},
      {"NaN and Inf",
       [](BrelixData &d) {
         d.X = Values({0, NAN, 2, INFINITY});
         d.Y = Values({-INFINITY, 1, NAN, 3});
         d.Z = Values({NAN, NAN, 1, 2});
         d.noZ = 0;
       }},
      {"integers",
       [](BrelixData &d) {
         d.X = Values({3, 1, 2, 0}, ArrInt);
         d.Y = Values({1, 5, 2, 8}, ArrChar);
       }},
      {"sub-ranged and shared",
       [](BrelixData &d) {
         d.X = Values({5, 1, 4, 2, 3});
         d.Y = Values({1, 2, 3, 4, 5});
         d.X.SubRangeDim(1, 3, 1, 0);
         d.Y.SubRangeDim(0, 3, 1, 0);
       }},
      {"complex",
       [](BrelixData &d) {
         d.X = Values({0, 1, 2});
         d.Y = Arry(Values({1, 2, 3}), ArrComplex, 0);
       }},
      {"grid",
       [](BrelixData &d) {
         d.X = Values({0, 1});
         d.Y = Values({0, 1, 2});
         d.Z = Grid(2, 3, [](uint32_t x, uint32_t y) { return x == 1 && y == 1 ? NAN : x + y; });
         d.noZ = 0;
       }},
  };
  for (const Shape &shape : shapes)
    for (int id : AllCommands()) {
      for (int i = 0; i < 3; ++i) {
        Set(i).Clear();
        shape.make(Set(i));
      }
      // One set shares the arrays of another.
      Set(2).X.Assign(Set(1).X, Arry::CopyShare);
      Client()->SetActiveDataSet(1);
      Command(id);
      EXPECT_EQ(Client()->DataSetCount(), 3u) << shape.what << " " << id;
    }
  EXPECT_GT(answers.texts.size(), 100u); // the refusals were shown
  // Nothing escaped: the failures the commands report are their own messages.
  for (const std::string &t : answers.texts)
    EXPECT_EQ(t.find("Unbehandelte"), std::string::npos) << t;
}
