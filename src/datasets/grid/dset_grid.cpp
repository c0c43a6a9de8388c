/*
 * Joins the array model in DSetGridData to the drawing and editing of TGrid. Arrays enter through
 * AttachArrays, and UpdateLayout then carries their counts into the base grid, so it has to follow
 * each change of shape. A typed text passes through ParseCell and StoreCell to StoreValue, which
 * writes the element and calls SetModified to tell the parent. Insertions and deletions meet in
 * Resize, which changes the arrays first and the layout second. Settings, limits and the context
 * menu act on the same state.
 */
#include "datasets/grid/dset_grid.h"

#include "base/array/dset_views.h"
#include "base/text/float_specials.h"
#include "base/text/value_parse.h"
#include "datasets/grid/res/grid_resources.h"
#include "datasets/grid/tg_double_edit.h"
#include "datasets/model/data_head.h"
#include "platform/command_enabler.h"
#include "platform/menu.h"
#include "platform/paint.h"
#include "platform/prompter.h"
#include "platform/resources.h"
#include "platform/response_table.h"
#include "script/script_context.h"
#include "script/script_run.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

constexpr int kMaxRowHeight = 1023;
constexpr int kMaxColumnWidth = 4000;

} // namespace

DSetGrid::DSetGrid(Window *parent, int id, Arry *x, Arry *y, Arry *z, bool copy)
    : TGrid(parent, std::abs(id), 1, 1, 0, -1, kDSetGridFlags) {
  // The arrays must be attached before Init, which counts them for its first layout and picks the
  // starting cell by their shape.
  AttachArrays(x, y, z, copy);
  Init(parent, id);
}

DSetGrid::DSetGrid(Window *parent, int id, d2DSet *dataSet, bool copy)
    : TGrid(parent, std::abs(id), 0, 1, 0, -1, kDSetGridFlags) {
  Arry *x, *y, *z;
  // A null data set yields three null arrays.
  DataSetArrays(dataSet, x, y, z);
  AttachArrays(x, y, z, copy);
  Init(parent, id);
}

DSetGrid::~DSetGrid() = default;

void DSetGrid::Init(Window *parent, int id) {
  RegisterGridResources();
  upperLimit = kGridUnlimited;
  // With these limits negative values show red from the start, because CellTextColour marks
  // everything below lowerLimit.
  lowerLimit = 0;
  SetRowWise(false);
  // The sign of id only selects the kind of editor, so it is dropped here: id -5 and id 5 both
  // give editor id 6.
  const int editId = std::abs(id) + 1;
  if (id <= 0) {
    const int height = MeasureDialogFont(FontSpec{}).cy;
    editor_ = new TGDoubleEdit(parent, editId, 0, 0, 0, 70, height, 200, -6, -kGridUnlimited,
                               kGridUnlimited);
    editor_->SetStyle((editor_->GetStyle() | WS_VSCROLL | ES_AUTOHSCROLL | ES_RIGHT) & ~WS_BORDER);
    editor_->SetExStyle(editor_->GetExStyle() | WS_EX_LEFTSCROLLBAR);
    editor_->SetFlat(true);
  } else {
    editor_ = new TGDoubleEdit(parent, editId, 200, -5);
  }
  SetColumnEditor(editor_, 1, 2);
  // The base grid needs its row and column counts before a cell can be selected below.
  UpdateLayout(false);
  modified_ = false;
  GoToFirstDataCell();
}

// In the 3D layout row 0 holds the X values and the first data column the Y values. GoToCell
// counts columns from 0, unlike CurrentColumn, so (1, 1) is the cell of Z[0,0].
void DSetGrid::GoToFirstDataCell() {
  if (Is3D())
    GoToCell(1, 1);
  else
    GoToCell(0, 0);
}

// --- data
// -----------------------------------------------------------------------------------------

void DSetGrid::SetData(Arry *x, Arry *y, Arry *z, bool copy, bool refresh) {
  // The result is true when the grid switches between the flat and the 3D layout, where the old
  // cell position has lost its meaning. Attaching also clears the modified flag.
  const bool layoutChanges = AttachArrays(x, y, z, copy);
  const bool relocate = notPainted || layoutChanges;
  if (refresh) {
    UpdateLayout(true);
    if (relocate)
      GoToFirstDataCell();
  }
}

