// Every caption of a dialog template fits its control in the template's font: a static wraps
// at blanks and at the template's line breaks within its height, a check box or radio button
// keeps room for its box, a push button for its frame.

#include "align/autoalign/res/auto_match_resources.h"
#include "app/about/res/about_resources.h"
#include "app/client/target_dialog.h"
#include "app/cmdwin/res/cmd_resources.h"
#include "app/plotframe/res/plot_frame_resources.h"
#include "app/texts/res/editor_resources.h"
#include "datasets/dialogs/manage/res/zuws_resources.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "datasets/grid/res/grid_resources.h"
#include "datasets/ops/res/smoothing_resources.h"
#include "datasets/view/res/data_view_resources.h"
#include "exchange/binary/bin_fmt_dialog.h"
#include "exchange/fileinfo/file_detail_dialog.h"
#include "exchange/fileinfo/file_info_dialog.h"
#include "exchange/spreadsheet/sheet_range_dialog.h"
#include "exchange/targets/field_split_dialog.h"
#include "exchange/text/res/text_in_resources.h"
#include "exchange/text/text_export.h"
#include "fit/dialogs/res/fit_dialog_resources.h"
#include "fit/window/res/fit_window_resources.h"
#include "imagewin/clipboard/res/clipboard_resources.h"
#include "imagewin/convert/res/convert_resources.h"
#include "imagewin/files/save_chooser.h"
#include "imagewin/format/res/format_dialog_resources.h"
#include "imagewin/manualalign/res/align_dialog_resources.h"
#include "imagewin/masters/res/crop_change_resources.h"
#include "imagewin/postproc/res/artefakt_resources.h"
#include "imagewin/postproc/res/transform_resources.h"
#include "imagewin/res/image_menus.h"
#include "imagewin/transfer/res/import_format_resources.h"
#include "plot/props/res/axis_group_resources.h"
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
#include "plot/window/res/new_curve_resources.h"
#include "plot/window/res/object_menu_resources.h"
#include "stack/imagelist/res/list_dialog_resources.h"
#include "stack/imagelist/res/list_limit_resources.h"
#include "stack/options/res/diff_histo_resources.h"
#include "stack/options/res/stack_options_resources.h"
#include "ui/colour/res/colour_resources.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/res/dialog_resources.h"
#include "ui/dialog/res/drag_list_resources.h"
#include "ui/dialog/res/grid_input_resources.h"
#include "ui/dialog/sel_dialogs.h"
#include "ui/files/res/cmnt_resources.h"

#include "platform/dc.h"
#include "platform/font.h"
#include "platform/messages.h"
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// Its header's names clash with the polynomial dialog's.
int RegisterBackgroundFitResources();

namespace {

using namespace platform;

// Turns a template's caption into the characters that are drawn: the mark before an access key
// takes no width of its own, so leaving it in would measure too much. "&Datei" gives "Datei" and
// "A && B" gives "A & B".
std::string WithoutMnemonics(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The character after the mark is copied without being looked at again, which is how "&&"
    // leaves one "&". A mark at the very end has nothing to skip to and stays in the text.
    if (text[i] == '&' && i + 1 < text.size())
      ++i;
    out += text[i];
  }
  return out;
}

// Lines the text takes in width pixels, wrapped at blanks; -1 when a word alone is too wide.
int WrappedLines(DeviceContext &dc, const std::string &text, int width) {
  int lines = 0;
  std::istringstream paragraphs(text);
  // std::getline yields no extra paragraph after a closing line break, so "a\n" takes one line,
  // while "a\n\nb" takes three because the empty paragraph in the middle counts as well.
  for (std::string para; std::getline(paragraphs, para);) {
    if (!para.empty() && para.back() == '\r')
      para.pop_back();
    ++lines;
    std::string line;
    std::istringstream words(para);
    // Words are joined again with a single blank, so a run of blanks in the caption is measured as
    // one.
    for (std::string word; words >> word;) {
      // No break can help a word wider than the line, so the whole caption is given up here. This
      // also covers a width that is zero or negative.
      if (dc.GetTextExtent(word).cx > width)
        return -1;
      // With a width of 60, a blank of 5 and words of 25, 30 and 20 pixels, the first two come to
      // exactly 60 and share a line; the third would make it 85 and starts the second line.
      const std::string longer = line.empty() ? word : line + " " + word;
      // The current line is never empty in this branch: with an empty line the candidate is the
      // word itself, which has just passed the check above.
      if (dc.GetTextExtent(longer).cx > width) {
        ++lines;
        line = word;
      } else {
        line = longer;
      }
    }
  }
  return lines;
}

