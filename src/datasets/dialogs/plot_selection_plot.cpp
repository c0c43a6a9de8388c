// A plot from a data-set selection: the chosen data sets become curves of a new or an existing
// diagram of a new or an existing plot window.

#include "datasets/model/plot_selection.h"

#include "app/client/brelix.h"
#include "base/text/any_error.h"
#include "base/text/text_encoding.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "diagram/palette/color_palette.h"
#include "platform/messages.h"
#include "plot/props/diag_style_dialog.h"
#include "plot/window/framed_plot_window.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

using namespace platform;

namespace {

constexpr char kNoTargetPlot[] = "Ziel-Plot nicht gefunden - es wird ein neuer Plot erzeugt!";
constexpr char kNoTargetDiagram[] =
    "Ziel-Diagramm nicht gefunden - es wird ein neues Diagramm erzeugt!";
constexpr char kDimensionQuestion[] = "Die Dimensionalität des Zieldiagramms passt nicht zu den "
                                      "Daten!\nSoll ein neues Diagramm erzeugt werden?";
constexpr char kSelectionCaption[] = "Plotauswahl:";
constexpr char kNoMemoryForCurves[] = "Nicht genug Speicher für alle Kurven!";

// The limit is tested before an item is added, so a finished list may run past 190 bytes by its
// last item, but no item is cut in the middle.
constexpr size_t kListRoom = 190;
constexpr size_t kDescriptionRoom = 200;
constexpr size_t kTitleRoom = 80;
constexpr int kMaxAxisGroup = 14;

std::string Item(int32_t n) { return "D" + std::to_string(n); }

// The plot window of a window number, null when there is none.
PlotWindow *FindPlot(Brelix &client, int32_t number) {
  DMDIChild *frame = number > 0 ? client.FindChildById(number) : nullptr;
  return frame ? dynamic_cast<PlotWindow *>(frame->GetClientWindow()) : nullptr;
}

// The Y axis (2-D) or Z axis (3-D) of group, made ready for a curve of its own.
void PrepareOwnAxis(Diagram &d, int group) {
  const int kind = d.type == Diag2D ? 1 : 2;
  // An axis already in this group is reused instead of adding a second one. Its link is cleared
  // and a type below AXIS_LINEAR is raised to it, while higher types stay as they are.
  if (Axis *a = d.GetAxis(kind, group)) {
    a->link = 0;
    if (a->type < AXIS_LINEAR)
      a->type = AXIS_LINEAR;
    if (!(a->marks & AxisMarkLabels))
      a->SetGridLines(1, 0);
    return;
  }
  if (d.type == Diag2D) {
    AxisSpec spec;
    spec.Init(kind, group);
    d.AddAxisFromSpec(spec);
  } else {
    AxisSpecRange spec;
    spec.Init(kind, group);
    d.AddAxisCopy(spec);
  }
}

} // namespace

// Runs of three or more consecutive numbers shrink to first and last; shorter runs are written
// out. {1, 2, 3, 5, 6} gives "D1 - D3, D5, D6": the first run has end - i = 3, the second only 2.
// Only neighbours are compared, so numbers must come in ascending order to be joined.
std::string DataSetNumberList(const std::vector<int32_t> &numbers) {
  std::string text;
  auto add = [&](const std::string &item, const char *separator) {
    if (text.size() >= kListRoom)
      return false;
    if (!text.empty())
      text += separator;
    text += item;
    return true;
  };
  for (size_t i = 0; i < numbers.size();) {
    size_t end = i + 1;
    while (end < numbers.size() && numbers[end] == numbers[end - 1] + 1)
      ++end;
    bool more = add(Item(numbers[i]), ", ");
    if (more && end - i >= 3) {
      more = add(Item(numbers[end - 1]), " - ");
    } else {
      for (size_t k = i + 1; more && k < end; ++k)
        more = add(Item(numbers[k]), ", ");
    }
    if (!more)
      break;
    i = end;
  }
  return text;
}

