// The help book the program ships (share/orvalis/help): a page for every help context the
// program asks for, F1 in dialogs and windows landing on the right page of the real help
// window, and links inside the book that lead somewhere.

#include "ui/help/help.h"

#include "app/cmdwin/cmd_frame.h"
#include "app/cmdwin/cmd_typing.h"
#include "app/cmdwin/res/cmd_resources.h"
#include "app/frame/main_menu.h"
#include "app/help/program_menus.h"
#include "app/shell/shell_fixture.h"
#include "app/texts/res/editor_resources.h"
#include "base/array/arry.h"
#include "datasets/dialogs/manage/res/zuws_resources.h"
#include "datasets/grid/res/grid_resources.h"
#include "datasets/view/res/data_view_resources.h"
#include "fit/dialogs/fit_dialog.h"
#include "fit/dialogs/res/fit_dialog_resources.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_frame.h"
#include "fit/window/res/fit_window_resources.h"
#include "imagewin/manualalign/res/align_dialog_resources.h"
#include "imagewin/res/image_menus.h"
#include "platform/controls/rich_edit.h"
#include "platform/frame_popups.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "platform/mdi_frame_menu.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "plot/control/diag_control.h"
#include "plot/props/res/extra_data_resources.h"
#include "plot/window/res/object_menu_resources.h"
#include "ui/dialog/ausschnitt_dialog.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/res/dialog_resources.h"
#include "ui/dialog/res/drag_list_resources.h"
#include "ui/dialog/res/range_resources.h"
#include "ui/settings/ini_import.h"
#include "ui/support/ui_fixture.h"

#include "align/autoalign/res/auto_match_resources.h"
#include "app/about/res/about_resources.h"
#include "app/client/target_dialog.h"
#include "datasets/dialogs/manage/zuws_dialog.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "datasets/grid/grid_dialog.h"
#include "datasets/ops/res/smoothing_resources.h"
#include "exchange/binary/bin_fmt_dialog.h"
#include "exchange/fileinfo/file_detail_dialog.h"
#include "exchange/fileinfo/file_info_dialog.h"
#include "exchange/spreadsheet/sheet_range_dialog.h"
#include "exchange/targets/field_split_dialog.h"
#include "exchange/text/res/text_in_resources.h"
#include "exchange/text/text_export.h"
#include "exchange/text/text_in_dialog.h"
#include "fit/window/fit_plot_dialogs.h"
#include "fit/window/fit_range_dialog.h"
#include "fit/window/fit_weight_dialog.h"
#include "imagewin/clipboard/res/clipboard_resources.h"
#include "imagewin/convert/res/convert_resources.h"
#include "imagewin/files/save_chooser.h"
#include "imagewin/format/histo_dialog.h"
#include "imagewin/format/res/format_dialog_resources.h"
#include "imagewin/manualalign/align_dialog.h"
#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "imagewin/masters/res/crop_change_resources.h"
#include "imagewin/postproc/res/artefakt_resources.h"
#include "imagewin/postproc/res/correction_resources.h"
#include "imagewin/postproc/res/transform_resources.h"
#include "imagewin/sources/res/drop_resources.h"
#include "imagewin/transfer/res/import_format_resources.h"
#include "platform/controls/static_control.h"
#include "plot/props/axis_dialog.h"
#include "plot/props/res/axis_group_resources.h"
#include "plot/props/res/axis_resources.h"
#include "plot/props/res/contour_resources.h"
#include "plot/props/res/curve_resources.h"
#include "plot/props/res/diag_style_resources.h"
#include "plot/props/res/free_text_resources.h"
#include "plot/props/res/layout_resources.h"
#include "plot/props/res/legend_resources.h"
#include "plot/window/plot_load_dialog.h"
#include "plot/window/res/new_curve_resources.h"
#include "stack/imagelist/res/list_dialog_resources.h"
#include "stack/options/res/diff_histo_resources.h"
#include "stack/options/res/stack_options_resources.h"
#include "stack/options/stack_options_dialog.h"
#include "ui/dialog/auto_rows.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/drag_list_dialog.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/dialog/res/auto_resources.h"
#include "ui/dialog/res/grid_input_resources.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/dialog/sel_dialogs.h"
#include "ui/files/res/cmnt_resources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <unistd.h>

// Its header shares a control name with the image corrections' header.
int RegisterPolynomResources();

namespace {

using namespace platform;
namespace fs = std::filesystem;

const fs::path kRepo = fs::path(ORV_TEST_DATA_DIR).parent_path().parent_path();
const fs::path kBook = kRepo / "share" / "orvalis" / "help";

std::string ReadFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- the help contexts the sources ask for ----------------------------------------------------

struct Token {
  enum Kind { Ident, Number, String, Punct } kind;
  std::string text;
};

// C++ tokens without comments, preprocessor lines and character literals; adjacent string
// literals become one.
std::vector<Token> Tokenize(const std::string &s) {
  std::vector<Token> out;
  std::size_t i = 0;
  bool lineStart = true;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (lineStart && c == '#') {
      while (i < s.size() && s[i] != '\n')
        i += (s[i] == '\\' && i + 1 < s.size()) ? 2 : 1;
      continue;
    }
    lineStart = false;
    if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n')
        ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      const std::size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? s.size() : e + 2;
    } else if (c == '"' || c == '\'') {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != c)
        j += s[j] == '\\' ? 2 : 1;
      if (c == '"') {
        if (!out.empty() && out.back().kind == Token::String)
          out.back().text += s.substr(i + 1, j - i - 1);
        else
          out.push_back({Token::String, s.substr(i + 1, j - i - 1)});
      }
      i = j + 1;
    } else if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' &&
               s.find('(', i) != std::string::npos && s.find('(', i) - i <= 18 &&
               s.find(")" + s.substr(i + 2, s.find('(', i) - i - 2) + "\"", i) !=
                   std::string::npos) {
      const std::size_t open = s.find('(', i);
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      const std::size_t e = s.find(close, open);
      out.push_back({Token::String, s.substr(open + 1, e - open - 1)});
      i = e + close.size();
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t j = i;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
        ++j;
      out.push_back({Token::Ident, s.substr(i, j - i)});
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < s.size() &&
             (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.' || s[j] == '\''))
        ++j;
      out.push_back({Token::Number, s.substr(i, j - i)});
      i = j;
    } else if (s.compare(i, 2, "::") == 0 || s.compare(i, 2, "->") == 0) {
      out.push_back({Token::Punct, s.substr(i, 2)});
      i += 2;
    } else {
      out.push_back({Token::Punct, std::string(1, c)});
      ++i;
    }
  }
  return out;
}

