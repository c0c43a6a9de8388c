/*
 * Builds the program's menus and its keyboard table in code. Small builders each return one popup,
 * BuildMainMenu joins them into the bar, and InsertProjectPopup later adds the project popup to
 * the first one. The command ids tie everything together: the same number stands in the menu, in
 * MainAccelerators and in the handler, and several runs of ids are computed from a base and an
 * index. Moving an entry in such a table or changing a step therefore changes which command runs,
 * while the key names in the captions are only text and must be kept in line by hand.
 */
#include "app/frame/main_menu.h"

#include "app/about/about_dialog.h"
#include "ui/shell/shell_ids.h"

#include <string>

using platform::Menu;

namespace {

struct Item {
  int id; // 0 separator
  const char *text;
};

// Builds a flat popup from a list; the text of an entry with id 0 is ignored, since it becomes a
// separator. The caller owns the result and usually moves it into a parent with AppendPopup.
std::unique_ptr<Menu> Popup(std::initializer_list<Item> items) {
  auto m = std::make_unique<Menu>();
  for (const Item &i : items) {
    if (i.id == 0)
      m->AppendSeparator();
    else
      m->AppendItem(0, i.id, i.text);
  }
  return m;
}

// Becomes the first popup of the bar, which is where InsertProjectPopup expects it.
std::unique_ptr<Menu> FileMenu() {
  auto m = std::make_unique<Menu>();
  m->AppendItem(0, 7162, "Datei-&Info");
  m->AppendSeparator();
  m->AppendItem(0, 7161, "Datensätze &laden...\tStrg+O");
  m->AppendItem(0, 7163, "Datensätze speic&hern...\tStrg+S");
  m->AppendSeparator();
  // The nested popup carries no id of its own; only its items send commands.
  m->AppendPopup(Popup({{7165, "A&utomatische Erkennung..."},
                        {7170, "&Excel Arbeitsmappe..."},
                        {7166, "&ASYST-Format..."},
                        {7167, "&Textformate..."},
                        {7168, "&Spire Kennlinien..."},
                        {7169, "&Bilddatei..."},
                        {7171, "Bi&närformat..."}}),
                 "I&mport");
  m->AppendPopup(Popup({{7172, "&Textformate..."},
                        {7177, "&Excel Arbeitsmappe..."},
                        {7173, "&Bilddateien..."},
                        {7178, "&ASYST-Format..."},
                        {7179, "&Plot-Objekt..."}}),
                 "E&xport");
  m->AppendSeparator();
  m->AppendItem(0, 7180, "&Drucken...");
  m->AppendItem(0, CM_PRINTER_SETUP, "Drucker &einrichten...");
  m->AppendSeparator();
  m->AppendItem(0, 7496, "&Plot erstellen...\tStrg+Shift+P");
  m->AppendItem(0, 7181, "Befehlsdatei &ausführen...\tStrg+A");
  m->AppendSeparator();
  m->AppendItem(0, CM_EXIT, "Beenden\tAlt+F4");
  return m;
}

// The ids 7187 and 7192 appear again in WindowMenu, so both places run the same command.
std::unique_ptr<Menu> DataSetMenu() {
  return Popup({{7185, "A&ktiver Datensatz...\tStrg+K"},
                {7186, "&Ausschnitt...\tStrg+A"},
                {7187, "&Eingabefenster...\tStrg+G"},
                {0, ""},
                {7189, "&Neue Datensätze..."},
                {7190, "Datensätze &löschen..."},
                {7191, "Datensätze verschie&ben..."},
                {0, ""},
                {7192, "&Verwaltung...\tStrg+W"}});
}

} // namespace