void DSetGrid::SetDataSet(d2DSet *dataSet, bool copy, bool refresh) {
  Arry *x, *y, *z;
  DataSetArrays(dataSet, x, y, z);
  SetData(x, y, z, copy, refresh);
}

void DSetGrid::UpdateLayout(bool refresh) {
  // This comes first because it recounts rows and columns from the arrays. The returned width
  // depends on the digits of the row count: 250 rows give 2 + 3 = 5, and the 3D layout adds 3
  // more; below 100 rows the base is 4.
  const int titleWidth = UpdateCounts();
  SetRowCount(GridRows());
  SetColumnEditor(nullptr, GridColumns(), 2);
  SetRowTitleWidth(titleWidth);
  // A row more or less changes no metrics (SetRowCount moved the bar's range): a paste that
  // inserts a row per line then costs no layout per line.
  const bool shapeChanged = GridColumns() != laidOutColumns_ || titleWidth != laidOutTitleWidth_;
  laidOutColumns_ = GridColumns();
  laidOutTitleWidth_ = titleWidth;
  if (refresh && Exists()) {
    if (shapeChanged)
      Relayout();
    else
      InvalidateAll();
    // A paste moves to the next cell at once, which loads the editor anyway.
    if (!inPaste)
      RedrawCell(CurrentRow(), CurrentColumn());
    if (reopenEditor_)
      ReopenEditor();
  }
}

bool DSetGrid::IsModified() const { return IsEditModified() || modified_; }

// The parent is told on every call, even if the flag stays the same. StoreValue calls this for
// each stored cell, so later cells arrive with wParam 0.
void DSetGrid::SetModified(bool on) {
  const bool changed = on != modified_;
  modified_ = on;
  if (Window *parent = GetParent())
    parent->SendMessage(kMsgGridModified, changed ? 1 : 0, on ? 1 : 0);
}

// The editor counts digits with the opposite sign: 5 is stored as -5, and Precision turns it back.
void DSetGrid::SetPrecision(int n) { editor_->SetDigits(-n); }

int DSetGrid::Precision() const { return -editor_->Digits(); }

void DSetGrid::SetSpecialValues(bool on) { editor_->SetAcceptSpecial(on); }

// --- settings
// -------------------------------------------------------------------------------------

void DSetGrid::GetSettings(DSetGridSettings &r) {
  CanClose(); // commits a pending edit; its answer does not matter here
  // Only the owner's bits survive from the record; the row-wise and modified bits are rebuilt from
  // the grid's present state.
  uint32_t flags = r.flags & DSetGridSettings::kOwnerBits;
  if (RowWise())
    flags |= DSetGridSettings::kRowWise;
  if (IsModified())
    flags |= DSetGridSettings::kModified;
  r.flags = flags;
  r.SetRowHeight(rowHeight);
  r.SetFont(fontDescription.height, fontDescription.weight);
  r.row = CurrentRow();
  // The record counts columns from 0, as GoToCell does when ApplySettings restores the cell.
  r.columnIndex = CurrentColumn() - 1;
  r.upperLimit = upperLimit;
  r.lowerLimit = lowerLimit;
  r.digits = Precision();
  r.columnWidth = columnWidth;
}

void DSetGrid::ApplySettings(const DSetGridSettings &given) {
  DSetGridSettings r = given;
  // The orientation is settled before Clamp, since it swaps the counts that Clamp receives: two
  // arrays of ten values change from ten rows to two.
  if (((r.flags & DSetGridSettings::kRowWise) != 0) != RowWise())
    CmRowWise();
  r.Clamp(RowCount(), ColumnCount(), kMaxColumnWidth);
  // The flag can only be switched on here; a record without the bit leaves the present flag alone.
  if (r.flags & DSetGridSettings::kModified)
    SetModified(true);
  // A height of 0 keeps the present one, and the same holds for the font height and column width
  // below.
  if (const int h = static_cast<int>(r.RowHeight()))
    SetRowHeight(std::min(h, kMaxRowHeight), true);
  if (const int h = r.FontHeight()) {
    SetFontAttributes(nullptr, h, r.FontWeight(), false);
    ApplyFont();
  }
  upperLimit = r.upperLimit;
  lowerLimit = r.lowerLimit;
  SetPrecision(r.digits);
  GoToCell(r.row, r.columnIndex);
  if (r.columnWidth)
    SetColumnWidth(r.columnWidth);
}