bool IsInteger(const std::string &t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(c); });
}

// The arguments of the call whose opening bracket is at open: token ranges [first, last).
std::vector<std::pair<std::size_t, std::size_t>> Arguments(const std::vector<Token> &t,
                                                           std::size_t open) {
  std::vector<std::pair<std::size_t, std::size_t>> args;
  if (open >= t.size() || (t[open].text != "(" && t[open].text != "{"))
    return args;
  int depth = 0;
  std::size_t start = open + 1;
  for (std::size_t i = open; i < t.size(); ++i) {
    const std::string &x = t[i].text;
    if (t[i].kind != Token::Punct)
      continue;
    if (x == "(" || x == "{" || x == "[")
      ++depth;
    else if (x == ")" || x == "}" || x == "]") {
      if (--depth == 0) {
        if (i > start)
          args.push_back({start, i});
        return args;
      }
    } else if (x == "," && depth == 1) {
      args.push_back({start, i});
      start = i + 1;
    }
  }
  return args;
}

// Every help context number the sources name: arguments of the help functions and of every
// function with a parameter called helpContext, helpValue, helpId or help; dialog infos; help
// tables; the context constants of the help; the help ids of the built-in fit models.
std::set<int> ContextsOfTheSources() {
  std::vector<std::pair<fs::path, std::vector<Token>>> files;
  for (const auto &e : fs::recursive_directory_iterator(kRepo / "src")) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".cpp" || ext == ".h"))
      files.push_back({e.path(), Tokenize(ReadFile(e.path()))});
  }
  // Integer constants: "constexpr ... NAME = NUMBER ;", per file and program-wide.
  std::map<std::string, std::set<int>> global;
  std::map<fs::path, std::map<std::string, int>> local;
  // Functions with a help parameter, with its position (1-based): declared in a header, or
  // helpers of one source file.
  std::map<fs::path, std::map<std::string, std::set<std::size_t>>> fileParams;
  std::map<std::string, std::set<std::size_t>> helpParams = {{"ShowHelpContext", {2}},
                                                             {"ShowHelpKeyword", {2}},
                                                             {"ShowHelpId", {3}},
                                                             {"SetMsgBoxHelp", {1}},
                                                             {"SetPendingHelpContext", {1}}};
  const std::set<std::string> paramNames = {"helpContext", "helpValue", "helpId", "help"};
  for (const auto &[path, t] : files) {
    for (std::size_t i = 0; i + 3 < t.size(); ++i) {
      if (t[i].text == "constexpr") {
        std::size_t j = i + 1;
        while (j + 3 < t.size() && t[j].kind == Token::Ident && t[j + 1].kind == Token::Ident)
          ++j;
        if (t[j].kind == Token::Ident && t[j + 1].text == "=" && IsInteger(t[j + 2].text) &&
            t[j + 3].text == ";") {
          const int v = std::stoi(t[j + 2].text);
          local[path][t[j].text] = v;
          global[t[j].text].insert(v);
        }
      }
      if (t[i].kind == Token::Ident && t[i + 1].text == "(") {
        // A declaration: "Name ( ... int helpContext ..." at the top level of its brackets.
        const auto args = Arguments(t, i + 1);
        for (std::size_t a = 0; a < args.size(); ++a) {
          const auto [first, last] = args[a];
          for (std::size_t k = first; k + 1 < last + 1 && k + 1 < t.size(); ++k)
            if ((t[k].text == "int" || t[k].text == "int32_t") && paramNames.count(t[k + 1].text) &&
                k + 1 < last)
              (path.extension() == ".h" ? helpParams : fileParams[path])[t[i].text].insert(a + 1);
        }
      }
    }
  }
  std::set<int> found;
  for (const auto &[path, t] : files) {
    auto value = [&, &p = path](const Token &tok) -> std::set<int> {
      if (tok.kind == Token::Number)
        return IsInteger(tok.text) ? std::set<int>{std::stoi(tok.text)} : std::set<int>{};
      if (tok.kind != Token::Ident)
        return {};
      if (auto l = local[p].find(tok.text); l != local[p].end())
        return {l->second};
      if (auto g = global.find(tok.text); g != global.end())
        return g->second;
      return {};
    };
    auto collect = [&](std::size_t first, std::size_t last) {
      for (std::size_t k = first; k < last; ++k) {
        // A string or call inside the argument: not a topic expression.
        if (t[k].kind == Token::String)
          return;
        for (int v : value(t[k]))
          if (v != 0)
            found.insert(v);
      }
    };
    std::set<std::string> inputInfos; // the variables of this file that are an InputInfo
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i].text == "InputInfo" && t[i + 1].kind == Token::Ident)
        inputInfos.insert(t[i + 1].text);
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
      const std::string &name = t[i].text;
      // "DialogInfo{...}" and "DialogInfo info{...}": the first member.
      if (name == "DialogInfo") {
        std::size_t open = i + 1;
        if (t[open].kind == Token::Ident)
          ++open;
        if (t[open].text == "{") {
          const auto args = Arguments(t, open);
          if (!args.empty())
            collect(args[0].first, args[0].second);
        }
        continue;
      }
      // Help tables: the second member of every pair.
      if (name == "HelpIdPair" && t[i + 1].kind == Token::Ident && t[i + 2].text == "[") {
        std::size_t k = i + 2;
        while (k < t.size() && t[k].text != "{")
          ++k;
        for (const auto &[first, last] : Arguments(t, k)) {
          const auto pair = Arguments(t, first);
          if (pair.size() == 2)
            collect(pair[1].first, pair[1].second);
        }
        continue;
      }
      if (name == "helpContext" && t[i + 1].text == "=" && t[i + 2].kind == Token::Number) {
        collect(i + 2, i + 3);
        continue;
      }
      if (t[i].kind != Token::Ident)
        continue;
      // "Name(" or "Type variable(": the call of a function with a help parameter.
      const std::set<std::size_t> *positions = nullptr;
      if (auto f = fileParams[path].find(name); f != fileParams[path].end())
        positions = &f->second;
      else if (auto g = helpParams.find(name); g != helpParams.end())
        positions = &g->second;
      const bool known = positions != nullptr;
      std::size_t open = i + 1;
      const std::string &callee = name;
      if (t[open].kind == Token::Ident && known)
        ++open;
      if (t[open].text != "(")
        continue;
      const auto args = Arguments(t, open);
      if (callee == "ShowHelp" && args.size() == 3 && t[args[1].first].text == "HELP_CONTEXT")
        collect(args[2].first, args[2].second);
      // InputInfo::Init(caption, prompt, topic, ...).
      if (callee == "Init" && i >= 2 && t[i - 1].text == "." && inputInfos.count(t[i - 2].text) &&
          args.size() >= 3 && t[args[0].first].kind == Token::String &&
          t[args[1].first].kind == Token::String)
        collect(args[2].first, args[2].second);
      if (known) {
        // A declaration names types; only calls count.
        const bool declaration =
            !args.empty() && args[0].second - args[0].first >= 2 &&
            t[args[0].second - 1].kind == Token::Ident &&
            (t[args[0].second - 2].kind == Token::Ident || t[args[0].second - 2].text == "*" ||
             t[args[0].second - 2].text == "&");
        if (declaration)
          continue;
        for (std::size_t position : *positions)
          if (position <= args.size())
            collect(args[position - 1].first, args[position - 1].second);
      }
    }
  }
  // The topics of the windows, from the help's own list (one of them is reached by adding 1).
  for (const auto &[path, t] : files)
    if (path.filename() == "help.h" && path.parent_path().filename() == "help")
      for (const auto &[name, v] : local[path])
        if (name != "kHelpSwitchSystem")
          found.insert(v);
  for (const FitModelDef *const *m = FitModelCatalogue::List(); *m; ++m)
    if ((*m)->help)
      found.insert((*m)->help);
  return found;
}

