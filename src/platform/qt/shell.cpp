/*
 * Hands documents, URLs and programs over to the desktop or the operating system, splits a command
 * line into arguments, and sounds the beep. Text comes in as UTF-8 and is turned into QString
 * before Qt sees it. OpenDocument and Beep fetch the Runtime first because it starts Qt on first
 * use, and both rely on a running application. The functions share no state of their own.
 */
#include "platform/shell.h"

#include "platform/qt/runtime.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

namespace {

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Without a colon indexOf gives -1, which the same test rejects. "mailto:x" passes, while
// "dir/a:b" fails on the slash and is treated as a path.
bool LooksLikeUrl(const QString &s) {
  const qsizetype colon = s.indexOf(':');
  // A scheme of two letters or more; "C:" is a drive, not a scheme.
  if (colon < 2)
    return false;
  for (qsizetype i = 0; i < colon; ++i)
    if (!s[i].isLetterOrNumber() && s[i] != '+' && s[i] != '-' && s[i] != '.')
      return false;
  return true;
}

} // namespace

bool OpenDocument(std::string_view pathOrUrl) {
  detail::Runtime::Get();
  const QString s = Q(pathOrUrl);
  if (s.isEmpty())
    return false;
  const QUrl url = LooksLikeUrl(s) ? QUrl(s) : QUrl::fromLocalFile(QFileInfo(s).absoluteFilePath());
  return url.isValid() && QDesktopServices::openUrl(url);
}

ProcessResult StartProcess(const ProcessSpec &spec) {
  ProcessResult result;
  if (spec.program.empty()) {
    result.error = "no program";
    return result;
  }
  QStringList args;
  for (const std::string &a : spec.arguments)
    args << Q(a);
  const QString program = Q(spec.program);
  const QString dir = Q(spec.workingDir);
  if (!spec.wait) {
    result.started = QProcess::startDetached(program, args, dir);
    if (!result.started)
      result.error = "cannot start " + spec.program;
    return result;
  }
  // The waiting branch blocks the calling thread without a time limit and runs no event loop, so
  // windows are not repainted until the program ends. Its output goes straight to this process's
  // own streams.
  QProcess process;
  if (!dir.isEmpty())
    process.setWorkingDirectory(dir);
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(program, args);
  if (!process.waitForStarted(-1)) {
    result.error = process.errorString().toStdString();
    return result;
  }
  result.started = true;
  process.waitForFinished(-1);
  // A crash leaves no usable exit code, so -1 stands for it; started stays true.
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return result;
}

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> args;
  std::string current;
  // Tells an empty argument from none: a lone pair of quotes sets it without adding a character,
  // and so yields an empty string.
  bool inArg = false;
  bool quoted = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inArg) {
        args.push_back(current);
        current.clear();
        inArg = false;
      }
      ++i;
      continue;
    }
    inArg = true;
    if (c == '\\') {
      std::size_t n = 0;
      while (i < text.size() && text[i] == '\\') {
        ++n;
        ++i;
      }
      // Backslashes are special only before a quote, where each pair becomes one. Three and a
      // quote give one backslash and a literal quote; two and a quote give one backslash, and the
      // quote is left for the next pass, where it opens or closes quoting.
      if (i < text.size() && text[i] == '"') {
        current.append(n / 2, '\\');
        if (n % 2) {
          current += '"';
          ++i;
        }
      } else {
        current.append(n, '\\');
      }
      continue;
    }
    if (c == '"') {
      // Inside quotes a doubled quote is one literal quote.
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        current += '"';
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    current += c;
    ++i;
  }
  if (inArg)
    args.push_back(current);
  return args;
}

void Beep() {
  detail::Runtime::Get();
  QApplication::beep();
}

} // namespace platform
