// The help window: the HTML pages of a help book in a text browser, with contents, index and
// search beside it, and the pop-up topics of controls in small windows of their own.

#include "platform/help.h"

#include "platform/qt/help_page.h"
#include "platform/qt/runtime.h"
#include "platform/regular_file.h"
#include "platform/window.h"

#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace platform {

namespace {

HelpSink *installedSink = nullptr;

// A book is made by hand and may be damaged: far above any real page, keyword list or picture,
// low enough that no file of it can take the program's memory.
constexpr std::size_t kMaxPageBytes = std::size_t{4} << 20;
constexpr std::size_t kMaxPictureBytes = std::size_t{16} << 20;
// The book as a whole, some twenty times the one the program ships: its folder is looked
// through up to kMaxBookEntries entries, its pages read up to kMaxBookPageBytes in all, its
// keyword lists up to kMaxBookListBytes and kMaxKeywords entries. What lies beyond is left out;
// the pages the program ships are read first.
constexpr int kMaxBookEntries = 100000;
constexpr std::size_t kMaxBookPageBytes = std::size_t{32} << 20;
constexpr std::size_t kMaxBookListBytes = std::size_t{16} << 20;
constexpr qsizetype kMaxKeywords = 250000;

// Titles, contents entries and keywords: more than a line would show is left off.
constexpr qsizetype kMaxEntryChars = 200;
constexpr int kMaxContentsEntries = 2000;

// Whether file lies inside the folder root (both absolute and clean).
bool Inside(const QString &root, const QString &file) { return file.startsWith(root + "/"); }

// The bytes of a file of the book: a regular file of at most maxBytes whose real place, links
// resolved, lies inside the book's real folder. A link out of the book, a device, a FIFO or a
// file too large is refused, without blocking. With goesOn given, a file of any size gives its
// first maxBytes, and goesOn tells whether it goes on beyond them.
std::optional<QByteArray> ReadBookFile(const QString &realRoot, const QString &file,
                                       std::size_t maxBytes, bool *goesOn = nullptr) {
  const QString real = QFileInfo(file).canonicalFilePath();
  if (realRoot.isEmpty() || real.isEmpty() || !Inside(realRoot, real))
    return std::nullopt;
  std::string bytes;
  // The real path holds no link: one planted in its place now is not followed.
  const std::string name = QFile::encodeName(real).toStdString();
  if ((goesOn ? ReadRegularFileStart(name, maxBytes, bytes, *goesOn, false)
              : ReadRegularFile(name, maxBytes, bytes, false)) != RegularFileRead::Ok)
    return std::nullopt;
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The text of a shipped page or a part of one. The document is given no file: on its own it
// reads a style sheet the page names from anywhere.
QString PlainText(const QString &html) {
  class TextOnly : public QTextDocument {
  protected:
    QVariant loadResource(int, const QUrl &) override { return QString(); }
  };
  TextOnly doc;
  doc.setHtml(html);
  return doc.toPlainText();
}

// Shows url in the browser. Asked for the page it shows, a browser keeps what it showed of it:
// read again when the book was read again since.
void ShowSource(QTextBrowser &browser, const QUrl &url, bool bookReread) {
  const bool same =
      browser.source().adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment);
  browser.setSource(url);
  if (same && bookReread)
    browser.reload();
}

// At most kMaxEntryChars of a title or entry.
QString Entry(const QString &text) { return text.left(kMaxEntryChars); }

// The first place at or after a given one where a mark stands (case ignored), -1 when none.
// The places asked for must never go back: a place found then answers every ask up to it, so
// each part of the text is looked through once, however many tags stay unclosed.
class NextMark {
public:
  NextMark(const QString &text, const QString &mark) : text_(text), mark_(mark) {}
  qsizetype From(qsizetype from) {
    if (found_ == -1 || found_ >= from)
      return found_;
    found_ = text_.indexOf(mark_, from, Qt::CaseInsensitive);
    return found_;
  }

private:
  const QString &text_;
  QString mark_;
  qsizetype found_ = -2; // -2: not looked yet
};

// One part of the contents page: a heading <h2 ...>text</h2> or a link
// <a href="file#place" ...>text</a>.
struct ContentsPart {
  QString html; // the text between the tags
  QString file; // empty for a heading
};

// The headings and links of the contents page in their order. A tag without its closing tag
// is no part; the scan is hand-written, linear in the length of the page.
std::vector<ContentsPart> ContentsParts(const QString &html) {
  NextMark heading(html, "<h2"), headingClose(html, "</h2>"), headingEnd(html, ">");
  NextMark link(html, "<a"), linkClose(html, "</a>"), linkEnd(html, ">"), quote(html, "\"");
  std::vector<ContentsPart> parts;
  const qsizetype size = html.size();
  for (qsizetype at = 0; parts.size() < static_cast<std::size_t>(kMaxContentsEntries);) {
    const qsizetype h = heading.From(at), a = link.From(at);
    if (h < 0 && a < 0)
      break;
    if (h >= 0 && (a < 0 || h < a)) {
      const qsizetype open = headingEnd.From(h + 3);
      const qsizetype close = open < 0 ? -1 : headingClose.From(open + 1);
      if (close < 0) {
        at = h + 1;
        continue;
      }
      parts.push_back({html.mid(open + 1, close - open - 1), {}});
      at = close + 5;
      continue;
    }
    // "<a", blanks, href=" and a file name that does not start with '#'.
    qsizetype p = a + 2;
    while (p < size && html[p].isSpace())
      ++p;
    const bool href =
        p > a + 2 && html.mid(p, 6).compare(QLatin1String("href=\""), Qt::CaseInsensitive) == 0;
    const qsizetype value = p + 6;
    const qsizetype end = href ? quote.From(value) : -1;
    if (end <= value || html[value] == '#') {
      at = a + 1;
      continue;
    }
    const qsizetype open = linkEnd.From(end + 1);
    const qsizetype close = open < 0 ? -1 : linkClose.From(open + 1);
    if (close < 0) {
      at = a + 1;
      continue;
    }
    QString file = html.mid(value, end - value);
    file.truncate(file.indexOf('#') < 0 ? file.size() : file.indexOf('#'));
    parts.push_back({html.mid(open + 1, close - open - 1), file});
    at = close + 4;
  }
  return parts;
}

// What the help window knows of one book: its pages with their titles, the keywords of every
// keywords.txt below it, and the anchors "cmd<id>" of menu commands on its pages. Only a file
// the program ships is used as written (see help_page.h); of any other page only what is shown
// is kept.
struct Book {
  struct Page {
    QString file;
    QString title;
    // A shipped page's HTML; of any other page the part shown (TextOfPage).
    QString source;
    bool shipped = false;
    bool goesOn = false; // a page not shipped goes on beyond the part shown
    QString text;        // plain text, lower case, made by the first search
    // What the text layout is given.
    QString Layout() const {
      return shipped ? source : detail::TextPageHtml(title, source, goesOn);
    }
  };
  QString root;
  QString realRoot; // root with its links resolved: what the files must lie in
  QList<Page> pages;
  QHash<QString, qsizetype> pageAt;         // file -> its place in pages
  QList<QPair<QString, QString>> keywords;  // (keyword as written, file#anchor), sorted by keyword
  QHash<QString, QString> keywordFiles;     // lower-case keyword -> file#anchor
  QHash<QString, QStringList> pageKeywords; // file -> the lower-case keywords leading there
  QHash<int, QString> commandAnchors;       // command id -> file#anchor
  QSet<QPair<QString, QString>> listed;     // the entries of keywords

