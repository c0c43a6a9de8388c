# Lists the files of the help book the program ships, each with its size and the SHA-256 of its
# bytes, as a C++ table: the help shows a page as it is written only when name and bytes are on this list.
#   cmake -DBOOK=<share/orvalis/help> -DOUT=<file.cpp> -P help_book_hashes.cmake
file(GLOB_RECURSE files RELATIVE "${BOOK}" "${BOOK}/*")
list(SORT files)
set(rows "")
foreach(name IN LISTS files)
  if(name MATCHES "[\"\\\\]" OR NOT name MATCHES "^[ -~]+$")
    message(FATAL_ERROR "A file of the help book needs a plain name: ${name}")
  endif()
  file(SHA256 "${BOOK}/${name}" hash)
  file(SIZE "${BOOK}/${name}" size)
  string(APPEND rows "    {\"${name}\", ${size}, \"${hash}\"},\n")
endforeach()
file(WRITE "${OUT}.new"
  "// Made by scripts/help_book_hashes.cmake from the help book: do not edit.\n"
  "#include \"platform/qt/help_page.h\"\n\n"
  "namespace platform::detail {\n\n"
  "const std::vector<ShippedHelpFile> &ShippedHelpFiles() {\n"
  "  static const std::vector<ShippedHelpFile> files = {\n${rows}  };\n"
  "  return files;\n}\n\n"
  "} // namespace platform::detail\n")
# Written only when it changed: the library is not compiled again for nothing.
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")
