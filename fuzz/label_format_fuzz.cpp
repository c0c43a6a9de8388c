// Label formats and rich texts come from plot and project files: the checker and the expander
// over arbitrary text, on a linear and a logarithmic axis, as axis labels and as data labels,
// and the text as a rich text drawn on a drawing layer without a device (measures are
// estimates there).

#include "base/text/text_routines.h"
#include "diagram/diagram.h"
#include "diagram/labels/label_format.h"
#include "diagram/richtext/rich_text.h"
#include "plot/draw/diag_window.h"
#include "script/script_run.h"
#include "script/symbol_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 1024)
    return 0;
  RegisterScriptExpressions();
  static int runs = 0;
  if (++runs % 64 == 0) {
    SymbolTable::ClearAll();
    ClearScriptCache();
  }
  static const char *const kLetters[] = {nullptr, "xX", "yY", "-xXyY", "-xXyYzZ", "zZ"};
  const char *letters = kLetters[data[0] % 6];
  const bool dataLabels = letters && letters[0] == '-';
  const std::string format(reinterpret_cast<const char *>(data) + 1, size - 1);

  static DiagWindow window(nullptr, "Fuzz");
  static Diagram diagram(Diag2D);
  diagram.window = &window;
  diagram.SetFontSize(1, 10);
  TextStyle style;
  style.InitFromDiagram(diagram);
  style.SetAbsolute(0.5, 0.5);
  style.align = data[0] & 0x7F;
  style.SetAngleDegrees(data[0] * 3);
  style.lineSpacing = (data[0] & 3) * 0.5;
  PageRect box;
  diagram.DrawRichText(format.c_str(), style, (data[0] & 8) != 0, &box);
  diagram.TextBlockHeight(format.c_str());
  diagram.TextLineWidth(format.c_str(), true, 1);

  uint32_t flags;
  std::string message(format.size() + 100, '\0');
  CheckLabelFormat(flags, message.data(), message.size(), format.c_str(), letters);

  Axis axes[3];
  axes[1].type = AXIS_LOG_EXP;
  axes[1].min = -3, axes[1].max = 5;
  axes[2].factor = -1e300, axes[2].offset = 1e308;
  LabelContext contexts[3];
  for (int i = 0; i < 3; ++i) {
    contexts[i].axis = &axes[i];
    contexts[i].value = (data[0] >> 3) * 0.37 - 3;
    contexts[i].decimals = data[0] & 7;
  }
  LabelStyle labelStyle;
  labelStyle.decimalChar = data[0] & 0x40 ? ',' : '.';
  LabelFactory factory(contexts, dataLabels ? 3 : 1, labelStyle);
  if (factory.Compile(format.c_str(), letters) < 0)
    return 0;
  for (int k = 0; k < 4; ++k) {
    factory.index[0] = k;
    factory.index[1] = 7 - k;
    factory.Expand(SelectAlternative(format.c_str(), k), dataLabels);
    // Every label stays within a small multiple of its format.
    if (factory.text.size() > 200 * (format.size() + 1))
      __builtin_trap();
  }
  return 0;
}