  void Load(const QString &folder) {
    root = folder;
    realRoot = QFileInfo(folder).canonicalFilePath();
    pages.clear();
    pageAt.clear();
    keywords.clear();
    keywordFiles.clear();
    pageKeywords.clear();
    commandAnchors.clear();
    listed.clear();
    static const QRegularExpression anchorRe(R"re(<a\s+name="cmd(\d+)")re");
    // One walk through the folder, bounded by its entries however deep or wide it is.
    QStringList pageFiles, lists;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    for (int entries = 0; entries < kMaxBookEntries && it.hasNext(); ++entries) {
      const QFileInfo found(it.next());
      if (!found.isFile())
        continue;
      if (found.fileName().endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
        pageFiles << found.absoluteFilePath();
      else if (found.fileName().compare(QLatin1String("keywords.txt"), Qt::CaseInsensitive) == 0)
        lists << found.absoluteFilePath();
    }
    // The pages the program ships first: a book beyond the bounds still has them.
    pageFiles.sort();
    std::stable_partition(pageFiles.begin(), pageFiles.end(),
                          [&](const QString &file) { return ShippedSize(file) >= 0; });
    std::size_t left = kMaxBookPageBytes;
    for (const QString &file : pageFiles) {
      std::optional<Page> page = ReadPage(file, left);
      if (!page)
        continue;
      for (auto m = anchorRe.globalMatch(page->source); m.hasNext();) {
        const auto a = m.next();
        commandAnchors.insert(a.captured(1).toInt(), file + "#cmd" + a.captured(1));
      }
      pages.append(std::move(*page));
    }
    std::sort(pages.begin(), pages.end(),
              [](const Page &a, const Page &b) { return a.title.localeAwareCompare(b.title) < 0; });
    for (qsizetype i = 0; i < pages.size(); ++i)
      pageAt.insert(pages[i].file, i);
    // The lists of subfolders (the language reference) come first: a keyword that two lists
    // name is looked up in the deeper one, since keywords looked up from a text are its words.
    std::sort(lists.begin(), lists.end(), [](const QString &a, const QString &b) {
      const auto da = a.count('/'), db = b.count('/');
      return da != db ? da > db : a < b;
    });
    left = kMaxBookListBytes;
    for (const QString &list : lists)
      ReadKeywords(QFileInfo(list), left);
    std::stable_sort(keywords.begin(), keywords.end(), [](const auto &a, const auto &b) {
      return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
  }

  // The page of file, its bytes taken from left, what remains of the book's bound; none when it
  // is refused or nothing is left. A page that may be one the program ships is read whole and
  // hashed; of any other only the part shown is read and kept.
  std::optional<Page> ReadPage(const QString &file, std::size_t &left) const {
    const long long shippedSize = ShippedSize(file);
    const std::size_t most = std::min(
        std::max(static_cast<std::size_t>(std::max(shippedSize, 0LL)), detail::kMaxTextPageBytes),
        left);
    bool goesOn = false;
    const std::optional<QByteArray> bytes =
        most == 0 ? std::nullopt : ReadBookFile(realRoot, file, most, &goesOn);
    if (!bytes)
      return std::nullopt;
    left -= static_cast<std::size_t>(bytes->size());
    Page page;
    page.file = file;
    page.shipped = !goesOn && shippedSize == bytes->size() && Shipped(file, *bytes);
    const qsizetype shownBytes = static_cast<qsizetype>(detail::kMaxTextPageBytes);
    const QString html =
        page.shipped ? QString::fromUtf8(*bytes) : QString::fromUtf8(bytes->left(shownBytes));
    const qsizetype title = html.indexOf(QLatin1String("<title>"), 0, Qt::CaseInsensitive);
    const qsizetype titleEnd =
        title < 0 ? -1 : html.indexOf(QLatin1String("</title>"), title + 7, Qt::CaseInsensitive);
    page.title = Entry(titleEnd >= 0 ? html.mid(title + 7, titleEnd - title - 7).trimmed()
                                     : QFileInfo(file).baseName());
    if (page.shipped) {
      page.source = html;
    } else {
      page.source = detail::TextOfPage(html);
      page.goesOn = goesOn || bytes->size() > shownBytes || html.size() > detail::kMaxTextPageChars;
    }
    return page;
  }

  // The size of the file the program ships in file's place; -1 when it ships none there.
  long long ShippedSize(const QString &file) const {
    return Inside(root, file) ? detail::ShippedHelpFileSize(file.mid(root.size() + 1)) : -1;
  }

  // Lines "keyword=file.html" or "keyword=file.html#anchor", the file relative to the list's
  // own folder; a file outside the book or missing is left out. Every entry is in the index;
  // a lookup by keyword takes the first list's.
  // The list's bytes are taken from left, what remains of the book's bound.
  void ReadKeywords(const QFileInfo &list, std::size_t &left) {
    const std::optional<QByteArray> bytes =
        ReadBookFile(realRoot, list.absoluteFilePath(), std::min(kMaxPageBytes, left));
    if (!bytes)
      return;
    left -= static_cast<std::size_t>(bytes->size());
    const QString text = QString::fromUtf8(*bytes);
    const QString folder = list.absolutePath() + "/";
    QHash<QString, QString> files; // name as written -> page of the book, empty when none
    for (const QString &line : text.split('\n')) {
      if (keywords.size() >= kMaxKeywords)
        return;
      const qsizetype eq = line.indexOf('=');
      if (eq <= 0)
        continue;
      const QString keyword = line.left(eq).trimmed();
      QString name = line.mid(eq + 1).trimmed();
      QString anchor;
      if (const qsizetype hash = name.indexOf('#'); hash >= 0) {
        anchor = name.mid(hash + 1);
        name.truncate(hash);
      }
      if (keyword.isEmpty() || keyword.size() > kMaxEntryChars || name.isEmpty() ||
          QDir::isAbsolutePath(name))
        continue;
      auto known = files.constFind(name);
      if (known == files.constEnd()) {
        const QString file = QDir::cleanPath(folder + name);
        known = files.insert(name, Find(file) ? file : QString());
      }
      const QString &file = *known;
      if (file.isEmpty())
        continue;
      const QString target = anchor.isEmpty() ? file : file + "#" + anchor;
      const QString key = keyword.toLower();
      if (!keywordFiles.contains(key))
        keywordFiles.insert(key, target);
      if (listed.contains({keyword, target}))
        continue;
      listed.insert({keyword, target});
      keywords.append({keyword, target});
      pageKeywords[file].append(key);
    }
  }

  // Whether bytes are those of file (absolute and clean) in the book the program ships.
  bool Shipped(const QString &file, const QByteArray &bytes) const {
    return Inside(root, file) && detail::IsShippedHelpFile(file.mid(root.size() + 1), bytes);
  }

  // The page of the book read from file (absolute and clean); null when the book has none.
  const Page *Find(const QString &file) const {
    const auto at = pageAt.constFind(file);
    return at == pageAt.constEnd() ? nullptr : &pages[*at];
  }
};

// A small framed grey square in place of a picture that cannot be shown.
QImage MissingPicture() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor(160, 160, 160));
  for (int i = 2; i < 14; ++i)
    for (int j = 2; j < 14; ++j)
      image.setPixel(i, j, qRgb(235, 235, 235));
  return image;
}

// A page of a book with its pictures and style sheets: the pages come from the book as read,
// everything else only from the files the program ships. A resource refused is answered, not
// left unanswered: the document would read the file itself. A picture is answered with a
// picture, the placeholder when it is refused or not one: on an empty answer the text engine
// opens the named file on its own, from anywhere, a FIFO included.
class BookBrowser : public QTextBrowser {
public:
  explicit BookBrowser(const Book &book, QWidget *parent = nullptr)
      : QTextBrowser(parent), book_(book) {}

