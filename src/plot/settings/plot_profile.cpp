/*
 * Carries plot window options, paper, font and colours between the settings and a DiagWindow, and
 * writes a diagram's geometry and axes as defaults. Readers take the present value as default, so
 * an absent or refused entry leaves it unchanged. Writers try every key and join the results into
 * one bool. The undo depth is the exception: it lives in DiagramList, is loaded once per program
 * run unless ForgetUndoDepth is called, and is written together with the window options.
 * StorePlotDefaults lets the user choose which groups of settings are written.
 */
#include "plot/settings/plot_profile.h"

#include "base/text/text_encoding.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"
#include "plot/draw/diag_window.h"
#include "ui/colour/choose_color_box.h"
#include "ui/dialog/button_dialog.h"
#include "ui/files/fname.h"
#include "ui/progress/msg_box.h"
#include "ui/settings/settings_key.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr double kMinPaperMm = 1, kMaxPaperMm = 100000;
// Font heights the font choice offers, in tenths of a point.
constexpr int kMinFontTenths = 10, kMaxFontTenths = 16380;
constexpr int kMaxUndoDepth = 100;
// Read as "absent" by the integer reads below.
constexpr int kAbsent = INT_MIN;

// Shared by LoadUndoDepthOnce and ForgetUndoDepth; true means the stored depth has already gone to
// DiagramList.
bool undoDepthRead = false;

// Both limits belong to the range. NaN fails both comparisons and so counts as outside.
bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

// A text with leading or trailing blanks goes into the settings quoted, so it comes back whole.
std::string QuotedIfBlanks(const char *text) {
  // Null becomes an empty text, which is written without quotes.
  const std::string s = text ? text : "";
  if (!s.empty() && (s.front() == ' ' || s.back() == ' '))
    return '"' + s + '"';
  return s;
}

std::string Unquoted(const char *text) {
  std::string s = text;
  // Takes off one pair of quotes; the size test keeps a text that is a single quote character from
  // being treated as a pair.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
    s = s.substr(1, s.size() - 2);
  return s;
}

// An integer value within lo..hi, else def.
int ReadIntIn(SettingsKey &key, const char *name, int def, int lo, int hi) {
  const int v = key.ReadInt(name, def);
  // A value outside is dropped, not clamped: with the limits 0 to 100 and default 10, a stored 150
  // gives 10, not 100.
  return v >= lo && v <= hi ? v : def;
}

uint8_t ReadByte(SettingsKey &key, const char *name, uint8_t def) {
  return static_cast<uint8_t>(ReadIntIn(key, name, def, 0, 255));
}

} // namespace

const char *DiagramProfileSection(int diagramType) {
  // Every type other than Diag2D uses the 3D section, matching the flat test in
  // WriteDiagramDefaults.
  return diagramType == Diag2D ? kDiag2DSection : kDiag3DSection;
}

// ---- "PlotWin" ----

void ReadPlotWinSettings(SettingsKey &key, PlotWinSettings &out) {
  // The caller must have filled the struct beforehand, as its fields serve as the defaults.
  out.aspectMode = ReadIntIn(key, "AspectMode", out.aspectMode, 0, 3);
  out.indexing = key.ReadInt("Indexing", out.indexing);
  out.showPrintable = key.ReadInt("ShowPrintable", out.showPrintable);
  out.templateRules = ReadIntIn(key, "TemplateRules", out.templateRules, 0, 31);
}

bool WritePlotWinSettings(SettingsKey &key, const PlotWinSettings &in) {
  bool ok = key.WriteInt("AspectMode", in.aspectMode);
  // &= does not short-circuit, so the remaining keys are still written after one has failed.
  ok &= key.WriteInt("Indexing", in.indexing);
  ok &= key.WriteInt("ShowPrintable", in.showPrintable);
  ok &= key.WriteInt("TemplateRules", in.templateRules);
  // ReadPlotWinSettings does not read this key, LoadUndoDepthOnce does. Load first, or the depth
  // DiagramList happens to hold replaces the stored one.
  ok &= key.WriteInt("MaxUndoLevels", DiagramList::MaxUndoLevels());
  return ok;
}

bool WriteRecentPlotName(SettingsKey &key, const char *fileName) {
  if (!fileName || !*fileName)
    return key.WriteRecentDir(nullptr);
  return key.WriteString("RcntDir", QuotedIfBlanks(fileName).c_str());
}

bool ReadRecentPlotName(SettingsKey &key, FName &name) {
  if (!key.ReadWorkDir(name))
    return false;
  // Undoes the quoting of WriteRecentPlotName; the name is set again only if quotes were actually
  // removed.
  const std::string text = Unquoted(name.Text());
  if (text != name.Text())
    name.Set(text.c_str(), 0x01);
  return true;
}

