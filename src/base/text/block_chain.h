#pragma once
// A chain of raw byte blocks, for variable-length records that are later written as one data
// file entry, and a sequential reader over it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct BlockNode {
  unsigned char *data = nullptr; // null: the node holds no data
  uint64_t size = 0;
  BlockNode *next = nullptr; // owned
};

// The 36-byte record that precedes the text of an editor, of the project description and of the
// command window wherever that text is stored as one block. The file keeps the margins in the
// order top, left, bottom, right, units; in memory they are in page-margin order.
struct EditorTextRecord {
  static constexpr uint16_t kTag = 14511;
  static constexpr uint16_t kSize = 36;
  // Indexes of margins[].
  enum { Left, Top, Right, Bottom, Units };

  uint16_t tag = kTag;
  uint16_t size = kSize; // the text starts this many bytes after the record's start
  uint32_t rich = 0;     // 1: the text was in RTF mode
  int32_t selStart = 0;
  int32_t selEnd = 0;
  int32_t margins[5] = {}; // left, top, right, bottom, units

  // The 36 bytes as stored (margins swapped pairwise).
  void Store(unsigned char *out) const;
  // Margins are taken from a stored record only when its size is greater than 35.
  bool HasMargins() const { return size > 35; }
  // The record at the head of a block: a block of more than 3 bytes whose first u16 is the tag.
  // Fields the block does not reach read as 0; nothing when the block holds no record.
  static std::optional<EditorTextRecord> Load(const unsigned char *data, uint64_t n);
};

// What the block operations need of a plain edit control; each window adapts its own.
class EditTextControl {
public:
  virtual ~EditTextControl() = default;
  // The whole text, UTF-8.
  virtual std::string GetText() = 0;
  virtual void SetText(std::string_view text) = 0;
  // The text's length in the control's characters.
  virtual int GetTextLength() = 0;
  // Selection in the control's characters.
  virtual std::pair<int, int> GetSelection() = 0;
  virtual void SetSelection(int start, int end) = 0;
};

// The first node is embedded; further nodes and all blocks are owned by the chain.
class BlockChain {
public:
  BlockChain() = default;
  ~BlockChain() { Clear(); }
  BlockChain(const BlockChain &) = delete;
  BlockChain &operator=(const BlockChain &) = delete;

  // Gives the last node (or a new one after it, when the last holds data) a new block of n
  // bytes and returns it. A block of 0 bytes is no data: the node stays empty and null comes
  // back.
  unsigned char *AppendBlock(uint64_t n);
  // Moves the first node's block into a new node right after it and gives the first node a new
  // block of n bytes (returned). Pushed blocks therefore come first, newest first.
  unsigned char *PushBlock(uint64_t n);
  // Frees every block and further node; the chain is empty afterwards.
  void Clear();
  // Sum of the sizes of all nodes that hold data.
  uint64_t TotalSize() const;

  const BlockNode &First() const { return head; }

  // Empties the chain and stores the control's text with its terminating zero as one block,
  // headed by a record with rich flag 0, the control's selection and all margins 0. Answers the
  // record.
  EditorTextRecord PutEditText(EditTextControl &control);
  // Sets the control's text from the chain's first block (a whole entry as read from a file).
  // With a record the text starts at the record's stored size, margins (page-margin order,
  // 5 values) receive the stored ones when wanted and the size is greater than 35, and the
  // stored selection is restored; without one the whole block is the text and the caret goes
  // after its last character. Answers the record, if any.
  std::optional<EditorTextRecord> GetEditText(EditTextControl &control, int32_t *margins) const;

private:
  BlockNode head;
};

class BlockReader {
public:
  explicit BlockReader(const BlockChain &chain) : node(&chain.First()) {}

  // Copies up to n bytes in chain order into target, or skips them when target is null; nodes
  // without data are passed over. Returns the bytes copied or skipped, fewer than n only at the
  // end of the chain.
  uint64_t Read(void *target, uint64_t n);

private:
  uint64_t position = 0;
  const BlockNode *node;
};