  QVariant loadResource(int type, const QUrl &name) override {
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    const QString file = url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
    if (type == QTextDocument::HtmlResource) {
      const Book::Page *page = book_.Find(file);
      return page ? page->Layout() : QString();
    }
    std::optional<QByteArray> bytes =
        file.isEmpty() ? std::nullopt : ReadBookFile(book_.realRoot, file, kMaxPictureBytes);
    if (bytes && !book_.Shipped(file, *bytes))
      bytes.reset();
    if (type == QTextDocument::StyleSheetResource)
      return bytes ? QString::fromUtf8(*bytes) : QString();
    if (type != QTextDocument::ImageResource)
      return bytes ? *bytes : QByteArray();
    QImage picture;
    if (bytes)
      picture.loadFromData(*bytes);
    return picture.isNull() ? MissingPicture() : picture;
  }

private:
  const Book &book_;
};

class PopupWindow : public BookBrowser {
public:
  explicit PopupWindow(const Book &book) : BookBrowser(book) {
    setWindowFlags(Qt::Popup);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setOpenLinks(false);
    setFrameShape(QFrame::Box);
  }

protected:
  void keyPressEvent(QKeyEvent *e) override {
    if (e->key() == Qt::Key_Escape)
      close();
    else
      BookBrowser::keyPressEvent(e);
  }
};

// The main help window: a toolbar, the three tabs and the page.
class HelpWindow : public QWidget {
public:
  explicit HelpWindow(Book &book) : book_(book) {
    setWindowTitle(QStringLiteral("Orvalis-Hilfe"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QHBoxLayout();
    back_ = Button(bar, QStringLiteral("Zurück"));
    forward_ = Button(bar, QStringLiteral("Vorwärts"));
    home_ = Button(bar, QStringLiteral("Inhalt"));
    bar->addStretch();
    layout->addLayout(bar);

    auto *split = new QSplitter(this);
    tabs_ = new QTabWidget(split);
    contents_ = new QTreeWidget();
    contents_->setHeaderHidden(true);
    tabs_->addTab(contents_, QStringLiteral("Inhalt"));

    auto *indexPage = new QWidget();
    auto *indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(2, 2, 2, 2);
    indexFilter_ = new QLineEdit();
    indexFilter_->setPlaceholderText(QStringLiteral("Stichwort eingeben"));
    index_ = new QListWidget();
    // One line each: no item is measured on its own, however long the list of a book.
    index_->setUniformItemSizes(true);
    indexLayout->addWidget(indexFilter_);
    indexLayout->addWidget(index_);
    tabs_->addTab(indexPage, QStringLiteral("Index"));

    auto *searchPage = new QWidget();
    auto *searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    auto *searchRow = new QHBoxLayout();
    searchText_ = new QLineEdit();
    searchText_->setPlaceholderText(QStringLiteral("Suchbegriffe"));
    auto *searchButton = new QPushButton(QStringLiteral("Suchen"));
    searchRow->addWidget(searchText_);
    searchRow->addWidget(searchButton);
    results_ = new QListWidget();
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(results_);
    tabs_->addTab(searchPage, QStringLiteral("Suchen"));

    browser_ = new BookBrowser(book_, split);
    browser_->setOpenLinks(false); // a link out of the book is not followed
    browser_->setOpenExternalLinks(false);
    split->addWidget(tabs_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 1);
    split->setSizes({290, 670});
    layout->addWidget(split);
    resize(960, 640);

    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(home_, &QToolButton::clicked, this, [this] { Open(book_.root + "/index.html"); });
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::FollowLink);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl &url) {
      topic_ = TopicOf(url);
      browser_->setExtraSelections({}); // marks belong to the page of the search
      const QString title = Entry(browser_->documentTitle());
      setWindowTitle(title.isEmpty() ? QStringLiteral("Orvalis-Hilfe")
                                     : QStringLiteral("Orvalis-Hilfe – ") + title);
    });
    connect(contents_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
      if (const QString file = item->data(0, Qt::UserRole).toString(); !file.isEmpty())
        Open(file);
    });
    connect(contents_, &QTreeWidget::itemClicked, contents_, &QTreeWidget::itemActivated);
    connect(indexFilter_, &QLineEdit::textChanged, this, &HelpWindow::FilterIndex);
    connect(indexFilter_, &QLineEdit::returnPressed, this, [this] {
      if (QListWidgetItem *item = index_->currentItem())
        Open(item->data(Qt::UserRole).toString());
    });
    connect(index_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { Open(item->data(Qt::UserRole).toString()); });
    connect(index_, &QListWidget::itemClicked, index_, &QListWidget::itemActivated);
    connect(searchButton, &QPushButton::clicked, this, &HelpWindow::Search);
    connect(searchText_, &QLineEdit::returnPressed, this, &HelpWindow::Search);
    connect(results_, &QListWidget::itemActivated, this, &HelpWindow::OpenResult);
    connect(results_, &QListWidget::itemClicked, results_, &QListWidget::itemActivated);
    // A click on the index's or the search's tab puts the caret into its field, since typing is
    // what the tab is for: a click on the bar leaves the focus where it was (often the page).
    connect(tabs_, &QTabWidget::tabBarClicked, this, [this](int tab) {
      if (tab == tabs_->currentIndex())
        FocusField(tab);
      else
        clickedTab_ = tab; // the bar switches after this, if the button was the left one
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
      if (std::exchange(clickedTab_, -1) == tab)
        FocusField(tab);
    });
    back_->setEnabled(false);
    forward_->setEnabled(false);
  }

