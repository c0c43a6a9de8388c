// The pages of the help book against the program they describe: a page about a dialog (named
// by the dialog's help context) names only controls of that dialog's template, and each group
// of controls it has; every menu path a page quotes and every item of the menu pages is a menu
// item of the program, with the shortcut the menu shows.

#include "align/autoalign/res/auto_match_resources.h"
#include "app/cmdwin/res/cmd_resources.h"
#include "app/frame/main_menu.h"
#include "app/help/program_menus.h"
#include "app/texts/res/editor_resources.h"
#include "datasets/dialogs/manage/res/zuws_resources.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "datasets/grid/res/grid_resources.h"
#include "datasets/view/res/data_view_resources.h"
#include "exchange/binary/bin_fmt_dialog.h"
#include "exchange/fileinfo/file_detail_dialog.h"
#include "exchange/fileinfo/file_info_dialog.h"
#include "exchange/spreadsheet/sheet_range_dialog.h"
#include "exchange/targets/field_split_dialog.h"
#include "exchange/text/res/text_in_resources.h"
#include "exchange/text/text_export.h"
#include "exchange/text/text_in_dialog.h"
#include "fit/dialogs/res/fit_dialog_resources.h"
#include "fit/window/fit_plot_dialogs.h"
#include "fit/window/fit_range_dialog.h"
#include "fit/window/fit_weight_dialog.h"
#include "fit/window/res/fit_window_resources.h"
#include "imagewin/clipboard/res/clipboard_resources.h"
#include "imagewin/convert/res/convert_resources.h"
#include "imagewin/format/res/format_dialog_resources.h"
#include "imagewin/manualalign/res/align_dialog_resources.h"
#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "imagewin/postproc/res/artefakt_resources.h"
#include "imagewin/postproc/res/transform_resources.h"
#include "imagewin/res/image_menus.h"
#include "imagewin/tools/image_tools.h"
#include "platform/menu.h"
#include "platform/resources.h"
#include "plot/control/diag_control.h"
#include "plot/props/arrange_diagrams.h"
#include "plot/props/axis_dialog.h"
#include "plot/props/contour_dialog.h"
#include "plot/props/curve_dialog.h"
#include "plot/props/diag_style_dialog.h"
#include "plot/props/extra_data_dialogs.h"
#include "plot/props/free_text_dialog.h"
#include "plot/props/layout_dialogs.h"
#include "plot/props/legend_dialog.h"
#include "plot/props/plot_layout_dialog.h"
#include "plot/props/polynom_dialog.h"
#include "plot/props/res/axis_resources.h"
#include "plot/props/res/contour_resources.h"
#include "plot/props/res/curve_resources.h"
#include "plot/props/res/diag_style_resources.h"
#include "plot/props/res/extra_data_resources.h"
#include "plot/props/res/free_text_resources.h"
#include "plot/props/res/layout_resources.h"
#include "plot/props/res/legend_resources.h"
#include "plot/props/res/polynom_resources.h"
#include "plot/window/plot_load_dialog.h"
#include "plot/window/res/object_menu_resources.h"
#include "stack/imagelist/res/list_dialog_resources.h"
#include "stack/options/res/diff_histo_resources.h"
#include "stack/options/res/stack_options_resources.h"
#include "stack/options/stack_options_dialog.h"
#include "ui/dialog/res/dialog_resources.h"
#include "ui/dialog/res/drag_list_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

using namespace platform;
namespace fs = std::filesystem;

const fs::path kHelpBook =
    fs::path(ORV_TEST_DATA_DIR).parent_path().parent_path() / "share" / "orvalis" / "help";