int32_t LoadUndoDepthOnce(SettingsKey *key) {
  // Without a key the flag stays false, so a later call with one still loads the depth.
  if (!undoDepthRead && key) {
    DiagramList::SetMaxUndoLevels(ReadIntIn(*key, "MaxUndoLevels", 10, 0, kMaxUndoDepth));
    undoDepthRead = true;
  }
  return DiagramList::MaxUndoLevels();
}

void ForgetUndoDepth() { undoDepthRead = false; }

// ---- "Plot" ----

void LoadPlotSettings(SettingsKey *key, DiagWindow &window) {
  if (!key || !key->IsOpen())
    return;
  const double w = key->ReadDouble("PaperWidth", window.PageWidth());
  const double h = key->ReadDouble("PaperHeight", window.PageHeight());
  // Each side is checked alone: a stored width of 0.5 keeps the present width, while a valid
  // height is still taken over.
  window.SetPageSize(InRange(w, kMinPaperMm, kMaxPaperMm) ? w : window.PageWidth(),
                     InRange(h, kMinPaperMm, kMaxPaperMm) ? h : window.PageHeight());
  window.SetFileNamePosition(ReadIntIn(*key, "FNamePrnPos", window.FileNamePosition(), 0, 4));
  // Both characters are stored as numbers: decimal 0 is the point and 1 the comma, multiply 0 is
  // the cross (0xD7) and 1 the dot.
  const int decimal = key->ReadInt("DecimalChar", window.DecimalChar() == ',');
  const int multiply = key->ReadInt("MultiplChar", window.MultiplyChar() != '\xD7');
  window.SetNumberChars(decimal != 0, multiply != 0);

  LogFont font;
  window.GetBaseFont(font, 2);
  const double points = key->ReadDouble("FontHeight", font.height / 10.0);
  if (InRange(points, kMinFontTenths / 10.0, kMaxFontTenths / 10.0))
    font.height = static_cast<int32_t>(std::floor(points * 10 + 0.5));
  font.width = key->ReadInt("fWidth", font.width);
  font.escapement = key->ReadInt("fEscapement", font.escapement);
  font.orientation = key->ReadInt("fOrientation", font.orientation);
  font.weight = ReadIntIn(*key, "fWeight", font.weight, 0, 1000);
  font.italic = ReadByte(*key, "fItalic", font.italic);
  font.underline = ReadByte(*key, "fUnderline", font.underline);
  font.strikeOut = ReadByte(*key, "fStrikeOut", font.strikeOut);
  font.charSet = ReadByte(*key, "fCharSet", font.charSet);
  font.outPrecision = ReadByte(*key, "fOutPrecision", font.outPrecision);
  font.clipPrecision = ReadByte(*key, "fClipPrecision", font.clipPrecision);
  font.quality = ReadByte(*key, "fQuality", font.quality);
  font.pitchAndFamily = ReadByte(*key, "fPitchAndFamily", font.pitchAndFamily);
  char face[SettingsKey::kListRoom];
  if (key->ReadString("fFaceName", face, sizeof face, nullptr)) {
    const std::string name = Unquoted(face);
    if (!name.empty()) {
      // One byte of faceName is held back for the terminating zero. An empty stored name leaves
      // the present face.
      const size_t n = Utf8FitLength(name, sizeof font.faceName - 1);
      std::memcpy(font.faceName, name.data(), n);
      font.faceName[n] = 0;
    }
  }
  LogFont old;
  window.GetBaseFont(old, 2);
  // An equal font is not set again, so loading unchanged settings has no effect here.
  if (!(font == old)) {
    // Settings are not an edit of the plot: the changed mark stays as it was.
    const bool changed = window.Changed();
    window.SetBaseFont(font, 2);
    if (!changed)
      window.SetChanged(false);
  }

  // The palette goes in before the paper colour, because an index under "PaperColor" is looked up
  // in it below.
  ColorPalette palette = window.Palette();
  ReadCustomColors(palette.colors, key, "RGB%d");
  window.SetPalette(palette);
  // The direct colour value wins; the palette index counts only when that value is absent.
  // WritePlotSettings writes just the direct value.
  const int colour = key->ReadInt("PaperColorVal", kAbsent);
  if (colour != kAbsent) {
    window.SetPaperColor(colour);
  } else {
    const int n = key->ReadInt("PaperColor", kAbsent);
    if (n != kAbsent)
      window.SetPaperColor(window.PaletteColor(n));
  }
}

