// The lists read piece by piece: the same lines, line ends, offsets and mark whatever the size of
// the pieces a source hands out (a CR LF or a mark may fall between two), a line longer than the
// buffer, the UTF-8 conversion, and the digest that tells a second reading of a file from the
// first. Also the block array the compile sorts its slots in.
#include "tools/text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "test_support/files.h"
#include "tools/block_array.h"
#include "tools/compile.h"
#include "writer/nodelist_writer.h"

namespace fdc {
namespace {

// Hands out a text in pieces of at most piece bytes.
class PieceSource : public ByteSource {
 public:
  // Owns its text, so a source built from a temporary string stays valid for as long as TextLines
  // or Utf8Bytes reads from it.
  PieceSource(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}
  std::size_t Read(char* data, std::size_t size) override {
    // Once at_ reaches the text's end the minimum is 0, which is how a ByteSource says the text is
    // over. A piece of 0 would say so at once and lose the text.
    const std::size_t n = std::min({size, piece_, text_.size() - at_});
    std::copy_n(text_.data() + at_, n, data);
    at_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

// Holds copies where TextLine holds views: the reader's buffer moves or grows as later lines are
// read, so a kept view would not last.
struct Line {
  int number;
  std::string text, end;
  std::uint64_t offset;
  bool endsAtMark;
  friend bool operator==(const Line&, const Line&) = default;
};

struct Split {
  std::vector<Line> lines;
  bool marked = false;
  std::uint64_t markOffset = 0;
  std::string rest;
  std::uint64_t size = 0;
};

// Takes the lines first and the rest after, the order TextLines asks for. Size comes last because
// it counts only the bytes read from the source so far, and reading the rest is what brings it to
// the text's end.
Split SplitText(ByteSource& source, bool dropByteOrderMark = false) {
  TextLines text(source, dropByteOrderMark);
  Split split;
  TextLine line;
  while (text.Next(line)) {
    split.lines.push_back(
        {line.number, std::string(line.text), std::string(line.end), line.offset, line.endsAtMark});
  }
  split.marked = text.Marked();
  split.markOffset = text.MarkOffset();
  // Three bytes at a time, so that a longer rest, such as the 8 bytes after "ab", takes several
  // calls.
  char piece[3];
  while (const std::size_t got = text.ReadRest(piece, sizeof piece)) split.rest.append(piece, got);
  split.size = text.Size();
  return split;
}

// Pieces of 1 part every CR from its LF and spread a byte-order mark over three reads; 64 * 1024
// is the reader's first buffer size, and with 1 << 20 the room in that buffer sets the limit
// instead of the source.
const std::size_t kPieces[] = {1, 2, 3, 7, 64 * 1024, 1 << 20};

TEST(TextLines, SplitsAsTheListsAreReadWhateverThePieces) {
  // The buffer starts at 65536 bytes and doubles when full, so this line makes it grow twice, to
  // 131072 and then 262144. With its CR LF it takes 200002 bytes, the offset of the line after it.
  const std::string longLine(200000, 'L');
  struct Case {
    const char* name;
    std::string text;
    std::vector<Line> lines;
    bool marked;
    std::uint64_t markOffset;
    std::string rest;
  };
  // Offsets count line ends too: in the first case "a" and CR LF fill 0 to 2, so "b" is at 3, "c"
  // at 5 and "d" at 7. A mark at the start of a line makes no empty line, and the rest begins with
  // the mark itself.
  const Case cases[] = {
      {"every line end",
       "a\r\nb\nc\rd",
       {{1, "a", "\r\n", 0, false},
        {2, "b", "\n", 3, false},
        {3, "c", "\r", 5, false},
        {4, "d", "", 7, false}},
       false,
       0,
       ""},
      {"empty lines",
       "\r\n\n\r",
       {{1, "", "\r\n", 0, false}, {2, "", "\n", 2, false}, {3, "", "\r", 3, false}},
       false,
       0,
       ""},
      {"LF CR is two line ends",
       "x\n\ry",
       {{1, "x", "\n", 0, false}, {2, "", "\r", 2, false}, {3, "y", "", 3, false}},
       false,
       0,
       ""},
      {"mark after a line end", "x\r\n\x1a", {{1, "x", "\r\n", 0, false}}, true, 3, "\x1a"},
      {"mark ends a line", "ab\x1a rest\r\n", {{1, "ab", "", 0, true}}, true, 2, "\x1a rest\r\n"},
      {"mark alone", "\x1a\x1a", {}, true, 0, "\x1a\x1a"},
      {"nothing", "", {}, false, 0, ""},
      {"a line longer than the buffer",
       longLine + "\r\ny",
       {{1, longLine, "\r\n", 0, false}, {2, "y", "", 200002, false}},
       false,
       0,
       ""},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : kPieces) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      PieceSource source(c.text, piece);
      const Split split = SplitText(source);
      EXPECT_EQ(split.lines, c.lines);
      EXPECT_EQ(split.marked, c.marked);
      if (c.marked) {
        EXPECT_EQ(split.markOffset, c.markOffset);
      }
      EXPECT_EQ(split.rest, c.rest);
      EXPECT_EQ(split.size, c.text.size());
    }
  }
}

TEST(TextLines, DropsAByteOrderMarkOnlyWhenAskedAndWhole) {
  for (std::size_t piece : kPieces) {
    SCOPED_TRACE(piece);
    PieceSource marked(
        "\xEF\xBB\xBF"
        "a\n",
        piece);
    const Split split = SplitText(marked, true);
    EXPECT_EQ(split.lines, (std::vector<Line>{{1, "a", "\n", 0, false}}));
    // The three bytes of the dropped mark are taken off the size again, and offsets count from the
    // "a".
    EXPECT_EQ(split.size, 2u);
    PieceSource kept(
        "\xEF\xBB\xBF"
        "a\n",
        piece);
    EXPECT_EQ(SplitText(kept).lines[0].text,
              "\xEF\xBB\xBF"
              "a");
    // The source ends before three bytes are there to compare, so the two are kept as text.
    PieceSource half("\xEF\xBB", piece);
    EXPECT_EQ(SplitText(half, true).lines, (std::vector<Line>{{1, "\xEF\xBB", "", 0, false}}));
  }
}

// Stops at the first read of 0 bytes, so piece must be at least 1: an empty buffer would look like
// the end of the text.
std::string ReadAll(ByteSource& source, std::size_t piece) {
  std::string all;
  std::vector<char> buffer(piece);
  while (const std::size_t got = source.Read(buffer.data(), buffer.size()))
    all.append(buffer.data(), got);
  return all;
}

TEST(Utf8Bytes, ConvertsLinesAndLeavesTheMarkAndWhatFollowsAsTheyAre) {
  for (std::size_t piece : kPieces) {
    SCOPED_TRACE(piece);
    PieceSource utf8("\xEF\xBB\xBFM\xC3\xBCller\r\nK\xC3\xB6ln\n\x1a\xC3\xBC", piece);
    Utf8Bytes converted(utf8, "LIST", 437);
    EXPECT_EQ(ReadAll(converted, piece), "M\x81ller\r\nK\x94ln\n\x1a\xC3\xBC");
  }
  // Pieces of 4 cut the two-byte character in half. That does not matter, since a line is
  // converted only once it is whole; it fails because code page 437 has no such letter, and the
  // message counts lines from 1.
  PieceSource lacking("ok\n\xC5\x81ukasz\n", 4);
  Utf8Bytes converted(lacking, "LIST", 437);
  try {
    ReadAll(converted, 5);
    ADD_FAILURE() << "no failure";
  } catch (const CompileError& e) {
    EXPECT_STREQ(e.what(),
                 "LIST:2: holds a character that code page 437 does not have (or is not UTF-8)");
  }
}

TEST(FileBytes, TheDigestTellsAnotherTextFromTheSameOneReadInOtherPieces) {
  kestrel_test::TempDir dir;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += ",1,System_" + std::to_string(i) + ",Town\r\n";
  // Each call writes the file anew and reads it through a fresh FileBytes, so only the content and
  // the piece size can make two digests differ.
  const auto digest = [&](const std::string& content, std::size_t piece) {
    fdtest::WriteFile(dir / "LIST", content);
    FileBytes file(dir / "LIST");
    ReadAll(file, piece);
    EXPECT_EQ(file.Size(), content.size());
    return file.Digest();
  };
  const std::uint64_t first = digest(text, 64 * 1024);
  // Pieces of 1, 3 and 13 end inside the digest's 8-byte words, which must then be put together
  // across reads; 4096 is a multiple of 8.
  for (std::size_t piece : {1, 3, 13, 4096}) EXPECT_EQ(digest(text, piece), first) << piece;

  std::string changed = text;
  // One bit in the third byte of word 154 (1234 = 8 * 154 + 2), which moves the plain sum by
  // 65536.
  changed[1234] ^= 1;
  EXPECT_NE(digest(changed, 4096), first);
  std::string swapped = text;
  // Exchanges words 100 and 200 whole. Their plain sum stays the same, so only the sum of the
  // running sums can tell; the assertion below makes sure the two words were not equal to begin
  // with.
  std::swap_ranges(swapped.begin() + 800, swapped.begin() + 808, swapped.begin() + 1600);
  ASSERT_NE(swapped, text);
  EXPECT_NE(digest(swapped, 4096), first);
  EXPECT_NE(digest(text + " ", 4096), first);
  // Without its first byte, every later byte moves to another place in its word.
  EXPECT_NE(digest(text.substr(1), 4096), first);

  // Rewound, the same file gives the same digest again.
  fdtest::WriteFile(dir / "LIST", text);
  // Read in pieces of 100 and then of 7, so a sum or half-filled word left over from the first
  // reading would show in the second digest.
  FileBytes file(dir / "LIST");
  ReadAll(file, 100);
  file.Rewind();
  EXPECT_EQ(ReadAll(file, 7), text);
  EXPECT_EQ(file.Digest(), first);
  EXPECT_THROW(FileBytes(dir / "MISSING"), CompileError);
}

TEST(BlockArray, SortsAndKeepsItsElementsAcrossBlocks) {
  std::mt19937 random(5);
  std::vector<std::uint32_t> plain;
  BlockArray<std::uint32_t> blocks;
  for (int i = 0; i < 10000; ++i) {
    plain.push_back(static_cast<std::uint32_t>(random()));
    blocks.push_back(plain.back());
  }
  std::sort(plain.begin(), plain.end());
  std::sort(blocks.begin(), blocks.end());
  ASSERT_EQ(blocks.size(), plain.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), blocks.begin(), blocks.end()));
  // The blocks given to another array are its next ones; beyond them it makes its own.
  const std::uint32_t* firstBlock = &blocks[0];
  // Index 2048 is taken as the start of the second block; a change of the block size has to be
  // followed here and below.
  const std::uint32_t* secondBlock = &blocks[2048];
  BlockArray<std::uint32_t> next;
  // Blocks 0 and 1 (up to 4095) lie wholly before 5000 and can be given away; the third, 4096 to
  // 6143, still holds elements in use. What remains keeps its old indexes.
  blocks.release_before(5000, &next);
  EXPECT_TRUE(std::equal(plain.begin() + 5000, plain.end(), blocks.begin() + 5000, blocks.end()));
  // The first 4096 elements fill the two blocks received, and the other 904 need a new one.
  for (std::uint32_t i = 0; i < 5000; ++i) next.push_back(i);
  // Either order of the two blocks will do; what counts is that both are used again.
  EXPECT_TRUE((&next[0] == firstBlock && &next[2048] == secondBlock) ||
              (&next[0] == secondBlock && &next[2048] == firstBlock));
  for (std::uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(next[i], i);
  // The size still counts from index 0, released elements included, so 6999 is the last one left.
  blocks.shrink(7000);
  EXPECT_EQ(blocks.end() - blocks.begin(), 7000);
  EXPECT_EQ(blocks[6999], plain[6999]);
}

}  // namespace
}  // namespace fdc
