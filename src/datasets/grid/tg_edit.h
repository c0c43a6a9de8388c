#pragma once
// TGEdit: the edit window a grid moves over its current cell, and the base of the number
// editor. In a grid it hands the navigation keys, its clicks, focus changes and paste requests
// to the grid, restores its loaded text on Escape, and draws any cell of the grid in its own
// look (DrawCell), so that a cell looks the same with and without the editor over it.
// Outside a grid it behaves as the plain edit control.
//
// GridEditorHolder: the record through which the grid keeps and places its editor.

#include "platform/controls/edit.h"
#include "platform/dc.h"

#include <cstddef>
#include <optional>
#include <string>

class TGrid;

// Direction of an editor's transfer: Get fills the buffer from the editor, Set loads the
// editor from the buffer.
enum class TransferDirection { Get, Set };

class TGEdit : public platform::Edit {
public:
  // A child window made by the program (rectangle in the parent's client pixels).
  TGEdit(platform::Window *parent, int id, const char *text, int x, int y, int width, int height,
         int textLimit, bool multiLine = false);
  // Bound to the edit control with this id of a dialog template.
  TGEdit(platform::Window *parent, int resourceId, int textLimit);
  ~TGEdit() override;

  // ---- virtual operations ----
  // Sets the colours for painting the editor; answers the background colour.
  virtual platform::Colour CtlColor(platform::DeviceContext &dc);
  virtual void SetColors(platform::Colour text, platform::Colour back);
  virtual platform::Colour GetBackColor() const { return backColor; }
  virtual platform::Colour GetTextColor() const { return textColor; }
  // The edit's validity check with error report; the plain editor accepts everything.
  virtual bool Validate();
  virtual void SelectAllUnmodified();
  // data: the cell's data in this editor's transfer form (text here; null draws an empty cell).
  // The number editor formats its value and calls this with the text.
  virtual void DrawCell(platform::DeviceContext &dc, const platform::Rect &cell, int column,
                        const void *data, int alignment);
  // Handlers answer true when they take the message (no default handling follows).
  virtual bool OnChar(int ch, int repeat, unsigned flags);
  virtual platform::LResult OnGetDlgCode(platform::LResult defaultCode);
  virtual bool OnKeyDown(int key, int repeat, unsigned flags);
  virtual bool OnKeyUp(int key, int repeat, unsigned flags);
  virtual void OnKillFocus();
  virtual void OnSetFocus();
  // StepValue(0, 0) asks whether stepping is possible; the text editor refuses.
  virtual bool StepValue(int direction, int step);
  virtual void InitColors();
  virtual int GetCreatedHeight() const { return createdHeight; }
  virtual int GetCreatedWidth() const { return createdWidth; }

  // The framework's transfer: without a buffer the size of the editor's data; with one, Get
  // fills it (answering 0 when the editor refuses its text: the grid then stores nothing) and
  // Set loads the editor from it. The text editor's form is a zero-terminated text of at most
  // the text limit.
  virtual std::size_t Transfer(void *buffer, TransferDirection direction);

  // ---- other operations ----
  // Stores a copy without trailing blanks as the loaded text and makes it the window text.
  void SetLoadedText(const char *text);
  const std::optional<std::string> &LoadedText() const { return loadedText; }
  // A message box (exclamation icon) without validation on the focus change it causes.
  void ShowMessage(const char *text, const char *caption);
  void SetGrid(TGrid *g) { grid = g; }
  TGrid *GetGrid() const { return grid; }
  // Sets the size the editor was made with (for a template-bound editor before creation).
  void SetCreatedSize(int width, int height);

  // While the text is held, the text, the modified flag and the selection live in the editor
  // object and not in the window: a block paste runs thousands of fields through the editor
  // without the window system. Releasing gives the window the text and flag once.
  void HoldText(bool on);
  bool IsTextHeld() const { return held; }
  // The editor's view of these: the held state while held, else the window's.
  std::string GetText() const;
  void SetText(std::string_view text);
  bool IsModified() const;
  void SetModified(bool modified);
  void SetSelection(int start, int end);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  // A button message: first to the grid (grid coordinates, no forwarding), then the default.
  void ForwardMouse(const platform::Message &m);
  // WM_PASTE: true when the paste was taken.
  bool OnPaste();

  platform::Colour textColor = 0;
  platform::Colour backColor = 0;
  TGrid *grid = nullptr;
  std::optional<std::string> loadedText;
  bool inMessage = false; // ShowMessage runs: focus changes validate nothing
  int createdWidth = 0;
  int createdHeight = 0;

private:
  bool held = false;
  bool heldModified = false;
  std::string heldText;
};

class GridEditorHolder {
public:
  GridEditorHolder(TGrid *grid, TGEdit *editor) : grid(grid), editor(editor) {}
  int EditorHeight() const;
  int EditorWidth() const;
  void Hide();
  void ApplyFont();
  void Place(bool resize);

  TGrid *grid;
  TGEdit *editor; // a child window: goes with its parent
  int column = 1;
};