bool WritePlotSettings(SettingsKey &key, const DiagWindow &window) {
  bool ok = key.WriteInt("PaperColorVal", window.PaperColor());
  ok &= key.WriteDouble("PaperWidth", window.PageWidth());
  ok &= key.WriteDouble("PaperHeight", window.PageHeight());
  ok &= key.WriteInt("DecimalChar", window.DecimalChar() == ',');
  ok &= key.WriteInt("MultiplChar", window.MultiplyChar() != '\xD7');
  ok &= key.WriteInt("FNamePrnPos", window.FileNamePosition());
  LogFont font;
  window.GetBaseFont(font, 2);
  ok &= key.WriteDouble("FontHeight", font.height / 10.0);
  ok &= key.WriteInt("fWidth", font.width);
  ok &= key.WriteInt("fEscapement", font.escapement);
  ok &= key.WriteInt("fOrientation", font.orientation);
  ok &= key.WriteInt("fWeight", font.weight);
  ok &= key.WriteInt("fItalic", font.italic);
  ok &= key.WriteInt("fUnderline", font.underline);
  ok &= key.WriteInt("fStrikeOut", font.strikeOut);
  ok &= key.WriteInt("fCharSet", font.charSet);
  ok &= key.WriteInt("fOutPrecision", font.outPrecision);
  ok &= key.WriteInt("fClipPrecision", font.clipPrecision);
  ok &= key.WriteInt("fQuality", font.quality);
  ok &= key.WriteInt("fPitchAndFamily", font.pitchAndFamily);
  ok &= key.WriteString("fFaceName", QuotedIfBlanks(font.faceName).c_str());
  ColorPalette palette = window.Palette();
  ok &= WriteCustomColors(palette.colors, &key, "RGB%d");
  return ok;
}

// ---- "Diag2D" / "Diag3D" ----

bool WriteDiagramDefaults(SettingsKey &key, const Diagram &d) {
  const bool flat = d.type == Diag2D;
  const double position[2] = {d.x, d.y};
  const double size[3] = {d.width, d.height, d.depth};
  bool ok = key.WriteDoubleList("Position", position, 2);
  ok &= key.WriteDoubleList("Size", size, flat ? 2 : 3);
  if (!flat)
    ok &= key.WriteDouble("Angle", d.angle);
  // Axis keys count from 1, with the axes of a group side by side: in 2D, group 1 and kind 0 give
  // 2 * 1 + 0 + 1 = 3; in 3D, group 1 and kind 2 give 3 * 1 + 2 + 1 = 6.
  for (int g = 0; g < d.groups.count; ++g) {
    for (int kind = 0; kind < (flat ? 2 : 3); ++kind) {
      const int n = flat ? 2 * g + kind + 1 : 3 * g + kind + 1;
      const Axis *a = d.GetAxis(kind, g);
      if (!a) {
        // Type -1 marks the number as unused and overwrites a type left there by an earlier save.
        ok &= key.WriteIntF("Axis%d.Type", n, -1);
        continue;
      }
      const double pos[2] = {a->pos0, a->pos1};
      const double grid[2] = {a->grid0, a->grid1};
      ok &= key.WriteIntF("Axis%d.Type", n, a->type);
      ok &= key.WriteStringF("Axis%d.Name", n, a->name);
      ok &= key.WriteIntF("Axis%d.Link", n, a->link);
      // A 2D axis needs one position and one grid value, so the second of each pair is written for
      // 3D only.
      ok &= key.WriteDoubleListF("Axis%d.Pos", n, pos, flat ? 1 : 2);
      ok &= key.WriteDoubleListF("Axis%d.Grid", n, grid, flat ? 1 : 2);
    }
  }
  return ok;
}

int StorePlotDefaults(DiagWindow &window, const Diagram *current, int diagramCount) {
  // With no diagrams there is nothing to choose: only the basic settings are stored, without
  // asking.
  int choice = 1;
  if (diagramCount > 0) {
    ButtonInfo info;
    info.caption = "Ploteinstellungen speichern";
    info.message = "\nWelche Einstellungen sollen gespeichert werden?";
    info.buttons[0] = "Grundeinstellungen";
    info.buttons[1] = "Diagrammvorgaben";
    info.buttons[2] = "Alle speichern";
    ButtonDialog(&window, info).RunModal();
    choice = info.result;
  }
  // The result counts buttons from 1; anything else ends here with nothing written.
  if (choice < 1 || choice > 3)
    return 0;
  // Choice 3 passes both this test and the next one, so "Alle speichern" writes both sections. The
  // diagram section also needs a current diagram.
  if (choice != 2) {
    std::unique_ptr<SettingsKey> key(window.OpenSettings(kPlotSection));
    if (key)
      WritePlotSettings(*key, window);
  }
  if (choice != 1 && current) {
    std::unique_ptr<SettingsKey> key(window.OpenSettings(DiagramProfileSection(current->type)));
    if (!key)
      ErrorBox(&window, "Zugriff auf INI-Datei verweigert!");
    else
      WriteDiagramDefaults(*key, *current);
  }
  return choice;
}
