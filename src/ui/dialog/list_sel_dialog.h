#pragma once
// The general dialog for picking one or more objects from a list ("Auswahl"). The caller passes
// a list generator, which makes the list control (an IdxListBox on control 1305) and produces
// its items with their index values; the chosen index values come back in an IndexList:
//
//   EnumListGenerator sets(count, current, "Datensatz %d");
//   IndexList chosen;
//   ListSelDialog dialog(this, chosen, sets, nullptr, nullptr, 0, 0);
//   if (dialog.RunModal() == IDOK)
//     for (uint64_t i = 0; i < chosen.count; ++i) Use(chosen.At(i));
//
// The result's flags word carries the apply-to-all protocol for loops that ask once per object:
// the caller sets kListSelOfferAll; kListSelChoseAll comes back when the user pressed
// "&Für alle übernehmen"; kListSelOffered stays set only when the dialog was left without
// confirming.

#include "ui/controls/idx_list.h"
#include "ui/controls/radio_group.h"
#include "ui/dialog/hdialog.h"

#include <cstdint>
#include <string>
#include <string_view>

// Templates.
inline constexpr int kListSelMultiDialog = 1300;
inline constexpr int kListSelCheckDialog = 1301;
inline constexpr int kListSelSingleDialog = 1302;
inline constexpr int kListSelLargeSingleDialog = 1303;
inline constexpr int kListSelLargeMultiDialog = 1304;
// Controls.
inline constexpr int kListSelListId = 1305;
inline constexpr int kListSelPromptId = 1306;
inline constexpr int kListSelAllId = 1307;
inline constexpr int kListSelNoneId = 1308;
inline constexpr int kListSelCheckId = 1309;
inline constexpr int kListSelRadioGroupId = 1310; // buttons 1311 ...
inline constexpr int kListSelApplyAllId = 1320;
inline constexpr int kListSelMarkLabelId = 1321;
inline constexpr int32_t kListSelHelp = 7725;
inline constexpr int32_t kListSelListHelp = 5205;
inline constexpr int32_t kListSelApplyAllHelp = 5206;

// Option flags.
inline constexpr uint32_t kListSelTakeSingle = 0x01;      // one item is taken without asking
inline constexpr uint32_t kListSelSingle = 0x02;          // single selection, double click confirms
inline constexpr uint32_t kListSelCheckOnBitClear = 0x04; // check box enabled while bit clear
inline constexpr uint32_t kListSelCheckOnBitSet = 0x08;   // check box enabled while bit set
inline constexpr uint32_t kListSelLarge = 0x10;
inline constexpr uint32_t kListSelHasOptions = 0x80;
inline constexpr uint32_t kListSelHasRadios = 0x100;

// Result flags (IndexList::flags).
inline constexpr uint32_t kListSelOfferAll = 1; // set by the caller
inline constexpr uint32_t kListSelChoseAll = 2;
inline constexpr uint32_t kListSelOffered = 4; // cleared again on confirming

struct ListSelOptions {
  const char *caption = nullptr;   // window title when not null
  const char *prompt = nullptr;    // text of 1306 when not null
  const char *checkText = nullptr; // not null: template 1301 with this check box
  int32_t helpContext = 0;         // 0: 7725
  int32_t flags = 0;
  int16_t checked = 0; // the check box, in and out
};

struct ListSelRadioOptions {
  int16_t flags = 0;
  uint16_t checked = 0;   // check box 1309, in and out
  int16_t radioCount = 0; // 0: no radio buttons
  int16_t radioValue = 0; // the selected button, in and out
  int32_t enabledMask = -1;
  int32_t dependencyMask = 0;
};

// Makes the list control as control 1305 of the dialog (with new: the dialog owns it).
class ListGenerator {
public:
  virtual IdxListBox *CreateList(HDialog &dialog) = 0;
  virtual ~ListGenerator() = default;
};

// Item n is piece n of a text cut at a separator; with separator 0 the text is a run of
// zero-terminated strings ended by an empty one.
class StringList : public IdxListBox {
public:
  StringList(platform::Window *parent, int controlId, int capacitySpec, int initialKey,
             char separator, const char *source);
  int GenerateItem(int index) override;

private:
  char separator_;
  const char *source_;
};

// Item n is the format (with one %d) filled with n; its index value n - 1. As many items as the
// fixed capacity.
class EnumList : public IdxListBox {
public:
  EnumList(platform::Window *parent, int controlId, int capacity, int initialKey,
           const char *format);
  int GenerateItem(int index) override;

private:
  const char *format_;
};

class StringListGenerator : public ListGenerator {
public:
  StringListGenerator(int capacitySpec, int initialKey, char separator, const char *source)
      : capacitySpec_(capacitySpec), initialKey_(initialKey), separator_(separator),
        source_(source) {}
  IdxListBox *CreateList(HDialog &dialog) override;

private:
  int capacitySpec_;
  int initialKey_;
  char separator_;
  const char *source_;
};

class EnumListGenerator : public ListGenerator {
public:
  EnumListGenerator(int count, int initialKey, const char *format)
      : count_(count), initialKey_(initialKey), format_(format) {}
  IdxListBox *CreateList(HDialog &dialog) override;

private:
  int count_;
  int initialKey_;
  const char *format_;
};

class ListSelDialog : public HDialog {
public:
  // Template by options: 1301 with a check-box text, else by flags 2 and 0x10.
  ListSelDialog(platform::Window *parent, IndexList &result, ListGenerator &generator,
                ListSelOptions &options);
  // The same without check box; caption and prompt may be null, helpContext 0 means 7725.
  ListSelDialog(platform::Window *parent, IndexList &result, ListGenerator &generator,
                const char *caption, const char *prompt, int32_t helpContext, uint32_t flags);
  // The caller's template and help; radio buttons (group 1310) when radioCount is not 0.
  ListSelDialog(platform::Window *parent, const DialogInfo &info, IndexList &result,
                ListGenerator &generator, ListSelRadioOptions &options);

  IdxListBox *GetList() const { return list_; }
  RadioGroup *GetRadios() const { return radios_; }
  uint32_t GetFlags() const { return flags_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  void Init(ListGenerator &generator, const char *caption);
  void CmApplyAll();
  void CmSelectAll();
  void CmSelectNone();
  void EvDoubleClick();

  IndexList *result_;
  IdxListBox *list_ = nullptr;
  ListSelOptions *options_ = nullptr;
  const char *prompt_ = nullptr;
  const char *caption_ = nullptr;
  ListSelRadioOptions *radioOptions_ = nullptr;
  uint32_t flags_ = 0;
  RadioGroup *radios_ = nullptr;
};

// Registers templates 1300-1304 (once); answers id.
// The pop-up topics of the selection dialog's controls.
extern const HelpIdPair kListSelHelpTable[];

int RegisterListSelResources(int id = kListSelMultiDialog);