// --- messages and menus
// ---------------------------------------------------------------------------

int DSetGrid::Message(const char *text, unsigned style) {
  std::string caption;
  if (Window *parent = GetParent()) {
    caption = parent->GetCaption();
    if (caption.empty() && parent->GetParent())
      caption = parent->GetParent()->GetCaption();
  }
  if (caption.size() > 119)
    caption.resize(119);
  // The pressed button must be returned unchanged, because ResizeArrays asks its yes/no question
  // through this method.
  return MsgBoxCentered(this, text, caption.c_str(), style);
}

void DSetGrid::ShowContextMenu(Point screen, Window *owner) {
  Menu menu;
  if (Is3D()) {
    menu.AppendItem(0, kCmGridInsertRow, "&Zeile einfügen\tStrg+Ins");
    menu.AppendItem(0, kCmGridDeleteRow, "Zeile &löschen\tStrg+Del");
    menu.AppendItem(0, kCmGridInsertCol, "&Spalte einfügen");
    menu.AppendItem(0, kCmGridDeleteCol, "Spalte lös&chen");
  } else {
    // In the flat layout an array element is a row, or a column when shown row-wise. The command
    // has to follow the orientation, as ResizeArrays refuses the other direction.
    menu.AppendItem(0, RowWise() ? kCmGridInsertCol : kCmGridInsertRow, "&Wert einfügen\tStrg+Ins");
    menu.AppendItem(0, RowWise() ? kCmGridDeleteCol : kCmGridDeleteRow, "Wert &löschen\tStrg+Del");
  }
  auto options = std::make_unique<Menu>();
  // UpdateCounts ignores the orientation for 3D data, so the choice is offered only for flat data.
  if (!Is3D())
    options->AppendItem(RowWise() ? MF_CHECKED : 0, kCmGridRowWise, "&Zeilenförmige Anzeige");
  options->AppendItem(0, kCmGridPrecision, "&Format, Stellenzahl...");
  options->AppendItem(0, kCmGridFont, "Sch&riftart...");
  options->AppendItem(0, kCmGridUpperLimit, "&Oberer Grenzwert...");
  options->AppendItem(0, kCmGridLowerLimit, "&Unterer Grenzwert...");
  // The check mark reads the editor's style bit, the same one that CmScroller flips, so no
  // separate flag has to be kept in step.
  options->AppendItem((editor_->GetStyle() & WS_VSCROLL) ? MF_CHECKED : 0, kCmGridScroller,
                      "&Scroller anzeigen");
  menu.AppendPopup(std::move(options), "&Anzeigeoptionen");
  menu.AppendItem(0, kCmGridHelp, "&Hilfe zu Eingabefeldern");
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen, owner ? *owner : *this);
}

// --- commands
// -------------------------------------------------------------------------------------

void DSetGrid::CmInsertRow() {
  if (ColumnCount() != 0)
    OnInsKey(true, false, 1);
}

void DSetGrid::CmInsertCol() {
  // Without a fill value the new element repeats the one at the position. In 3D, grid column 3 is
  // X element 1, so 5, 6, 7 becomes 5, 6, 6, 7. Resize leaves the editor closed to its caller's
  // care, hence the reopening after success.
  if (InsertCols(CurrentColumn(), 1, false, 0))
    ReopenEditor();
}

void DSetGrid::CmDeleteRow() { OnDelKey(true, false, 1); }

void DSetGrid::CmDeleteCol() {
  if (DeleteCols(CurrentColumn(), 1))
    ReopenEditor();
}

void DSetGrid::CmRowWise() {
  // The position is read before the switch and then transposed. Row 4 in column 2 goes to row 1,
  // column index 4, which is the same element of the same array.
  const int row = CurrentRow(), column = CurrentColumn();
  SetRowWise(!RowWise());
  UpdateLayout(true);
  GoToCell(column - 1, row);
}

