/*
 * Runs a modal information dialog with two clickable links and two text panes that a timer scrolls
 * until they reach their end or the reader moves them. The constructor creates the child controls;
 * the base SetupWindow places the panes, fills the credits and starts the timer, and the derived
 * one then adds the news. Respond routes timer ticks and link clicks to their handlers. No pane
 * reports its end: EvTimer infers it by comparing the pane's position with the one the tick count
 * predicts.
 */
#include "app/about/about_dialog.h"

#include "app/about/res/about_resources.h"
#include "app/about/scroll_text.h"
#include "platform/controls/static_control.h"
#include "platform/shell.h"

using namespace platform;

namespace {

constexpr const char *kWebAddress = "https://www.qantrel.example/orvalis/";
constexpr unsigned kScrollTimer = 1;
// Blue sits in the high byte and red in the low one, the reverse of HTML notation.
constexpr Colour kLinkColour = 0x800000;      // dark blue
constexpr Colour kLinkHoverColour = 0xFF0000; // blue

// One opener is shared by all dialogs. It stays empty until SetLinkOpener fills it, and an empty
// std::function tests false, which sends OpenLink to the desktop's handler; setting an empty
// function restores that state.
std::function<bool(std::string_view)> &LinkOpener() {
  static std::function<bool(std::string_view)> opener;
  return opener;
}

// The parameter is a reference to an array of exactly four ints, so a place with another number of
// values does not compile.
Rect RectOf(const int (&r)[4]) { return {r[0], r[1], r[2], r[3]}; }

// Mail subjects travel percent-encoded.
std::string EncodeQuery(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: with a signed char, a UTF-8 byte above 0x7F would be negative and
  // index outside kHex.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '-' || c == '_' || c == '(' || c == ')') {
      out += static_cast<char>(c);
    } else {
      // A space, 0x20, becomes "%20" from its high and low half bytes, so "0.9.7 (64-Bit)" turns
      // into "0.9.7%20(64-Bit)".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

} // namespace

std::string SupportMailLink() {
  return std::string("mailto:") + kSupportAddress + "?subject=" + EncodeQuery(kSupportMailSubject);
}

std::string AboutCreditsText() {
  static const char *const kItems[] = {
      "Datei-Komprimierung: ZLIB\r\nhttps://zlib.net - Jean-loup Gailly, Mark Adler",
      "GUI Framework: OWLNext\r\nhttps://owlnext.sourceforge.net - das OWLNext-Team; unter "
      "Linux: Qt, https://www.qt.io - The Qt Company und die Qt-Gemeinschaft",
      "PNG-Kodierung und Dekodierung: LibPNG\r\nhttp://www.libpng.org - Glenn Randers-Pehrson "
      "und die PNG-Entwickler",
      "JPEG-Kodierung und Dekodierung: JPEGLib\r\nhttps://ijg.org - Independent JPEG Group; "
      "libjpeg-turbo",
      "TIFF-Dekodierung: LibTIFF\r\nhttp://www.libtiff.org - Sam Leffler, Silicon Graphics",
      "RAW-Dekodierung: LibRaw\r\nhttps://www.libraw.org - LibRaw LLC",
      "RAW-Dekodierung: DCRAW\r\nDave Coffin",
      "FITS-Kodierung und Dekodierung: CFITSIO\r\nhttps://heasarc.gsfc.nasa.gov/fitsio - "
      "William Pence, NASA HEASARC",
      "Exif-Extraktion: JHead\r\nMatthias Wandel",
      "Star-Match Algorithmus\r\nDreiecksvergleich nach F. G. Valdes et al., \"FOCAS Automatic "
      "Catalog Matching Algorithms\", PASP 107 (1995)",
      "Konvertierung der Hilfedatei: HTML-Hilfe-Werkzeuge",
  };
  std::string text;
  for (const char *item : kItems) {
    // The separator goes in front of each item but the first, so the text neither starts nor ends
    // with a blank line.
    if (!text.empty())
      text += "\r\n\r\n";
    text += item;
  }
  if (text.size() > 2000)
    text.resize(2000);
  return text;
}

std::string AboutNewsText() {
  static const char *const kLines[] = {
      "Version 0.9.1 war die erste eigenständige Version von Orvalis, abgespalten von Brelix.",
      "Orvalis darf für private und nichtkommerzielle Zwecke frei verwendet werden; die Nutzung "
      "erfolgt auf eigene Gefahr.",
      "Version 0.9.2 behebt einige kleinere Fehler und enthält die ersten Funktionen zur "
      "automatischen Ausrichtung.",
      "Version 0.9.3 unterstützt Badpixel-Interpolation und Beschneiden der Bilder schon beim "
      "Einlesen und automatische Projekt-Sicherung bei Problemen. Die 64-Bit Version läuft "
      "stabil.",
      "Version 0.9.4 enthält das erste LibRAW Release mit Unterstützung des Canon CR3 Formats.",
      "Version 0.9.6 erlaubt Alignment mit Verzeichnungskorrektur.",
      "Version 0.9.7 verarbeitet Raw-Daten in FITS, TIFFs und anderen Standardformaten analog zu "
      "Kamera-Raws.",
      "",
      "Die vollständige Liste aller Änderungen findet sich in der Hilfe "
      "(Inhalt/Versions-Historie).",
      "",
      "Fehlerberichte bitte an support@qantrel.example; Neuigkeiten und die neueste Version "
      "unter https://www.qantrel.example/orvalis/",
      "",
      "Qantrel Software, Sternwartenweg 7, 12345 Musterstadt",
      "",
  };
  std::string text;
  for (std::size_t i = 0; i < std::size(kLines); ++i) {
    // Tests the index, not the text, because empty entries stand for blank lines and need their
    // separator too.
    if (i)
      text += "\r\n";
    text += kLines[i];
  }
  if (text.size() > 2000)
    text.resize(2000);
  return text;
}

// RegisterAboutResources runs while the base class is being initialised, so the template is
// registered before HDialog receives its id. The link controls take the ids of statics in that
// template.
AboutDialog::AboutDialog(Window *parent, std::string webAddress, std::string mailLink)
    : HDialog(parent, DialogInfo{0, RegisterAboutResources(), nullptr, nullptr}),
      webAddress_(std::move(webAddress)), mailLink_(std::move(mailLink)) {
  for (const int id : {kAboutWebLinkId, kAboutMailLinkId}) {
    auto *link = new Static(this, id);
    link->SetTextColour(kLinkColour);
    link->SetHoverColour(kLinkHoverColour);
  }
  news_ = new ScrollText(this, kAboutNewsId);
  credits_ = new ScrollText(this, kAboutCreditsId);
}

void AboutDialog::SetLinkOpener(std::function<bool(std::string_view)> opener) {
  LinkOpener() = std::move(opener);
}

bool AboutDialog::OpenLink(std::string_view target) {
  // A target the desktop cannot open does nothing further.
  return LinkOpener() ? LinkOpener()(target) : OpenDocument(target);
}

void AboutDialog::SetupWindow() {
  // The template has no entries for the two panes, so their places come from the rectangles in
  // dialog units, converted here to pixels.
  news_->MoveWindow(MapDialogRect(RectOf(kAboutNewsRect)), false);
  credits_->MoveWindow(MapDialogRect(RectOf(kAboutCreditsRect)), false);
  HDialog::SetupWindow();
  // Esc still reaches the hidden Cancel button.
  if (Window *cancel = GetControl(IDCANCEL))
    cancel->Show(SW_HIDE);
  credits_->SetText(AboutCreditsText());
  // The count must start at 0 together with the panes, since SetText puts a pane at position 0 and
  // EvTimer expects both to agree.
  ticks_ = 0;
  newsDone_ = false;
  creditsDone_ = false;
  SetTimer(kScrollTimer, 200);
}

// Each tick n expects the news at line n and asks for n + 1. The pane limits requests to its last
// position, so with a last position of 5, tick 5 asks for 6, the pane stays at 5, and tick 6 finds
// 5 instead of 6 and ends the scrolling. A reader who scrolls the pane causes the same mismatch,
// so the timer does not pull the text away again.
void AboutDialog::EvTimer(WParam id, LParam) {
  if (id != kScrollTimer)
    return;
  const int n = ticks_;
  if (!newsDone_) {
    if (news_->GetScrollPos() != n)
      newsDone_ = true;
    else
      news_->SendMessage(WM_VSCROLL, MakeWParam(SB_THUMBTRACK, static_cast<unsigned>(n + 1)), 0);
  }
  if (!creditsDone_) {
    if (credits_->GetScrollPos() != n / 2)
      creditsDone_ = true;
    else
      credits_->SendMessage(WM_VSCROLL,
                            MakeWParam(SB_THUMBTRACK, static_cast<unsigned>((n + 1) / 2)), 0);
  }
  ++ticks_;
  // The timer serves both panes, so it runs until the slower one has finished as well.
  if (newsDone_ && creditsDone_)
    KillTimer(kScrollTimer);
}

std::optional<LResult> AboutDialog::Respond(const Message &m) {
  static const ResponseTable<AboutDialog> table{
      OnMessage(WM_TIMER, &AboutDialog::EvTimer),
      OnNotify(kAboutWebLinkId, STN_CLICKED, &AboutDialog::OpenWebLink),
      OnNotify(kAboutMailLinkId, STN_CLICKED, &AboutDialog::OpenMailLink),
  };
  // An empty result means that no entry matched, and the message goes on to the base class. The
  // table is built once and holds member pointers only, so the dialog is passed in with each
  // lookup.
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

MorvekAboutDialog::MorvekAboutDialog(Window *parent)
    : AboutDialog(parent, kWebAddress, SupportMailLink()) {}

// The base version must run first because it resets the scrolling state. The timer is already
// started when the news is set, but its first tick is handled only after this method has returned
// to the message loop.
void MorvekAboutDialog::SetupWindow() {
  AboutDialog::SetupWindow();
  News()->SetText(AboutNewsText());
  if (Window *hidden = GetControl(kAboutHiddenId))
    hidden->Show(SW_HIDE);
}

// The dialog lives on the stack, which works because RunModalMode returns only after it has
// closed; its result is not used.
LResult ShowAboutDialog(Window *frame) {
  MorvekAboutDialog dialog(frame);
  dialog.RunModalMode(kRunScreenCentred);
  return 0;
}
