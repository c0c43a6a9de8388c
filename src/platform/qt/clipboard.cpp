/*
 * Offers numbered clipboard formats over a store keyed by MIME type, which is either the desktop's
 * clipboard through Qt or a map inside the process. A format number is first turned into a MIME
 * string, so CF_TEXT and CF_UNICODETEXT share one entry, as do CF_BITMAP and CF_DIB. Changes
 * gather in pending_ after Open and reach the active store as one write in Close. Until the first
 * change, reads go to the store; after it, pending_ alone answers. Setting and getting data need
 * an open clipboard, while asking for a format's availability does not.
 */
#include "platform/clipboard.h"

#include "platform/qt/runtime.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

constexpr ClipFormat kFirstPrivate = 0xC000;
constexpr char kText[] = "text/plain";
constexpr char kPng[] = "image/png";
constexpr char kSvg[] = "image/svg+xml";

std::string Lower(std::string_view s) {
  std::string r(s);
  // The cast to unsigned char is needed because std::tolower is undefined for the negative values
  // that bytes above 0x7F have where char is signed.
  for (char &c : r)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

QByteArray ToQBytes(const Bytes &b) {
  return QByteArray(reinterpret_cast<const char *>(b.data()), static_cast<qsizetype>(b.size()));
}

Bytes FromQBytes(const QByteArray &a) { return Bytes(a.begin(), a.end()); }

} // namespace

using MimeMap = std::map<std::string, Bytes>;

// Write replaces the whole contents, so a caller that means to add something must pass the old
// entries along with the new.
class Clipboard::Store {
public:
  virtual ~Store() = default;
  virtual MimeMap ReadAll() const = 0;
  virtual std::optional<Bytes> Read(const std::string &mime) const = 0;
  virtual bool Has(const std::string &mime) const = 0;
  virtual void Write(const MimeMap &data) = 0;
};

namespace {

class ProcessStore : public Clipboard::Store {
public:
  MimeMap ReadAll() const override { return data_; }
  std::optional<Bytes> Read(const std::string &mime) const override {
    auto it = data_.find(mime);
    return it == data_.end() ? std::nullopt : std::optional<Bytes>(it->second);
  }
  bool Has(const std::string &mime) const override { return data_.count(mime) != 0; }
  void Write(const MimeMap &data) override { data_ = data; }

private:
  MimeMap data_;
};

class SystemStore : public Clipboard::Store {
public:
  MimeMap ReadAll() const override {
    MimeMap all;
    const QMimeData *md = Mime();
    if (!md)
      return all;
    for (const QString &f : md->formats())
      all[f.toStdString()] = FromQBytes(md->data(f));
    // Replaces the raw text/plain bytes copied by the loop with Qt's decoded text as UTF-8, which
    // is also what Read returns for kText.
    if (md->hasText())
      all[kText] = FromQBytes(md->text().toUtf8());
    return all;
  }

  std::optional<Bytes> Read(const std::string &mime) const override {
    const QMimeData *md = Mime();
    if (!md)
      return std::nullopt;
    if (mime == kText)
      return md->hasText() ? std::optional<Bytes>(FromQBytes(md->text().toUtf8())) : std::nullopt;
    const QString m = QString::fromStdString(mime);
    if (md->hasFormat(m))
      return FromQBytes(md->data(m));
    if (mime == kPng && md->hasImage()) {
      // Another program's picture: hand it on as PNG.
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      qvariant_cast<QImage>(md->imageData()).save(&buffer, "PNG");
      return FromQBytes(png);
    }
    return std::nullopt;
  }

  bool Has(const std::string &mime) const override {
    const QMimeData *md = Mime();
    if (!md)
      return false;
    if (mime == kText)
      return md->hasText();
    // Matches the conversion in Read: a picture offered without PNG bytes still counts as PNG.
    if (mime == kPng && md->hasImage())
      return true;
    return md->hasFormat(QString::fromStdString(mime));
  }

  void Write(const MimeMap &data) override {
    auto *md = new QMimeData;
    for (const auto &[mime, bytes] : data) {
      if (mime == kText)
        md->setText(QString::fromUtf8(ToQBytes(bytes)));
      else
        md->setData(QString::fromStdString(mime), ToQBytes(bytes));
    }
    // The clipboard takes ownership of md. An empty map still sets an empty object, which is how
    // Empty followed by Close clears the desktop's clipboard.
    QGuiApplication::clipboard()->setMimeData(md);
  }

private:
  static const QMimeData *Mime() { return QGuiApplication::clipboard()->mimeData(); }
};

} // namespace

Clipboard::Clipboard()
    : systemStore_(std::make_unique<SystemStore>()),
      processStore_(std::make_unique<ProcessStore>()) {
  detail::Runtime::Get();
  inProcess_ = QGuiApplication::clipboard() == nullptr;
}

Clipboard::~Clipboard() = default;

Clipboard &Clipboard::Get() {
  // Made on first use and never deleted, so it outlives the destructors of other static objects at
  // exit.
  static Clipboard *clipboard = new Clipboard;
  return *clipboard;
}

Clipboard::Store &Clipboard::ActiveStore() const {
  return inProcess_ ? *processStore_ : *systemStore_;
}