// Stands outside the unnamed namespace, so it can also be built separately from the main menu.
// Each call makes a new menu that belongs to the caller.
std::unique_ptr<Menu> FilterMenu() {
  auto m = Popup({{7131, "&Mittelwert..."},
                  {7132, "M&edianfilter..."},
                  {7133, "Savitzky-&Golay..."},
                  {0, ""},
                  {7134, "&dY / dX"},
                  {7135, ".. I&nt (Y dX)"},
                  {7136, "&Integral Y(X)"},
                  {0, ""},
                  {7137, "&X und Y vertauschen"}});
  // The ids leave gaps at 7138, 7142 and 7150, so they cannot be derived by counting the entries.
  m->AppendPopup(Popup({{7139, "X,Y(,Z) in X"}, {7140, "X,Y(,Z) in Y"}, {7141, "X,Y,Z in Z"}}),
                 "&Äquidistant");
  m->AppendPopup(Popup({{7143, "Aufsteigend nach &X"},
                        {7144, "Aufsteigend nach &Y"},
                        {7145, "Aufsteigend nach &Z"},
                        {7146, "&Fallend nach X"},
                        {7147, "F&allend nach Y"},
                        {7148, "Fa&llend nach Z"}}),
                 "&Sortieren");
  m->AppendItem(0, 7149, "&Reihenfolge in X,Y(,Z) invertieren");
  m->AppendSeparator();
  m->AppendItem(0, 7151, "Felder auf Aus- und Querschnitt reduzieren");
  m->AppendItem(0, 7152, "&Grid in Koordinatenliste umwandeln, Reihe für Reihe");
  m->AppendItem(0, 7153, "Grid in Koordinatenliste umwandeln, &Spalte für Spalte");
  m->AppendItem(0, 7154, "&Koordinatenliste als Grid anordnen");
  m->AppendItem(0, 7155, "Fehlende Z-Werte &interpolieren");
  m->AppendItem(0, 7156, "Koordinatenliste auf Grid &umrechnen");
  m->AppendItem(0, 7157, "&Dreiecksvermaschung");
  return m;
}

namespace {

// Items of one function over the three axes: ids 7302 + 5 f + a.
void AppendMathFunction(Menu &m, int f, const char *pattern) {
  // The ampersand before the axis letter makes X, Y and Z the access keys in every one of these
  // popups.
  static const char *const kAxes[3] = {"&X", "&Y", "&Z"};
  for (int a = 0; a < 3; ++a) {
    std::string text = pattern;
    // Needs an '@' in the pattern: without one, find returns npos and replace throws. Only the
    // first '@' is replaced.
    text.replace(text.find('@'), 1, kAxes[a]);
    // Each function takes a step of five ids but uses three, one per axis. With f = 1 and a = 2,
    // "10 ^ @" becomes "10 ^ &Z" with id 7302 + 5 + 2 = 7309.
    m.AppendItem(0, 7302 + 5 * f + a, text);
  }
}

} // namespace