// The captions of the template that do not fit, as "id 'text'".
std::vector<std::string> CutCaptions(const DialogSpec &spec) {
  std::vector<std::string> cut;
  // The context serves only for measuring, so its small size does not limit the extents. Font and
  // base units both come from the template's font, which keeps text widths and control sizes on
  // the same scale.
  MemoryDC dc({16, 16});
  dc.SelectFont(DescriptionOf(spec.font));
  const DialogBaseUnits base = MeasureDialogFont(spec.font);
  const int lineHeight = dc.GetTextExtent("Ag").cy;
  for (const ControlSpec &c : spec.controls) {
    // Hidden controls and the focus catchers outside the dialog's area show nothing.
    if (!c.text || !*c.text || (c.style & kHidden) || c.dlu.left >= spec.dlu.cx ||
        c.dlu.top >= spec.dlu.cy)
      continue;
    const std::string text = WithoutMnemonics(c.text);
    const Rect px = DialogUnitsToPixels(c.dlu, base);
    // Only whole lines count: 30 pixels at a line height of 13 give 2 rows. A control lower than
    // one line is still granted one, so for a single line the width alone decides.
    int room = px.Width(), rows = std::max(px.Height() / lineHeight, 1);
    if (c.kind == ControlKind::Static) {
      // The type is a number in the low style bits, not a set of flags, hence the mask before
      // comparing. Left, centred and right text are the lowest values, and everything above them
      // is passed over.
      const unsigned type = c.style & SS_TYPEMASK;
      if (type > SS_RIGHT)
        continue; // pictures, frames and lines
    } else if (c.kind == ControlKind::Button) {
      // What is subtracted below is the part of the button its caption cannot use, in pixels. A
      // very narrow button can end up with negative room, and then its first word already reports
      // it as cut.
      const unsigned type = c.style & BS_TYPEMASK;
      if (type == BS_GROUPBOX)
        room -= 12;
      else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
        room -= 6;
      else
        room -= 18; // the box or circle and its gap
      // A button breaks its caption only where the caption does.
      rows = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    } else {
      // Other kinds of control are not measured, whatever text the template gives them.
      continue;
    }
    // For the message, pixels are turned back into horizontal dialog units, four to the base
    // width: 90 pixels at a base width of 6 are 60 units. The needed width is that of the whole
    // unwrapped caption, so for a wrapping static it can be far more than the control has to
    // offer.
    const int lines = WrappedLines(dc, text, room);
    if (lines < 0 || lines > rows)
      cut.push_back(std::to_string(c.id) + " '" + text + "' needs " +
                    std::to_string(dc.GetTextExtent(text).cx * 4 / base.cx) + " of " +
                    std::to_string(room * 4 / base.cx) + " units");
  }
  return cut;
}

// Every subsystem's resources, so that all numbered templates are there.
void RegisterAllResources() {
  // A new dialog's registration belongs in this list: the test passes over a number for which no
  // template is found, so a forgotten one goes unnoticed as long as the total stays high enough.
  RegisterAutoMatchResources();
  RegisterAboutResources();
  RegisterTargetDialogResources();
  RegisterCmdResources();
  RegisterPlotFrameResources();
  RegisterEditorResources();
  RegisterZuwsResources();
  RegisterDSetSelResources();
  RegisterDSetSmplSelResources();
  RegisterDiagrResources();
  RegisterPAuswahlResources();
  RegisterSubDialogResources();
  RegisterGridResources();
  RegisterSmoothingResources();
  RegisterDataViewResources();
  RegisterBinFmtDialogResources();
  RegisterFileDetailResources();
  RegisterFileInfoResources();
  RegisterSheetRangeResources();
  RegisterFieldSplitResources();
  RegisterTextInResources();
  RegisterTextExportResources();
  RegisterFitDialogResources();
  RegisterFitModlResources();
  RegisterUserFuncResources();
  RegisterFitWindowResources();
  RegisterClipboardResources();
  RegisterConvertResources();
  RegisterSaveChooserResources();
  RegisterFormatDialogResources();
  RegisterAlignDialogResources();
  RegisterCropChangeResources();
  RegisterArtefaktResources();
  RegisterBackgroundFitResources();
  RegisterBayerPatternResources();
  RegisterTransformResources();
  RegisterImageWindowResources();
  RegisterImportFormatResources();
  RegisterAssignResources();
  RegisterNewAxisResources();
  RegisterAxisResources();
  RegisterContourResources();
  RegisterCurveResources();
  RegisterDiagStyleResources();
  RegisterErrorBarResources();
  RegisterExtraDataResources();
  RegisterTexteResources();
  RegisterArrangeResources();
  RegisterBeschrResources();
  RegisterLageResources();
  RegisterVorgabeResources();
  RegisterLegendResources();
  RegisterPolynomResources();
  RegisterPlotLoadResources();
  RegisterNewCurveResources();
  RegisterObjectMenuResources();
  RegisterPlotMenuResources();
  RegisterEntryDialogResources();
  RegisterImageListDialogResources();
  RegisterListLimitResources();
  RegisterDiffHistoResources();
  RegisterCombineResources();
  RegisterSigmaRowsResources();
  RegisterStackOptionsResources();
  RegisterColourResources();
  RegisterAskDataFieldResources();
  RegisterDialogResources();
  RegisterDragListResources();
  RegisterGridInputResources();
  RegisterChildSelResources();
  RegisterCmntResources();
}

TEST(DialogTexts, EveryCaptionFitsItsControl) {
  RegisterAllResources();
  int templates = 0;
  // Tries each nonzero 16-bit number instead of keeping a list of templates, so a newly registered
  // one is checked without a change here.
  for (int id = 1; id < 65536; ++id)
    if (const DialogSpec *spec = ApplicationModule().FindDialog(id)) {
      ++templates;
      // Comparing with an empty list makes a failure print the cut captions themselves, and the
      // loop goes on to the remaining templates.
      EXPECT_EQ(CutCaptions(*spec), std::vector<std::string>{}) << "template " << id;
    }
  // Without a lower bound the test would pass with nothing registered, as no template would have
  // been looked at.
  EXPECT_GT(templates, 60);
}

} // namespace