namespace {

// Curves straight from a data file (xdf, plot, text, spreadsheet) into the target plot and
// diagram; a plot or diagram that is missing is made new, as for data sets.
PlotWindow *LoadFileInto(Brelix &client, int32_t target[2], Window *parent,
                         const ColorPalette *palette) {
  PlotWindow *plot = nullptr;
  if (target[0] > 0) {
    plot = FindPlot(client, target[0]);
    if (!plot)
      ErrorBox(parent, kNoTargetPlot);
  }
  // target counts diagrams from 1, the window from 0, so target[1] = 3 becomes 2; -1 stands for a
  // new diagram.
  int32_t diagram = -1;
  if (plot && target[1] > 0) {
    if (target[1] <= plot->Diagrams().Count())
      diagram = target[1] - 1;
    else
      ErrorBox(parent, kNoTargetDiagram);
  }
  int32_t number = target[0];
  const bool fresh = !plot;
  if (fresh) {
    plot = OpenPlotFrame(client, nullptr, "", &number);
    if (!plot)
      return nullptr;
    if (palette)
      plot->SetPalette(*palette);
  }
  if (plot->LoadCurveDataFromFile(-1, diagram) <= 0) {
    // Nothing read (cancelled, or the error was shown): a plot made for it goes again.
    if (fresh)
      if (Window *frame = plot->GetParent())
        frame->SendMessage(WM_CLOSE, 0, 0);
    return fresh ? nullptr : plot;
  }
  target[0] = number;
  // A new diagram became the current one.
  target[1] = (diagram >= 0 ? diagram : plot->CurrentIndex()) + 1;
  return plot;
}

} // namespace