TEST(HelpBook, EveryHelpContextOfTheProgramHasAPage) {
  const std::set<int> contexts = ContextsOfTheSources();
  // The scan must see the well-known topics, else it proves nothing.
  for (int known : {7684, 7687, 7690, 7653, 6320, 6349, 5180, 4550, 8260, 7647, 18447})
    EXPECT_TRUE(contexts.count(known)) << known;
  std::vector<int> missing;
  for (int c : contexts)
    if (!fs::is_regular_file(kBook / (std::to_string(c) + ".html")))
      missing.push_back(c);
  std::string list;
  for (int c : missing)
    list += std::to_string(c) + " ";
  EXPECT_TRUE(missing.empty()) << "no page for: " << list;
}

// ---- links --------------------------------------------------------------------------------------

TEST(HelpBook, EveryLinkAndKeywordLeadsToAPageOfTheBook) {
  const std::regex href(R"re(href="([^"]*)")re");
  // A target is an <a name> or any element's id (the browser takes both).
  const std::regex anchor(R"re((?:<a\s+name|\sid)="([^"]+)")re");
  const std::regex title("<title>[^<]+</title>");
  std::map<fs::path, std::set<std::string>> anchors;
  std::vector<fs::path> pages;
  for (const auto &e : fs::recursive_directory_iterator(kBook))
    if (e.path().extension() == ".html") {
      pages.push_back(e.path());
      const std::string text = ReadFile(e.path());
      for (auto m = std::sregex_iterator(text.begin(), text.end(), anchor);
           m != std::sregex_iterator(); ++m)
        anchors[fs::weakly_canonical(e.path())].insert((*m)[1]);
    }
  ASSERT_GT(pages.size(), 100u);
  std::vector<std::string> broken;
  for (const fs::path &page : pages) {
    const std::string text = ReadFile(page);
    EXPECT_TRUE(std::regex_search(text, title)) << page << " has no title";
    EXPECT_NE(text.find("charset=\"utf-8\""), std::string::npos) << page;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), href); m != std::sregex_iterator();
         ++m) {
      std::string link = (*m)[1];
      if (link.starts_with("http:") || link.starts_with("https:") || link.starts_with("mailto:"))
        continue;
      std::string fragment;
      if (const auto hash = link.find('#'); hash != std::string::npos) {
        fragment = link.substr(hash + 1);
        link.resize(hash);
      }
      const fs::path target = link.empty() ? page : fs::weakly_canonical(page.parent_path() / link);
      const bool inBook = target.string().starts_with(fs::weakly_canonical(kBook).string());
      if (!inBook || !fs::is_regular_file(target) ||
          (!fragment.empty() && !anchors[fs::weakly_canonical(target)].count(fragment)))
        broken.push_back(fs::relative(page, kBook).string() + " -> " + (*m)[1].str());
    }
  }
  for (const auto &e : fs::recursive_directory_iterator(kBook))
    if (e.path().filename() == "keywords.txt") {
      std::istringstream lines(ReadFile(e.path()));
      for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
          continue;
        std::string file = line.substr(eq + 1), fragment;
        if (const auto hash = file.find('#'); hash != std::string::npos) {
          fragment = file.substr(hash + 1);
          file.resize(hash);
        }
        const fs::path target = e.path().parent_path() / file;
        if (!fs::is_regular_file(target) ||
            (!fragment.empty() && !anchors[fs::weakly_canonical(target)].count(fragment)))
          broken.push_back(fs::relative(e.path(), kBook).string() + ": " + line);
      }
    }
  std::string list;
  for (const std::string &b : broken)
    list += "\n  " + b;
  EXPECT_TRUE(broken.empty()) << "links that lead nowhere:" << list;
}

// Every command item of the menu pages says what it does: "name – what it does." (a popup's
// heading excepted).
TEST(HelpBook, EveryItemOfTheMenuPagesSaysWhatItDoes) {
  const std::regex item("<li>(.*?)</li>");
  const std::regex described(" – [^ ]+ [^ ]+.*[.!)]$");
  int items = 0;
  std::vector<std::string> bare;
  for (const auto &e : fs::directory_iterator(kBook)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("menues_"))
      continue;
    const std::string html = ReadFile(e.path());
    for (auto m = std::sregex_iterator(html.begin(), html.end(), item); m != std::sregex_iterator();
         ++m) {
      const std::string text = (*m)[1];
      if (text.starts_with("<b>") || text.find("<ul>") != std::string::npos)
        continue;
      ++items;
      if (!std::regex_search(text, described))
        bare.push_back(name + ": " + text);
    }
  }
  EXPECT_GT(items, 800);
  std::string list;
  for (std::size_t i = 0; i < bare.size() && i < 20; ++i)
    list += "\n  " + bare[i];
  EXPECT_TRUE(bare.empty()) << bare.size() << " items without a description:" << list;
}

