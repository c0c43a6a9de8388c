// The editor control's commands: character and paragraph formats, fonts and colours, the
// clipboard, search and replace, the context menus, and their enablers.

#include "app/texts/file_edit.h"

#include "app/texts/edit_frame.h"
#include "app/texts/find_dialog.h"
#include "app/texts/res/editor_resources.h"
#include "diagram/palette/color_palette.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/command_enabler.h"
#include "platform/menu.h"
#include "platform/prompter.h"
#include "platform/response_table.h"
#include "ui/colour/choose_color_box.h"
#include "ui/files/cmnt_dialog.h"

#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

// The attributes FormatOf writes. Colour is not among them, so a format made from a font
// description leaves the text's colour alone unless the caller adds CFM_COLOR.
constexpr uint32_t kFontMask =
    CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
constexpr uint32_t kNoColour = 0xFF000000u; // the colour chooser's "no colour"
// A twip is 1/1440 of an inch, hence 1440 / 96 = 15.
constexpr int kTwipsPerPixel = 15;          // at 96 dots per inch

// A font description's height in pixels (the size a description without one shows in).
int PixelHeight(const FontDescription &d) {
  if (d.height != 0)
    return std::abs(d.height);
  return 13;
}

// Twips are rounded to the nearest whole pixel: 200 twips give (200 + 7) / 15 = 13, stored as -13
// because a negative height means the character height. FormatOf turns that into 13 * 15 = 195
// twips, so a round trip can shift the size slightly.
FontDescription DescriptionOf(const CharFormat &f) {
  FontDescription d;
  d.face = f.face;
  d.height = -((f.height + kTwipsPerPixel / 2) / kTwipsPerPixel);
  d.weight = (f.effects & CFE_BOLD) ? 700 : 400;
  d.italic = f.effects & CFE_ITALIC;
  d.underline = f.effects & CFE_UNDERLINE;
  d.strikeOut = f.effects & CFE_STRIKEOUT;
  return d;
}

// The sign of the height is dropped by PixelHeight: -13 and 13 both give 195 twips. Weights from
// 600 up count as bold, lighter ones as normal.
CharFormat FormatOf(const FontDescription &d) {
  CharFormat f;
  f.mask = kFontMask;
  f.face = d.face;
  f.height = PixelHeight(d) * kTwipsPerPixel;
  f.effects = (d.weight >= 600 ? CFE_BOLD : 0u) | (d.italic ? CFE_ITALIC : 0u) |
              (d.underline ? CFE_UNDERLINE : 0u) | (d.strikeOut ? CFE_STRIKEOUT : 0u);
  return f;
}

// One step of the size: the magnitude grows for a positive step, shrinks for a negative one.
int SteppedHeight(int h, double step) {
  // The change is a tenth of the height, rounded up and at least one pixel; only the sign of step
  // counts, not its size. For -13 it is 2, so a positive step gives -15 and a negative one -11.
  const int d = std::max(1, static_cast<int>(std::ceil(std::abs(h) * 0.1)));
  const bool same = (step > 0) == (h > 0);
  return same ? h + d : h - d;
}

// The palettes of the two colour commands, with the standard colours at first use.
ColorPalette &Palette(int which) {
  // One pair for the whole program, shared by all editors. The index is not checked and must be 0
  // (text) or 1 (highlight).
  static ColorPalette palettes[2];
  static bool ready[2] = {false, false};
  if (!ready[which]) {
    palettes[which].SetDefault();
    ready[which] = true;
  }
  return palettes[which];
}

} // namespace

// --- fonts ------------------------------------------------------------------------------------

void FileEdit::ApplyWindowFont(bool redraw) {
  // The window font applies to plain text alone; in rich mode the fonts belong to the text itself.
  if (!windowFont_ || IsRich())
    return;
  SendMessage(WM_SETFONT, windowFont_->GetHandle(), redraw ? 1 : 0);
  // The modified state and the selection are put back at the end. Otherwise a mere change of font
  // could count as an edit and enable Save through CeSave.
  const bool modified = IsModified();
  const auto [start, end] = GetSelection();
  const CharFormat f = FormatOf(windowFont_->GetDescription());
  SetCharFormat(f, SCF_ALL);
  // SCF_ALL reaches the text already there, SCF_DEFAULT the text that comes later, which matters
  // for an empty editor.
  SetCharFormat(f, SCF_DEFAULT);
  SetSelection(start, end);
  SetModified(modified);
}