  // The book's root folder; loads its lists when it differs from the one shown.
  const Book &Use(const QString &root) {
    if (book_.root != root) {
      book_.Load(root);
      FillContents();
      FillIndex();
      results_->clear();
    }
    return book_;
  }

  // A link of the page shown, as a click follows it: to a page of the book (or a place on the
  // page shown), never out of the book.
  bool FollowLink(const QUrl &link) {
    const QUrl url = browser_->source().resolved(link);
    const QString file = url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
    if (!book_.Find(file))
      return false;
    Open(url.hasFragment() ? file + "#" + url.fragment() : file);
    return true;
  }

  // A page of the book (absolute and clean, "#place" optional).
  void Open(const QString &fileAndAnchor, int tab = -1) {
    const qsizetype hash = fileAndAnchor.indexOf('#');
    QUrl url = QUrl::fromLocalFile(hash < 0 ? fileAndAnchor : fileAndAnchor.left(hash));
    if (hash >= 0)
      url.setFragment(fileAndAnchor.mid(hash + 1));
    ShowSource(*browser_, url, std::exchange(reread_, false));
    topic_ = TopicOf(url);
    if (tab >= 0)
      tabs_->setCurrentIndex(tab);
    const bool first = !isVisible();
    if (first)
      PlaceOnScreen();
    show();
    raise();
    // The window manager frames the window only now: keep the frame on the screen as well.
    if (first)
      QTimer::singleShot(0, this, [this] { PlaceOnScreen(); });
  }