// ---- requests reach their pages in the help window ---------------------------------------------

// The topic's file, and its anchor when file names one.
bool Shows(const std::string &file) {
  std::string topic = CurrentHelpTopic();
  if (file.find('#') == std::string::npos)
    topic = topic.substr(0, topic.find('#'));
  return topic.size() > file.size() && topic.ends_with("/" + file);
}

// The real help window over the book in the build tree; no prompt may appear.
class HelpWindowTest : public ::testing::Test {
protected:
  void TearDown() override {
    ShowHelp(Handle{0}, HELP_QUIT, uint32_t{0});
    EXPECT_TRUE(prompts.Records().empty());
  }
  static void Key(int vk) {
    SendKeyInput(vk, true);
    SendKeyInput(vk, false);
    uitest::Pump();
  }
  uitest::Prompts prompts;
};

TEST_F(HelpWindowTest, TheBuildTreeHoldsTheBookTheProgramFinds) {
  const std::string folder = HelpBookFolder(HelpFileName());
  ASSERT_FALSE(folder.empty()) << HelpFileName();
  EXPECT_EQ(fs::path(folder).filename(), "help");
  EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / "index.html"));
  EXPECT_TRUE(ShowHelp(Handle{0}, HELP_CONTENTS, uint32_t{0}));
  EXPECT_TRUE(Shows("index.html"));
  EXPECT_TRUE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{7692}));
  EXPECT_TRUE(Shows("7692.html"));
  // Every page of the book is one the program ships: shown as written, not as text.
  int pages = 0;
  for (const auto &e : fs::recursive_directory_iterator(folder)) {
    if (e.path().extension() != ".html")
      continue;
    ++pages;
    ASSERT_TRUE(FollowHelpLink("file://" + e.path().string())) << e.path();
    EXPECT_EQ(ShownHelpText().find("nicht zur mitgelieferten Hilfe"), std::string::npos)
        << e.path();
  }
  EXPECT_GE(pages, 300);
  ASSERT_TRUE(ShowHelp(Handle{0}, HELP_CONTENTS, uint32_t{0}));
  // The switch to the old help finds no second system: the contents again, and no check mark.
  Window frame(nullptr, 0);
  EXPECT_FALSE(ShowHelp(frame.GetHandle(), kHelpSwitchSystem, uint32_t{1}));
  EXPECT_FALSE(UseOldHelp());
  EXPECT_TRUE(Shows("index.html"));
}

TEST_F(HelpWindowTest, F1CtrlF1AndRightClickInADialog) {
  const double values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Arry data(ArrDouble, 10u);
  data.SetRawData(values, sizeof values);
  AusschnittDialog dialog(nullptr, 7605, data);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  dialog.GetControl(kRangeLowerId)->SetFocus();
  Key(VK_F1); // the dialog's page
  EXPECT_TRUE(Shows("7605.html"));
  SendKeyInput(VK_CONTROL, true);
  Key(VK_F1); // Ctrl+F1: the page of the control with the focus
  SendKeyInput(VK_CONTROL, false);
  EXPECT_TRUE(Shows("5181.html"));
  // A right click and the "?" on a control: its pop-up text.
  dialog.SendMessage(WM_CONTEXTMENU,
                     static_cast<WParam>(dialog.GetControl(kRangeAllId)->GetHandle()), 0);
  EXPECT_TRUE(Shows("5180.html"));
  HelpInfo info;
  info.ctrlId = kRangeStepId;
  info.item = dialog.GetControl(kRangeStepId)->GetHandle();
  dialog.SendMessage(WM_HELP, 0, reinterpret_cast<LParam>(&info));
  EXPECT_TRUE(Shows("5184.html"));
  dialog.Destroy(IDCANCEL);
}

// The topic a table gives a control id; 0 when it has none.
int32_t TableTopic(const HelpIdPair *table, int id) {
  for (const HelpIdPair *p = table; p && p->controlId != 0; ++p)
    if (p->controlId == id)
      return p->helpContext;
  return 0;
}

// F1 in a field opens the dialog's page at the field's row where the page marks it, else at the
// page's top.
TEST_F(HelpWindowTest, F1InAFieldOpensTheDialogsPageAtTheFieldsRow) {
  HDialog dialog(nullptr, DialogInfo{kStackOptionsHelp, RegisterStackOptionsResources(), nullptr,
                                     kStackOptionsHelpTable});
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  dialog.GetControl(kSoKappaId)->SetFocus();
  Key(VK_F1);
  EXPECT_TRUE(Shows("7653.html#ctx28313")) << CurrentHelpTopic();
  dialog.GetControl(kSoLevelGainId)->SetFocus(); // a row the page does not mark
  Key(VK_F1);
  EXPECT_TRUE(Shows("7653.html"));
  EXPECT_EQ(CurrentHelpTopic().find('#'), std::string::npos) << CurrentHelpTopic();
  dialog.Destroy(IDCANCEL);

  // The rows dialog after a sigma-clipped pass shares its page with "Streuungs-Clipping:": its
  // fields open the page at its section, edits and check boxes alike.
  HDialog sigma(nullptr, DialogInfo{kDeviationHelp, RegisterSigmaRowsResources(), nullptr,
                                    kAutoRowsHelpTable});
  ASSERT_TRUE(sigma.Create());
  sigma.Show(SW_SHOW);
  for (const int field : {kAutoEditId + 1, kAutoCheckId}) {
    SCOPED_TRACE(field);
    sigma.GetControl(field)->Show(SW_SHOW); // a check row shows its box
    sigma.GetControl(field)->SetFocus();
    Key(VK_F1);
    const std::string place = "ctx" + std::to_string(TableTopic(kAutoRowsHelpTable, field));
    EXPECT_TRUE(Shows("6395.html#" + place)) << CurrentHelpTopic();
  }
  sigma.Destroy(IDCANCEL);
}

