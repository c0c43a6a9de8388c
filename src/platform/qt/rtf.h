#pragma once
// RTF for the rich-edit control: a writer of the formats the control keeps and a tolerant
// reader of that subset (unknown words and destinations are skipped; malformed input never
// fails once it starts like RTF).

#include <QTextCursor>
#include <QTextDocument>

#include <string>
#include <string_view>

namespace platform::detail {

// The characters from start to end of doc as RTF (ASCII).
std::string WriteRtf(const QTextDocument &doc, int start, int end);
// Inserts the RTF at the cursor (replacing its selection). False, with nothing inserted, when
// data does not start like RTF.
bool ReadRtf(std::string_view data, QTextCursor &cursor);
// Plain text in, as the control reads it: "\r\n", "\r" and "\n" end paragraphs.
void InsertPlain(std::string_view utf8, QTextCursor &cursor);

} // namespace platform::detail