std::string PageText(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lower case for comparing (ASCII letters; the umlauts are compared as written).
std::string Lower(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Collapse(const std::string &s) {
  std::string out;
  for (char c : s) {
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (blank && (out.empty() || out.back() == ' '))
      continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ')
    out.pop_back();
  return out;
}

void ReplaceAll(std::string &s, const std::string &from, const std::string &to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// Page text as a reader sees it: no tags, entities resolved, one blank between words, "…" as
// the menus write it.
std::string Readable(std::string html) {
  html = std::regex_replace(html, std::regex("<[^>]*>"), " ");
  const std::pair<const char *, const char *> entities[] = {
      {"&lt;", "<"},  {"&gt;", ">"},   {"&quot;", "\""}, {"&nbsp;", " "},
      {"&#39;", "'"}, {"&#x27;", "'"}, {"&amp;", "&"}};
  for (const auto &[from, to] : entities)
    ReplaceAll(html, from, to);
  ReplaceAll(html, "…", "...");
  return Collapse(html);
}

// A control or menu text as shown: without the mnemonic marks, line breaks of wrapped labels
// joined, the shortcut after the tab and a trailing colon or ellipsis left off.
std::string Shown(std::string text) {
  const size_t tab = text.find('\t');
  if (tab != std::string::npos)
    text.resize(tab);
  ReplaceAll(text, "&&", "\x01");
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  ReplaceAll(text, "\x01", "&");
  ReplaceAll(text, "-\n", "");
  ReplaceAll(text, "…", "...");
  // A hyphen that once broke a word ("Kamera- Weißabgleich") and leading dots that continue
  // the label above ("... ganzes Bild").
  text = std::regex_replace(Collapse(text), std::regex("([A-Za-z])- ([A-Z])"), "$1-$2");
  text = Collapse(std::regex_replace(text, std::regex("^\\.+ *"), ""));
  for (const std::string end : {"...", ":"})
    if (text.size() > end.size() && text.ends_with(end))
      text = Collapse(text.substr(0, text.size() - end.size()));
  return text;
}

// ---- dialog pages -----------------------------------------------------------------------------

// The labels of a template's visible controls (a label of several paragraphs gives each).
std::vector<std::string> ControlLabels(const DialogSpec &spec) {
  std::vector<std::string> labels;
  for (const ControlSpec &c : spec.controls) {
    if ((c.style & kHidden) || !c.text || !*c.text)
      continue;
    std::string text = c.text;
    for (size_t at; (at = text.find("\n\n")) != std::string::npos;) {
      labels.push_back(Shown(text.substr(0, at)));
      text.erase(0, at + 2);
    }
    labels.push_back(Shown(text));
  }
  return labels;
}

// The titles of a template's visible group boxes: the parts of the dialog a page describes.
std::vector<std::string> GroupLabels(const DialogSpec &spec) {
  std::vector<std::string> labels;
  for (const ControlSpec &c : spec.controls)
    if (c.kind == ControlKind::Button && (c.style & 0xF) == BS_GROUPBOX && !(c.style & kHidden) &&
        c.text && *c.text)
      labels.push_back(Shown(c.text));
  return labels;
}

// Labels a page need not explain: the common buttons (pages of their own) and marks without a
// word.
bool Common(const std::string &label) {
  static const std::set<std::string> common = {"ok",         "abbrechen", "hilfe",
                                               "Übernehmen", "schließen", "wiederherstellen"};
  return common.count(Lower(label)) ||
         std::none_of(label.begin(), label.end(), [](char c) { return std::isalpha(c); });
}

// The names in the first column of a page's field tables.
// Tables of class "menue" name menu items instead (checked against the menus).
std::vector<std::string> FieldNames(const std::string &html, bool menus = false) {
  static const std::regex table(R"re(<table class="felder( menue)?"[^>]*>([\s\S]*?)</table>)re");
  static const std::regex field(R"re(<td class="feld"[^>]*>(.*?)</td>)re");
  std::vector<std::string> names;
  for (auto t = std::sregex_iterator(html.begin(), html.end(), table); t != std::sregex_iterator();
       ++t) {
    if ((*t)[1].matched != menus)
      continue;
    const std::string rows = (*t)[2];
    for (auto m = std::sregex_iterator(rows.begin(), rows.end(), field);
         m != std::sregex_iterator(); ++m)
      names.push_back(Readable((*m)[1]));
  }
  return names;
}

// The parts of a field name ("Grenzen: Untergrenze, Obergrenze", "Spalte X: / Y: / Z:").
std::vector<std::string> NameParts(const std::string &name) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    const std::string p = Shown(part);
    if (!p.empty())
      parts.push_back(p);
    part.clear();
  };
  int depth = 0; // a list in brackets belongs to its part: "Pegel (R, G, B)"
  for (size_t i = 0; i < name.size(); ++i) {
    depth += name[i] == '(' ? 1 : name[i] == ')' ? -1 : 0;
    const bool separator = depth == 0 && (name[i] == ',' || name[i] == '/' || name[i] == ':') &&
                           (i + 1 == name.size() || name[i + 1] == ' ');
    if (separator)
      flush();
    else
      part += name[i];
  }
  flush();
  return parts;
}

struct DialogPage {
  int help;                               // the dialog's help context: the page's number
  std::function<int()> templateId;        // registers the dialog's template
  std::function<int()> variant = nullptr; // a second template the same page describes
  const AutoLabel *rows = nullptr; // the labels of a rows dialog that shares the help context
};

// The labels of a rows dialog as shown.
std::vector<std::string> RowLabels(const AutoLabel *rows) {
  std::vector<std::string> labels;
  for (const AutoLabel *r = rows; r && r->text; ++r)
    labels.push_back(Shown(r->text));
  return labels;
}

// Every dialog page with a field table, by the help context the dialog gives.
const std::vector<DialogPage> &DialogPages() {
  static const std::vector<DialogPage> pages = {
      {kCurveDialogHelp, [] { return RegisterCurveResources(); }},
      {kTexteHelp, [] { return RegisterTexteResources(); }},
      {kPolynomHelp, [] { return RegisterPolynomResources(); }},
      {kErrorBarHelp, [] { return RegisterErrorBarResources(); }},
      {kLageHelp, [] { return RegisterLageResources(); }},
      {kBeschrHelp, [] { return RegisterBeschrResources(); }},
      {kLegendHelp, [] { return RegisterLegendResources(); }},
      {kAxisDialogHelp, [] { return RegisterAxisResources(); }},
      {kVorgabeHelp, [] { return RegisterVorgabeResources(); }},
      {kContourHelp, [] { return RegisterContourResources(); }},
      {kDiagStyleHelp, [] { return RegisterDiagStyleResources(); }},
      {kArrangeHelp, [] { return RegisterArrangeResources(); }},
      {5210, [] { return RegisterFieldSplitResources(); }},
      {kTextExportHelp, [] { return RegisterTextExportResources(); }},
      {kDeviationHelp, [] { return RegisterDeviationResources(false); },
       [] { return RegisterDeviationResources(true); }, kSigmaExportLabels},
      {kSubHelp, [] { return RegisterSubDialogResources(); }},
      {kZuwsHelp, [] { return RegisterZuwsResources(), kZuwsDialogId; }},
      {kPAuswahlHelp, [] { return RegisterPAuswahlResources(); }},
      {kDiagrHelp, [] { return RegisterDiagrResources(); }},
      {kEntryHelp, [] { return RegisterEntryDialogResources(); }},
      {kAlHelpDialog, [] { return RegisterAlignDialogResources(); }},
      {kImageListHelp, [] { return RegisterImageListDialogResources(); }},
      {kStackOptionsHelp, [] { return RegisterStackOptionsResources(); }},
      {kFormatDialogHelp, [] { return RegisterFormatDialogResources(); }},
      {kHueHelp, [] { return RegisterClipboardResources(); }},
      {kPlotLoadHelp, [] { return RegisterPlotLoadResources(); }},
      {kCombineHelp, [] { return RegisterCombineResources(); }},
      {kArtefaktHelpContext, [] { return RegisterArtefaktResources(); }},
      {kFlatHelpContext, [] { return RegisterMasterDialogResources(kFlatDialog); }},
      {kDarkHelpContext, [] { return RegisterMasterDialogResources(kDarkDialog); }},
      {kHotHelpContext, [] { return RegisterMasterDialogResources(kHotDialog); }},
      {kConvertHelp, [] { return RegisterConvertResources(); }},
      {kAutoMatchHelp, [] { return RegisterAutoMatchResources(); }},
      {kDiffHistoHelp, [] { return RegisterDiffHistoResources(); }},
      {kBayerHelp, [] { return RegisterBayerPatternResources(); }},
      {18438, [] { return RegisterTransformResources(); }},
      {kTextInHelp, [] { return RegisterTextInResources(); }},
      {kFileInfoHelp, [] { return RegisterFileInfoResources(); }},
      {kFileDetailHelp, [] { return RegisterFileDetailResources(); }},
      {kBinFmtHelp, [] { return RegisterBinFmtDialogResources(); }},
      {kGridDialogHelp, [] { return RegisterGridResources(), kGridDialogCaptioned; }},
      {kSheetRangeHelp, [] { return RegisterSheetRangeResources(); }},
      {kUserFuncHelp, [] { return RegisterUserFuncResources(); }},
      {8205, [] { return RegisterFitDialogResources(); }},
      {kFitPOptHelp, [] { return RegisterFitWindowResources(), kFitPOptDialogId; }},
      {kFitRangeDialogHelp, [] { return RegisterFitWindowResources(), kFitRangeDialogId; }},
      {kFitPSelHelp, [] { return RegisterFitWindowResources(), kFitPSelDialogId; }},
      {kFitWeightDialogHelp, [] { return RegisterFitWindowResources(), kFitWeightDialogId; }},
  };
  return pages;
}

TEST(HelpPages, DialogPagesNameTheControlsOfTheirDialog) {
  // Pages with field tables that are no dialog of one template: windows, the label formats,
  // the help itself, and dialogs whose rows the program writes as it opens them.
  const std::set<int> notOneTemplate = {4405, 4550, 7647, 7677, 7684, 7691, 7692, 18447};
  std::set<int> listed;
  for (const DialogPage &d : DialogPages()) {
    listed.insert(d.help);
    const fs::path file = kHelpBook / (std::to_string(d.help) + ".html");
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    const DialogSpec *spec = ApplicationModule().FindDialog(d.templateId());
    ASSERT_NE(spec, nullptr) << d.help;
    const std::string html = PageText(file);
    std::vector<std::string> labels = ControlLabels(*spec);
    labels.push_back(Shown(spec->caption ? spec->caption : ""));
    if (d.variant) {
      const DialogSpec *other = ApplicationModule().FindDialog(d.variant());
      ASSERT_NE(other, nullptr) << d.help;
      const std::vector<std::string> more = ControlLabels(*other);
      labels.insert(labels.end(), more.begin(), more.end());
    }
    const std::vector<std::string> rows = RowLabels(d.rows);
    labels.insert(labels.end(), rows.begin(), rows.end());
    std::string known;
    for (const std::string &l : labels)
      known += "\n" + Lower(l);
    for (const std::string &name : FieldNames(html)) {
      for (const std::string &part : NameParts(name)) {
        EXPECT_NE(known.find(Lower(part)), std::string::npos)
            << d.help << ".html names \"" << part << "\" (of \"" << name
            << "\"), which its dialog does not have";
      }
    }
    const std::string page = Lower(Readable(html));
    for (const std::string &label : GroupLabels(*spec)) {
      if (!label.empty() && !Common(label)) {
        EXPECT_NE(page.find(Lower(label)), std::string::npos)
            << d.help << ".html does not name the part \"" << label << "\" of its dialog";
      }
    }
  }
  for (const auto &e : fs::directory_iterator(kHelpBook)) {
    const std::string stem = e.path().stem().string();
    if (e.path().extension() != ".html" || stem.empty() || !std::isdigit(stem[0]))
      continue;
    if (!FieldNames(PageText(e.path())).empty() && !notOneTemplate.count(std::stoi(stem))) {
      EXPECT_TRUE(listed.count(std::stoi(stem))) << stem << ".html describes a dialog not checked";
    }
  }
}

// ---- menus -------------------------------------------------------------------------------------

struct MenuEntry {
  std::string text, keys; // as shown: "Fitparameter", "Strg+M"
  int id = 0;             // -1 for a popup
  const Menu *popup = nullptr;
};

MenuEntry EntryOf(const Menu::Item &item) {
  const size_t tab = item.text.find('\t');
  return {Shown(item.text), tab == std::string::npos ? "" : Collapse(item.text.substr(tab + 1)),
          item.popup ? -1 : item.id, item.popup.get()};
}

void CollectEntries(const Menu &menu, std::vector<MenuEntry> &out) {
  for (const Menu::Item &item : menu.Items()) {
    if (item.flags & MF_SEPARATOR)
      continue;
    out.push_back(EntryOf(item));
    if (item.popup)
      CollectEntries(*item.popup, out);
  }
}

class MenuBook {
public:
  MenuBook() {
    helpmenus::RegisterMenuResources();
    menus_.push_back(std::make_unique<Menu>(BuildMainMenu().GetMenu()));
    menus_.push_back(BuildProjectMenu());
    menus_.push_back(Menu::Load(kImageMenuFull));
    for (int id : helpmenus::OtherMenuIds())
      menus_.push_back(Menu::Load(id));
    for (const auto &m : menus_)
      if (m)
        CollectEntries(*m, entries_);
  }
  const std::vector<MenuEntry> &Entries() const { return entries_; }
  bool AllLoaded() const {
    return std::all_of(menus_.begin(), menus_.end(), [](const auto &m) { return m != nullptr; });
  }

  // The items a path names ("Datei > Import > Textformate"): it starts at a popup of any
  // menu and goes down one level a step.
  std::vector<MenuEntry> Find(const std::vector<std::string> &path) const {
    std::vector<MenuEntry> all;
    for (const MenuEntry &start : entries_) {
      if (!start.popup || start.text != path[0])
        continue;
      MenuEntry found = start;
      bool reached = true;
      for (size_t i = 1; reached && i < path.size(); ++i) {
        reached = false;
        if (found.popup)
          for (const Menu::Item &item : found.popup->Items())
            if (!(item.flags & MF_SEPARATOR) && Shown(item.text) == path[i]) {
              found = EntryOf(item);
              reached = true;
              break;
            }
      }
      if (reached)
        all.push_back(found);
    }
    return all;
  }

  // An item (or popup) as a menu page names it: its text or path, its keys (or, without them,
  // keys in the name's last brackets) and its command id when the page gives one.
  bool Has(const std::string &name, const std::string &keys, int id) const {
    auto fits = [&](const std::string &text, const std::string &k) {
      std::vector<std::string> path;
      std::string rest = text;
      for (size_t at; (at = rest.find(" › ")) != std::string::npos; rest.erase(0, at + 5))
        path.push_back(Shown(rest.substr(0, at)));
      path.push_back(Shown(rest));
      std::vector<MenuEntry> candidates = Find(path);
      if (path.size() == 1)
        for (const MenuEntry &e : entries_)
          if (e.text == path[0])
            candidates.push_back(e);
      return std::any_of(candidates.begin(), candidates.end(), [&](const MenuEntry &c) {
        return c.keys == k && (id == 0 || c.id == id);
      });
    };
    if (fits(name, keys))
      return true;
    // "Name (Strg+(Shift+)B)": the brackets that close at the end.
    if (!keys.empty() || name.empty() || name.back() != ')')
      return false;
    int depth = 0;
    for (size_t i = name.size(); i-- > 0;) {
      depth += name[i] == ')' ? 1 : name[i] == '(' ? -1 : 0;
      if (depth == 0)
        return i > 0 && fits(name.substr(0, i), name.substr(i + 1, name.size() - i - 2));
    }
    return false;
  }

private:
  std::vector<std::unique_ptr<Menu>> menus_;
  std::vector<MenuEntry> entries_;
};

// "(Strg+M)" after a quoted path, brackets inside counted ("(Strg+(Shift+)B)"): the keys, or
// empty when no keys follow.
std::string KeysAfter(const std::string &text, size_t at) {
  if (at < text.size() && text[at] == ' ')
    ++at;
  if (at >= text.size() || text[at] != '(')
    return {};
  int depth = 0;
  for (size_t i = at; i < text.size(); ++i) {
    depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
    if (depth == 0) {
      const std::string keys = text.substr(at + 1, i - at - 1);
      static const std::regex key(R"(^(Strg|Alt|Shift|Umschalt|F\d|Esc|Del|Entf|Enter)\b)");
      return std::regex_search(keys, key) ? keys : std::string();
    }
  }
  return {};
}

TEST(HelpPages, MenuPathsAndItemsOfThePagesAreMenusOfTheProgram) {
  const MenuBook menus;
  ASSERT_TRUE(menus.AllLoaded());
  ASSERT_GT(menus.Entries().size(), 500u);
  size_t paths = 0, items = 0;
  for (const auto &e : fs::recursive_directory_iterator(kHelpBook)) {
    if (e.path().extension() != ".html")
      continue;
    const std::string page = fs::relative(e.path(), kHelpBook).string();
    const std::string html = PageText(e.path());
    const std::string text = Readable(html);
    // Quoted paths: „Datei > Import > Textformate…“ (Strg+…).
    static const std::regex quoted("„([^“]*)“");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), quoted);
         m != std::sregex_iterator(); ++m) {
      std::vector<std::string> path;
      std::string rest = (*m)[1];
      for (size_t gt; (gt = rest.find(" > ")) != std::string::npos; rest.erase(0, gt + 3))
        path.push_back(Shown(rest.substr(0, gt)));
      path.push_back(Shown(rest));
      if (std::any_of(path.begin(), path.end(), [](const std::string &p) {
            return std::none_of(p.begin(), p.end(), [](char c) { return std::isalpha(c); });
          }))
        continue;
      std::string keys = KeysAfter(text, m->position() + m->length());
      keys.resize(std::min(keys.size(), keys.find(", ")));
      // A single name is a menu item when keys follow it: „Fitparameter…“ (Strg+M).
      if (path.size() == 1) {
        if (!keys.empty()) {
          EXPECT_TRUE(menus.Has((*m)[1], keys, 0))
              << page << ": no menu item \"" << (*m)[1] << "\" (" << keys << ")";
        }
        continue;
      }
      ++paths;
      const std::vector<MenuEntry> found = menus.Find(path);
      if (found.empty()) {
        ADD_FAILURE() << page << ": no menu \"" << (*m)[1] << "\"";
        continue;
      }
      EXPECT_TRUE(keys.empty() || std::any_of(found.begin(), found.end(),
                                              [&](const MenuEntry &f) { return f.keys == keys; }))
          << page << ": \"" << (*m)[1] << "\" has other keys than (" << keys << ")";
    }
    // The items of the menu pages: <li><a name="cmd9358"></a>Fitparameter... <i>(Strg+M)</i>,
    // the keys also in the name's last brackets, a path as "Modell › Punktdichte"; a popup as
    // <li><b>Datei</b><ul>. A label without bold ("Kontextmenü") names no menu of its own.
    static const std::regex item(
        R"re(<li>(?:<a name="cmd(\d+)"></a>)?(.*?)(?: <i>\((.*)\)</i>)?(<ul>|</li>))re");
    if (e.path().filename().string().starts_with("menues_")) {
      for (auto m = std::sregex_iterator(html.begin(), html.end(), item);
           m != std::sregex_iterator(); ++m) {
        const int id = (*m)[1].matched ? std::stoi((*m)[1]) : 0;
        // Menus built as they open (the histogram's curve menu, the diagram control's) have no
        // resource to compare with.
        if ((id >= 18693 && id <= 18702) || id == kCmCopyElement || id == kCmDirectHelp)
          continue;
        std::string shown = (*m)[2];
        if ((*m)[4] == "<ul>" && !shown.starts_with("<b>"))
          continue;
        // The item's name, before what the page says about it.
        for (const std::string end : {" – ", "<br", "<span", "<div", "<p"})
          if (const size_t at = shown.find(end); at != std::string::npos)
            shown.resize(at);
        ++items;
        EXPECT_TRUE(menus.Has(Readable(shown), Collapse((*m)[3]), id))
            << page << ": no menu item \"" << Readable(shown) << "\""
            << ((*m)[3].matched ? " (" + (*m)[3].str() + ")" : "")
            << (id ? " with command " + std::to_string(id) : "");
      }
    }
    // Tables of menu items: each name is (a part of) an item's text.
    for (const std::string &name : FieldNames(html, true)) {
      for (std::string part : NameParts(name)) {
        part = Shown(std::regex_replace(part, std::regex(R"( *\([^)]*\)$)"), ""));
        const bool there =
            std::any_of(menus.Entries().begin(), menus.Entries().end(), [&](const MenuEntry &x) {
              return Lower(x.text).find(Lower(part)) != std::string::npos;
            });
        EXPECT_TRUE(there) << page << ": no menu item \"" << part << "\" (of \"" << name << "\")";
      }
    }
  }
  EXPECT_GT(paths, 50u);
  EXPECT_GT(items, 300u);
}