// Spreads twenty functions over one id scheme: f = 0 to 7 are the plain ones, 8 to 16 the three
// groups and 17 to 19 the ones with a constant. The ids run from 7302 to 7399, and a new function
// has to take a free f or it collides with another.
std::unique_ptr<Menu> MathMenu() {
  struct F {
    const char *caption; // the function's own caption when it stands in a popup of its own
    const char *pattern; // '@' stands for the axis
  };
  // The index in this table is the f of the id, so reordering the rows would attach captions to
  // other commands.
  static const F kPlain[8] = {{"l&og (...)", "log (@)"},   {"10 ^ (...)", "10 ^ @"},
                              {"&ln (...)", "ln (@)"},     {"&exp (...)", "exp (@)"},
                              {"&1 / (...)", "1 / @"},     {"&sqr (...)", "sqr (@)"},
                              {"s&qrt (...)", "sqrt (@)"}, {"&abs (...)", "abs (@)"}};
  auto m = std::make_unique<Menu>();
  for (int f = 0; f < 8; ++f) {
    auto p = std::make_unique<Menu>();
    AppendMathFunction(*p, f, kPlain[f].pattern);
    m->AppendPopup(std::move(p), kPlain[f].caption);
  }
  m->AppendSeparator();
  struct Group {
    const char *caption;
    // The f of the group's first name; the other two follow it directly, so the groups start at 8,
    // 11 and 14.
    int first;
    const char *names[3];
  };
  static const Group kGroups[3] = {{"&Trigonometrische Funktionen", 8, {"sin", "cos", "tan"}},
                                   {"&Inverse trigonom. Funktionen", 11, {"asin", "acos", "atan"}},
                                   {"&Hyperbelfunktionen", 14, {"sinh", "cosh", "tanh"}}};
  for (const Group &g : kGroups) {
    auto p = std::make_unique<Menu>();
    for (int k = 0; k < 3; ++k) {
      // Separators stand between the functions only, not before the first.
      if (k)
        p->AppendSeparator();
      // For "cos" f is 8 + 1 = 9, so its X item reads "cos (&X)" and has the id 7302 + 45 = 7347.
      // The temporary string lives until the call returns, which is long enough for the pointer.
      AppendMathFunction(*p, g.first + k, (std::string(g.names[k]) + " (@)").c_str());
    }
    m->AppendPopup(std::move(p), g.caption);
  }
  m->AppendSeparator();
  static const F kConst[3] = {{"(...) &+ const", "@ + const"},
                              {"(...) &* const", "@ * const"},
                              {"(...) &/ const", "@ / const"}};
  for (int k = 0; k < 3; ++k) {
    auto p = std::make_unique<Menu>();
    // Continues directly after tanh, whose f is 16: "&X + const" gets 7302 + 85 = 7387.
    AppendMathFunction(*p, 17 + k, kConst[k].pattern);
    m->AppendPopup(std::move(p), kConst[k].caption);
  }
  return m;
}