  // Whether the window and its frame lie wholly in the free area of a screen.
  bool LiesOnScreen() const {
    const QScreen *s = screen();
    return isVisible() && s && s->availableGeometry().contains(frameGeometry());
  }

  // The full-text search as the user runs it; the titles found, best first.
  QStringList SearchFor(const QString &text) {
    searchText_->setText(text);
    tabs_->setCurrentIndex(2);
    Search();
    QStringList titles;
    for (int i = 0; i < results_->count(); ++i)
      if (!results_->item(i)->data(Qt::UserRole).toString().isEmpty())
        titles << results_->item(i)->text();
    return titles;
  }

  bool OpenResultAt(int row) {
    QListWidgetItem *item = results_->item(row);
    if (!item || item->data(Qt::UserRole).toString().isEmpty())
      return false;
    OpenResult(item);
    return true;
  }

  QString PageText() const { return browser_->toPlainText(); }

  QStringList Marked() const {
    QStringList texts;
    for (const QTextEdit::ExtraSelection &m : browser_->extraSelections())
      texts << m.cursor.selectedText();
    return texts;
  }

  // The book is read again at the next request (after the help was closed), and so is the page
  // shown then.
  void Forget() {
    book_ = Book();
    reread_ = true;
  }

  // Types text into the index's field and presses Enter, as a user looks a word up.
  bool OpenIndexEntry(const QString &text) {
    tabs_->setCurrentIndex(1);
    indexFilter_->setText(text);
    QListWidgetItem *item = index_->currentItem();
    if (!item || !item->text().startsWith(text.trimmed(), Qt::CaseInsensitive))
      return false;
    emit indexFilter_->returnPressed();
    return true;
  }

  void ShowKeyword(const QString &keyword) { indexFilter_->setText(keyword); }

  void ShowInIndex(const QString &keyword) {
    ShowKeyword(keyword);
    tabs_->setCurrentIndex(1);
  }

  QString IndexText() const { return indexFilter_->text(); }
  QString SearchText() const { return searchText_->text(); }

  // A click of the left button on the tab of that caption, as the mouse gives it to the bar.
  bool ClickTab(const QString &caption) {
    QTabBar *bar = tabs_->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
      if (bar->tabText(i) != caption)
        continue;
      const QPointF at = bar->tabRect(i).center();
      const QPointF global = bar->mapToGlobal(at);
      QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
      QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QCoreApplication::sendEvent(bar, &press);
      QCoreApplication::sendEvent(bar, &release);
      return true;
    }
    return false;
  }

  // Keys typing text, given to the widget of the window that has the focus.
  bool Type(const QString &text) {
    QWidget *target = focusWidget();
    if (!target)
      return false;
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(target, &press);
      QCoreApplication::sendEvent(target, &release);
    }
    return true;
  }

  std::string Topic() const { return isVisible() ? topic_ : std::string(); }