// A step of 0 asks with the font dialog, other values change the size directly. In rich mode the
// result goes to the selection; in plain mode it becomes windowFont_ and covers the whole text. A
// cancelled dialog changes nothing.
void FileEdit::ChangeFont(double step) {
  if (IsRich()) {
    const CharFormat current = GetCharFormat(SCF_SELECTION);
    FontDescription font = DescriptionOf(current);
    Colour colour = current.textColour;
    if (step == 0) {
      FontDialogSpec spec;
      spec.font = font;
      spec.colour = colour;
      spec.flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
      const auto chosen = GetPrompter().AskFont(owner_, spec);
      if (!chosen)
        return;
      font = chosen->font;
      colour = chosen->colour;
    } else {
      // A height of 0 gives nothing to step from, so it is first replaced by -13; a step up then
      // ends at -15.
      font.height = SteppedHeight(font.height != 0 ? font.height : -PixelHeight(font), step);
    }
    CharFormat f = FormatOf(font);
    // Colour is written only after the dialog, which let the user choose it. A size step leaves it
    // out of the mask, so a selection in several colours keeps them.
    if (step == 0) {
      f.mask |= CFM_COLOR;
      f.textColour = colour;
    }
    SetCharFormat(f, SCF_SELECTION);
    return;
  }
  // Plain mode starts from the window font set last, or from the system's GUI font while none is
  // set.
  FontDescription font;
  if (windowFont_)
    font = windowFont_->GetDescription();
  else if (const Font *gui = GetStockFont(DEFAULT_GUI_FONT))
    font = gui->GetDescription();
  if (step == 0) {
    FontDialogSpec spec;
    spec.font = font;
    spec.flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    const auto chosen = GetPrompter().AskFont(owner_, spec);
    if (!chosen)
      return;
    font = chosen->font;
  } else {
    font.height = SteppedHeight(font.height != 0 ? font.height : -PixelHeight(font), step);
  }
  windowFont_ = std::make_unique<Font>(font);
  ApplyWindowFont(true);
}

// --- colours and paragraphs -------------------------------------------------------------------

void FileEdit::ChooseTextColor() {
  ColorPalette &palette = Palette(0);
  const int32_t index = ChooseColorIndex(owner_, palette.colors, 0);
  // A negative index means that no colour was chosen; the text then stays as it is.
  if (index < 0)
    return;
  CharFormat f;
  f.mask = CFM_COLOR;
  f.textColour = palette.colors[index];
  SetCharFormat(f, SCF_SELECTION);
}

void FileEdit::ChooseHighlight() {
  ColorPalette &palette = Palette(1);
  const int32_t index = ChooseColorIndex(owner_, palette.colors, 0);
  if (index < 0)
    return;
  CharFormat f;
  f.mask = CFM_BACKCOLOR;
  // The "no colour" entry is a marker and no real colour, so it is turned into the automatic
  // background, which removes the highlight.
  if (palette.colors[index] == kNoColour)
    f.effects = CFE_AUTOBACKCOLOR;
  else
    f.backColour = ResolveColour(palette.colors[index]);
  SetCharFormat(f, SCF_SELECTION);
}

void FileEdit::SetAlignment(int alignment) {
  ParaFormat p;
  p.mask = PFM_ALIGNMENT;
  p.alignment = alignment;
  SetParaFormat(p);
}

void FileEdit::ToggleBullets() {
  ParaFormat p = GetParaFormat();
  // The format was read only to learn the present numbering. Narrowing the mask to the two
  // numbering fields keeps the alignment and the other values in p from being written to the
  // paragraphs.
  p.mask = PFM_NUMBERING | PFM_NUMBERINGTAB;
  // Any kind of numbering counts as on: a numbered list is switched off first, and only the next
  // call gives bullets.
  p.numbering = p.numbering == 0 ? PFN_BULLET : 0;
  p.numberingTab = 250;
  SetParaFormat(p);
}

void FileEdit::ToggleEffect(uint32_t effect) {
  const CharFormat current = GetCharFormat(SCF_SELECTION);
  // The mask bit is set only when the whole selection agrees on the effect. A partly bold
  // selection has it clear, so the first call makes everything bold and the second takes bold
  // away. One value serves as mask and effect because the CFM_ and CFE_ bits of these four effects
  // are equal.
  const bool all = (current.mask & effect) && (current.effects & effect);
  CharFormat f;
  f.mask = effect;
  f.effects = all ? 0 : effect;
  SetCharFormat(f, SCF_SELECTION);
}

