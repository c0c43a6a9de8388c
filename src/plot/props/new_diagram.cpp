/*
 * Creates diagrams and fills them. NewDiagramFromProfile builds a diagram without curves and gives
 * it axes from a settings section or, where entries are lacking, from built-in defaults;
 * AskDiagramTemplate chooses a file and LoadDiagramTemplate reads a diagram from it instead.
 * AddDataSetCurves turns the arrays of a data set into curves of an existing diagram, and
 * SetDateLabelFormat picks a time format for an axis whose range looks like dates.
 */
#include "plot/props/new_diagram.h"

#include "base/array/dset_views.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "base/text/date_functions.h"
#include "base/text/text_encoding.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/curve_layout.h"
#include "diagram/diagram.h"
#include "diagram/palette/color_palette.h"
#include "plot/settings/plot_profile.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/files/fname.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Axis names are read with room for 15 characters, as the axis description holds them.
void ReadAxisName(SettingsKey &key, int n, char *name) {
  char text[SettingsKey::kListRoom];
  // Without the entry the name set by the spec's Init stays.
  if (!key.ReadStringF("Axis%d.Name", n, text, sizeof text, nullptr))
    return;
  const size_t length = Utf8FitLength(text, AxisSpec::kNameRoom - 1);
  std::memcpy(name, text, length);
  name[length] = 0;
}

void ReadLayout(Diagram &d, SettingsKey &key) {
  double position[2];
  if (key.ReadDoubleList("Position", position, 2) == 2)
    d.SetPosition(position[0], position[1]);
  // A size counts only when it is complete.
  const int wanted = d.type == Diag2D ? 2 : 3;
  double size[3] = {0, 0, 0};
  // An incomplete size also ends the reading here, so the angle keeps its default.
  if (key.ReadDoubleList("Size", size, wanted) != wanted)
    return;
  d.SetSize(size[0], size[1], size[2]);
  double angle = 0;
  if (d.type != Diag2D && key.ReadDoubleList("Angle", &angle, 1) == 1)
    d.SetAngle(angle);
}

// The profile numbers two axes per group: n = 2 * g + kind + 1 gives 1 and 2 for X and Y of the
// first group, 3 and 4 for the second. A negative type skips the other entries of the axis, but
// unlike in AddAxes3DSimple the spec is still passed on.
void AddAxes2D(Diagram &d, int form, SettingsKey *key) {
  const int groups = form == NewDiagramSimple ? 1 : 2;
  for (int g = 0; g < groups; ++g) {
    for (int kind = 0; kind < 2; ++kind) {
      AxisSpec spec;
      spec.Init(kind, g);
      if (g == 1)
        spec.type = AXIS_UNDIVIDED;
      const int n = 2 * g + kind + 1;
      if (key) {
        spec.type = key->ReadIntF("Axis%d.Type", n, spec.type);
        if (spec.type >= 0) {
          ReadAxisName(*key, n, spec.name);
          spec.link = key->ReadIntF("Axis%d.Link", n, spec.link);
        }
      }
      if (form == NewDiagramSimple) {
        spec.grid = 0;
      } else if (key && spec.type >= 0) {
        key->ReadDoubleListF("Axis%d.Pos", n, &spec.pos, 1);
        key->ReadDoubleListF("Axis%d.Grid", n, &spec.grid, 1);
      }
      d.AddAxisFromSpec(spec);
    }
  }
}

void AddAxes3DStandard(Diagram &d) {
  for (uint32_t id = 0; id < 6; ++id) {
    AxisSpecRange spec;
    spec.InitFromId(id);
    if (id >= 3) {
      spec.SetGrid(-0.01, -0.01);
      // Axes 3 to 5 refer to axes 0 to 2 by a link that counts from 1: id 3 gets link 1, id 5 link
      // 3.
      spec.link = static_cast<int32_t>(id - 3 + 1);
    }
    Axis *a = d.AddAxisCopy(spec);
    if (a && id >= 3)
      a->SetGridLines(0, 0);
  }
  d.SetAreaColors(-5, 0xE0F0E0);
}