private:
  static std::string TopicOf(const QUrl &url) {
    const QString fragment = url.fragment();
    return (url.toLocalFile() + (fragment.isEmpty() ? QString() : "#" + fragment)).toStdString();
  }

  // Within the free area of the screen the window is on (or the one at the mouse), frame and
  // all; the first time centred there.
  void PlaceOnScreen() {
    const QScreen *s = isVisible() ? screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!s)
      s = QGuiApplication::primaryScreen();
    if (!s)
      return;
    const QRect area = s->availableGeometry();
    // Before the window manager has framed the window its frame is a guess.
    const bool framed = isVisible() && frameGeometry() != geometry();
    const QMargins frame = framed ? QMargins(geometry().left() - frameGeometry().left(),
                                             geometry().top() - frameGeometry().top(),
                                             frameGeometry().right() - geometry().right(),
                                             frameGeometry().bottom() - geometry().bottom())
                                  : QMargins(8, 32, 8, 8);
    const QSize room = area.size().shrunkBy(frame);
    if (width() > room.width() || height() > room.height())
      resize(size().boundedTo(room));
    const QSize outer = size().grownBy(frame);
    QPoint at = isVisible() ? frameGeometry().topLeft()
                            : area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    at.setX(std::clamp(at.x(), area.left(), area.left() + area.width() - outer.width()));
    at.setY(std::clamp(at.y(), area.top(), area.top() + area.height() - outer.height()));
    if (at != pos())
      move(at);
  }

  // The index's field, when tab is the index: its word selected, so that what is typed looks
  // up a new one.
  void FocusField(int tab) {
    QLineEdit *field = tab == 1 ? indexFilter_ : tab == 2 ? searchText_ : nullptr;
    if (!field)
      return;
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
  }

  static QToolButton *Button(QHBoxLayout *bar, const QString &text) {
    auto *b = new QToolButton();
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
  }

  // The contents tab follows index.html: its headings become branches, its links leaves.
  void FillContents() {
    contents_->clear();
    const Book::Page *index = book_.Find(book_.root + "/index.html");
    if (!index)
      return;
    QTreeWidgetItem *branch = nullptr;
    // An entry's text: what a line of the tree shows of it; of a contents page not shipped,
    // as written.
    auto text = [&](const QString &html) {
      const QString part = html.left(kMaxEntryChars * 8);
      return Entry((index->shipped ? PlainText(part) : part).simplified());
    };
    for (const ContentsPart &part : ContentsParts(index->source)) {
      if (part.file.isEmpty()) {
        if (part.html.isEmpty())
          continue;
        branch = new QTreeWidgetItem(contents_, {text(part.html)});
        branch->setExpanded(true);
        continue;
      }
      const QString file = QDir::cleanPath(book_.root + "/" + part.file);
      if (!book_.Find(file))
        continue;
      auto *leaf = branch ? new QTreeWidgetItem(branch, {text(part.html)})
                          : new QTreeWidgetItem(contents_, {text(part.html)});
      leaf->setData(0, Qt::UserRole, file);
    }
    contents_->expandAll();
  }

  // The items go in at once: one at a time, the list takes time growing with the square of its
  // length.
  void FillIndex() {
    index_->clear();
    QStringList shown;
    shown.reserve(book_.keywords.size());
    for (const auto &entry : book_.keywords)
      shown << entry.first;
    index_->addItems(shown);
    for (int i = 0; i < index_->count(); ++i)
      index_->item(i)->setData(Qt::UserRole, book_.keywords[i].second);
  }

  void FilterIndex(const QString &text) {
    for (int i = 0; i < index_->count(); ++i) {
      QListWidgetItem *item = index_->item(i);
      if (item->text().startsWith(text.trimmed(), Qt::CaseInsensitive)) {
        index_->setCurrentItem(item);
        index_->scrollToItem(item, QAbstractItemView::PositionAtTop);
        return;
      }
    }
  }

  static QStringList SearchWords(const QString &text) {
    return text.toLower().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  }

  static QRegularExpression WholeWord(const QString &word) {
    return QRegularExpression("(?<!\\w)" + QRegularExpression::escape(word) + "(?!\\w)",
                              QRegularExpression::UseUnicodePropertiesOption);
  }

  // How well a page answers one word, by where the word stands: in the title, as a keyword
  // leading to the page, in the text (more often counts a little more). 0: not on the page.
  static int Rank(const QString &word, const QString &title, const QStringList &keywords,
                  const QString &text) {
    const QRegularExpression whole = WholeWord(word);
    int rank = 0;
    if (title.contains(whole))
      rank += 400;
    else if (title.contains(word))
      rank += 200;
    if (keywords.contains(word))
      rank += 300;
    else if (std::any_of(keywords.begin(), keywords.end(),
                         [&](const QString &k) { return k.contains(word); }))
      rank += 100;
    if (const qsizetype n = text.count(word); n > 0)
      rank += 10 + static_cast<int>(std::min<qsizetype>(n, 50));
    return rank;
  }

  // Pages holding every word of the search text, best first.
  void Search() {
    results_->clear();
    const QStringList words = SearchWords(searchText_->text());
    if (words.isEmpty())
      return;
    struct Found {
      int rank;
      const Book::Page *page;
    };
    std::vector<Found> found;
    for (Book::Page &page : book_.pages) {
      if (page.text.isEmpty())
        page.text = (page.shipped ? PlainText(page.source) : page.source).toLower();
      const QString title = page.title.toLower();
      const QStringList keywords = book_.pageKeywords.value(page.file);
      int total = 0;
      for (const QString &w : words) {
        const int rank = Rank(w, title, keywords, page.text);
        if (rank == 0) {
          total = 0;
          break;
        }
        total += rank;
      }
      if (total > 0)
        found.push_back({total, &page});
    }
    // The pages are in title order: equal ranks stay so.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.rank > b.rank; });
    for (const Found &f : found) {
      auto *item = new QListWidgetItem(f.page->title, results_);
      item->setData(Qt::UserRole, f.page->file);
    }
    if (results_->count() == 0)
      new QListWidgetItem(QStringLiteral("Keine Seite gefunden."), results_);
    else
      results_->setCurrentRow(0);
  }

  // A search result opens with the words searched for marked, the first in view.
  void OpenResult(QListWidgetItem *item) {
    const QString file = item->data(Qt::UserRole).toString();
    if (file.isEmpty())
      return;
    // A word that is a keyword of the page opens it at the keyword's place.
    const QStringList words = SearchWords(searchText_->text());
    QString place;
    for (const QString &w : words)
      if (const QString target = book_.keywordFiles.value(w);
          place.isEmpty() && target.startsWith(file + "#"))
        place = target;
    Open(place.isEmpty() ? file : place);
    QList<QTextEdit::ExtraSelection> marks;
    QTextCursor first;
    for (const QString &w : words) {
      QTextDocument *doc = browser_->document();
      for (QTextCursor c = doc->find(w); !c.isNull(); c = doc->find(w, c)) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = c;
        mark.format.setBackground(QColor(255, 230, 80));
        marks.append(mark);
        if (first.isNull() || c.position() < first.position())
          first = c;
      }
    }
    browser_->setExtraSelections(marks);
    if (place.isEmpty() && !first.isNull()) {
      first.clearSelection();
      browser_->setTextCursor(first);
      browser_->ensureCursorVisible();
    }
  }

  Book &book_;
  QTabWidget *tabs_ = nullptr;
  QTreeWidget *contents_ = nullptr;
  QLineEdit *indexFilter_ = nullptr;
  QListWidget *index_ = nullptr;
  QLineEdit *searchText_ = nullptr;
  QListWidget *results_ = nullptr;
  BookBrowser *browser_ = nullptr;
  bool reread_ = false; // the book was read again since the page shown was
  int clickedTab_ = -1; // a tab clicked that is not yet the current one
  QToolButton *back_ = nullptr, *forward_ = nullptr, *home_ = nullptr;
  std::string topic_;
};