void FileEdit::CmEffect(int id) {
  // Indexed by the distance from kCmBold, so the four command ids must follow each other in this
  // order. The range in Respond keeps other ids out; CeEffect relies on the same order.
  static constexpr uint32_t effects[] = {CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE, CFE_STRIKEOUT};
  if (IsRich())
    ToggleEffect(effects[id - kCmBold]);
}

void FileEdit::CmFont(int id) {
  // 0 opens the dialog; for the two step commands only the sign reaches the result, as
  // SteppedHeight works out the amount itself.
  ChangeFont(id == kCmFont ? 0.0 : id == kCmFontLargerStep ? 0.1 : -0.1);
}

void FileEdit::CmAlignment(int id) {
  // The ids from kCmAlignLeft on must run left, centre, right, here and in CeAlignment.
  static constexpr int alignments[] = {PFA_LEFT, PFA_CENTER, PFA_RIGHT};
  if (IsRich())
    SetAlignment(alignments[id - kCmAlignLeft]);
}

// --- title ------------------------------------------------------------------------------------

void FileEdit::SetUserTitle() {
  // Has to be read before the dialog's result is assigned, because it later tells whether an
  // existing title was removed.
  const bool hadTitle = userTitle.text && *userTitle.text;
  // The dialog edits a copy, so any result other than OK or skip leaves userTitle untouched.
  NewStr edited(userTitle.text ? userTitle.text : "");
  CmntDialog dialog(owner_, edited, nullptr,
                    "Titel für Datenansicht vorgeben (leer für automatische Titelerzeugung)");
  dialog.EnableSkip(true, "&Automatischer Titel");
  const int result = dialog.RunModal();
  if (result == IDOK) {
    userTitle.Assign(edited.text ? edited.text : "");
  } else if (result == kCmntSkipped) {
    userTitle.Assign("");
  } else {
    return;
  }
  // The caption is set back to the frame's own title only when a title was there before and is
  // gone now, be it through an emptied field or through the skip button.
  if (hadTitle && !(userTitle.text && *userTitle.text) && owner_)
    owner_->SetCaption(owner_->FrameTitle());
  SetDocTitle(nullptr, 0);
}

// --- clipboard --------------------------------------------------------------------------------

void FileEdit::CmCopy() {
  const std::string text = GetSelectedText();
  // Returning before the clipboard is opened keeps its present contents when nothing is selected.
  if (text.empty())
    return;
  Clipboard &clip = Clipboard::Get();
  if (!clip.Open(this))
    return;
  clip.Empty();
  clip.SetText(text);
  clip.Close();
}

void FileEdit::CmCut() {
  if (IsReadOnly())
    return;
  // The copy must come first, since ReplaceSel removes the selection that CmCopy reads.
  CmCopy();
  ReplaceSel("");
}

void FileEdit::CmPaste() {
  Clipboard &clip = Clipboard::Get();
  // The read-only test stands first, so the clipboard is not opened on a path that would return
  // without closing it.
  if (IsReadOnly() || !clip.Open(this))
    return;
  const std::optional<std::string> text = clip.GetText();
  // The text is already held in a string, so the clipboard is released before the editor changes.
  // Without text in it the selection stays.
  clip.Close();
  if (text)
    ReplaceSel(*text);
}

void FileEdit::CmDelete() {
  const auto [start, end] = GetSelection();
  if (start != end)
    ReplaceSel("");
}

void FileEdit::CmClear() {
  // The range 0 to -1 selects the whole text, which the empty replacement then deletes.
  SetSelection(0, -1);
  ReplaceSel("");
}

// --- search -----------------------------------------------------------------------------------