// Works in stages: collect the chosen sets, find the target plot and diagram, ask for a style if a
// diagram must be made, add the curves, and only then hand a new diagram to a window. target holds
// numbers from 1, with 0 for new, and is updated to where the curves went.
platform::Window *PlotSelection::PlotInto(int32_t target[2], Window *parent,
                                          const ColorPalette *palette, int mode) {
  Brelix *client = Brelix::Instance();
  if (!client)
    return nullptr;
  if (mode == PlotFromFile)
    return LoadFileInto(*client, target, parent, palette);
  const bool appendOnly = mode == PlotAppend;
  // The walk below moves the selection's own cursor, so its position is kept here and put back
  // afterwards.
  const uint32_t saved = index;
  // The chosen sets in list order and their highest plot dimension.
  std::vector<int32_t> chosen;
  bool sharesFirstGroup = false;
  int dimension = 2;
  for (BrelixData *set = MoveTo(0); set; set = Next())
    if (entries[index].flags & PsSelected) {
      chosen.push_back(static_cast<int32_t>(index));
      sharesFirstGroup = sharesFirstGroup || (entries[index].flags & PsLeftAxis);
      dimension = std::max(dimension, GetPlotDim(*set));
    }
  RestoreIndex(saved);
  // Appending leaves the count unknown: nothing is refused for want of chosen sets.
  const bool counted = !appendOnly;

  PlotWindow *plot = nullptr;
  Diagram *diagram = nullptr; // the target plot's
  int group = 0;
  if (target[0] > 0) {
    // With a target plot named and no set chosen there is nothing to do. Without a target plot an
    // empty selection goes on: no style is asked for and the window is opened without a diagram.
    if (counted && chosen.empty())
      return nullptr;
    plot = FindPlot(*client, target[0]);
    if (!plot)
      ErrorBox(parent, kNoTargetPlot);
  }
  if (plot && target[1] > 0) {
    diagram = plot->Diagrams().GetAt(target[1] - 1);
    if (!diagram) {
      ErrorBox(parent, kNoTargetDiagram);
    } else if (counted && diagram->Dims() != dimension &&
               MsgBoxEx(parent, 0, kDimensionQuestion, kSelectionCaption,
                        MB_YESNO | MB_ICONQUESTION) == IDYES) {
      // With no diagram left, a new one is made below in the same plot. Any other answer keeps the
      // target despite its different dimension.
      diagram = nullptr;
    }
    // Groups count from 0, so the group count is the first free number: with groups 0 and 1 in
    // use, the next own axis goes to group 2.
    if (diagram)
      group = diagram->GroupCount();
  }
  if (!plot)
    target[1] = 0;

  std::unique_ptr<Diagram> made; // a new diagram until a window holds it
  int16_t contour = 0;
  if (!diagram && (!counted || !chosen.empty())) {
    int type = dimension;
    Diagram *result = nullptr;
    DiagStyleDialog dialog(parent, &result, &type, &contour);
    const int answer = dialog.RunModal();
    // Taken over before the answer is looked at, so a diagram left by a cancelled dialog is
    // deleted on return.
    made.reset(result);
    if (answer != IDOK || !made)
      return nullptr;
    diagram = made.get();
    // Group 0 is left to the sets on the shared axis if there are any; otherwise the first own
    // axis takes it.
    group = sharesFirstGroup ? 1 : 0;
  }

  int plotted = 0;
  std::string firstName;
  const char *scaleError = nullptr;
  try {
    for (int32_t i : chosen) {
      if (!diagram)
        break;
      BrelixData *set = client->DataSet(i);
      if (!set)
        continue;
      const PlotEntry &e = entries[static_cast<uint32_t>(i)];
      int32_t mask = 1;
      if (!(e.flags & PsLeftAxis)) {
        // Bit n of mask names axis group n, and mask 1 is the shared first group. At group 14 the
        // mask is 16384 and group becomes 15, which is cut back to 14 for the next set, so further
        // curves share that axis.
        group = std::min(group, kMaxAxisGroup);
        PrepareOwnAxis(*diagram, group);
        mask = 1 << group;
        ++group;
      }
      Curve *c = diagram->AddCurveFromDataSet(*set, i, mask, (e.flags & PsReference) != 0, true);
      if (!c) {
        ErrorBox(parent, kNoMemoryForCurves);
        break;
      }
      c->SetLegendText(set->comment, 2);
      c->SetTextString(0, (std::string("\\{") + c->legend).c_str());
      c->ApplyLayout(set->Layout());
      c->SetColor(static_cast<int16_t>(e.color));
      if (set->HasDataLabels())
        c->SetDataLabels(*set->DataLabels());
      if (diagram->type == DiagTopView)
        c->SetContourDefaults(contour ? 1 : 0);
      else
        c->SetSymbol(set->symbol, set->symbolSize);
      if (plotted++ == 0)
        firstName = c->legend;
    }
    // Only a new diagram is scaled here. Its error text is kept and shown at the end, once the
    // plot window is up.
    if (made)
      scaleError = made->AutoScaleAll();

    int32_t number = target[0];
    if (plot) {
      if (made) {
        // release passes ownership to the window, so made is empty from here on. The index
        // returned counts from 0, target from 1.
        target[1] = plot->AddDiagram(made.release(), 1, nullptr, -1) + 1;
      }
      if (appendOnly)
        plot->NotifyChanged();
      else if (plotted)
        plot->NotifyChangedQuiet();
    } else {
      Diagram *given = made.release();
      plot = OpenPlotFrame(*client, given, "", &number);
      if (!plot)
        return nullptr;
      target[0] = number;
      target[1] = given ? 1 : 0;
      if (palette)
        plot->SetPalette(*palette);
      if (plotted) {
        // Entry indices count from 0, the numbers in the title from 1: sets 0, 1 and 2 read "D1 -
        // D3".
        std::vector<int32_t> numbers;
        for (int32_t i : chosen)
          numbers.push_back(i + 1);
        std::string description = std::string(plot->Title()) + ": ";
        description += plotted == 1 ? firstName : DataSetNumberList(numbers);
        CutUtf8(description, kDescriptionRoom);
        CutUtf8(description, kTitleRoom);
        plot->SetTitle(description.c_str());
        plot->UpdateCaption(nullptr);
      }
    }
  } catch (const AnyError &e) {
    // Frees a diagram that has not been released yet; after release it does nothing. The plot
    // returned is null if the error came before a window was found or opened.
    made.reset();
    ErrorBox(parent, e.GetText());
    return plot;
  }
  if (scaleError)
    ErrorBox(parent, scaleError);
  return plot;
}