class HelpViewer : public HelpSink {
public:
  bool Show(const HelpRequest &request) override {
    if (request.command == HELP_QUIT) {
      if (window_) {
        window_->close();
        window_->Forget();
      }
      if (popup_)
        popup_->close();
      topic_.clear();
      return true;
    }
    const QString root = QString::fromStdString(HelpBookFolder(request.file));
    if (root.isEmpty())
      return false;
    const Book &book = Main().Use(root);
    switch (request.command) {
    case HELP_CONTEXT: {
      QString file = TopicFile(book, static_cast<int>(request.context));
      // The control's row, where the page marks it.
      const QString place = "ctx" + QString::number(request.place);
      if (const Book::Page *page = request.place != 0 ? book.Find(file) : nullptr;
          page && page->source.contains("name=\"" + place + "\""))
        file += "#" + place;
      return OpenPage(file);
    }
    case HELP_CONTEXTMENU:
    case HELP_WM_HELP:
      return ShowPopup(TopicFile(book, request.TableContext()));
    case HELP_KEY: {
      const QString keyword = QString::fromStdString(request.keyword).trimmed();
      const QString file = book.keywordFiles.value(keyword.toLower());
      if (!file.isEmpty()) {
        if (!OpenPage(file))
          return false;
        window_->ShowKeyword(keyword); // the index field tells what was looked up
        return true;
      }
      // Unknown: the index at the nearest keyword.
      if (!OpenPage(root + "/index.html", 1))
        return false;
      window_->ShowInIndex(keyword);
      return true;
    }
    case HELP_FINDER:
      return OpenPage(root + "/index.html", 1);
    default: // HELP_CONTENTS and every other command: the contents
      return OpenPage(root + "/index.html", 0);
    }
  }

  std::string Topic() const {
    if (popup_ && popup_->isVisible())
      return popupTopic_;
    return window_ ? window_->Topic() : topic_;
  }

  HelpWindow *Shown() const { return window_ && window_->isVisible() ? window_.data() : nullptr; }

  QString ShownText() const {
    if (popup_ && popup_->isVisible())
      return popup_->toPlainText();
    return Shown() ? window_->PageText() : QString();
  }

  bool SavePicture(const std::string &png) {
    QWidget *shown = popup_ && popup_->isVisible()     ? static_cast<QWidget *>(popup_)
                     : window_ && window_->isVisible() ? static_cast<QWidget *>(window_)
                                                       : nullptr;
    return shown && shown->grab().save(QString::fromStdString(png), "PNG");
  }

private:
  HelpWindow &Main() {
    if (!window_)
      window_ = new HelpWindow(book_);
    return *window_;
  }

  // The page of a context id; a menu command without a page of its own is looked up among
  // the command anchors of the menu pages.
  static QString TopicFile(const Book &book, int context) {
    if (context == 0)
      return {};
    const QString file = book.root + "/" + QString::number(context) + ".html";
    if (book.Find(file))
      return file;
    return book.commandAnchors.value(context);
  }

  bool OpenPage(const QString &file, int tab = -1) {
    const QString path = file.left(file.indexOf('#') < 0 ? file.size() : file.indexOf('#'));
    if (file.isEmpty() || !book_.Find(path))
      return false;
    if (popup_)
      popup_->close();
    Main().Open(file, tab);
    topic_ = file.toStdString();
    return true;
  }