void Clipboard::UseInProcessStore(bool inProcess) {
  // Without a Qt clipboard the request for the system store is overruled, since SystemStore needs
  // one for each of its calls.
  inProcess_ = inProcess || QGuiApplication::clipboard() == nullptr;
}

// Finds a name without regard to case and keeps the spelling registered first. The number is
// 0xC000 plus the position in names_, so the third distinct name gets 0xC002 and entries must not
// move or go away.
ClipFormat Clipboard::RegisterFormat(std::string_view name) {
  if (name.empty())
    return 0;
  const std::string key = Lower(name);
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (Lower(names_[i]) == key)
      return kFirstPrivate + static_cast<ClipFormat>(i);
  // With 0x3FFF names stored the highest index is 0x3FFE, which keeps the last number at 0xFFFE.
  if (names_.size() >= 0x3FFF)
    return 0;
  names_.emplace_back(name);
  return kFirstPrivate + static_cast<ClipFormat>(names_.size() - 1);
}

// An unregistered number gives an empty name; MimeType passes that on as an empty type, which its
// callers treat as failure.
std::string Clipboard::FormatName(ClipFormat format) const {
  if (format < kFirstPrivate || format - kFirstPrivate >= names_.size())
    return {};
  return names_[format - kFirstPrivate];
}

std::string Clipboard::MimeType(ClipFormat format) const {
  switch (format) {
  case CF_TEXT:
  case CF_UNICODETEXT:
    return kText;
  case CF_BITMAP:
  case CF_DIB:
    return kPng;
  case CF_ENHMETAFILE:
    return kSvg;
  default:
    break;
  }
  const std::string name = FormatName(format);
  if (name.empty())
    return {};
  // The type is the name itself ("Brelix-Array"), as other programs of the family offer it on
  // the desktop. Characters a type should not hold are escaped; so is '/', so that no private
  // name can pass for a standard type such as text/plain.
  std::string mime;
  static const char hex[] = "0123456789abcdef";
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '+') {
      mime += c;
    } else {
      // High four bits first: '/' is 0x2F and becomes "%2f". '%' itself is escaped as well, so two
      // different names cannot end up as the same type.
      mime += '%';
      mime += hex[u >> 4];
      mime += hex[u & 15];
    }
  }
  return mime;
}

// Does not nest: a second Open fails until Close. Starting with dirty_ false means that the store
// is read directly until something changes.
bool Clipboard::Open(Window *) {
  if (open_)
    return false;
  open_ = true;
  dirty_ = false;
  emptied_ = false;
  pending_.clear();
  return true;
}

bool Clipboard::Close() {
  if (!open_)
    return false;
  // A session that only read writes nothing back. pending_ is passed by reference, so it is
  // cleared only after Sync has returned.
  if (dirty_)
    detail::Runtime::Get().Sync([&] { ActiveStore().Write(pending_); });
  open_ = false;
  dirty_ = false;
  pending_.clear();
  return true;
}

// Setting dirty_ with nothing pending keeps a following SetData from fetching the old contents,
// and makes Close write even if no data follows.
bool Clipboard::Empty() {
  if (!open_)
    return false;
  pending_.clear();
  emptied_ = true;
  dirty_ = true;
  return true;
}

bool Clipboard::SetData(ClipFormat format, std::span<const std::uint8_t> bytes) {
  if (!open_ || MimeType(format).empty())
    return false;
  return SetData(format, Bytes(bytes.begin(), bytes.end()));
}

bool Clipboard::SetData(ClipFormat format, Bytes &&data) {
  const std::string mime = MimeType(format);
  if (!open_ || mime.empty())
    return false;
  // Close replaces the store's contents, so the first change made without Empty has to load the
  // present entries or they would be lost.
  if (!dirty_) {
    pending_ = ActiveStore().ReadAll(); // added to what is there
    dirty_ = true;
  }
  // All trailing zeros go: "abc" followed by three zeros is stored as 3 bytes. A buffer of zeros
  // alone leaves an empty entry that still counts as available.
  if (mime == kText)
    while (!data.empty() && data.back() == 0)
      data.pop_back(); // a C string's terminator is not part of the text
  pending_[mime] = std::move(data);
  return true;
}

bool Clipboard::SetText(std::string_view text) {
  return SetData(CF_TEXT,
                 std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
}

std::optional<Bytes> Clipboard::GetData(ClipFormat format) const {
  const std::string mime = MimeType(format);
  if (!open_ || mime.empty())
    return std::nullopt;
  if (dirty_) {
    auto it = pending_.find(mime);
    return it == pending_.end() ? std::nullopt : std::optional<Bytes>(it->second);
  }
  return ActiveStore().Read(mime);
}

std::optional<std::string> Clipboard::GetText() const {
  auto bytes = GetData(CF_TEXT);
  if (!bytes)
    return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool Clipboard::IsFormatAvailable(ClipFormat format) const {
  const std::string mime = MimeType(format);
  if (mime.empty())
    return false;
  // open_ is tested too, so a closed clipboard is answered from the store.
  if (open_ && dirty_)
    return pending_.count(mime) != 0;
  return ActiveStore().Has(mime);
}

// The caller's order decides, not the order in the store; 0 means that none of the formats is
// there.
ClipFormat Clipboard::FirstAvailable(std::span<const ClipFormat> priority) const {
  for (ClipFormat f : priority)
    if (IsFormatAvailable(f))
      return f;
  return 0;
}

} // namespace platform