void AddAxes3DSimple(Diagram &d, SettingsKey *key) {
  for (uint32_t id = 0; id < 12; ++id) {
    AxisSpecRange spec;
    spec.InitFromId(id);
    // Only the first three axes exist by default; the other nine appear when the profile gives
    // them a type of 0 or more.
    if (id >= 3)
      spec.type = -1;
    const int n = static_cast<int>(id) + 1;
    if (key) {
      spec.type = key->ReadIntF("Axis%d.Type", n, spec.type);
      if (spec.type >= 0) {
        ReadAxisName(*key, n, spec.name);
        spec.link = key->ReadIntF("Axis%d.Link", n, spec.link);
        double pair[2];
        if (key->ReadDoubleListF("Axis%d.Pos", n, pair, 2) == 2)
          spec.SetPos(pair[0], pair[1]);
        if (key->ReadDoubleListF("Axis%d.Grid", n, pair, 2) == 2)
          spec.SetGrid(pair[0], pair[1]);
      }
    }
    if (spec.type >= 0)
      d.AddAxisCopy(spec);
  }
}

void AddAxesTopView(Diagram &d, int form) {
  AxisSpecRange spec;
  spec.InitFromId(0);
  d.AddAxisCopy(spec);
  spec.InitFromId(1);
  spec.SetPos(0, 0);
  d.AddAxisCopy(spec);
  spec.InitFromId(2);
  if (Axis *z = d.AddAxisCopy(spec))
    z->tickOutside = 0.5;
  if (form == NewDiagramStandard) {
    spec.InitFromId(3);
    spec.type = AXIS_UNDIVIDED;
    d.AddAxisCopy(spec);
    spec.InitFromId(4);
    spec.type = AXIS_UNDIVIDED;
    spec.SetPos(0, 1);
    d.AddAxisCopy(spec);
  }
  // The curves of a top view are drawn as coloured areas without grid lines.
  auto *pattern = new Curve(Diag2D);
  pattern->SetDrawMode(0, true);
  pattern->sectionPos = 0;
  pattern->sectionMode = 0;
  d.SetCurveTemplate(pattern);
}

// X axes (and in 3-D the Y axes) of later groups follow those of the first group.
void LinkLaterGroups(Diagram &d) {
  const int kinds = d.type == Diag2D ? 1 : 2;
  // Axis numbers here count three per group, also in 2-D: the X axis of group 1 is 3 * 1 + 0 = 3
  // and is linked to axis 0.
  for (int g = 1; d.HasGroup(g); ++g)
    for (int kind = 0; kind < kinds; ++kind)
      if (d.GetAxis(kind, g))
        d.SetAxisLink(3 * g + kind, kind);
}

} // namespace

// An unknown type becomes 2-D, and a section that is not open counts as none. The section shapes
// the axes only of 2-D and simple 3-D diagrams; the others take just position, size and angle from
// it. LinkLaterGroups comes last because it looks up axes that must already exist. The caller owns
// the result, which is null when memory is short.
Diagram *NewDiagramFromProfile(int type, int form, SettingsKey *section) {
  if (type != Diag3D && type != DiagTopView)
    type = Diag2D;
  if (section && !section->IsOpen())
    section = nullptr;
  Diagram *d = new (std::nothrow) Diagram(type);
  if (!d)
    return nullptr;
  if (section)
    ReadLayout(*d, *section);
  if (type == Diag2D)
    AddAxes2D(*d, form, section);
  else if (type == Diag3D && form == NewDiagramStandard)
    AddAxes3DStandard(*d);
  else if (type == Diag3D)
    AddAxes3DSimple(*d, section);
  else
    AddAxesTopView(*d, form);
  LinkLaterGroups(*d);
  return d;
}