// The dialogs of the program: each template with the topic and the control table its dialog
// class gives it (AutoNEditDialog: topic 7699 and the rows' table unless told otherwise).
struct DialogHelpRow {
  int (*resource)(); // registers the template, answers its id
  int32_t context;
  const HelpIdPair *table;
};

const DialogHelpRow kDialogHelpRows[] = {
    // ui
    {[] { return RegisterRangeResources(kRangeDialogId); }, 7605, kAusschnittHelpTable},
    {[] { return RegisterAskDataFieldResources(); }, 5230, nullptr},
    // The input templates with a Help button are chosen only when the caller gives a topic (or a
    // text): here the one the size correction gives.
    {[] { return RegisterInputResources(kInputNumberHelp); }, 7667, nullptr},
    {[] { return RegisterInputResources(kInputTextHelp); }, 7667, nullptr},
    {[] { return RegisterInputResources(kInputTwoTextsExtra); }, 0, nullptr},
    {[] { return RegisterInputResources(kButtonDialog); }, 0, nullptr},
    {[] { return RegisterListSelResources(kListSelMultiDialog); }, 7725, kListSelHelpTable},
    {[] { return RegisterListSelResources(kListSelCheckDialog); }, 7725, kListSelHelpTable},
    {[] { return RegisterListSelResources(kListSelSingleDialog); }, 7725, kListSelHelpTable},
    {[] { return RegisterListSelResources(kListSelLargeMultiDialog); }, 7725, kListSelHelpTable},
    {[] { return (RegisterDragListResources(), kDragListDialogId); }, 7730, kDragListHelpTable},
    {[] { return (RegisterGridInputResources(), kGridInputHelp); }, 7715, nullptr},
    {[] { return (RegisterChildSelResources(), kChildSelDialogId); }, 0, nullptr},
    {[] { return (RegisterCmntResources(), kCmntTextDialog); }, 0, nullptr},
    {[] { return (RegisterCmntResources(), kCmntPlainDialog); }, 0, nullptr},
    {[] { return RegisterAutoResources(kAutoRowsBase + 4); }, 7699, kAutoRowsHelpTable},
    // fit
    {[] { return (RegisterFitWindowResources(), kFitRangeDialogId); }, 8230, nullptr},
    {[] { return (RegisterFitWindowResources(), kFitPSelDialogId); }, 8235, nullptr},
    {[] { return (RegisterFitWindowResources(), kFitPOptDialogId); }, 8225, nullptr},
    {[] { return (RegisterFitWindowResources(), kFitWeightDialogId); }, 8240, nullptr},
    {[] { return RegisterFitDialogResources(); }, 8205, nullptr},
    {[] { return RegisterFitModlResources(); }, 8210, nullptr},
    {[] { return RegisterUserFuncResources(); }, 7735, nullptr},
    // program
    {[] { return (RegisterEditorResources(), kFindDialogId); }, 0, nullptr},
    {[] { return (RegisterEditorResources(), kReplaceDialogId); }, 0, nullptr},
    {[] { return RegisterTargetDialogResources(); }, 0, nullptr},
    {[] { return RegisterAboutResources(); }, 0, nullptr},
    // exchange
    {[] { return RegisterTextInResources(); }, 7700, kTextInHelpTable},
    {[] { return RegisterTextExportResources(); }, 5220, nullptr},
    {[] { return RegisterSheetRangeResources(); }, 7720, nullptr},
    {[] { return RegisterFieldSplitResources(); }, 5210, nullptr},
    {[] { return RegisterBinFmtDialogResources(); }, 7706, nullptr},
    {[] { return RegisterFileInfoResources(); }, 7705, nullptr},
    {[] { return RegisterFileDetailResources(); }, 7710, nullptr},
    // data sets
    {[] { return RegisterSmoothingResources(); }, 7635, nullptr},
    {[] { return RegisterDSetSelResources(); }, 7640, nullptr},
    {[] { return RegisterDSetSmplSelResources(); }, 0, nullptr},
    {[] { return RegisterDiagrResources(); }, 7625, nullptr},
    {[] { return RegisterSubDialogResources(); }, 7605, kAusschnittHelpTable},
    {[] { return RegisterPAuswahlResources(); }, 7620, nullptr},
    {[] { return (RegisterZuwsResources(), kZuwsDialogId); }, 7610, kZuwsHelpTable},
    {[] { return (RegisterGridResources(), kGridDialogCaptioned); }, 7715, kGridHelpTable},
    // images
    {[] { return RegisterAutoMatchResources(); }, 7669, nullptr},
    {[] { return RegisterEntryDialogResources(); }, 7648, nullptr},
    {[] { return RegisterImageListDialogResources(); }, 7652, kDragListHelpTable},
    {[] { return RegisterConvertResources(); }, 7665, nullptr},
    {[] { return RegisterClipboardResources(); }, kHueHelp, nullptr},
    {[] { return (RegisterClipboardResources(), kMixTemplateId); }, 7699, kAutoRowsHelpTable},
    {[] { return RegisterFormatDialogResources(); }, kFormatDialogHelp, kFormatDialogHelpTable},
    {[] { return RegisterSaveChooserResources(); }, 0, nullptr},
    {[] { return RegisterAlignDialogResources(); }, 7649, kAlignHelpTable},
    {[] { return RegisterBackgroundFitResources(); }, 0, nullptr},
    {[] { return RegisterTransformResources(); }, 18438, nullptr},
    {[] { return RegisterBayerPatternResources(); }, 7679, nullptr},
    {[] { return RegisterCorrectionRows(8); }, 18447, kAutoRowsHelpTable},
    {[] { return RegisterCorrectionRows(4); }, 7699, kAutoRowsHelpTable},
    {[] { return RegisterCropChangeResources(); }, 7699, kAutoRowsHelpTable},
    {[] { return RegisterArtefaktResources(); }, 7657, nullptr},
    {[] { return RegisterDiffHistoResources(); }, 7676, nullptr},
    {[] { return RegisterMasterDialogResources(kFlatDialog); }, 7658, nullptr},
    {[] { return RegisterMasterDialogResources(kDarkDialog); }, 7659, nullptr},
    {[] { return RegisterMasterDialogResources(kHotDialog); }, 7666, nullptr},
    {[] { return RegisterMasterDialogResources(kVideoFramesDialog); }, 0, nullptr},
    {[] { return RegisterImportFormatResources(); }, 0, nullptr},
    {[] { return RegisterDropResources(kDropManyDialogId); }, 0, nullptr},
    // stacking
    {[] { return RegisterStackOptionsResources(); }, 7653, kStackOptionsHelpTable},
    {[] { return RegisterDeviationResources(false); }, 6395, nullptr},
    {[] { return RegisterDeviationResources(true); }, 6395, nullptr},
    {[] { return RegisterSigmaRowsResources(); }, 6395, kAutoRowsHelpTable},
    {[] { return RegisterCombineResources(); }, 7656, nullptr},
    // diagrams
    {[] { return RegisterNewCurveResources(); }, 4540, nullptr},
    {[] { return RegisterPlotLoadResources(); }, kPlotLoadHelp, nullptr},
    {[] { return RegisterAxisResources(); }, 4490, kAxisHelpTable},
    {[] { return RegisterLageResources(); }, 4450, nullptr},
    {[] { return RegisterBeschrResources(); }, 4460, nullptr},
    {[] { return RegisterVorgabeResources(); }, 4505, nullptr},
    {[] { return RegisterArrangeResources(); }, 4545, nullptr},
    {[] { return RegisterErrorBarResources(); }, 4440, nullptr},
    {[] { return RegisterExtraDataResources(); }, 4445, nullptr},
    {[] { return RegisterLegendResources(); }, 4470, nullptr},
    {[] { return RegisterNewAxisResources(); }, 4495, nullptr},
    {[] { return RegisterAssignResources(); }, 4415, nullptr},
    {[] { return RegisterCurveResources(); }, 4550, nullptr},
    {[] { return RegisterDiagStyleResources(); }, 4525, nullptr},
    {[] { return RegisterContourResources(); }, 4520, nullptr},
    {[] { return RegisterPolynomResources(); }, 4430, nullptr},
    {[] { return RegisterTexteResources(); }, 4420, nullptr},
};

