/*
 * Answers the program's questions with Qt dialogs: message boxes, files, folders, text, choices,
 * colours and fonts. Each Ask method turns its spec into a dialog, runs it through RunDialog and
 * turns the result back into the program's own types, with an empty optional when the user
 * cancels. RunDialog keeps the running dialogs on a stack, and the methods at the end use that
 * stack to press, fill in, read or photograph the innermost one from outside. Message boxes have a
 * list of their own in MessageBoxDialog and are looked up there.
 */
#include "platform/qt_prompter.h"

#include "platform/messages.h"
#include "platform/qt/fonts.h"
#include "platform/qt/message_box_dialog.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/window.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

using detail::Runtime;

// The stack of running dialogs, innermost last. A QPointer turns null when its dialog is
// destroyed, so an entry left behind does not dangle.
std::vector<QPointer<QDialog>> &OpenDialogs() {
  static std::vector<QPointer<QDialog>> dialogs;
  return dialogs;
}

// Dialogs want the top-level window as their parent, not the control that asked. Without an owner
// or peer the dialog gets no parent.
QWidget *OwnerWidget(Window *owner) {
  if (!owner || !owner->GetPeer())
    return nullptr;
  return owner->GetPeer()->Widget()->window();
}

// A string_view need not end in a zero, so its length is passed along.
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Drops dead entries from the end until a living dialog or an empty stack is left.
QDialog *InnermostDialog() {
  auto &open = OpenDialogs();
  while (!open.empty() && !open.back())
    open.pop_back();
  return open.empty() ? nullptr : open.back().data();
}

// Runs a Qt dialog as a loop of the system; true when accepted.
bool RunDialog(QDialog &dialog) {
  // The second function lets the system loop call the dialog off, which then ends as if the user
  // had cancelled. The entry is removed by value, not popped, so it goes even if it is no longer
  // the last one. The colour chooser opened from the font dialog is a case of two entries at once.
  OpenDialogs().push_back(&dialog);
  bool accepted = false;
  Runtime::Get().RunSystemLoop([&] { accepted = dialog.exec() == QDialog::Accepted; },
                               [&dialog] { dialog.reject(); });
  auto &open = OpenDialogs();
  open.erase(std::remove(open.begin(), open.end(), QPointer<QDialog>(&dialog)), open.end());
  return accepted;
}

QColor ToQColor(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
Colour FromQColor(const QColor &c) { return MakeColour(c.red(), c.green(), c.blue()); }

QFont ToQFont(const FontDescription &d) {
  QFont f;
  // The faces the program names are the Windows ones: the dialog lists their twins.
  if (!d.face.empty())
    f.setFamily(detail::MapFace(QString::fromStdString(d.face)));
  // A negative height is the character height in pixels and is taken as it is; zero keeps Qt's
  // default size.
  if (d.height < 0) {
    f.setPixelSize(-d.height);
  } else if (d.height > 0) {
    // A cell height includes the leading: scale the pixel size until the line height fits.
    f.setPixelSize(d.height);
    // For a cell height of 20 whose font comes out with a line of 27 pixels, the size becomes 20 *
    // 20 / 27 = 14.8, rounded to 15.
    const int line = QFontMetrics(f).height();
    if (line > 0)
      f.setPixelSize(
          std::max(1, static_cast<int>(std::lround(double(d.height) * d.height / line))));
  }
  // A weight of 0 means unspecified and counts as 400, the normal weight.
  f.setWeight(static_cast<QFont::Weight>(std::clamp(d.weight > 0 ? d.weight : 400, 1, 1000)));
  f.setItalic(d.italic);
  f.setUnderline(d.underline);
  f.setStrikeOut(d.strikeOut);
  return f;
}

FontDescription FromQFont(const QFont &f) {
  FontDescription d;
  d.face = f.family().toStdString();
  // The minus sign marks a character height, the form that ToQFont takes over without scaling.
  // pixelSize() is -1 for a font set in points, and then QFontInfo supplies the size in use.
  d.height = -(f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize());
  d.weight = static_cast<int>(f.weight());
  d.italic = f.italic();
  d.underline = f.underline();
  d.strikeOut = f.strikeOut();
  return d;
}

// OK, Abbrechen and, when help is given, Hilfe, below a picker widget.
QHBoxLayout *AddButtonRow(QDialog &box, QVBoxLayout *layout, const std::function<void()> &help) {
  auto *row = new QHBoxLayout;
  row->addStretch();
  auto *ok = new QPushButton(QStringLiteral("OK"));
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  auto *cancel = new QPushButton(QStringLiteral("Abbrechen"));
  QObject::connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);
  row->addWidget(ok);
  row->addWidget(cancel);
  if (help) {
    auto *button = new QPushButton(QStringLiteral("&Hilfe"));
    // The lambda holds a copy of help, since it runs long after this function has returned.
    QObject::connect(button, &QPushButton::clicked, &box,
                     [help] { Runtime::Get().Guarded([&] { help(); }); });
    row->addWidget(button);
  }
  layout->addLayout(row);
  // Handed back so that AskFont can put its colour button in front.
  return row;
}