  // A control's topic in a small window at the mouse.
  bool ShowPopup(const QString &file) {
    if (file.isEmpty() || !book_.Find(file))
      return false;
    if (!popup_)
      popup_ = new PopupWindow(book_);
    // Read again each time: the book may have been read again since.
    ShowSource(*popup_, QUrl::fromLocalFile(file), true);
    // Named after its topic, so that it can be told from the program's other windows.
    popup_->setWindowTitle(QStringLiteral("Kurzhilfe: ") + Entry(popup_->documentTitle()));
    // The height is measured in the window's own layout of the text, once it is shown at its
    // width: a layout made elsewhere breaks the lines differently and cuts the last ones off.
    const int width = 380, most = 400;
    const QPoint mouse = QCursor::pos() + QPoint(12, 16);
    auto place = [&](int height) {
      QPoint at = mouse;
      if (const QScreen *screen = QGuiApplication::screenAt(mouse)) {
        const QRect area = screen->availableGeometry();
        at.setX(std::min(at.x(), area.right() - width));
        at.setY(std::min(at.y(), area.bottom() - height));
      }
      popup_->setGeometry(QRect(at, QSize(width, height)));
    };
    popup_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    place(most);
    popup_->show();
    const int frame = 2 * popup_->frameWidth();
    const int needed = static_cast<int>(std::ceil(popup_->document()->size().height())) + frame;
    if (needed > most) // only a long text scrolls
      popup_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    place(std::min(most, needed));
    popupTopic_ = file.toStdString();
    return true;
  }

  Book book_; // of the help window and the pop-up alike
  QPointer<HelpWindow> window_;
  QPointer<PopupWindow> popup_;
  std::string topic_;
  std::string popupTopic_;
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

std::string HelpBookFolder(const std::string &name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path given = fs::absolute(fs::path(name), ec).lexically_normal();
  // A folder named with a final '/': the book's pages are known by paths without it.
  if (!given.has_filename() && given.has_relative_path())
    given = given.parent_path();
  if (ec || given.extension() == ".hlp")
    return {}; // no old help system on this platform
  if (fs::is_directory(given, ec))
    return given.string();
  fs::path stem = given;
  stem.replace_extension();
  if (fs::is_directory(stem, ec))
    return stem.string();
  if (fs::is_regular_file(given.parent_path() / "index.html", ec))
    return given.parent_path().string();
  return {};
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

std::string CurrentHelpTopic() {
  std::string topic;
  detail::Runtime::Get().Sync([&] { topic = Viewer().Topic(); });
  return topic;
}

std::vector<std::string> SearchHelp(const std::string &text) {
  std::vector<std::string> titles;
  detail::Runtime::Get().Sync([&] {
    if (HelpWindow *w = Viewer().Shown())
      for (const QString &t : w->SearchFor(QString::fromStdString(text)))
        titles.push_back(t.toStdString());
  });
  return titles;
}

bool ClickHelpTab(const std::string &caption) {
  bool clicked = false;
  detail::Runtime::Get().Sync([&] {
    if (HelpWindow *w = Viewer().Shown())
      clicked = w->ClickTab(QString::fromStdString(caption));
  });
  return clicked;
}

bool TypeIntoHelpWindow(const std::string &text) {
  bool typed = false;
  detail::Runtime::Get().Sync([&] {
    if (HelpWindow *w = Viewer().Shown())
      typed = w->Type(QString::fromStdString(text));
  });
  return typed;
}

namespace {

std::string ShownFieldText(QString (HelpWindow::*field)() const) {
  std::string text;
  detail::Runtime::Get().Sync([&] {
    if (HelpWindow *w = Viewer().Shown())
      text = (w->*field)().toStdString();
  });
  return text;
}

} // namespace

std::string HelpIndexText() { return ShownFieldText(&HelpWindow::IndexText); }

std::string HelpSearchText() { return ShownFieldText(&HelpWindow::SearchText); }

bool OpenHelpIndexEntry(const std::string &typed) {
  bool opened = false;
  detail::Runtime::Get().Sync([&] {
    if (HelpWindow *w = Viewer().Shown())
      opened = w->OpenIndexEntry(QString::fromStdString(typed));
  });
  return opened;
}

bool FollowHelpLink(const std::string &href) {
  bool followed = false;
  detail::Runtime::Get().Sync([&] {
    if (HelpWindow *w = Viewer().Shown())
      followed = w->FollowLink(QUrl(QString::fromStdString(href)));
  });
  return followed;
}

bool OpenHelpSearchResult(int row) {
  bool opened = false;
  detail::Runtime::Get().Sync([&] {
    if (HelpWindow *w = Viewer().Shown())
      opened = w->OpenResultAt(row);
  });
  return opened;
}

std::vector<std::string> MarkedHelpText() {
  std::vector<std::string> texts;
  detail::Runtime::Get().Sync([&] {
    if (HelpWindow *w = Viewer().Shown())
      for (const QString &t : w->Marked())
        texts.push_back(t.toStdString());
  });
  return texts;
}

std::string ShownHelpText() {
  std::string text;
  detail::Runtime::Get().Sync([&] { text = Viewer().ShownText().toStdString(); });
  return text;
}

bool HelpWindowLiesOnScreen() {
  bool inside = false;
  detail::Runtime::Get().Sync([&] {
    if (HelpWindow *w = Viewer().Shown())
      inside = w->LiesOnScreen();
  });
  return inside;
}

bool SaveHelpWindowPicture(const std::string &pngFile) {
  bool saved = false;
  detail::Runtime::Get().Sync([&] { saved = Viewer().SavePicture(pngFile); });
  return saved;
}

} // namespace platform