void DSetGrid::CmPrecision() {
  int32_t value = Precision();
  IntScrollDialog dialog(this, "Genauigkeit der Anzeige einstellen",
                         "Gewünschte Stellenzahl:\n(Negativ für Festkommadarstellung)", value, -13,
                         13);
  if (dialog.RunModal() == IDOK)
    SetPrecision(value);
}

// The lower limit bounds the input, so the two limits cannot cross; when they are equal,
// CellTextColour applies no limit colours. With limits 0 and 10, a value of 10 is green, 0 keeps
// its normal colour and -1 is red.
void DSetGrid::CmUpperLimit() {
  double value = upperLimit;
  DblInputDialog dialog(this, "Farbliche Hervorhebung einstellen",
                        "Grenze für den oberen Wertebereich:\n(inaktiv, wenn gleich der "
                        "Untergrenze)",
                        value, lowerLimit, kGridUnlimited);
  if (dialog.RunModal() == IDOK) {
    upperLimit = value;
    InvalidateRect(*this);
  }
}

void DSetGrid::CmLowerLimit() {
  double value = lowerLimit;
  DblInputDialog dialog(this, "Farbliche Hervorhebung einstellen",
                        "Grenze für den unteren Wertebereich:\n(inaktiv, wenn gleich der "
                        "Obergrenze)",
                        value, -kGridUnlimited, upperLimit);
  if (dialog.RunModal() == IDOK) {
    lowerLimit = value;
    InvalidateRect(*this);
  }
}

void DSetGrid::CmFont() {
  FontDialogSpec spec;
  spec.font = fontDescription;
  // CF_INITTOLOGFONTSTRUCT makes the font dialog start from the font passed in, here the grid's
  // current one.
  spec.flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
  if (auto chosen = GetPrompter().AskFont(this, spec)) {
    SetLogFont(chosen->font);
    ApplyFont();
    // The parts follow the grid's own place and size.
    SetWindowPos(0, outerLeft, outerTop, outerWidth, outerHeight, SWP_NOZORDER);
  }
}

void DSetGrid::CmHelp() { ShowHelpId(this, HELP_CONTEXT, kGridCellsHelpTopic); }

void DSetGrid::CmScroller() {
  editor_->SetStyle(editor_->GetStyle() ^ WS_VSCROLL);
  editor_->UpdateStyle();
  if (CurrentColumn() > 0 && EditorHolder())
    EditorHolder()->Place(true);
}

