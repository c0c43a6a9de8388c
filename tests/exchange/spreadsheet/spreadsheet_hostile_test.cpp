// Workbooks made to harm the reader, read through the real office: links to pictures and objects
// on a web server (a listener on the loopback sees whether the office fetches them), and sheets
// of long texts that a few hundred bytes of file repeat over many cells. Skipped where the office
// or its Python module is missing.

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "exchange/spreadsheet/spreadsheet_app.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "exchange/spreadsheet/spreadsheet_read.h"
#include "script/spreadsheet_import_options.h"
#include "support/child_limits.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Writes an .ods of one sheet "Tabelle1" whose table body is the file argv[2] (content.xml as the
// office reads it; repeated rows and cells cost a few bytes of the file).
constexpr const char *kMakeOds = R"(
import sys, zipfile
ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink"')
content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content ' + ns +
           ' office:version="1.2"><office:body><office:spreadsheet>'
           '<table:table table:name="Tabelle1">' + open(sys.argv[2], encoding="utf-8").read() +
           '</table:table></office:spreadsheet></office:body></office:document-content>')
manifest = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
            'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
            'manifest:version="1.2"><manifest:file-entry manifest:full-path="/" '
            'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
            '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
            '</manifest:manifest>')
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
    z.writestr("META-INF/manifest.xml", manifest, zipfile.ZIP_DEFLATED)
    z.writestr("content.xml", content, zipfile.ZIP_DEFLATED)
print("ok")
)";

std::string NumberCell(double v) {
  char text[128];
  std::snprintf(text, sizeof text, "<table:table-cell office:value-type=\"float\" office:value=\"%g\"/>",
                v);
  return text;
}

// rows x columns cells of one text of length characters.
std::string TextSheet(int rows, int columns, size_t length) {
  return "<table:table-row table:number-rows-repeated=\"" + std::to_string(rows) +
         "\"><table:table-cell office:value-type=\"string\" table:number-columns-repeated=\"" +
         std::to_string(columns) + "\"><text:p>" + std::string(length, 'x') +
         "</text:p></table:table-cell></table:table-row>";
}

// Answers every request on 127.0.0.1 with 404 and keeps each request line.
class LoopbackListener {
public:
  LoopbackListener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackListener() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (socket_ >= 0)
      ::close(socket_);
  }
  int Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

private:
  void Serve() {
    while (!stop_) {
      pollfd waiting{socket_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0)
        continue;
      const int client = ::accept(socket_, nullptr, nullptr);
      if (client < 0)
        continue;
      std::string request;
      char buffer[4096];
      pollfd reading{client, POLLIN, 0};
      while (request.find("\r\n\r\n") == std::string::npos && ::poll(&reading, 1, 2000) > 0) {
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0)
          break;
        request.append(buffer, static_cast<size_t>(got));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request.substr(0, request.find("\r\n")));
      }
      const char answer[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      (void)!::write(client, answer, sizeof answer - 1);
      ::close(client);
    }
  }

  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

class HostileWorkbook : public ::testing::Test {
protected:
  void SetUp() override {
    if (const std::string why = officetest::OfficeMissing(); !why.empty())
      GTEST_SKIP() << why;
    import_.target = &view_;
  }
  void TearDown() override {
    DateBaseMode() = 1;
    InvalidCellMode() = 1;
  }

  std::string MakeOds(const char *name, const std::string &body) {
    const std::string path = folder_.File(name);
    const std::string bodyFile = path + ".xml";
    std::ofstream(bodyFile) << body;
    EXPECT_EQ(officetest::RunPython(kMakeOds, {path, bodyFile}), "ok\n");
    return path;
  }

  int Read(const std::string &path, uint32_t flags = SsWantZ) {
    SpreadsheetImportOptions options;
    options.sheetNumber = 1;
    options.flags = flags;
    error_.clear();
    return ImportSpreadsheet(nullptr, path.c_str(), import_, error_, options);
  }

