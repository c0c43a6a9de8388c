/*
 * Implements a multi-line formatted text control on top of a QTextEdit. RichEdit holds the text
 * limit and the text mode, while the peer class below owns the link to the Qt widget, whose
 * QTextDocument is the sole store of text, formats, undo history and modified flag. Window
 * messages enter through Respond, which unpacks wParam and lParam and calls the same public
 * methods a program can call directly. Those methods look up the peer first and answer with a
 * neutral value while there is none; most edits then run inside Runtime's Sync. Edits that can
 * lengthen the text end up in EnforceLimit, either by a direct call or through the widget's
 * textChanged signal.
 */
#include "platform/controls/rich_edit.h"

#include "platform/qt/control_peer.h"
#include "platform/qt/fonts.h"
#include "platform/qt/rtf.h"
#include "platform/qt/runtime.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>

#include <algorithm>

namespace platform {

using detail::QTextOf;
using detail::Runtime;
using detail::Utf8Of;

namespace {
// A string_view need not end in a zero byte, so the length is passed explicitly.
QString FromUtf8(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
QColor QColourOf(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
Colour ColourOf(const QColor &c) { return MakeColour(c.red(), c.green(), c.blue()); }
} // namespace

// Ties one RichEdit to its QTextEdit: it builds the widget from the owner's style bits, turns
// document changes into EN_CHANGE and keeps the text within the owner's limit. RichEdit works on
// the document through Edit(), Doc(), Cursor() and Range().
class RichEditPeer : public detail::ControlPeer {
public:
  // Make runs while the base class is still being constructed, so it is static and takes all it
  // needs from the owner. edit_ can be set only afterwards, from the widget the base then holds.
  RichEditPeer(RichEdit &owner, QWidget *parent) : ControlPeer(owner, Make(owner, parent)) {
    edit_ = static_cast<QTextEdit *>(Widget());
    // contentsChange reports format changes too, with the affected characters counted as both
    // removed and added, so a new colour also leads to EN_CHANGE. A signal with both counts at
    // zero is ignored.
    QObject::connect(edit_->document(), &QTextDocument::contentsChange, edit_,
                     [this](int, int removed, int added) {
                       if (removed != 0 || added != 0)
                         NotifyLater(EN_CHANGE);
                     });
    // Typing and pasting keep to the limit; the change is complete when this signal comes.
    QObject::connect(edit_, &QTextEdit::textChanged, edit_, [this] {
      // Cutting the text emits textChanged again; the flag stops that nested signal from starting
      // another cut.
      if (!enforcing_)
        EnforceLimit(static_cast<const RichEdit &>(Owner()));
    });
  }

  static QWidget *Make(RichEdit &owner, QWidget *parent) {
    auto *e = new QTextEdit(parent);
    const std::uint32_t style = owner.GetStyle();
    e->setAcceptRichText(false); // pasting brings text, not foreign formatting
    e->setTabChangesFocus(false);
    e->setReadOnly(style & ES_READONLY);
    e->setLineWrapMode((style & ES_AUTOHSCROLL) ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    e->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                       : Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
    e->document()->setDocumentMargin(2);
    // The character format keeps the face name as asked for, and FormatOf reads that name back.
    // The document's default font uses the face MapFace gives for it instead.
    QTextCharFormat f;
    f.setFontFamilies(QStringList{QStringLiteral("Courier New")});
    f.setFontPointSize(10);
    e->setCurrentCharFormat(f);
    e->document()->setDefaultFont(QFont(detail::MapFace(QStringLiteral("Courier New")), 10));
    return e;
  }

  // The typing format is read before clear() so that the new text can be inserted with it. Undo
  // history and modified flag are reset last, because the insertion itself touches both.
  void SetText(const QString &text) override {
    QTextDocument *d = edit_->document();
    const QTextCharFormat f = edit_->currentCharFormat();
    d->clear();
    QTextCursor c(d);
    c.insertText(text, f);
    d->clearUndoRedoStacks();
    d->setModified(false);
  }
  QString Text() const override { return edit_->toPlainText(); }

  QTextEdit &Edit() const { return *edit_; }
  QTextDocument &Doc() const { return *edit_->document(); }
  // Qt counts the separator that ends the last paragraph as a character, so an empty document has
  // a count of 1 and a length of 0. Two paragraphs "ab" and "c" count 5 and give length 4.
  int Length() const { return Doc().characterCount() - 1; }

  QTextCursor Cursor() const { return edit_->textCursor(); }

  // Cursor over the selection, or over the whole text.
  QTextCursor Range(bool selection) const {
    if (selection)
      return Cursor();
    QTextCursor c(&Doc());
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    return c;
  }

  // Cuts everything from the limit to the end. With limit 10 and length 12, positions 10 to 12 are
  // selected and removed; text at or under the limit is left alone.
  void EnforceLimit(const RichEdit &owner) {
    if (Length() > owner.limit_) {
      enforcing_ = true;
      QTextCursor c(&Doc());
      c.setPosition(owner.limit_);
      c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      c.removeSelectedText();
      enforcing_ = false;
    }
  }

protected:
  // A typed character that would pass the limit is refused, as the window system's control does.
  bool TranslateEvent(QEvent *e) override {
    if (e->type() == QEvent::KeyPress) {
      // The selection is subtracted because typing replaces it. With limit 10 and length 10, a key
      // over 3 selected characters gives 10 - 3 + 1 = 8 and passes, while without a selection 11
      // is refused. Control characters such as Enter and keys with Ctrl or Alt skip this test;
      // text they add is cut by EnforceLimit afterwards.
      const auto *k = static_cast<QKeyEvent *>(e);
      const QTextCursor c = Cursor();
      const bool typing = !k->text().isEmpty() && k->text()[0].isPrint() &&
                          !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
      if (typing && Length() - (c.selectionEnd() - c.selectionStart()) + k->text().size() >
                        static_cast<const RichEdit &>(Owner()).limit_)
        return true;
    }
    return ControlPeer::TranslateEvent(e);
  }

private:
  QTextEdit *edit_ = nullptr;
  bool enforcing_ = false;
};

namespace {
// Null while the control has no peer, so callers test the result before using it.
RichEditPeer *PeerOf(const RichEdit &e) { return static_cast<RichEditPeer *>(e.GetPeer()); }

// Sets only the properties named in the mask, so that merging the result into existing text leaves
// the other properties as they are.
QTextCharFormat QFormatOf(const CharFormat &cf) {
  QTextCharFormat f;
  if (cf.mask & CFM_BOLD)
    f.setFontWeight((cf.effects & CFE_BOLD) ? QFont::Bold : QFont::Normal);
  if (cf.mask & CFM_ITALIC)
    f.setFontItalic(cf.effects & CFE_ITALIC);
  if (cf.mask & CFM_UNDERLINE)
    f.setFontUnderline(cf.effects & CFE_UNDERLINE);
  if (cf.mask & CFM_STRIKEOUT)
    f.setFontStrikeOut(cf.effects & CFE_STRIKEOUT);
  if (cf.mask & CFM_FACE)
    f.setFontFamilies(QStringList{FromUtf8(cf.face)});
  // Heights are in twips, 20 to the point: 200 becomes 10 points. A height of zero or less is
  // ignored even when its mask bit is set.
  if ((cf.mask & CFM_SIZE) && cf.height > 0)
    f.setFontPointSize(cf.height / 20.0);
  if (cf.mask & CFM_COLOR) {
    // An automatic colour is stored as an explicit empty brush rather than left out. Otherwise a
    // merge would keep the old colour; FormatOf recognises the empty brush and reports the
    // automatic effect.
    if (cf.effects & CFE_AUTOCOLOR)
      f.setForeground(QBrush());
    else
      f.setForeground(QColourOf(cf.textColour));
  }
  if (cf.mask & CFM_BACKCOLOR) {
    if (cf.effects & CFE_AUTOBACKCOLOR)
      f.setBackground(QBrush());
    else
      f.setBackground(QColourOf(cf.backColour));
  }
  return f;
}

// The reverse of QFormatOf, with every field filled in and every mask bit set. Missing values fall
// back to Courier New and 10 points.
CharFormat FormatOf(const QTextCharFormat &f) {
  CharFormat cf;
  cf.mask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_FACE | CFM_SIZE |
            CFM_COLOR | CFM_BACKCOLOR;
  if (f.fontWeight() >= QFont::DemiBold)
    cf.effects |= CFE_BOLD;
  if (f.fontItalic())
    cf.effects |= CFE_ITALIC;
  if (f.fontUnderline())
    cf.effects |= CFE_UNDERLINE;
  if (f.fontStrikeOut())
    cf.effects |= CFE_STRIKEOUT;
  const QStringList families = f.fontFamilies().toStringList();
  cf.face = Utf8Of(families.isEmpty() ? QStringLiteral("Courier New") : families.front());
  // Adding 0.5 before the cast rounds to the nearest twip: 10.5 points become 210.
  cf.height = static_cast<int>((f.fontPointSize() > 0 ? f.fontPointSize() : 10.0) * 20 + 0.5);
  if (f.foreground().style() == Qt::NoBrush)
    cf.effects |= CFE_AUTOCOLOR;
  else
    cf.textColour = ColourOf(f.foreground().color());
  if (f.background().style() == Qt::NoBrush)
    cf.effects |= CFE_AUTOBACKCOLOR;
  else
    cf.backColour = ColourOf(f.background().color());
  return cf;
}

// Mask of the fields in which a and b agree.
std::uint32_t Agreement(const CharFormat &a, const CharFormat &b) {
  std::uint32_t m = 0;
  // For these four the mask bit is also the effect bit, so one constant serves both for the test
  // and for the result.
  for (std::uint32_t bit : {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT})
    if ((a.effects & bit) == (b.effects & bit))
      m |= bit;
  if (a.face == b.face)
    m |= CFM_FACE;
  if (a.height == b.height)
    m |= CFM_SIZE;
  // Two automatic colours agree whatever textColour holds, since that field has no meaning then.
  // An automatic and an explicit colour never agree. The background below follows the same rule.
  if ((a.effects & CFE_AUTOCOLOR) == (b.effects & CFE_AUTOCOLOR) &&
      ((a.effects & CFE_AUTOCOLOR) || a.textColour == b.textColour))
    m |= CFM_COLOR;
  if ((a.effects & CFE_AUTOBACKCOLOR) == (b.effects & CFE_AUTOBACKCOLOR) &&
      ((a.effects & CFE_AUTOBACKCOLOR) || a.backColour == b.backColour))
    m |= CFM_BACKCOLOR;
  return m;
}

// Any list counts as bullets, whatever its style, and the tab is a fixed 360 twips (a quarter of
// an inch) for list paragraphs, not a measured distance.
ParaFormat ParaOf(const QTextBlock &b) {
  ParaFormat pf;
  pf.mask = PFM_ALIGNMENT | PFM_NUMBERING | PFM_NUMBERINGTAB;
  const Qt::Alignment a = b.blockFormat().alignment();
  pf.alignment = (a & Qt::AlignHCenter) ? PFA_CENTER : (a & Qt::AlignRight) ? PFA_RIGHT : PFA_LEFT;
  pf.numbering = b.textList() ? PFN_BULLET : 0;
  pf.numberingTab = b.textList() ? 360 : 0;
  return pf;
}
} // namespace

RichEdit::RichEdit(Window *parent, int id) : Control(parent, id, ControlKind::Edit) {}

// ES_MULTILINE is added whatever style the caller passes.
RichEdit::RichEdit(Window *parent, int id, std::string_view text, const Rect &rect,
                   std::uint32_t style)
    : Control(parent, id, ControlKind::Edit, text, rect, style | ES_MULTILINE) {}

std::unique_ptr<WindowPeer> RichEdit::MakePeer() {
  return std::make_unique<RichEditPeer>(*this, detail::ParentWidgetOf(*this));
}

bool RichEdit::StreamIn(std::string_view data, unsigned format) {
  RichEditPeer *p = PeerOf(*this);
  if (!p)
    return false;
  const bool selection = format & SFF_SELECTION;
  // Stays false when the lambda returns early, which is how a failed RTF read reaches the caller.
  bool ok = false;
  Runtime::Get().Sync([&] {
    QTextDocument &doc = p->Doc();
    // Taken before the document is cleared, to format plain data further down.
    const QTextCharFormat typing = p->Edit().currentCharFormat();
    if (!selection) {
      // Parse into a scratch document first: a failed read leaves the text as it was.
      QTextDocument scratch;
      QTextCursor sc(&scratch);
      if (format & SF_RTF) {
        if (!detail::ReadRtf(data, sc))
          return;
      } else {
        sc.setCharFormat(typing);
        detail::InsertPlain(data, sc);
      }
      doc.clear();
      QTextCursor c(&doc);
      c.insertFragment(QTextDocumentFragment(&scratch));
      // Plain data, and RTF loaded in plain-text mode, get the typing format over the whole text,
      // so the RTF's own character formats are dropped while its text stays.
      if (!(format & SF_RTF) || mode_ == TM_PLAINTEXT) {
        c.select(QTextCursor::Document);
        c.setCharFormat(typing);
      }
      // The order matters: the limit is enforced before the history is cleared, so the cut cannot
      // be undone, and the modified flag is reset last because the insertion and the cut both set
      // it.
      c.setPosition(0);
      p->Edit().setTextCursor(c);
      p->EnforceLimit(*this);
      doc.clearUndoRedoStacks();
      doc.setModified(false);
      ok = true;
      return;
    }
    QTextCursor c = p->Cursor();
    if (format & SF_RTF) {
      if (!detail::ReadRtf(data, c))
        return;
    } else {
      // The edit block joins removal and insertion, so that one Undo brings the old selection
      // back.
      c.beginEditBlock();
      c.removeSelectedText();
      c.setCharFormat(c.charFormat());
      detail::InsertPlain(data, c);
      c.endEditBlock();
    }
    p->Edit().setTextCursor(c);
    p->EnforceLimit(*this);
    ok = true;
  });
  return ok;
}

std::string RichEdit::StreamOut(unsigned format) const {
  RichEditPeer *p = PeerOf(*this);
  if (!p)
    return {};
  const QTextCursor c = p->Range(format & SFF_SELECTION);
  const int s = c.selectionStart(), e = c.selectionEnd();
  if (format & SF_RTF)
    return detail::WriteRtf(p->Doc(), s, e);
  // Qt marks paragraph ends in selectedText() with U+2029 and line breaks inside a paragraph with
  // U+2028; both leave as "\r\n". The result can therefore be longer than the range: "a" and "b"
  // in two paragraphs take 3 positions but give 4 bytes.
  QString text = c.selectedText();
  text.replace(QChar(0x2029), QStringLiteral("\r\n"));
  text.replace(QChar(0x2028), QStringLiteral("\r\n"));
  return Utf8Of(text);
}

bool RichEdit::SetTextMode(unsigned mode) {
  if (mode != TM_PLAINTEXT && mode != TM_RICHTEXT)
    return false;
  // Without a peer the length is 0, so the mode can also be chosen before the widget exists.
  if (GetTextLength() > 0)
    return false;
  mode_ = mode;
  return true;
}

bool RichEdit::CanUndo() const {
  RichEditPeer *p = PeerOf(*this);
  return p && p->Doc().isUndoAvailable();
}
bool RichEdit::CanRedo() const {
  RichEditPeer *p = PeerOf(*this);
  return p && p->Doc().isRedoAvailable();
}
bool RichEdit::Undo() {
  RichEditPeer *p = PeerOf(*this);
  // Asked beforehand because QTextEdit::undo() does not tell whether it did anything.
  if (!p || !CanUndo())
    return false;
  Runtime::Get().Sync([&] { p->Edit().undo(); });
  return true;
}
bool RichEdit::Redo() {
  RichEditPeer *p = PeerOf(*this);
  if (!p || !CanRedo())
    return false;
  Runtime::Get().Sync([&] { p->Edit().redo(); });
  return true;
}
void RichEdit::EmptyUndoBuffer() {
  if (RichEditPeer *p = PeerOf(*this))
    p->Doc().clearUndoRedoStacks();
}

bool RichEdit::IsModified() const {
  RichEditPeer *p = PeerOf(*this);
  return p && p->Doc().isModified();
}
void RichEdit::SetModified(bool modified) {
  if (RichEditPeer *p = PeerOf(*this))
    p->Doc().setModified(modified);
}

// The style bit is changed even without a peer. Make reads it when the widget is built, and
// IsReadOnly answers from it.
void RichEdit::SetReadOnly(bool readOnly) {
  SetStyle(readOnly ? GetStyle() | ES_READONLY : GetStyle() & ~ES_READONLY);
  if (RichEditPeer *p = PeerOf(*this))
    p->Edit().setReadOnly(readOnly);
}
bool RichEdit::IsReadOnly() const { return GetStyle() & ES_READONLY; }

// Zero or a negative number means the largest limit, which is also the initial one. A lower limit
// cuts text already present at once; without a peer it is only remembered.
void RichEdit::LimitText(int chars) {
  limit_ = chars <= 0 ? 0x7FFFFFFE : chars;
  if (RichEditPeer *p = PeerOf(*this))
    Runtime::Get().Sync([&] { p->EnforceLimit(*this); });
}

int RichEdit::GetTextLength() const {
  RichEditPeer *p = PeerOf(*this);
  return p ? p->Length() : 0;
}

void RichEdit::SetSelection(int start, int end) {
  RichEditPeer *p = PeerOf(*this);
  if (!p)
    return;
  const int len = p->Length();
  // A negative start drops the selection and leaves the caret at its end, whatever end was passed.
  // Otherwise a negative or too large end means the end of the text: with length 10, (0, -1)
  // selects everything and (5, 50) selects 5 to 10.
  if (start < 0)
    start = end = p->Cursor().selectionEnd();
  if (end < 0 || end > len)
    end = len;
  start = std::clamp(start, 0, len);
  Runtime::Get().Sync([&] {
    QTextCursor c = p->Cursor();
    // The first call places the anchor and the second the caret, so a start above end is allowed
    // and leaves the caret at the lower position.
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    p->Edit().setTextCursor(c);
  });
}

std::pair<int, int> RichEdit::GetSelection() const {
  RichEditPeer *p = PeerOf(*this);
  if (!p)
    return {0, 0};
  const QTextCursor c = p->Cursor();
  return {c.selectionStart(), c.selectionEnd()};
}

std::string RichEdit::GetSelectedText() const { return StreamOut(SF_TEXT | SFF_SELECTION); }

void RichEdit::ReplaceSel(std::string_view text, bool undoable) {
  RichEditPeer *p = PeerOf(*this);
  if (!p)
    return;
  Runtime::Get().Sync([&] {
    QTextDocument &doc = p->Doc();
    const bool wasUndo = doc.isUndoRedoEnabled();
    // Switching undo off makes Qt discard the existing history as well, so after a replacement
    // that is not undoable earlier edits cannot be undone either.
    if (!undoable)
      doc.setUndoRedoEnabled(false);
    QTextCursor c = p->Cursor();
    c.beginEditBlock();
    c.removeSelectedText();
    detail::InsertPlain(text, c);
    c.endEditBlock();
    p->Edit().setTextCursor(c);
    p->EnforceLimit(*this);
    if (!undoable)
      doc.setUndoRedoEnabled(wasUndo);
    // Set outright, so the flag is on even when both the selection and the new text are empty.
    doc.setModified(true);
  });
}

std::optional<std::pair<int, int>> RichEdit::FindText(std::string_view what, int start,
                                                      unsigned flags) const {
  RichEditPeer *p = PeerOf(*this);
  if (!p || what.empty())
    return std::nullopt;
  QTextDocument::FindFlags ff;
  if (flags & FR_MATCHCASE)
    ff |= QTextDocument::FindCaseSensitively;
  if (flags & FR_WHOLEWORD)
    ff |= QTextDocument::FindWholeWords;
  const QString needle = FromUtf8(what);
  // A start outside the text is moved to its nearest end instead of failing.
  const int from = std::clamp(start, 0, p->Length());
  if (flags & FR_DOWN) {
    const QTextCursor found = p->Doc().find(needle, from, ff);
    if (found.isNull())
      return std::nullopt;
    return std::make_pair(found.selectionStart(), found.selectionEnd());
  }
  // Backwards: the last match that ends at or before start.
  std::optional<std::pair<int, int>> last;
  // Walks forward from the beginning and keeps the latest match that still ends by start. Stepping
  // one position past each match's start lets overlapping matches count: for "aa" in "aaa", start
  // 3 gives (1, 3) and start 2 gives (0, 2).
  for (int at = 0;;) {
    const QTextCursor found = p->Doc().find(needle, at, ff);
    if (found.isNull() || found.selectionEnd() > from)
      break;
    last = std::make_pair(found.selectionStart(), found.selectionEnd());
    at = found.selectionStart() + 1;
  }
  return last;
}

int RichEdit::ReplaceAll(std::string_view what, std::string_view with, unsigned flags) {
  RichEditPeer *p = PeerOf(*this);
  if (!p || what.empty())
    return 0;
  int count = 0;
  Runtime::Get().Sync([&] {
    // This cursor only holds the edit block open. Edit blocks belong to the document, so the
    // changes made through the other cursors in the loop join the same undo step.
    QTextCursor edit(&p->Doc());
    edit.beginEditBlock();
    int from = 0;
    const QString replacement = FromUtf8(with);
    while (auto hit = FindText(what, from, flags | FR_DOWN)) {
      QTextCursor c(&p->Doc());
      c.setPosition(hit->first);
      c.setPosition(hit->second, QTextCursor::KeepAnchor);
      c.insertText(replacement);
      // Continues behind the inserted text, so a replacement that contains the search text is not
      // matched again and the loop ends. Replacing "a" by "aa" in "aba" hits 0, continues at 2,
      // hits 3 and stops with a count of 2.
      from = hit->first + static_cast<int>(replacement.size());
      ++count;
    }
    edit.endEditBlock();
    if (count > 0)
      p->Doc().setModified(true);
  });
  return count;
}

CharFormat RichEdit::GetCharFormat(unsigned which) const {
  RichEditPeer *p = PeerOf(*this);
  if (!p)
    return {};
  // The format at the start of the document stands for the default one; if it has no properties,
  // the typing format is used.
  if (which == SCF_DEFAULT)
    return FormatOf(QTextCursor(&p->Doc()).charFormat().isEmpty()
                        ? p->Edit().currentCharFormat()
                        : QTextCursor(&p->Doc()).charFormat());
  const QTextCursor sel = p->Range(which != SCF_ALL);
  if (!sel.hasSelection())
    return FormatOf(p->Edit().currentCharFormat());
  const int s = sel.selectionStart(), e = sel.selectionEnd();
  QTextCursor c(&p->Doc());
  // A cursor's charFormat() describes the character before it, so s + 1 reads the first selected
  // character.
  c.setPosition(s + 1);
  CharFormat result = FormatOf(c.charFormat());
  std::uint32_t mask = result.mask;
  // Compares each run of equal format that overlaps s to e with the first character. A field that
  // differs once leaves the mask for good, while the values stay those of the first character. For
  // a selection 3 to 6 over a bold run 0 to 4 and an otherwise equal plain run 4 to 8, only
  // CFM_BOLD is dropped.
  for (QTextBlock b = p->Doc().findBlock(s); b.isValid() && b.position() < e; b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.position() + f.length() <= s || f.position() >= e)
        continue;
      mask &= Agreement(result, FormatOf(f.charFormat()));
    }
  result.mask = mask;
  return result;
}

bool RichEdit::SetCharFormat(const CharFormat &format, unsigned which) {
  RichEditPeer *p = PeerOf(*this);
  if (!p)
    return false;
  Runtime::Get().Sync([&] {
    const QTextCharFormat f = QFormatOf(format);
    const bool all = which == SCF_ALL || mode_ == TM_PLAINTEXT;
    if (!all) {
      // The selection, or the format typing will use: one undo step.
      p->Edit().mergeCurrentCharFormat(f);
      return;
    }
    QTextCursor c(&p->Doc());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.mergeCharFormat(f);
    // Lets text typed next take the format too, which matters in an empty document, where there
    // are no characters to format. With a selection the call would format that selection, which
    // the merge above has already done.
    if (!p->Cursor().hasSelection())
      p->Edit().mergeCurrentCharFormat(f);
    c.endEditBlock();
  });
  return true;
}

// Takes the values from the first selected paragraph and removes from the mask what a later one
// does not share. A paragraph that starts exactly at the selection's end is not compared.
ParaFormat RichEdit::GetParaFormat() const {
  RichEditPeer *p = PeerOf(*this);
  if (!p)
    return {};
  const QTextCursor c = p->Cursor();
  QTextBlock b = p->Doc().findBlock(c.selectionStart());
  ParaFormat result = ParaOf(b);
  for (b = b.next(); b.isValid() && b.position() < c.selectionEnd(); b = b.next()) {
    const ParaFormat other = ParaOf(b);
    if (other.alignment != result.alignment)
      result.mask &= ~PFM_ALIGNMENT;
    // The tab is derived from the numbering in ParaOf, so both bits go together.
    if (other.numbering != result.numbering)
      result.mask &= ~(PFM_NUMBERING | PFM_NUMBERINGTAB);
  }
  return result;
}

bool RichEdit::SetParaFormat(const ParaFormat &format) {
  RichEditPeer *p = PeerOf(*this);
  if (!p)
    return false;
  Runtime::Get().Sync([&] {
    const bool all = mode_ == TM_PLAINTEXT;
    QTextCursor c = p->Range(!all);
    c.beginEditBlock();
    // The changes below alter formats only, not characters, so these positions stay valid through
    // the loop.
    const int s = c.selectionStart(), e = c.selectionEnd();
    if (format.mask & PFM_ALIGNMENT) {
      QTextBlockFormat bf;
      bf.setAlignment(format.alignment == PFA_RIGHT    ? Qt::AlignRight
                      : format.alignment == PFA_CENTER ? Qt::AlignHCenter
                                                       : Qt::AlignLeft);
      c.mergeBlockFormat(bf);
    }
    if (format.mask & PFM_NUMBERING) {
      QTextList *list = nullptr;
      for (QTextBlock b = p->Doc().findBlock(s); b.isValid() && b.position() <= e; b = b.next()) {
        QTextCursor bc(b);
        if (format.numbering == PFN_BULLET) {
          // A paragraph already in a list stays there, and its list takes in the paragraphs that
          // follow.
          if (b.textList()) {
            list = b.textList();
            continue;
          }
          const QTextBlock prev = b.previous();
          // Joins the list of the paragraph just before the range, if there is one, so the bullets
          // continue; a new list is created only when there is none to join.
          if (!list && prev.isValid() && prev.textList())
            list = prev.textList();
          if (list)
            list->add(b);
          else
            list = bc.createList(QTextListFormat::ListDisc);
        } else if (QTextList *l = b.textList()) {
          l->remove(b);
          // Taking a paragraph out of a list leaves it with the list's indent as its own, so the
          // indent is set back to 0 to return the text to the margin.
          QTextBlockFormat bf = bc.blockFormat();
          bf.setIndent(0);
          bc.setBlockFormat(bf);
        }
        // length() includes the paragraph's separator, so this ends the loop after the paragraph
        // that holds the selection's end. For "abc" and "def" with selection 0 to 3, 0 + 4 > 3
        // stops after the first.
        if (b.position() + b.length() > e)
          break;
      }
    }
    c.endEditBlock();
  });
  return true;
}

// Translates messages into method calls; messages not listed go to Control. Pointers arrive as
// integers in wParam or lParam and must point to the type each case casts to.
std::optional<LResult> RichEdit::Respond(const Message &m) {
  switch (m.msg) {
  case EM_LIMITTEXT:
  case EM_EXLIMITTEXT:
    // The two messages carry the limit in different parameters.
    LimitText(static_cast<int>(m.msg == EM_LIMITTEXT ? m.wParam : m.lParam));
    return 0;
  case EM_GETLIMITTEXT:
    return limit_;
  case EM_GETMODIFY:
    return IsModified() ? 1 : 0;
  case EM_SETMODIFY:
    SetModified(m.wParam != 0);
    return 0;
  case EM_SETREADONLY:
    SetReadOnly(m.wParam != 0);
    return 1;
  case EM_SETSEL:
    // wParam is unsigned, so it goes through a signed type to keep a start of -1 negative.
    SetSelection(static_cast<int>(static_cast<std::intptr_t>(m.wParam)),
                 static_cast<int>(m.lParam));
    return 0;
  case EM_GETSEL: {
    const auto [s, e] = GetSelection();
    // Either pointer may be null; the pair is also returned packed into one value.
    if (m.wParam)
      *reinterpret_cast<unsigned *>(m.wParam) = static_cast<unsigned>(s);
    if (m.lParam)
      *reinterpret_cast<unsigned *>(m.lParam) = static_cast<unsigned>(e);
    return static_cast<LResult>(MakeLParam(s, e));
  }
  case EM_REPLACESEL:
    // A null pointer counts as empty text, so the message then just deletes the selection.
    ReplaceSel(m.lParam ? reinterpret_cast<const char *>(m.lParam) : "", m.wParam != 0);
    return 0;
  case EM_CANUNDO:
    return CanUndo() ? 1 : 0;
  case EM_CANREDO:
    return CanRedo() ? 1 : 0;
  case EM_UNDO:
    return Undo() ? 1 : 0;
  case EM_REDO:
    return Redo() ? 1 : 0;
  case EM_EMPTYUNDOBUFFER:
    EmptyUndoBuffer();
    return 0;
  case EM_SETTEXTMODE:
    // Here 0 means success, unlike most of the cases that report a result.
    return SetTextMode(static_cast<unsigned>(m.wParam)) ? 0 : 1;
  case EM_GETTEXTMODE:
    return static_cast<LResult>(mode_);
  // lParam points to a std::string with the whole data, not to a stream callback structure; wParam
  // holds the SF_ and SFF_ flags. EM_STREAMOUT fills such a string and answers its size in bytes.
  case EM_STREAMIN:
    if (!m.lParam)
      return 0;
    return StreamIn(*reinterpret_cast<const std::string *>(m.lParam),
                    static_cast<unsigned>(m.wParam))
               ? 1
               : 0;
  case EM_STREAMOUT: {
    if (!m.lParam)
      return 0;
    auto &out = *reinterpret_cast<std::string *>(m.lParam);
    out = StreamOut(static_cast<unsigned>(m.wParam));
    return static_cast<LResult>(out.size());
  }
  case EM_GETCHARFORMAT:
    if (m.lParam)
      *reinterpret_cast<CharFormat *>(m.lParam) = GetCharFormat(static_cast<unsigned>(m.wParam));
    return 0;
  case EM_SETCHARFORMAT:
    return m.lParam && SetCharFormat(*reinterpret_cast<const CharFormat *>(m.lParam),
                                     static_cast<unsigned>(m.wParam))
               ? 1
               : 0;
  case EM_GETPARAFORMAT:
    if (m.lParam)
      *reinterpret_cast<ParaFormat *>(m.lParam) = GetParaFormat();
    return 0;
  case EM_SETPARAFORMAT:
    return m.lParam && SetParaFormat(*reinterpret_cast<const ParaFormat *>(m.lParam)) ? 1 : 0;
  case EM_FORMATRANGE:
    if (!m.lParam)
      return 0;
    // The type needs its namespace here because inside the class FormatRange names the method.
    return FormatRange(*reinterpret_cast<const platform::FormatRange *>(m.lParam), m.wParam != 0);
  default:
    return Control::Respond(m);
  }
}

} // namespace platform