// A case-blind pattern as written: "[fF][iI][tT][sS]" is "fits".
QString PlainPattern(const QString &pattern) {
  QString out;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    // Matches a bracket with exactly two characters inside and keeps the first. At "[fF]" it adds
    // "f" and moves i to the closing bracket, and the loop steps past it. Other text, "[f]"
    // included, is copied as it stands.
    if (pattern[i] == '[' && i + 3 < pattern.size() && pattern[i + 3] == ']') {
      out += pattern[i + 1];
      i += 3;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// The chosen type (1-based). The dialog names it by the text it shows, which lacks the hidden
// patterns: its place in the type list tells.
int ChosenType(const QFileDialog &dialog, const QStringList &filters) {
  // The combo box is found by the object name Qt gives it. No current entry (-1) yields type 1; if
  // the box is not found, the filter's text is looked up instead, again with 1 as the fallback.
  if (const auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
    return std::clamp(types->currentIndex() + 1, 1, std::max(1, static_cast<int>(filters.size())));
  return std::max(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
}

std::optional<FileDialogResult> RunFileDialog(Window *owner, const FileDialogSpec &spec,
                                              bool save) {
  QFileDialog dialog(OwnerWidget(owner));
  // Qt's own dialog everywhere: German like the rest of the program, whatever the desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The filters carry their patterns in a last bracket: the list shows the descriptions alone.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setWindowTitle(spec.title.empty()
                            ? (save ? QStringLiteral("Speichern unter") : QStringLiteral("Öffnen"))
                            : Q(spec.title));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The detail view's size, type and date columns take the width their texts need (Qt's fixed
  // widths cut the dates); the names take the rest.
  if (auto *details = dialog.findChild<QTreeView *>()) {
    // The tree view can be found here because the option set above makes the dialog build its own
    // widgets.
    QHeaderView *header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  dialog.resize(dialog.sizeHint().expandedTo(QSize(720, 440)));
  const bool mustExist = spec.flags & OFN_FILEMUSTEXIST;
  // Multiple selection applies to opening alone; a save dialog ignores the flag and yields one
  // name.
  if (!save && (spec.flags & OFN_ALLOWMULTISELECT))
    dialog.setFileMode(QFileDialog::ExistingFiles);
  else
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt asks before overwriting by default, so the question is switched off when the caller did not
  // request it.
  if (save && !(spec.flags & OFN_OVERWRITEPROMPT))
    dialog.setOption(QFileDialog::DontConfirmOverwrite);

  QStringList filters;
  for (const std::string &f : FileDialogFilters(spec.filter))
    filters << Q(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // The index counts from 1; 0 or one past the end selects the first filter.
    const int index =
        spec.filterIndex >= 1 && spec.filterIndex <= filters.size() ? spec.filterIndex : 1;
    dialog.selectNameFilter(filters[index - 1]);
  }
  dialog.setDirectory(Q(FileDialogStartFolder(spec)));
  // Just the file name is preset, as the folder is set above. A name with wildcards such as
  // "*.fit" is a pattern, not a file, and is left out.
  const QString name = QFileInfo(Q(spec.initialName)).fileName();
  if (!name.isEmpty() && !name.contains('*') && !name.contains('?'))
    dialog.selectFile(name);
  if (save) {
    // As the system's dialog does: a name typed without extension gets the chosen type's.
    const auto follow = [&dialog, &filters, &spec] {
      dialog.setDefaultSuffix(Q(SaveTypeExtension(spec, ChosenType(dialog, filters))));
      // On a change of type Qt puts the new type's first pattern in place of a typed extension:
      // a case-blind one ("[fF][iI][tT][sS]") is the extension it stands for.
      if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
        // For "m31.[fF][iI][tT][sS]" the suffix is everything after the dot; the text is cut back
        // to "m31." and "fits" is appended.
        const QString text = edit->text();
        const QString suffix = QFileInfo(text).suffix();
        if (suffix.contains('['))
          edit->setText(text.left(text.size() - suffix.size()) + PlainPattern(suffix));
      }
    };
    // Runs once for the type selected at the start, for which the signal below is not relied on.
    // The lambda refers to locals, which live until the dialog has finished.
    follow();
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
  } else if (!spec.defaultExt.empty()) {
    dialog.setDefaultSuffix(Q(spec.defaultExt));
  }

  if (!RunDialog(dialog))
    return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty())
    return std::nullopt;
  FileDialogResult result;
  // The folder is taken from the first file, and the names come without it, so a multiple
  // selection is taken to lie in one folder.
  result.folder = QFileInfo(files.front()).absolutePath().toStdString();
  for (const QString &f : files)
    result.names.push_back(QFileInfo(f).fileName().toStdString());
  result.filterIndex = ChosenType(dialog, filters);
  return result;
}

} // namespace

int QtPrompter::MessageBox(Window *owner, std::string_view text, std::string_view caption,
                           unsigned type) {
  detail::MessageBoxDialog box(owner, text, caption, type);
  return box.Run();
}

std::optional<FileDialogResult> QtPrompter::AskOpenFile(Window *owner, const FileDialogSpec &spec) {
  return RunFileDialog(owner, spec, false);
}

std::optional<FileDialogResult> QtPrompter::AskSaveFile(Window *owner, const FileDialogSpec &spec) {
  return RunFileDialog(owner, spec, true);
}

std::optional<std::string> QtPrompter::AskFolder(Window *owner, const FolderDialogSpec &spec) {
  QFileDialog dialog(OwnerWidget(owner));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowTitle(spec.title.empty() ? QStringLiteral("Ordner auswählen") : Q(spec.title));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // A file dialog spec is filled in merely so that folder and file dialogs find their start folder
  // by the same rule.
  FileDialogSpec start;
  start.initialDir = spec.initialDir;
  dialog.setDirectory(Q(FileDialogStartFolder(start)));
  if (!RunDialog(dialog) || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

// Accepting an empty line returns an empty string, which differs from the empty optional of a
// cancel.
std::optional<std::string> QtPrompter::AskText(Window *owner, std::string_view prompt,
                                               std::string_view caption, std::string_view text) {
  QInputDialog dialog(OwnerWidget(owner));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(Q(caption));
  dialog.setLabelText(Q(prompt));
  dialog.setTextValue(Q(text));
  if (!RunDialog(dialog))
    return std::nullopt;
  return dialog.textValue().toStdString();
}

std::optional<int> QtPrompter::AskChoice(Window *owner, std::string_view prompt,
                                         std::string_view caption,
                                         const std::vector<std::string> &choices) {
  if (choices.empty())
    return std::nullopt;
  QStringList items;
  for (const std::string &c : choices)
    items.push_back(Q(c));
  QInputDialog dialog(OwnerWidget(owner));
  dialog.setWindowTitle(Q(caption));
  dialog.setLabelText(Q(prompt));
  dialog.setComboBoxItems(items);
  dialog.setComboBoxEditable(false);
  dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
  if (!RunDialog(dialog))
    return std::nullopt;
  // The dialog returns text, so the index is that of the first choice with this text; two equal
  // choices both give the first one's place.
  const int index = static_cast<int>(items.indexOf(dialog.textValue()));
  return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

std::optional<Colour> QtPrompter::AskColour(Window *owner, ColourDialogSpec &spec) {
  // Qt keeps the custom colours for the whole program, not per dialog. They are loaded before the
  // picker is created and stored back below.
  for (int i = 0; i < 16; ++i)
    QColorDialog::setCustomColor(i, ToQColor(spec.custom[static_cast<std::size_t>(i)]));
  QDialog box(OwnerWidget(owner));
  box.setWindowTitle(QStringLiteral("Farbe"));
  auto *layout = new QVBoxLayout(&box);
  auto *picker = new QColorDialog(&box);
  // As a plain widget the picker sits inside box instead of opening its own window, which makes
  // room for the shared button row.
  picker->setWindowFlags(Qt::Widget);
  picker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
  if (spec.flags & CC_RGBINIT)
    picker->setCurrentColor(ToQColor(spec.initial));
  layout->addWidget(picker);
  AddButtonRow(box, layout, (spec.flags & CC_SHOWHELP) ? spec.help : nullptr);
  const bool accepted = RunDialog(box);
  // Copied before the check for cancel, so custom colours mixed in a cancelled dialog are still
  // kept.
  for (int i = 0; i < 16; ++i)
    spec.custom[static_cast<std::size_t>(i)] = FromQColor(QColorDialog::customColor(i));
  if (!accepted)
    return std::nullopt;
  return FromQColor(picker->currentColor());
}

std::optional<FontDialogResult> QtPrompter::AskFont(Window *owner, const FontDialogSpec &spec) {
  QDialog box(OwnerWidget(owner));
  box.setWindowTitle(QStringLiteral("Schriftart"));
  auto *layout = new QVBoxLayout(&box);
  auto *picker = new QFontDialog(&box);
  picker->setWindowFlags(Qt::Widget);
  picker->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  picker->setCurrentFont(ToQFont(spec.font));
  layout->addWidget(picker);
  QHBoxLayout *row = AddButtonRow(box, layout, (spec.flags & CF_SHOWHELP) ? spec.help : nullptr);
  // The button's lambda changes this local by reference. That works because clicks arrive while
  // RunDialog(box) runs further down.
  QColor colour = ToQColor(spec.colour);
  if (spec.flags & CF_EFFECTS) {
    auto *colourButton = new QPushButton(QStringLiteral("&Farbe..."));
    QObject::connect(colourButton, &QPushButton::clicked, &box, [&colour, &box] {
      QColorDialog chooser(colour, &box);
      chooser.setOption(QColorDialog::DontUseNativeDialog);
      if (RunDialog(chooser))
        colour = chooser.currentColor();
    });
    row->insertWidget(0, colourButton);
  }
  if (!RunDialog(box))
    return std::nullopt;
  FontDialogResult result{FromQFont(picker->currentFont()), spec.colour};
  if (spec.flags & CF_EFFECTS)
    result.colour = FromQColor(colour);
  else {
    // Without CF_EFFECTS the caller did not ask about effects, so underline, strikeout and colour
    // return as they came, whatever the picker shows.
    result.font.underline = spec.font.underline;
    result.font.strikeOut = spec.font.strikeOut;
  }
  return result;
}

bool QtPrompter::PressMessageBoxButton(int id) {
  detail::MessageBoxDialog *box = detail::MessageBoxDialog::Innermost();
  return box && box->Press(id);
}

// The stack of Qt dialogs is asked first and message boxes after it. Returns false when nothing is
// open to cancel.
bool QtPrompter::CancelOpenDialog() {
  if (QDialog *dialog = InnermostDialog()) {
    dialog->reject();
    return true;
  }
  if (detail::MessageBoxDialog *box = detail::MessageBoxDialog::Innermost()) {
    box->reject();
    return true;
  }
  return false;
}

// Looks at the stack alone: a message box has several possible answers and is pressed by id
// through PressMessageBoxButton.
bool QtPrompter::AcceptOpenDialog() {
  QDialog *dialog = InnermostDialog();
  if (!dialog)
    return false;
  dialog->accept();
  return true;
}

bool QtPrompter::ChooseFileType(int index) {
  auto *dialog = qobject_cast<QFileDialog *>(InnermostDialog());
  auto *types = dialog ? dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")) : nullptr;
  if (!types || index < 1 || index > types->count())
    return false;
  // What a click in the open list does.
  types->setCurrentIndex(index - 1);
  emit types->activated(index - 1);
  emit types->textActivated(types->itemText(index - 1));
  return true;
}

bool QtPrompter::TypeFileName(const std::string &text) {
  auto *dialog = qobject_cast<QFileDialog *>(InnermostDialog());
  auto *edit = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
  if (!edit)
    return false;
  edit->setText(Q(text));
  return true;
}

// Collects what the innermost dialog shows, or the message box if no other dialog runs: non-empty
// texts of labels and push buttons, and the entries of combo boxes whether or not they are dropped
// down.
std::optional<QtPrompter::DialogView> QtPrompter::ViewOpenDialog() {
  QDialog *dialog = InnermostDialog();
  if (!dialog)
    dialog = detail::MessageBoxDialog::Innermost();
  if (!dialog)
    return std::nullopt;
  DialogView view;
  view.title = dialog->windowTitle().toStdString();
  view.width = dialog->width();
  if (auto *files = qobject_cast<QFileDialog *>(dialog))
    view.folder = files->directory().absolutePath().toStdString();
  auto add = [&view](const QString &text) {
    if (!text.isEmpty())
      view.texts.push_back(text.toStdString());
  };
  for (QWidget *w : dialog->findChildren<QWidget *>()) {
    if (auto *label = qobject_cast<QLabel *>(w))
      add(label->text());
    else if (auto *button = qobject_cast<QPushButton *>(w))
      add(button->text());
    else if (auto *box = qobject_cast<QComboBox *>(w))
      for (int i = 0; i < box->count(); ++i)
        add(box->itemText(i));
  }
  return view;
}

// Returns false both when no dialog is on the stack and when the picture cannot be written. A
// message box is not on the stack and is not captured.
bool QtPrompter::SaveOpenDialogPng(const std::string &path) {
  QDialog *dialog = InnermostDialog();
  return dialog && dialog->grab().save(QString::fromStdString(path), "PNG");
}

} // namespace platform