namespace {

std::unique_ptr<Menu> AnalyticsMenu() {
  auto m = std::make_unique<Menu>();
  static const char *const kOps[4] = {"D1 = D2 &+ D3  (linear)", "D1 = D2 &- D3  (linear)",
                                      "D1 = D2 &* D3  (linear)", "D1 = D2 &/ D3  (linear)"};
  auto inter = std::make_unique<Menu>();
  auto extra = std::make_unique<Menu>();
  // Both popups show the same four captions, and only the id tells the two methods apart: 7414 to
  // 7417 interpolate, 7419 to 7422 extrapolate. The number 7418 between them belongs to no item
  // here.
  for (int k = 0; k < 4; ++k) {
    inter->AppendItem(0, 7414 + k, kOps[k]);
    extra->AppendItem(0, 7419 + k, kOps[k]);
  }
  m->AppendPopup(std::move(inter), "I&nterpolation");
  m->AppendPopup(std::move(extra), "&Extrapolation");
  m->AppendItem(0, 7423, "D1 = &Convolve (D2,D3)");
  m->AppendItem(0, 7424, "D1 = &Deconvolve (D2,D3)");
  m->AppendSeparator();
  m->AppendItem(0, 7425, "&Reelle FFT (X2,Y2): D1=abs, D2=Re, D3=Im");
  m->AppendItem(0, 7426, "In&verse reelle FFT (X2,Y2+iY3): D2=Re");
  m->AppendItem(0, 7427, "&FFT (X2,Y2+iY3): D1=abs, D2=Re, D3=Im");
  m->AppendItem(0, 7428, "&iFFT (X2,Y2+iY3): D1=abs, D2=Re, D3=Im");
  m->AppendSeparator();
  m->AppendItem(0, 7495, "&Kurvenfits\tStrg+F");
  return m;
}

// Stands as a popup inside WindowMenu. No item uses 7485, so the numbers are not continuous.
std::unique_ptr<Menu> ToolbarMenu() {
  return Popup({{7481, "&Allgemeine Symbolleiste"},
                {7482, "&Fenster-spezifische Symbolleiste"},
                {0, ""},
                {7483, "&Schaltflächen in flachem Stil"},
                {7484, "&Hinweise zu Symbolen in der Statuszeile"},
                {7486, "Symbolleisten fi&xieren"}});
}

std::unique_ptr<Menu> WindowMenu() {
  // The list ends with a separator, so that the toolbar popup appended next starts a new section.
  auto m = Popup({{CM_CASCADE_CHILDREN, "&Überlappend"},
                  {CM_TILE_CHILDREN, "&Nebeneinander"},
                  {CM_TILE_CHILDREN_HORIZ, "&Untereinander"},
                  {CM_ARRANGE_ICONS, "&Symbole anordnen"},
                  {CM_CLOSE_CHILDREN, "&Alle schließen"},
                  {0, ""}});
  m->AppendPopup(ToolbarMenu(), "S&ymbolleisten");
  m->AppendItem(0, CM_CLIENT_STATUSBAR, "Status&zeile");
  m->AppendSeparator();
  m->AppendItem(0, 7492, "&Datenansichtsfenster...\tStrg+Shift+D");
  m->AppendItem(0, 7493, "B&ildbearbeitungsfenster\tStrg+Shift+I ");
  // This and several other entries repeat ids from the file, data set and analysis menus, so one
  // handler serves both places.
  m->AppendItem(0, 7187, "Datenein&gabefenster...\tStrg+Shift+G");
  m->AppendItem(0, 7496, "&Plotfenster...\tStrg+Shift+P");
  m->AppendItem(0, 7495, "Kurven&fit\tStrg+Shift+F");
  m->AppendItem(0, 7497, "&Editorfenster\tStrg+Shift+E");
  m->AppendItem(0, CM_OPTICS_WINDOW, "Op&tikfenster\tStrg+Shift+T");
  m->AppendItem(0, 7494, "&Befehlszeile\tStrg+(Shift+)B");
  m->AppendItem(0, 7119, "Pro&jektbeschreibung\tStrg+(Shift+) J");
  m->AppendItem(0, 7192, "Datensatz&verwaltung\tStrg+(Shift+)W");
  m->AppendSeparator();
  // Lies in the range that RefreshWindowList looks for. Its presence is what makes the frame
  // replace it with the live window list when this popup opens; without it the popup would get no
  // list.
  m->AppendItem(0, kWindowListMore, "&Weitere Fenster");
  return m;
}

std::unique_ptr<Menu> HelpMenu() {
  // The support entry shows the address itself as its caption; the frame answers its command by
  // opening the mail link.
  return Popup({{CM_HELP_CONTENTS, "I&nhalt\tF1"},
                {CM_HELP_ACTIVE_WINDOW, "Hilfe zum aktiven &Fenster\tStrg+F1"},
                {CM_HELP_CONTEXT_MODE, "Hilfe zu &Menü-Befehlen (F1 in Menüs)\tShift+F1"},
                {CM_HELP_USING, "&Hilfe verwenden"},
                {CM_HELP_OLD_SYSTEM, "&Altes Hilfesystem verwenden"},
                {0, ""},
                {CM_HELP_SUPPORT, kSupportAddress},
                {0, ""},
                {CM_HELP_ABOUT, "&Info..."}});
}

// Uses three runs of ids with the layer number added: 7430 + n shows a layer, 7441 + n moves the
// current window to it, and 7452 + n empties it. MainAccelerators computes the first two in the
// same way, so a changed base has to be changed there as well.
std::unique_ptr<Menu> LayerMenu() {
  auto m = std::make_unique<Menu>();
  m->AppendItem(0, 7430, "&0 (Alle)\tStrg+0");
  for (int n = 1; n <= 9; ++n)
    m->AppendItem(0, 7430 + n, "&" + std::to_string(n) + "\tStrg+" + std::to_string(n));
  m->AppendSeparator();
  auto move = std::make_unique<Menu>();
  move->AppendItem(0, 7441, "&0 (Alle)\tStrg+Shift+0");
  // Layer 3 gives the id 7444 and the text "&3" with Strg+Shift+3 beside it.
  for (int n = 1; n <= 9; ++n)
    move->AppendItem(0, 7441 + n, "&" + std::to_string(n) + "\tStrg+Shift+" + std::to_string(n));
  m->AppendPopup(std::move(move), "Aktuelles Fenster &verschieben nach Ebene");
  // The same id as moving to layer 0 above, so both entries run one command.
  m->AppendItem(0, 7441, "Aktuelles Fenster aus der aktiven Ebene &entfernen\tStrg+Shift+0");
  m->AppendItem(0, 7466, "Aktuelles Fenster du&plizieren nach Ebene ...");
  m->AppendSeparator();
  auto clear = std::make_unique<Menu>();
  // The base number stands for the current layer; the loop below covers 7453 to 7461 for layers 1
  // to 9, and 7462 then follows for all of them.
  clear->AppendItem(0, 7452, "&Aktuelle Ebene leeren");
  clear->AppendSeparator();
  for (int n = 1; n <= 9; ++n)
    clear->AppendItem(0, 7452 + n, "&" + std::to_string(n));
  clear->AppendSeparator();
  clear->AppendItem(0, 7462, "Alle (1..9)");
  m->AppendPopup(std::move(clear), "Ebene &leeren");
  m->AppendItem(0, 7463, "Aktuelle Ebene &duplizieren oder reduzieren ...");
  m->AppendSeparator();
  m->AppendItem(0, 7464, "&Fenster für diese Ebene auswählen ...");
  m->AppendItem(0, 7465, "Fenster aus dieser Ebene &abwählen ...");
  m->AppendItem(0, 7467, "Ebene &umbenennen ...");
  return m;
}

// Walks the menu depth first and in display order. Popups add their items but no id of their own,
// and separators drop out because their id is not above 0.
void CollectIds(const Menu &menu, std::vector<int> &ids) {
  for (const auto &item : menu.Items()) {
    if (item.popup)
      CollectIds(*item.popup, ids);
    else if (item.id > 0)
      ids.push_back(item.id);
  }
}

} // namespace

