#include "base/text/block_chain.h"

#include "base/datafile/le_bytes.h"
#include "base/text/text_encoding.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
unsigned char *NewBlock(uint64_t n) { return n ? new unsigned char[n] : nullptr; }
} // namespace

unsigned char *BlockChain::AppendBlock(uint64_t n) {
  BlockNode *last = &head;
  while (last->next)
    last = last->next;
  unsigned char *block = NewBlock(n);
  if (last->data) {
    try {
      last->next = new BlockNode;
    } catch (...) {
      delete[] block;
      throw;
    }
    last = last->next;
  }
  last->data = block;
  last->size = block ? n : 0;
  return block;
}

unsigned char *BlockChain::PushBlock(uint64_t n) {
  unsigned char *block = NewBlock(n);
  BlockNode *moved;
  try {
    moved = new BlockNode;
  } catch (...) {
    delete[] block;
    throw;
  }
  moved->data = head.data;
  moved->size = head.size;
  moved->next = head.next;
  head.next = moved;
  head.data = block;
  head.size = block ? n : 0;
  return block;
}

void BlockChain::Clear() {
  BlockNode *node = head.next;
  while (node) {
    BlockNode *next = node->next;
    delete[] node->data;
    delete node;
    node = next;
  }
  delete[] head.data;
  head = BlockNode{};
}

uint64_t BlockChain::TotalSize() const {
  uint64_t total = 0;
  for (const BlockNode *node = &head; node; node = node->next)
    if (node->data)
      total += node->size;
  return total;
}

uint64_t BlockReader::Read(void *target, uint64_t n) {
  auto *out = static_cast<unsigned char *>(target);
  uint64_t done = 0;
  while (done < n && node) {
    if (!node->data || position >= node->size) {
      // A used-up block is left only when more is wanted, so a read that ends exactly at a
      // block's end leaves the reader there.
      node = node->next;
      position = 0;
      continue;
    }
    uint64_t take = node->size - position;
    if (take > n - done)
      take = n - done;
    if (out)
      std::memcpy(out + done, node->data + position, take);
    position += take;
    done += take;
  }
  return done;
}

// ---- editor text record --------------------------------------------------------------------

namespace {
// Stored order of the margins: top, left, bottom, right, units.
constexpr int kStoredMargin[5] = {EditorTextRecord::Top, EditorTextRecord::Left,
                                  EditorTextRecord::Bottom, EditorTextRecord::Right,
                                  EditorTextRecord::Units};
} // namespace

void EditorTextRecord::Store(unsigned char *out) const {
  PutU16(out, tag);
  PutU16(out + 2, size);
  PutU32(out + 4, rich);
  PutU32(out + 8, static_cast<uint32_t>(selStart));
  PutU32(out + 12, static_cast<uint32_t>(selEnd));
  for (int i = 0; i < 5; ++i)
    PutU32(out + 16 + 4 * i, static_cast<uint32_t>(margins[kStoredMargin[i]]));
}

std::optional<EditorTextRecord> EditorTextRecord::Load(const unsigned char *data, uint64_t n) {
  if (!data || n <= 3 || GetU16(data) != kTag)
    return std::nullopt;
  // A short block gives zeros for the fields it does not reach.
  unsigned char raw[kSize] = {};
  std::memcpy(raw, data, static_cast<size_t>(std::min<uint64_t>(n, kSize)));
  EditorTextRecord r;
  r.tag = GetU16(raw);
  // A size past the block's end is cut to it: the text is empty and margins the block does not
  // hold are not taken.
  r.size = static_cast<uint16_t>(std::min<uint64_t>(GetU16(raw + 2), n));
  r.rich = GetU32(raw + 4);
  r.selStart = static_cast<int32_t>(GetU32(raw + 8));
  r.selEnd = static_cast<int32_t>(GetU32(raw + 12));
  for (int i = 0; i < 5; ++i)
    r.margins[kStoredMargin[i]] = static_cast<int32_t>(GetU32(raw + 16 + 4 * i));
  return r;
}

EditorTextRecord BlockChain::PutEditText(EditTextControl &control) {
  Clear();
  const std::string text = control.GetText();
  const auto [start, end] = control.GetSelection();
  EditorTextRecord record;
  record.selStart = start;
  record.selEnd = end;
  unsigned char *block = AppendBlock(EditorTextRecord::kSize + text.size() + 1);
  record.Store(block);
  std::memcpy(block + EditorTextRecord::kSize, text.data(), text.size());
  block[EditorTextRecord::kSize + text.size()] = 0;
  return record;
}

std::optional<EditorTextRecord> BlockChain::GetEditText(EditTextControl &control,
                                                        int32_t *margins) const {
  const unsigned char *data = head.data;
  const uint64_t n = data ? head.size : 0;
  const std::optional<EditorTextRecord> record = EditorTextRecord::Load(data, n);
  const uint64_t from = record ? std::min<uint64_t>(record->size, n) : 0;
  const char *text = reinterpret_cast<const char *>(data) + from;
  // The text ends at its zero, or at the block's end when a damaged block has none.
  const size_t length =
      n > from ? static_cast<size_t>(std::find(text, text + (n - from), '\0') - text) : 0;
  control.SetText(ToUtf8(std::string_view(text, length)));
  if (record) {
    if (margins && record->HasMargins())
      std::copy(record->margins, record->margins + 5, margins);
    control.SetSelection(record->selStart, record->selEnd);
  } else {
    const int end = control.GetTextLength();
    control.SetSelection(end, end);
  }
  return record;
}