Diagram *NewDiagramFromProfile(int type, int form, platform::Window *window) {
  const char *section = DiagramProfileSection(type);
  // The key opened for the window comes first, then one under the common root; if neither opens,
  // the built-in defaults apply.
  std::unique_ptr<SettingsKey> key(window ? OpenSettingsKey(window, section) : nullptr);
  if (!key) {
    key = std::make_unique<SettingsKey>(platform::kSettingsRoot, section, true);
    if (!key->IsOpen())
      key.reset();
  }
  return NewDiagramFromProfile(type, form, key.get());
}

// An index of -1 asks the user when the file holds more than one diagram, and any other negative
// index means the last: of 4 diagrams, -2 reads number 3, counted from 0. Cancelling either
// question returns null without a message, while errors are reported through file.
std::unique_ptr<Diagram> LoadDiagramTemplate(FName &file, const char *title, uint32_t readParts,
                                             int index) {
  if (!file.AskSaveName(SaveChooseExisting | SaveInto, title))
    return nullptr;
  xdfile xdf;
  if (const char *error = xdf.Open(file.Text(), false)) {
    file.Error(error);
    return nullptr;
  }
  const int n = static_cast<int>(xdf.CountEntries(XDF_DIAGRAM));
  const char *message = nullptr;
  std::unique_ptr<Diagram> d;
  if (n == 0) {
    message = "Die Datei enthält keine Diagramme!";
  } else if (index >= n) {
    message = "Die Datei enthält das gewünschte Diagramm nicht!";
  } else {
    if (index == -1) {
      index = n > 1 ? AskItemNumber(file.Owner(), n - 1, n,
                                    "Welches Diagramm soll geöffnet werden?", "Diagrammauswahl")
                    : 0;
      if (index < 0) {
        xdf.Close(false);
        return nullptr;
      }
    } else if (index < 0) {
      index = n - 1;
    }
    d = std::make_unique<Diagram>();
    // A diagram that failed to load partway is dropped rather than returned.
    if ((message = xdf.ReadDiagram(index, *d, readParts, nullptr, false)) != nullptr)
      d.reset();
  }
  xdf.Close(false);
  if (message)
    file.Error(message);
  return d;
}

std::unique_ptr<Diagram> AskDiagramTemplate(platform::Window *window, const char *fileName,
                                            int index) {
  FName file;
  file.SetOwner(window);
  file.SetFilter("Diagrammdateien (*.qgm)|*.qgm|Alle Dateien (*.*)|*.*|");
  file.SetDefaultExt("qgm");
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(window, kDiag2DSection));
  if (!key)
    key = std::make_unique<SettingsKey>(platform::kSettingsRoot, kDiag2DSection, true);
  if (key->IsOpen())
    key->ReadWorkDir(file);
  if (fileName && *fileName)
    file.SetExternal(fileName);
  std::unique_ptr<Diagram> d =
      LoadDiagramTemplate(file, "Vorlage für ein Diagramm auswählen (*.qgm)", 133, index);
  if (d && key->IsOpen()) {
    // Only a successful load is remembered. The folder is the text before the file name without
    // its closing slash, so /data/a.qgm stores /data; a lone / is kept.
    std::string folder = file.Text();
    folder.resize(static_cast<size_t>(file.NamePart() - file.Text()));
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
      folder.pop_back();
    key->WriteRecentDir(folder.c_str());
  }
  return d;
}