// What pages say the program does, against the program: the Script menu's command files are
// not shipped and lie where the page says the program looks; the conversion does not align;
// the dialog after a sigma-clipped pass has its section, field by field, reached from the road
// to the stacked image.
TEST(HelpPages, PagesSayWhatTheProgramDoes) {
  const std::string menu = Readable(PageText(kHelpBook / "menues_bildfenster.html"));
  EXPECT_EQ(menu.find("mit dem Programm geliefert"), std::string::npos);
  EXPECT_NE(menu.find("gehören nicht zum Programm"), std::string::npos);
  const MenuBook menus; // a tool without a menu item (a script's own helper) needs no name here
  for (const ImageTool &tool : ImageTools()) {
    if (tool.file && std::any_of(menus.Entries().begin(), menus.Entries().end(),
                                 [&](const MenuEntry &e) { return e.id == tool.id; })) {
      EXPECT_NE(menu.find(std::string("„") + tool.file + "“"), std::string::npos) << tool.file;
    }
  }
  // The folder named below the program's data folder is the one a tool is run from.
  std::smatch named;
  ASSERT_TRUE(std::regex_search(menu, named, std::regex(R"(share/orvalis/(\w+))")));
  const fs::path data =
      fs::temp_directory_path() / ("orv-help-tools-" + std::to_string(::getpid()));
  fs::create_directories(data / named[1].str());
  std::ofstream(data / named[1].str() / "Bild-Lupe.qcm") << "\n";
  const char *before = std::getenv("ORVALIS_SYSTEM_DIR");
  const std::string kept = before ? before : "";
  ::setenv("ORVALIS_SYSTEM_DIR", data.c_str(), 1);
  const char *found = ImageToolPath(18471);
  EXPECT_TRUE(found && fs::path(found) == data / named[1].str() / "Bild-Lupe.qcm");
  EXPECT_EQ(ImageToolPath(18472), nullptr); // missing: the command window asks for a file
  before ? ::setenv("ORVALIS_SYSTEM_DIR", kept.c_str(), 1) : ::unsetenv("ORVALIS_SYSTEM_DIR");
  std::error_code ec;
  fs::remove_all(data, ec);

  // "ausgerichtet" only as "nicht ausgerichtet" (the field "... nicht ausgerichteter Bilder" is
  // another word).
  const std::string convert = Lower(Readable(PageText(kHelpBook / "7665.html")));
  int denied = 0;
  for (size_t at = convert.find("ausgerichtet"); at != std::string::npos;
       at = convert.find("ausgerichtet", at + 1)) {
    const size_t end = at + std::string("ausgerichtet").size();
    if (end < convert.size() && std::isalpha(static_cast<unsigned char>(convert[end])))
      continue;
    EXPECT_TRUE(at >= 6 && convert.compare(at - 6, 6, "nicht ") == 0)
        << "7665.html: \"" << convert.substr(at >= 40 ? at - 40 : 0, 60) << "\"";
    ++denied;
  }
  EXPECT_GT(denied, 0) << "7665.html does not say that the images are not aligned";

  const std::string clipping = PageText(kHelpBook / "6395.html");
  const size_t start = clipping.find("<a name=\"sigma\">");
  ASSERT_NE(start, std::string::npos);
  const size_t end = std::min(clipping.find("<h2", start + 1), clipping.find("<hr", start));
  const std::string section = clipping.substr(start, end - start);
  EXPECT_NE(Readable(section).find(kSigmaExportCaption), std::string::npos);
  EXPECT_EQ(FieldNames(section), RowLabels(kSigmaExportLabels));

  const std::string road = PageText(kHelpBook / "bildweg.html");
  EXPECT_NE(Readable(road).find(kSigmaExportCaption), std::string::npos);
  EXPECT_NE(road.find("href=\"6395.html#sigma\""), std::string::npos);
}

} // namespace