// A right click and F1 with the "?" on every control of every dialog: the control's pop-up
// text (a label speaks for the field it names), else the dialog's page; never a message box.
// A dialog without a page shows nothing, so a dialog with a "Hilfe" button must have one: its
// button opens it.
TEST_F(HelpWindowTest, EveryControlOfEveryDialogShowsItsPopupOrTheDialogsPage) {
  int controls = 0;
  for (const DialogHelpRow &row : kDialogHelpRows) {
    const int id = row.resource();
    HDialog dialog(nullptr, DialogInfo{row.context, id, nullptr, row.table});
    ASSERT_TRUE(dialog.Create()) << id;
    const std::string caption = dialog.GetCaption();
    if (dialog.GetControl(kCmdHelp)) {
      EXPECT_NE(row.context, 0) << "\"" << caption << "\" (" << id
                                << ") has a Help button but no page";
      ASSERT_TRUE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{kHelpDefaultPopup}));
      dialog.SendMessage(WM_COMMAND, kCmdHelp, 0);
      if (row.context != 0) {
        EXPECT_TRUE(Shows(std::to_string(row.context) + ".html"))
            << "the Help button of \"" << caption << "\" shows " << CurrentHelpTopic();
      }
    }
    const HelpIdPair *table = row.table ? row.table : kDefaultHelpTable;
    for (Window *control : dialog.GetControlsInOrder()) {
      Window *named = control;
      int32_t topic = TableTopic(kDefaultHelpTable, control->GetId());
      if (topic == 0)
        topic = TableTopic(table, control->GetId());
      if (auto *label = dynamic_cast<Static *>(control); topic == 0 && label && label->GetBuddy())
        named = label->GetBuddy();
      if (named != control) {
        topic = TableTopic(kDefaultHelpTable, named->GetId());
        if (topic == 0)
          topic = TableTopic(table, named->GetId());
      }
      const int32_t page = topic != 0 ? topic : row.context;
      for (int by : {0, 1}) {
        // A small page in between: a request that shows nothing leaves it.
        ASSERT_TRUE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{kHelpDefaultPopup}));
        if (by == 0) {
          dialog.SendMessage(WM_CONTEXTMENU, static_cast<WParam>(control->GetHandle()), 0);
        } else {
          HelpInfo info;
          info.ctrlId = control->GetId();
          info.item = control->GetHandle();
          dialog.SendMessage(WM_HELP, 0, reinterpret_cast<LParam>(&info));
        }
        const std::string expected = std::to_string(page != 0 ? page : kHelpDefaultPopup) + ".html";
        EXPECT_TRUE(Shows(expected))
            << (by == 0 ? "right click" : "F1") << " on control " << control->GetId() << " \""
            << control->GetCaption() << "\" of \"" << caption << "\" (" << id << ") shows "
            << CurrentHelpTopic() << ", not " << expected;
        ASSERT_TRUE(prompts.Records().empty())
            << "a message box for control " << control->GetId() << " of \"" << caption << "\"";
      }
      ++controls;
    }
    dialog.Destroy(IDCANCEL);
  }
  EXPECT_GT(controls, 1000);
}

// Without the book the same requests warn, for a pop-up topic and for the dialog's page alike.
TEST_F(HelpWindowTest, WithoutTheBookARightClickWarns) {
  const fs::path empty = fs::temp_directory_path() / ("orv-nohelp-" + std::to_string(::getpid()));
  fs::create_directories(empty);
  ::setenv("ORVALIS_SYSTEM_DIR", empty.c_str(), 1);
  {
    HDialog dialog(nullptr, DialogInfo{kTextInHelp, RegisterTextInResources()});
    ASSERT_TRUE(dialog.Create());
    for (int id : {kTextInCommentsId, kCmdHelp}) {
      prompts.AnswerMessageBox(IDNO, "ist nicht vorhanden!");
      dialog.SendMessage(WM_CONTEXTMENU, static_cast<WParam>(dialog.GetControl(id)->GetHandle()),
                         0);
      EXPECT_EQ(prompts.PendingAnswers(), 0u) << id;
    }
    dialog.Destroy(IDCANCEL);
  }
  ::unsetenv("ORVALIS_SYSTEM_DIR");
  fs::remove_all(empty);
  ASSERT_EQ(prompts.Records().size(), 2u);
  EXPECT_EQ(prompts.Records()[0].caption, "Fehler beim Starten der Hilfe:");
  prompts.Clear(); // seen; the fixture checks that nothing else came
}

