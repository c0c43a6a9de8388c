#pragma once
// Reading the help pages and their examples: the pages of a folder, the entities of their text
// and the driver options their data attributes ask for.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace helpmarkup {

inline std::string ReadText(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The pages of a folder of the book (with its sub-folders when asked), sorted.
inline std::vector<std::filesystem::path> Pages(const std::filesystem::path &folder,
                                                bool recursive) {
  std::vector<std::filesystem::path> pages;
  auto take = [&pages](const std::filesystem::directory_entry &e) {
    if (e.path().extension() == ".html")
      pages.push_back(e.path());
  };
  if (recursive)
    std::for_each(std::filesystem::recursive_directory_iterator(folder),
                  std::filesystem::recursive_directory_iterator(), take);
  else
    std::for_each(std::filesystem::directory_iterator(folder),
                  std::filesystem::directory_iterator(), take);
  std::sort(pages.begin(), pages.end());
  return pages;
}

inline std::string Unescape(std::string s) {
  const std::pair<const char *, const char *> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto &[from, to] : entities)
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
      s.replace(at, std::strlen(from), to);
  return s;
}

// The value of the attribute data-name in a tag's attribute text; found tells whether it is
// there at all.
inline std::string DataAttribute(const std::string &attributes, const std::string &name,
                                 bool *found = nullptr) {
  const std::regex pattern(" data-" + name + "=\"([^\"]*)\"");
  std::smatch m;
  const bool there = std::regex_search(attributes, m, pattern);
  if (found)
    *found = there;
  return there ? Unescape(m[1]) : std::string();
}

// data-fenster="plot image" opens windows first, data-antwort="box:6 dialog:2" scripts the
// answers of the prompts the example shows: the options of the driver.
inline std::string DriverOptions(const std::string &attributes) {
  std::string options;
  const std::pair<const char *, const char *> kinds[] = {{"fenster", "--open="},
                                                         {"antwort", "--answer="}};
  for (const auto &[name, option] : kinds) {
    std::istringstream values(DataAttribute(attributes, name));
    for (std::string value; values >> value;)
      options += option + value + " ";
  }
  return options;
}

} // namespace helpmarkup
