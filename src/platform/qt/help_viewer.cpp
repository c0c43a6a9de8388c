// The help window: HTML topics of a help book in a text browser.

#include "platform/help.h"

#include "platform/qt/runtime.h"
#include "platform/window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QTextStream>
#include <QUrl>

namespace platform {

namespace {

HelpSink *installedSink = nullptr;

class HelpViewer : public HelpSink {
public:
  bool Show(const HelpRequest &request) override {
    if (request.command == HELP_QUIT) {
      if (browser_)
        browser_->close();
      topic_.clear();
      return true;
    }
    const QString root = BookFolder(request.file);
    if (root.isEmpty())
      return false;
    QString file;
    switch (request.command) {
    case HELP_CONTEXT:
      file = TopicFile(root, static_cast<int>(request.context));
      break;
    case HELP_CONTEXTMENU:
    case HELP_WM_HELP:
      file = TopicFile(root, request.TableContext());
      break;
    case HELP_KEY:
      file = KeywordFile(root, QString::fromStdString(request.keyword));
      if (file.isEmpty())
        file = IndexFile(root); // the index when the keyword is unknown
      break;
    default:
      file = IndexFile(root);
      break;
    }
    if (file.isEmpty())
      return false;
    Display(file);
    return true;
  }

  std::string Topic() const { return topic_; }

private:
  static QString BookFolder(const std::string &name) {
    const QFileInfo given(QString::fromStdString(name));
    if (given.isDir())
      return given.absoluteFilePath();
    const QFileInfo stem(given.absolutePath() + "/" + given.completeBaseName());
    return stem.isDir() ? stem.absoluteFilePath() : QString();
  }

  static QString Existing(const QString &path) {
    return QFileInfo(path).isFile() ? path : QString();
  }

  static QString IndexFile(const QString &root) { return Existing(root + "/index.html"); }

  static QString TopicFile(const QString &root, int context) {
    return context ? Existing(root + "/" + QString::number(context) + ".html") : QString();
  }

  static QString KeywordFile(const QString &root, const QString &keyword) {
    QFile index(root + "/keywords.txt");
    if (keyword.isEmpty() || !index.open(QIODevice::ReadOnly | QIODevice::Text))
      return {};
    QTextStream in(&index);
    while (!in.atEnd()) {
      const QString line = in.readLine();
      const qsizetype eq = line.indexOf('=');
      if (eq > 0 && line.left(eq).trimmed().compare(keyword, Qt::CaseInsensitive) == 0) {
        const QString name = line.mid(eq + 1).trimmed();
        if (name.contains("..") || QDir::isAbsolutePath(name))
          continue; // topics stay inside the book
        return Existing(root + "/" + name);
      }
    }
    return {};
  }

  void Display(const QString &file) {
    if (!browser_) {
      browser_ = new QTextBrowser();
      browser_->setAttribute(Qt::WA_DeleteOnClose, false);
      browser_->setOpenExternalLinks(false);
      browser_->resize(640, 520);
    }
    browser_->setWindowTitle(QStringLiteral("Hilfe"));
    browser_->setSource(QUrl::fromLocalFile(file));
    browser_->show();
    browser_->raise();
    topic_ = file.toStdString();
  }

  QPointer<QTextBrowser> browser_;
  std::string topic_;
};

HelpViewer &Viewer() {
  static HelpViewer viewer;
  return viewer;
}

} // namespace

int HelpRequest::TableContext() const {
  for (const HelpTableEntry &e : table) {
    if (e.controlId == 0)
      break;
    if (e.controlId == controlId)
      return e.context;
  }
  return 0;
}

bool ShowHelp(HelpRequest request) {
  for (std::size_t i = 0; i < request.table.size(); ++i)
    if (request.table[i].controlId == 0) {
      request.table.resize(i);
      break;
    }
  if (request.command == HELP_CONTEXTMENU || request.command == HELP_WM_HELP) {
    const Window *w = Window::FromHandle(request.window);
    request.controlId = w ? w->GetId() : 0;
  }
  if (installedSink)
    return installedSink->Show(request);
  bool shown = false;
  detail::Runtime::Get().Sync([&] { shown = Viewer().Show(request); });
  return shown;
}

HelpSink *SetHelpSink(HelpSink *sink) {
  HelpSink *previous = installedSink;
  installedSink = sink;
  return previous;
}

std::string CurrentHelpTopic() { return Viewer().Topic(); }

} // namespace platform