TEST_F(HelpWindowTest, MenuCommandsInHelpModeOpenTheirPlaceInTheMenuPages) {
  std::vector<int> ids = MenuCommandIds(BuildMainMenu().GetMenu());
  RegisterImageWindowResources();
  const auto image = Menu::Load(kImageMenuFull);
  ASSERT_NE(image, nullptr);
  const auto imageIds = MenuCommandIds(*image);
  ids.insert(ids.end(), imageIds.begin(), imageIds.end());
  ASSERT_GT(ids.size(), 300u);
  std::vector<int> without;
  for (int id : ids)
    if (id > 0 && !ShowHelp(Handle{0}, HELP_CONTEXT, static_cast<uint32_t>(id)))
      without.push_back(id);
  EXPECT_TRUE(without.empty()) << without.size() << " commands without a topic, first "
                               << (without.empty() ? 0 : without[0]);
  EXPECT_TRUE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{18252})); // "Bilder addieren"
  EXPECT_TRUE(Shows("menues_bildfenster.html"));
}

// The menus of the other window kinds, the context menus and the menu buttons of dialogs: a
// command chosen in help mode opens its place in the book too.
TEST_F(HelpWindowTest, CommandsOfEveryWindowContextMenuAndMenuButtonHaveATopic) {
  helpmenus::RegisterMenuResources();
  std::vector<int> ids;
  for (int menu : helpmenus::OtherMenuIds()) {
    const auto loaded = Menu::Load(menu);
    ASSERT_NE(loaded, nullptr) << menu;
    const auto more = MenuCommandIds(*loaded);
    ids.insert(ids.end(), more.begin(), more.end());
  }
  // Menus built as they open: the histogram's curve menu and the diagram control's.
  for (int id = 18693; id <= 18702; ++id)
    ids.push_back(id);
  ids.push_back(kCmCopyElement);
  ids.push_back(kCmDirectHelp);
  std::set<int> anchored;
  static const std::regex anchor(R"re(<a\s+name="cmd(\d+)")re");
  for (const auto &e : fs::directory_iterator(kBook))
    if (e.path().extension() == ".html") {
      const std::string html = ReadFile(e.path());
      for (auto m = std::sregex_iterator(html.begin(), html.end(), anchor);
           m != std::sregex_iterator(); ++m)
        anchored.insert(std::stoi((*m)[1]));
    }
  std::string without;
  for (int id : std::set<int>(ids.begin(), ids.end()))
    if (id > 0 && !anchored.count(id) && !fs::exists(kBook / (std::to_string(id) + ".html")))
      without += " " + std::to_string(id);
  EXPECT_TRUE(without.empty()) << "commands without a topic:" << without;
  EXPECT_TRUE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{18694})); // "Bereich strecken"
  EXPECT_TRUE(Shows("menues_kontext.html"));
}

// Every keyword of the language reference typed into the index opens its entry; the search
// puts the reference first for a built-in's name and marks the word in the page.
TEST_F(HelpWindowTest, TheLanguageInTheIndexAndTheSearchOnTheShippedBook) {
  ASSERT_TRUE(ShowHelp(Handle{0}, HELP_CONTENTS, uint32_t{0}));
  std::istringstream lines(ReadFile(kBook / "sprache" / "keywords.txt"));
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    ++count;
    const std::string keyword = line.substr(0, eq), target = "sprache/" + line.substr(eq + 1);
    EXPECT_TRUE(OpenHelpIndexEntry(keyword) && Shows(target))
        << keyword << " opens " << CurrentHelpTopic() << ", not " << target;
  }
  EXPECT_GE(count, 300);
  EXPECT_TRUE(OpenHelpIndexEntry("kappa"));
  EXPECT_TRUE(Shows("bildweg.html#kappa"));
  EXPECT_TRUE(OpenHelpIndexEntry("Sigma-Clipping"));
  EXPECT_TRUE(Shows("7653.html#kappa"));

  const std::vector<std::string> found = SearchHelp("HISTOGRAM");
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0], "Glätten, Filter, Histogramme, Koordinaten – Befehlssprache");
  ASSERT_TRUE(OpenHelpSearchResult(0)); // at the entry the word names
  EXPECT_TRUE(Shows("sprache/filter.html#HISTOGRAM"));
  const std::vector<std::string> marked = MarkedHelpText();
  EXPECT_FALSE(marked.empty());
  for (const std::string &m : marked) {
    std::string lower = m;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower, "histogram");
  }
}

class CommandWindowHelpTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The shipped book in the program's (temporary) system folder.
    fs::create_directory_symlink(kBook, fs::path(SystemDir()) / "help");
    Start();
    frame = Client()->OpenCommandWindow(false, nullptr);
    ASSERT_NE(frame, nullptr);
  }
  void TearDown() override {
    ShowHelp(Handle{0}, HELP_QUIT, uint32_t{0});
    ShellTest::TearDown();
  }
  void TypeAndAskForHelp(const std::string &text) {
    frame->Edit().SetFocus();
    cmdtest::TypeKeys(text);
    uitest::Pump();
    frame->SendMessage(WM_COMMAND, 11702, 0);
    uitest::Pump();
  }
  uitest::Prompts prompts;
  CmdFrame *frame = nullptr;
};

TEST_F(CommandWindowHelpTest, CtrlF1LooksUpTheWordAtTheCaret) {
  TypeAndAskForHelp("HISTOGRAM");
  EXPECT_TRUE(Shows("sprache/filter.html#HISTOGRAM")) << CurrentHelpTopic();
  TypeAndAskForHelp(" fit"); // the language's FIT before the book's "Fit"
  EXPECT_TRUE(Shows("sprache/fenster.html#FIT")) << CurrentHelpTopic();
  TypeAndAskForHelp(" Befehlsdatei");
  EXPECT_TRUE(Shows("7684.html")); // a keyword of the book
  TypeAndAskForHelp(" Unbekanntwort");
  EXPECT_TRUE(Shows("index.html")); // the index, at the nearest keyword
  TypeAndAskForHelp(" ");
  EXPECT_TRUE(Shows("7684.html")); // no word: the window's page
  EXPECT_TRUE(prompts.Records().empty());
}