bool FileEdit::FindNext() {
  if (findWhat.empty())
    return false;
  const auto [start, end] = GetSelection();
  // Starting at the far edge of the selection keeps the last match from being found again: with 10
  // to 14 selected, the search goes down from 14 or up from 10.
  const int from = (findFlags & FR_DOWN) ? end : start;
  const auto found = FindText(findWhat, from, findFlags);
  if (!found) {
    char text[600];
    // The precision keeps the message whole for long search texts: 33 fixed characters, at most
    // 500 of the text and the final zero make 534 of the 600 bytes.
    std::snprintf(text, sizeof text, "Der Text \"%.500s\" wurde nicht gefunden.", findWhat.c_str());
    GetPrompter().MessageBox(owner_, text, "Suchen", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  SetSelection(found->first, found->second);
  return true;
}

// On a selection that is no match this only moves to the next match; the following call replaces
// that one and moves on. FR_DOWN is forced for the test because it has to look forward from the
// selection's start even when the user searches upwards.
bool FileEdit::ReplaceNext() {
  const auto [start, end] = GetSelection();
  if (start != end) {
    // The selection is replaced when it is a match.
    const auto found = FindText(findWhat, start, (findFlags | FR_DOWN));
    if (found && found->first == start && found->second == end)
      ReplaceSel(replaceWith);
  }
  return FindNext();
}

// CmReplaceAll in the find dialog takes a result of 0 as "nothing found".
int FileEdit::ReplaceEverywhere() {
  if (findWhat.empty())
    return 0;
  return ReplaceAll(findWhat, replaceWith, findFlags);
}

void FileEdit::CmFind(int id) {
  // Find Next without a search text falls through and opens the find dialog instead.
  if (id == kCmEditFindNext && !findWhat.empty()) {
    FindNext();
    return;
  }
  FindDialog::Show(*this, id == kCmEditReplace);
}

// --- context menu -----------------------------------------------------------------------------

void FileEdit::ShowContextMenu(Point client) {
  std::unique_ptr<Menu> menu =
      Menu::Load(IsRich() ? kEditorRtfContextMenuId : kEditorPlainContextMenuId);
  if (!menu || !owner_)
    return;
  // The frame, not the editor, owns the popup and so receives its commands. The menu object lives
  // until the function ends, after tracking is over.
  TrackPopupMenu(*menu, TPM_RIGHTBUTTON, ClientToScreen(client), *owner_);
}

LResult FileEdit::EvRButtonDown(WParam, LParam lParam) {
  // This message carries client coordinates. The casts to 16 bits keep the sign: 0xFFF6 becomes
  // -10, not 65526.
  ShowContextMenu({static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>(lParam >> 16)});
  return 0;
}

LResult FileEdit::EvContextMenu(WParam, LParam lParam) {
  const int x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>(lParam >> 16);
  // Here the coordinates are screen coordinates, negative on a monitor left of or above the main
  // one. Only -1 for both means the keyboard, and the menu then opens at the client area's corner.
  ShowContextMenu(x == -1 && y == -1 ? Point{0, 0} : ScreenToClient({x, y}));
  return 0;
}

// --- enablers ---------------------------------------------------------------------------------

void FileEdit::CeRichOnly(CommandEnabler &ce) { ce.Enable(IsRich()); }

void FileEdit::CeEffect(CommandEnabler &ce) {
  static constexpr uint32_t effects[] = {CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE, CFE_STRIKEOUT};
  ce.Enable(IsRich());
  const uint32_t effect = effects[ce.GetId() - kCmBold];
  const CharFormat f = GetCharFormat(SCF_SELECTION);
  // A clear mask bit means a mixed selection, shown as the third state; ToggleEffect reads the
  // same bits.
  ce.SetCheck(!(f.mask & effect)          ? BST_INDETERMINATE
              : (f.effects & effect) != 0 ? BST_CHECKED
                                          : BST_UNCHECKED);
}

void FileEdit::CeAlignment(CommandEnabler &ce) {
  static constexpr int alignments[] = {PFA_LEFT, PFA_CENTER, PFA_RIGHT};
  ce.Enable(IsRich());
  const ParaFormat p = GetParaFormat();
  ce.SetCheck(p.alignment == alignments[ce.GetId() - kCmAlignLeft] ? BST_CHECKED : BST_UNCHECKED);
}

void FileEdit::CeBullets(CommandEnabler &ce) {
  ce.Enable(IsRich());
  // Uses the same test as ToggleBullets, so the check mark shows what the next click will switch
  // off.
  ce.SetCheck(GetParaFormat().numbering != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void FileEdit::CeFormat(CommandEnabler &ce) {
  const bool rich = ce.GetId() == kCmRtfFormat;
  // Of the two format commands exactly one is checked, the one that fits the present mode.
  ce.SetCheck(IsRich() == rich ? BST_CHECKED : BST_UNCHECKED);
}

void FileEdit::CeSave(CommandEnabler &ce) { ce.Enable(IsModified()); }

void FileEdit::CeUndo(CommandEnabler &ce) { ce.Enable(CanUndo()); }

void FileEdit::CeSelection(CommandEnabler &ce) {
  const auto [start, end] = GetSelection();
  ce.Enable(start != end);
}

void FileEdit::CePaste(CommandEnabler &ce) {
  // Asking for a format does not need the clipboard to be open.
  ce.Enable(Clipboard::Get().IsFormatAvailable(CF_TEXT) ||
            Clipboard::Get().IsFormatAvailable(CF_UNICODETEXT));
}

void FileEdit::CeClear(CommandEnabler &ce) { ce.Enable(GetTextLength() > 0); }

void FileEdit::CeFindNext(CommandEnabler &ce) { ce.Enable(!findWhat.empty()); }

void FileEdit::CeUserTitle(CommandEnabler &ce) {
  ce.SetCheck(userTitle.text && *userTitle.text ? BST_CHECKED : BST_UNCHECKED);
}

std::optional<LResult> FileEdit::Respond(const Message &m) {
  // Built once, at the first message. The range rows need consecutive ids, with kCmEditReplace
  // between find and find next. The font commands have no enabler because ChangeFont works in both
  // modes.
  static const ResponseTable<FileEdit> table{
      OnCommand(kCmEditNew, &FileEdit::CmNew),
      OnCommand(kCmEditOpen, &FileEdit::CmOpen),
      OnCommand(kCmInsertOrOpen, &FileEdit::CmInsertOrOpen),
      OnCommand(kCmEditSave, &FileEdit::CmSave),
      OnCommandEnable(kCmEditSave, &FileEdit::CeSave),
      OnCommand(kCmEditSaveAs, &FileEdit::CmSaveAs),
      OnCommand(kCmSaveChosenFormat, &FileEdit::CmSaveChosen),
      OnCommand(kCmEditUndo, &FileEdit::CmUndo),
      OnCommandEnable(kCmEditUndo, &FileEdit::CeUndo),
      OnCommand(kCmEditRedo, &FileEdit::CmRedo),
      OnCommand(kCmEditCut, &FileEdit::CmCut),
      OnCommandEnable(kCmEditCut, &FileEdit::CeSelection),
      OnCommand(kCmEditCopy, &FileEdit::CmCopy),
      OnCommandEnable(kCmEditCopy, &FileEdit::CeSelection),
      OnCommand(kCmEditPaste, &FileEdit::CmPaste),
      OnCommandEnable(kCmEditPaste, &FileEdit::CePaste),
      OnCommand(kCmEditDelete, &FileEdit::CmDelete),
      OnCommandEnable(kCmEditDelete, &FileEdit::CeSelection),
      OnCommand(kCmEditClear, &FileEdit::CmClear),
      OnCommandEnable(kCmEditClear, &FileEdit::CeClear),
      OnCommand(kCmSelectAllText, &FileEdit::CmSelectAll),
      OnCommand(kCmUserTitle, &FileEdit::CmUserTitle),
      OnCommandEnable(kCmUserTitle, &FileEdit::CeUserTitle),
      OnCommandRange(kCmEditFind, kCmEditFindNext, &FileEdit::CmFind),
      OnCommandEnable(kCmEditFindNext, &FileEdit::CeFindNext),
      OnCommandRange(kCmBold, kCmStrikeOut, &FileEdit::CmEffect),
      OnCommandEnableRange(kCmBold, kCmStrikeOut, &FileEdit::CeEffect),
      OnCommand(kCmTextColour, &FileEdit::CmTextColour),
      OnCommandEnable(kCmTextColour, &FileEdit::CeRichOnly),
      OnCommand(kCmHighlight, &FileEdit::CmHighlight),
      OnCommandEnable(kCmHighlight, &FileEdit::CeRichOnly),
      OnCommandRange(kCmFont, kCmFontSmallerStep, &FileEdit::CmFont),
      OnCommandRange(kCmAlignLeft, kCmAlignRight, &FileEdit::CmAlignment),
      OnCommandEnableRange(kCmAlignLeft, kCmAlignRight, &FileEdit::CeAlignment),
      OnCommand(kCmBullets, &FileEdit::CmBullets),
      OnCommandEnable(kCmBullets, &FileEdit::CeBullets),
      OnCommand(kCmPlainFormat, &FileEdit::CmPlain),
      OnCommand(kCmRtfFormat, &FileEdit::CmRich),
      OnCommandEnableRange(kCmPlainFormat, kCmRtfFormat, &FileEdit::CeFormat),
      OnMessage(WM_RBUTTONDOWN, &FileEdit::EvRButtonDown),
      OnMessage(WM_CONTEXTMENU, &FileEdit::EvContextMenu),
  };
  // Messages without a row here go on to the rich edit base class.
  if (auto r = table.Find(*this, m))
    return r;
  return RichEdit::Respond(m);
}