platform::MenuDescr BuildMainMenu() {
  Menu bar;
  // Must stay the first popup, because InsertProjectPopup picks its target by position 0.
  bar.AppendPopup(FileMenu(), "&Datei  ");
  bar.AppendPopup(DataSetMenu(), "Daten&sätze  ");
  bar.AppendPopup(FilterMenu(), "F&ilter  ");
  bar.AppendPopup(MathMenu(), "&Math  ");
  bar.AppendPopup(AnalyticsMenu(), "A&nalytik");
  bar.AppendPopup(WindowMenu(), "&Fenster");
  bar.AppendPopup(HelpMenu(), "&Hilfe");
  bar.AppendPopup(LayerMenu(), "     &Ebene");
  // The six numbers add up to 8, the number of popups appended above. Adding or removing a popup
  // means adjusting them as well.
  return platform::MenuDescr(bar, {1, 0, 0, 4, 1, 2});
}

// Kept out of BuildMainMenu, so a bar has the project entries only after InsertProjectPopup has
// been called on it.
std::unique_ptr<Menu> BuildProjectMenu() {
  auto m = std::make_unique<Menu>();
  m->AppendItem(0, 7110, "Projekt ö&ffnen...\tStrg+Shift+O");
  m->AppendItem(0, 7111, "Projekt &neu anlegen\tStrg+Shift+N");
  m->AppendItem(0, 7122, "Projekt &abspalten");
  m->AppendSeparator();
  m->AppendItem(0, 7113, "&Neues Projekt nach Standard-Vorlage");
  m->AppendItem(0, 7114, "&Vorlage für neues Projekt auswählen...");
  m->AppendItem(0, 7115, "&Projekt als Standard-Vorlage speichern...");
  m->AppendItem(0, 7116, "&Beim Start Standard-Vorlage laden");
  m->AppendSeparator();
  m->AppendItem(0, 7117, "Projekt &speichern\tStrg+Shift+S");
  m->AppendItem(0, 7118, "Projekt speichern &unter...");
  m->AppendSeparator();
  m->AppendItem(0, 7119, "Projektbes&chreibung");
  m->AppendSeparator();
  m->AppendItem(0, 7120, "");
  return m;
}