// The editor looks a word up as the command window does: a built-in's name reaches its entry
// even where the book has an index word of the same letters.
TEST_F(CommandWindowHelpTest, CtrlF1InTheEditorLooksUpTheLanguageFirst) {
  ASSERT_TRUE(Client()->RunCommand(7497));
  uitest::Pump();
  platform::MdiChild *editor = Client()->GetActiveChild();
  ASSERT_NE(editor, nullptr);
  auto *text = dynamic_cast<RichEdit *>(editor->GetClientWindow());
  ASSERT_NE(text, nullptr) << editor->GetCaption();
  for (const auto &[typed, topic] : {std::pair{"Y = HISTOGRAM", "sprache/filter.html#HISTOGRAM"},
                                     std::pair{"fit", "sprache/fenster.html#FIT"}}) {
    text->SetCaption(typed);
    const int end = static_cast<int>(std::string_view(typed).size());
    text->SetSelection(end, end);
    editor->SendMessage(WM_COMMAND, 11702, 0);
    uitest::Pump();
    EXPECT_TRUE(Shows(topic)) << typed << ": " << CurrentHelpTopic();
  }
  EXPECT_TRUE(prompts.Records().empty());
}

// F1 on a highlighted item of an open menu: the item's topic, the menu closed, and the Enter that
// chooses the item reaches no window (the command window would run its line).
TEST_F(CommandWindowHelpTest, F1InAnOpenMenuOpensTheHighlightedItemsTopic) {
  frame->Edit().SetFocus();
  cmdtest::TypeKeys("A = 1");
  uitest::Pump();
  const std::string typed = frame->Edit().Text();
  constexpr int kFileInfo = 7162;
  int position = 0, downs = 0;
  for (; position < 12 && downs == 0; ++position) {
    int selectable = 0;
    for (const ShownMenuItem &item : ShowBarPopup(*Frame(), position)) {
      if (item.id != 0 && item.enabled)
        ++selectable;
      if (item.id == kFileInfo) {
        downs = selectable;
        break;
      }
    }
    if (downs == 0)
      CloseBarPopups(*Frame());
  }
  ASSERT_GT(downs, 0) << "no popup of the bar holds Datei-Info";
  for (int i = 0; i < downs; ++i) {
    SendKeyInput(VK_DOWN, true);
    SendKeyInput(VK_DOWN, false);
  }
  uitest::Pump();
  SendKeyInput(VK_F1, true);
  SendKeyInput(VK_F1, false);
  EXPECT_TRUE(uitest::PumpUntil([] { return CurrentHelpTopic().ends_with("#cmd7162"); }, 3000))
      << CurrentHelpTopic();
  EXPECT_EQ(frame->Edit().Text(), typed);
  CloseBarPopups(*Frame());
  EXPECT_TRUE(prompts.Records().empty());
}

// F1 in the fit window's parameter panel (a modeless dialog): the panel's page, as its Help button
// opens it, in a help window that lies on the screen.
TEST_F(CommandWindowHelpTest, F1InTheFitParameterPanelOpensItsPage) {
  Client()->RunCommand(7495);
  uitest::Pump();
  auto *fit = dynamic_cast<FitFrame *>(Client()->GetActiveChild());
  ASSERT_NE(fit, nullptr);
  fit->SetModel(std::make_unique<FitModel>(FitModelCatalogue::Find(1)), true);
  fit->OpenParameterDialog(true, false);
  ASSERT_TRUE(fit->ParameterDialogOpen());
  uitest::Pump();
  Window *field = fit->ParameterDialog()->GetControl(9640);
  ASSERT_NE(field, nullptr);
  field->SetFocus();
  uitest::Pump();
  SendKeyInput(VK_F1, true);
  SendKeyInput(VK_F1, false);
  EXPECT_TRUE(uitest::PumpUntil([] { return Shows("8205.html"); }, 3000)) << CurrentHelpTopic();
  EXPECT_TRUE(HelpWindowLiesOnScreen());
  // Outside a dialog F1 still opens the contents.
  frame->Edit().SetFocus();
  uitest::Pump();
  SendKeyInput(VK_F1, true);
  SendKeyInput(VK_F1, false);
  EXPECT_TRUE(uitest::PumpUntil([] { return Shows("index.html"); }, 3000)) << CurrentHelpTopic();
  EXPECT_TRUE(prompts.Records().empty());
}

// The picture check a person makes: run with --gtest_also_run_disabled_tests under xvfb-run;
// the help window on the road to a stacked image is written to ORV_HELP_PNG (default
// help_window.png in the current folder).
TEST_F(HelpWindowTest, DISABLED_WritesTheHelpWindow) {
  ASSERT_TRUE(ShowHelp(Handle{0}, HELP_CONTEXT, uint32_t{7653}));
  uitest::Pump(50);
  const char *path = std::getenv("ORV_HELP_PNG");
  EXPECT_TRUE(SaveHelpWindowPicture(path ? path : "help_window.png"));
  // A built-in looked up by name, at its entry; then found by the search, the word marked.
  ASSERT_TRUE(ShowHelp(Handle{0}, HELP_KEY, "DISTRIB"));
  uitest::Pump(50);
  path = std::getenv("ORV_HELP_KEY_PNG");
  EXPECT_TRUE(SaveHelpWindowPicture(path ? path : "help_keyword.png"));
  ASSERT_FALSE(SearchHelp("HISTOGRAM").empty());
  ASSERT_TRUE(OpenHelpSearchResult(0));
  uitest::Pump(50);
  path = std::getenv("ORV_HELP_SEARCH_PNG");
  EXPECT_TRUE(SaveHelpWindowPicture(path ? path : "help_search.png"));
}

// The pop-up of a right click on "Kommentarzeilen" in the text import, written to ORV_POPUP_PNG
// (default help_popup.png): the whole text without a scroll bar.
TEST_F(HelpWindowTest, DISABLED_WritesThePopupOfAField) {
  HDialog dialog(nullptr,
                 DialogInfo{kTextInHelp, RegisterTextInResources(), nullptr, kTextInHelpTable});
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  dialog.SendMessage(WM_CONTEXTMENU,
                     static_cast<WParam>(dialog.GetControl(kTextInCommentsId)->GetHandle()), 0);
  uitest::Pump(50);
  EXPECT_TRUE(Shows("28107.html"));
  const char *path = std::getenv("ORV_POPUP_PNG");
  EXPECT_TRUE(SaveHelpWindowPicture(path ? path : "help_popup.png"));
  dialog.Destroy(IDCANCEL);
}

} // namespace