// A usable pair or triple of columns makes one main curve; columns left over are drawn against
// their index. With kind 2 the loop starts at i = 2, so only Z remains, and kind 3 returns before
// it. The result is the number of curves made.
int AddDataSetCurves(Diagram &d, d2DSet &set, const CurveLayoutX *layout, const char *title) {
  Arry *columns[3] = {&set.X, &set.Y, set.HasZ() ? &set.Z : nullptr};
  const int kind = XYZKind(ClassifyXYZ(columns[0], columns[1], columns[2]));
  int made = 0;
  Curve *main = nullptr;
  if (kind == 2 || kind == 3) {
    // The set keeps its arrays, hence false here; the arrays made in the loop below are released
    // to the diagram with true.
    main = d.AddCurveFromArrays(columns[0], columns[1], kind == 3 ? columns[2] : nullptr, 1, false,
                                true);
    if (main) {
      ++made;
      if (layout) {
        main->ApplyLayout(layout->Layout());
        if (layout->line.density <= 0)
          main->SetDrawMode(0, true);
        if (layout->HasDataLabels())
          main->SetDataLabels(*layout->DataLabels());
      }
      if (title && *title)
        main->SetLegendText(title, 2);
    }
    if (kind == 3)
      return made;
  }
  static const char *const kNames[3] = {"X", "Y", "Z"};
  const int group = main ? 1 : 0;
  if (main)
    if (Axis *x = d.GetAxis(0, 1)) {
      // Leftover columns go to the second group, whose X axis counts 0 to n - 1; it must not
      // follow the X values of the main curve, so its link is cleared.
      x->type = AXIS_LINEAR;
      x->link = 0;
    }
  for (int i = kind; i < 3; ++i) {
    const Arry *a = columns[i];
    if (!a || !a->Dims() || (a->Rank() != 1 && a->Rank() != 2))
      continue;
    Curve *c = nullptr;
    if (a->Rank() == 1) {
      const uint32_t n = a->DimSize(0);
      auto x = std::make_unique<Arry>(ArrDouble, n);
      x->FillLinear(0, n > 0 ? n - 1.0 : 0);
      auto y = std::make_unique<Arry>(*a, ArrDouble, 0u);
      c = d.AddCurveFromArrays(x.release(), y.release(), nullptr, 1 << group, true, true);
    } else {
      // Rows run along X and columns along Y, with the values as Z.
      const uint32_t rows = a->DimSize(0), cols = a->DimSize(1);
      auto x = std::make_unique<Arry>(ArrDouble, rows);
      x->FillLinear(0, rows > 0 ? rows - 1.0 : 0);
      auto y = std::make_unique<Arry>(ArrDouble, cols);
      y->FillLinear(0, cols > 0 ? cols - 1.0 : 0);
      auto z = std::make_unique<Arry>(*a, ArrDouble, 0u);
      c = d.AddCurveFromArrays(x.release(), y.release(), z.release(), 1 << group, true, true);
    }
    if (!c)
      continue;
    ++made;
    c->SetLegendText(kNames[i], 2);
    c->SetChainedText(kNames[i]);
    c->SetColor(static_cast<int16_t>(i + 2));
    if (const ColorPalette *palette = d.Palette())
      c->SetExtraColor(2, static_cast<int32_t>(ScaleColor(palette->GetColor(i + 1), 0.625)));
  }
  return made;
}

bool SetDateLabelFormat(Axis *axis) {
  if (!axis)
    return false;
  const double lo = axis->min, hi = axis->max;
  const double today = TodayNumber();
  // Axis values are taken as day numbers on the same count as TodayNumber. Only a range from about
  // ten years back to one year ahead passes, since other values may be plain numbers.
  if (lo > 30000 && hi < 50000 && lo > today - 3650 && hi < today + 365) {
    struct Step {
      double span;
      const char *format;
    };
    // Spans in days, which must stay in falling order because the first one reached wins: 2 days
    // give date and time, 0.1 day (2.4 hours) gives hours and minutes, 5 seconds give %[mm:ss.0].
    // Below one second no step fits, and the format is cleared as for an axis without dates.
    static const Step kSteps[] = {
        {5, "%[tt.MM.jj]"},         {0.5, "\\/-5\\ %[tt.MM.jj hh:mm]"},
        {1.0 / 24, "%[hh:mm]"},     {1.0 / 1440, "%[hh:mm:ss]"},
        {10.0 / 86400, "%[mm:ss]"}, {1.0 / 86400, "%[mm:ss.0]"},
    };
    for (const Step &s : kSteps)
      if (hi - lo >= s.span) {
        axis->SetLabelFormat(s.format);
        return true;
      }
  }
  axis->SetLabelFormat(nullptr);
  return false;
}