  officetest::TempFolder folder_;
  SpreadsheetImport import_;
  d3DSet view_;
  std::string error_;
};

std::vector<double> Values(const Arry &a) {
  if (!a.Data() || a.Rank() == 0)
    return {};
  Arry copy(a, ArrDouble, 0);
  const auto *p = reinterpret_cast<const double *>(copy.Data());
  return std::vector<double>(p, p + copy.Count());
}

// Pictures and an object linked from a web server, in a cell and on the sheet: the workbook
// reads, and the office asks the server for none of them.
TEST_F(HostileWorkbook, LinkedPicturesAndObjectsAreNotFetched) {
  LoopbackListener server;
  ASSERT_GT(server.Port(), 0);
  const std::string url = server.Url();
  const auto linked = [](const char *element, const std::string &href) {
    return "<draw:frame svg:width=\"2cm\" svg:height=\"2cm\" svg:x=\"1cm\" svg:y=\"1cm\"><draw:" +
           std::string(element) + " xlink:href=\"" + href +
           "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame>";
  };
  const std::string body =
      "<table:shapes>" + linked("image", url + "/blatt.png") + linked("object", url + "/objekt.ods") +
      "</table:shapes><table:table-row><table:table-cell office:value-type=\"float\" "
      "office:value=\"1.5\">" +
      linked("image", url + "/zelle.png") + "</table:table-cell>" + NumberCell(2.5) +
      "</table:table-row>";
  const std::string path = MakeOds("verlinkt.ods", body);
  ASSERT_EQ(Read(path), 0) << error_;
  EXPECT_EQ(Values(view_.Z), (std::vector<double>{1.5, 2.5}));
  // The office had its time to fetch: a request would have come while it loaded.
  EXPECT_EQ(server.Requests(), std::vector<std::string>{});
}

// A sheet of 256 x 256 texts of 4000 characters each from a file of less than a kilobyte: within
// the import's cell limit, but a quarter of a gigabyte of text. It ends in the error of too much
// data, long before the office has written out all of it, and within the memory of the bound.
TEST_F(HostileWorkbook, LongTextsEndInTooMuchData) {
  const std::string path = MakeOds("lang.ods", TextSheet(256, 256, 4000));
  EXPECT_LT(std::filesystem::file_size(path), 1000u);
  // The office starts outside the limit, which its processes would inherit.
  platform::CreateAutomationObject("com.sun.star.ServiceManager", CalcBridgeOptions());
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    const int result = Read(path);
    std::fprintf(stderr, "%d %s\n", result, error_.c_str());
    return result == -1 && error_.find("Zu viele Datenwerte gefunden") != std::string::npos;
  });
}

// Rows fetched in several blocks come back whole and in their order, a long title with them.
TEST_F(HostileWorkbook, ARangeOfManyBlocksReadsWhole) {
  constexpr int kRows = 400, kColumns = 40;
  const std::string title(200000, 't');
  std::string body = "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" +
                     title + "</text:p></table:table-cell></table:table-row>";
  // Element (column, row) of the field, the row index running fastest.
  std::vector<double> expected(size_t{kRows} * kColumns);
  for (int r = 0; r < kRows; ++r) {
    body += "<table:table-row>";
    for (int c = 0; c < kColumns; ++c) {
      expected[size_t(c) * kRows + r] = r * 100 + c + 0.5;
      body += NumberCell(r * 100 + c + 0.5);
    }
    body += "</table:table-row>";
  }
  const std::string path = MakeOds("bloecke.ods", body);
  import_.titleMode = 0;
  ASSERT_EQ(Read(path, SsWantZ | SsTitlesFirstRow), 0) << error_;
  EXPECT_EQ(Values(view_.Z), expected);
  std::string first;
  import_.GetText(first, 0);
  EXPECT_EQ(first, title);
}

} // namespace