std::optional<LResult> DSetGrid::Respond(const platform::Message &m) {
  // The table is built once and shared by all grids, so it holds member pointers only and Find
  // receives the instance.
  static const ResponseTable<DSetGrid> table{
      OnCommand(kCmGridHelp, &DSetGrid::CmHelp),
      OnCommand(kCmGridScroller, &DSetGrid::CmScroller),
      OnCommand(kCmGridInsertRow, &DSetGrid::CmInsertRow),
      OnCommand(kCmGridInsertCol, &DSetGrid::CmInsertCol),
      OnCommand(kCmGridDeleteRow, &DSetGrid::CmDeleteRow),
      OnCommand(kCmGridDeleteCol, &DSetGrid::CmDeleteCol),
      OnCommand(kCmGridPrecision, &DSetGrid::CmPrecision),
      OnCommand(kCmGridRowWise, &DSetGrid::CmRowWise),
      OnCommand(kCmGridLowerLimit, &DSetGrid::CmLowerLimit),
      OnCommand(kCmGridUpperLimit, &DSetGrid::CmUpperLimit),
      OnCommand(kCmGridFont, &DSetGrid::CmFont),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return TGrid::Respond(m);
}

// --- TGrid overrides
// ------------------------------------------------------------------------------

std::string DSetGrid::GetColTitle(int column) { return ColumnTitle(column); }

std::optional<std::string> DSetGrid::GetRowTitle(int row) { return RowTitle(row); }

bool DSetGrid::Resize(bool byColumns, int position, int count, bool fill, double fillValue) {
  // The arrays are untouched when this fails, for example when 3 of 3 elements are to be deleted
  // or the user declines the question about partial data. The layout is then left as it is.
  if (!ResizeArrays(byColumns, position, count, fill, fillValue))
    return false;
  // The callers move to or reselect the current cell next, which reloads the editor.
  reopenEditor_ = false;
  UpdateLayout(true);
  // Switched on again so that other layout updates, such as those after SetData, reopen the editor
  // themselves.
  reopenEditor_ = true;
  return true;
}

// A deletion is a resize with a negative count. The position stays a grid column; ResizeArrays
// converts it to an element index.
bool DSetGrid::DeleteCols(int column, int count) { return Resize(true, column, -count, false, 0); }

bool DSetGrid::InsertCols(int column, int count, bool fill, double fillValue) {
  return Resize(true, column, count, fill, fillValue);
}

bool DSetGrid::DeleteRows(int row, int count) { return Resize(false, row, -count, false, 0); }

bool DSetGrid::InsertRows(int row, int count, bool fill, double fillValue) {
  return Resize(false, row, count, fill, fillValue);
}

const char *DSetGrid::ParseCell(const char *text, double &value) {
  // A plain number is its own value: no interpreter needed (pasted blocks are mostly numbers).
  if (CheckNumberText(text, true) == 1) {
    value = AtofSpecial(text);
    return nullptr;
  }
  // The expression sees the grid's own arrays as DX, DY, DZ, shared, never copied.
  d2DSet shown;
  // The set shares the elements, so it is needed only during the evaluation and an expression sees
  // edits already stored. Absent arrays are passed as null.
  shown.SetArrays(HasArray(0) ? arrays[0] : nullptr, HasArray(1) ? arrays[1] : nullptr,
                  HasArray(2) ? arrays[2] : nullptr, Arry::CopyShare);
  ScriptEnv env;
  env.SetDataList(ScriptEnv::Default().dataList);
  static const char *const kNames[] = {"DX", "DY", "DZ"};
  env.BindSets(1, &shown, 3, kNames);
  const char *error = EvalTextExpression(text, &env, &value, 0);
  if (!error)
    return nullptr;
  parseError_ = error;
  return parseError_.c_str();
}

void DSetGrid::StoreCell(int row, int column, const void *data) {
  if (!data)
    return;
  double v;
  std::memcpy(&v, data, sizeof v);
  // StoreValue ignores cells that have no element behind them and sets the modified flag only
  // after a real write.
  StoreValue(row, column, v);
}

// The result is never null: a cell without an element points at a shared constant zero, so it must
// only be read. With arrays of 5 and 3 values, row 4 of the second column is such a cell.
const void *DSetGrid::CellData(int row, int column) { return DSetGridData::CellData(row, column); }

void DSetGrid::FirstPaint(DeviceContext &dc, bool erase, const Rect &rect) {
  // Remembered to see whether the base class picks a width during its first paint. Only then is a
  // flat, column-wise grid widened by half, for instance from 80 to 120.
  const int before = columnWidth;
  TGrid::FirstPaint(dc, erase, rect);
  if (columnWidth != before && !Is3D() && !RowWise()) {
    const int w = columnWidth;
    SetColumnWidth(w + w / 2);
    GoToCell(0, 0);
  }
}

void DSetGrid::MouseEvent(unsigned keys, Point point, uint32_t msg, bool forward) {
  if (msg == WM_RBUTTONDOWN) {
    Point screen = ClientToScreen(point);
    if (Window *parent = GetParent())
      parent->SendMessage(kMsgGridContextMenu, keys, reinterpret_cast<LParam>(&screen));
  }
  TGrid::MouseEvent(keys, point, msg, forward);
}

void DSetGrid::GetCellColors(int row, int column, Colour &back, Colour &text) {
  (void)back;
  // The incoming text colour is the fallback. In 3D the X row and the Y column are blue whatever
  // the limits; elsewhere, with active limits, NaN shows magenta.
  text = CellTextColour(row, column, text);
}

// Cells beyond the end of a shorter array get state 3 in place of the default.
int DSetGrid::GetCellState(int row, int column) { return CellState(row, column, defaultCellState); }