void InsertProjectPopup(Menu &bar) {
  // A bar whose first entry is not a popup is left unchanged.
  Menu *first = bar.GetSubMenu(0);
  if (!first)
    return;
  // Inserted at position 0, ahead of the file entries. A second call on the same bar would insert
  // a second project popup.
  first->InsertPopup(0, BuildProjectMenu(), "Pro&jekt\tAlt-P");
}

platform::AcceleratorTable MainAccelerators() {
  using namespace platform;
  AcceleratorTable t;
  // Shift is part of the match, so one letter can serve two commands: Strg+O runs 7161 and
  // Strg+Shift+O runs 7110.
  const unsigned v = FVIRTKEY, c = FVIRTKEY | FCONTROL, cs = FVIRTKEY | FCONTROL | FSHIFT;
  // The project popup has no command id that a key could send, so Alt+P gets an id of its own,
  // 7121, which no menu item here uses.
  t.Add({v | FALT, 'P', 7121});
  t.Add({c, 'C', 6672});
  t.Add({c, 'V', 6675});
  t.Add({c, 'X', 6673});
  t.Add({cs, 'O', 7110});
  t.Add({cs, 'S', 7117});
  t.Add({cs, 'N', 7111});
  t.Add({c, 'O', 7161});
  t.Add({c, 'S', 7163});
  t.Add({c, 'K', 7185});
  t.Add({c, 'A', 7186});
  // Registered with and without Shift, as the bracketed "(Shift+)" in the menu text promises.
  t.Add({cs, 'B', 7494});
  t.Add({c, 'B', 7494});
  t.Add({cs, 'D', 7492});
  t.Add({cs, 'E', 7497});
  t.Add({cs, 'F', 7495});
  // The menu shows Strg+G at "&Eingabefenster..." and Strg+F at "&Kurvenfits": those keys run
  // their items as well.
  t.Add({cs, 'G', 7187});
  t.Add({c, 'G', 7187});
  t.Add({c, 'F', 7495});
  t.Add({cs, 'P', 7496});
  t.Add({cs, 'T', 7498});
  t.Add({cs, 'W', 7192});
  t.Add({c, 'W', 7192});
  t.Add({cs, 'I', 7493});
  t.Add({c, 'J', 7119});
  t.Add({cs, 'J', 7119});
  for (int n = 0; n <= 9; ++n) {
    // The virtual key codes of the digit keys equal the characters '0' to '9', so the code can be
    // computed. Strg+3 runs 7433, and Strg+Shift+3 runs 7444, the ids that LayerMenu gives to
    // layer 3.
    t.Add({c, '0' + n, 7430 + n});
    t.Add({cs, '0' + n, 7441 + n});
  }
  // Alt+1 to Alt+9 run 7010 to 7018; Alt+0 comes last with 7019, as on the keyboard row, and so
  // needs its own line.
  for (int n = 1; n <= 9; ++n)
    t.AddAltKey('0' + n, 7009 + n);
  t.AddAltKey('0', 7019);
  // Plus and minus of the main keyboard are matched by character, since their key differs between
  // keyboard layouts; the number pad has fixed key codes.
  t.AddAltChar(U'-', 7020);
  t.AddAltKey(VK_SUBTRACT, 7020);
  t.AddAltChar(U'+', 7021);
  t.AddAltKey(VK_ADD, 7021);
  return t;
}

// Ids that stand in more than one popup are listed once for each place, so 7187 comes out twice
// for the main menu. A caller that needs distinct ids has to remove the repeats.
std::vector<int> MenuCommandIds(const Menu &menu) {
  std::vector<int> ids;
  CollectIds(menu, ids);
  return ids;
}
