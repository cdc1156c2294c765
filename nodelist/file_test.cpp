#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <kestrel/nodelist/nodelist.h>
#include "test_support/files.h"
#include "test_support/open_fixture.h"
#include "test_support/child_process.h"
#include "writer/nodelist_writer.h"

namespace {

// Records every code that passes through SetError.
class WatchedFile : public FDNFile {
 public:
  std::int16_t SetError(std::int16_t code) override {
    seen.push_back(code);
    return FDNFile::SetError(code);
  }
  std::vector<std::int16_t> seen;
};

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { fdtest::WriteFile(temp_ / "DATA.BIN", std::string("0123456789")); }

  // TEXT.PVT of size letters that repeat every period.
  std::string WritePattern(std::size_t size, int period) {
    std::string text(size, 'a');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % period);
    fdtest::WriteFile(temp_ / "TEXT.PVT", text);
    return text;
  }

  // A file object naming name in the temporary directory.
  void Name(FDNFile& file, const char* name) {
    ASSERT_EQ(file.SetPath((temp_.path() + "/").c_str(), name), 1);
  }

  kestrel_test::TempDir temp_;
};

TEST_F(FileTest, MissingFileFailsWithItsErrorNumberAndStaysClosed) {
  WatchedFile file;
  Name(file, "NONE.BIN");
  EXPECT_EQ(file.Open(), 0);
  EXPECT_EQ(file.stream, nullptr);
  EXPECT_EQ(file.isOpen, 0);
  EXPECT_EQ(file.lastError, ENOENT);
  EXPECT_EQ(file.seen, (std::vector<std::int16_t>{ENOENT}));
  EXPECT_EQ(file.Close(), 0) << "nothing to close after a failed open";
  EXPECT_EQ(file.lastError, ENOENT) << "and the close records nothing";
}

TEST_F(FileTest, ClosesOnceAndRecordsNothingTheSecondTime) {
  WatchedFile file;
  EXPECT_EQ(file.Close(), 0) << "never opened";
  Name(file, "DATA.BIN");
  ASSERT_EQ(file.Open(), 1);
  EXPECT_EQ(file.isOpen, 1);
  EXPECT_EQ(file.Close(), 1);
  EXPECT_EQ(file.isOpen, 0);
  EXPECT_EQ(file.stream, nullptr);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_TRUE(file.seen.empty());
}

TEST_F(FileTest, ExactReadsAreAllOrNothingAndPlainReadsTakeWhatIsThere) {
  FDNFile file;
  Name(file, "DATA.BIN");
  ASSERT_EQ(file.Open(), 1);
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, 4, 1, 1), 1);
  EXPECT_EQ(std::string(buffer, 4), "0123");

  struct Case {
    std::int32_t offset;
    std::uint16_t size;
    std::int16_t exact;
    int result;
  } cases[] = {
      {6, 4, 1, 1},   // the last four bytes exactly
      {6, 5, 1, 0},   // one byte short
      {10, 1, 1, 0},  // at the end
      {20, 1, 1, 0},  // past the end
      {6, 5, 0, 1},   // short without exact
      {10, 1, 0, 1},  // empty without exact
  };
  for (const Case& c : cases) {
    file.SetError(99);
    ASSERT_EQ(file.Seek(c.offset, 0), 1);
    EXPECT_EQ(file.Read(buffer, c.size, 1, c.exact), c.result) << c.offset << " " << c.size;
    EXPECT_EQ(file.lastError, c.result == 0 ? 0 : 99) << "a short exact read records 0";
  }
}

TEST_F(FileTest, ReadAtTakesWholeItemsAndRefusesPositionsBeyondAFileOffset) {
  WatchedFile file;
  Name(file, "DATA.BIN");
  ASSERT_EQ(file.Open(), 1);
  char buffer[4] = {};
  EXPECT_EQ(file.ReadAt(6, buffer, 4), 1);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(file.ReadAt(7, buffer, 4), 0) << "one byte short";
  EXPECT_EQ(file.ReadAt(0x80000000u, buffer, 1), 0);
  EXPECT_EQ(file.ReadAt(std::uint64_t{0xFFFFFFFF} * 741, buffer, 1), 0);
  EXPECT_EQ(file.seen, (std::vector<std::int16_t>{0, EINVAL, EINVAL}));
}

// Positioned reads at and past the end fail (or give nothing) as the seek and read did, and
// they leave the stream's own position where it was.
TEST_F(FileTest, PositionedReadsPastTheEndAndTheStreamPosition) {
  WatchedFile file;
  Name(file, "DATA.BIN");
  ASSERT_EQ(file.Open(), 1);
  char buffer[32] = {};
  struct Case {
    std::uint64_t offset;
    std::size_t some;  // what ReadSomeAt and ReadBufferedAt give for 4 bytes
  } cases[] = {{0, 4}, {8, 2}, {10, 0}, {20, 0}, {0x7FFFFFFF, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    file.seen.clear();
    EXPECT_EQ(file.ReadAt(c.offset, buffer, 4), c.some == 4 ? 1 : 0);
    EXPECT_EQ(file.seen, c.some == 4 ? std::vector<std::int16_t>{} : std::vector<std::int16_t>{0})
        << "a short read records 0";
    EXPECT_EQ(file.ReadSomeAt(c.offset, buffer, 4), c.some);
    EXPECT_EQ(file.ReadBufferedAt(c.offset, buffer, 4), c.some);
    file.seen.clear();
    EXPECT_EQ(file.ReadRecordAt(c.offset, buffer, 4), c.some == 4 ? 1 : 0);
    EXPECT_EQ(file.seen, c.some == 4 ? std::vector<std::int16_t>{} : std::vector<std::int16_t>{0});
  }
  file.seen.clear();
  EXPECT_EQ(file.ReadSomeAt(0x80000000u, buffer, 4), 0u);
  EXPECT_EQ(file.ReadBufferedAt(0x80000000u, buffer, 4), 0u);
  EXPECT_EQ(file.seen, (std::vector<std::int16_t>{EINVAL, EINVAL}));

  ASSERT_EQ(file.Seek(3, 0), 1);
  ASSERT_EQ(file.ReadAt(6, buffer, 4), 1);
  ASSERT_EQ(file.ReadBufferedAt(1, buffer, 2), 2u);
  ASSERT_EQ(file.Read(buffer, 1, 1, 1), 1);
  EXPECT_EQ(buffer[0], '3');

  FDNFile closed;
  EXPECT_EQ(closed.ReadAt(0, buffer, 1), 0);
  EXPECT_EQ(closed.lastError, EBADF);
  EXPECT_EQ(closed.ReadBufferedAt(0, buffer, 1), 0u);
}

// The block buffer answers from the block read last, and a reopened file is read again.
TEST_F(FileTest, BufferedReadsComeFromTheLastBlockUntilTheFileIsReopened) {
  const std::string text = WritePattern(3 * FDNFile::kBlockSize, 23);
  FDNFile file;
  Name(file, "TEXT.PVT");
  ASSERT_EQ(file.Open(), 1);
  char buffer[300];
  for (std::uint64_t offset :
       {std::uint64_t{5}, std::uint64_t{200}, FDNFile::kBlockSize - 10, std::uint64_t{2},
        3 * FDNFile::kBlockSize - 100, 3 * FDNFile::kBlockSize - 300}) {
    SCOPED_TRACE(offset);
    const std::size_t expected = std::min<std::size_t>(sizeof buffer, text.size() - offset);
    ASSERT_EQ(file.ReadBufferedAt(offset, buffer, sizeof buffer), expected);
    EXPECT_EQ(std::string(buffer, expected), text.substr(offset, expected));
  }
  // The file changes under a closed object: a new open reads the new bytes.
  ASSERT_EQ(file.Close(), 1);
  fdtest::WriteFile(temp_ / "TEXT.PVT", std::string(3 * FDNFile::kBlockSize, 'z'));
  ASSERT_EQ(file.Open(), 1);
  ASSERT_EQ(file.ReadBufferedAt(3 * FDNFile::kBlockSize - 300, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "zzzz");
}

// A refill reads kFirstBlock bytes for a read far from the block read last and twice the last
// refill for one at or just after it. Seen through a file rewritten between the reads: a read the
// block holds gives the bytes of before, a refill those of now. (Windows refuses the rewrite of a
// file held open.)
TEST_F(FileTest, BlockRefillsStartSmallAndGrowAlongTheFile) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "a file held open is not rewritten there";
  constexpr std::size_t kSize = 4 * FDNFile::kBlockSize;
  fdtest::WriteFile(temp_ / "TEXT.PVT", std::string(kSize, 'a'));
  FDNFile file;
  Name(file, "TEXT.PVT");
  ASSERT_EQ(file.Open(), 1);
  constexpr std::uint64_t kFirst = FDNFile::kFirstBlock;
  struct Step {
    std::uint64_t offset;
    char expected;  // the generation of the file that the read gives
  };
  // The generations: each letter is written before the reads that follow it.
  const std::vector<std::pair<char, std::vector<Step>>> steps = {
      {'a', {{0, 'a'}}},                                   // block [0, 4 KiB)
      {'b', {{kFirst - 4, 'a'}, {kFirst, 'b'}}},           // then [4 KiB, 12 KiB)
      {'c', {{3 * kFirst - 4, 'b'}, {3 * kFirst, 'c'}}},   // then [12 KiB, 28 KiB)
      {'d', {{7 * kFirst - 4, 'c'}, {200000, 'd'}}},       // far: [200000, +4 KiB)
      {'e', {{200000 + kFirst - 4, 'd'}, {200000 + kFirst, 'e'}}},
  };
  for (const auto& [generation, reads] : steps) {
    if (generation != 'a') fdtest::WriteFile(temp_ / "TEXT.PVT", std::string(kSize, generation));
    for (const Step& step : reads) {
      SCOPED_TRACE(step.offset);
      char buffer[4];
      ASSERT_EQ(file.ReadBufferedAt(step.offset, buffer, sizeof buffer), 4u);
      EXPECT_EQ(std::string(buffer, 4), std::string(4, step.expected));
    }
  }
}

// A view of the block gives the bytes a buffered read would copy; a read the block does not serve
// is left to ReadBufferedAt, and a file without a stream fails.
TEST_F(FileTest, ViewsOfTheBlockHoldWhatABufferedReadCopies) {
  const std::string text = WritePattern(2 * FDNFile::kBlockSize, 19);
  FDNFile file;
  Name(file, "TEXT.PVT");
  ASSERT_EQ(file.Open(), 1);
  const std::uint8_t* data = nullptr;
  std::size_t count = 0;
  for (std::uint64_t offset : {std::uint64_t{7}, FDNFile::kBlockSize + 3, text.size() - 40}) {
    SCOPED_TRACE(offset);
    ASSERT_EQ(file.ViewBufferedAt(offset, 254, data, count), 1);
    const std::size_t expected = std::min<std::size_t>(254, text.size() - offset);
    ASSERT_EQ(count, expected);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), count),
              text.substr(offset, expected));
  }
  EXPECT_EQ(file.ViewBufferedAt(0, FDNFile::kBlockSize, data, count), 0) << "larger than a block";
  // Offsets whose sum with the size passes 2^64 lie beyond the block, not within it.
  ASSERT_EQ(file.ViewBufferedAt(7, 4, data, count), 1);
  char buffer[4];
  for (std::uint64_t offset : {~std::uint64_t{0}, ~std::uint64_t{0} - 2}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(file.ViewBufferedAt(offset, 4, data, count), -1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file.lastError, EINVAL);
    EXPECT_EQ(file.ReadBufferedAt(offset, buffer, 4), 0u);
    EXPECT_EQ(file.ReadRecordAt(offset, buffer, 4), 0);
    ASSERT_EQ(file.ViewBufferedAt(7, 4, data, count), 1);  // and a view within the file still works
  }
  FDNFile closed;
  EXPECT_EQ(closed.ViewBufferedAt(0, 4, data, count), -1);
  EXPECT_EQ(closed.lastError, EBADF);
  EXPECT_EQ(count, 0u);
}

TEST_F(FileTest, SeeksFromStartCurrentAndEnd) {
  FDNFile file;
  Name(file, "DATA.BIN");
  ASSERT_EQ(file.Open(), 1);
  char c = 0;
  struct Case {
    std::int32_t offset;
    std::int16_t whence;
    char expected;
  } cases[] = {{3, 0, '3'}, {2, 1, '6'}, {-1, 2, '9'}};
  for (const Case& step : cases) {
    ASSERT_EQ(file.Seek(step.offset, step.whence), 1);
    ASSERT_EQ(file.Read(&c, 1, 1, 1), 1);
    EXPECT_EQ(c, step.expected);
  }
  EXPECT_EQ(file.Seek(-1, 0), 0);
  EXPECT_EQ(file.lastError, EINVAL);
  EXPECT_EQ(file.Seek(0, 3), 0) << "an unknown origin";
  EXPECT_EQ(file.lastError, EINVAL);
}

TEST_F(FileTest, ReopeningReadsFromTheBeginningAgain) {
  FDNFile file;
  Name(file, "DATA.BIN");
  char buffer[4] = {};
  ASSERT_EQ(file.Open(), 1);
  ASSERT_EQ(file.Seek(5, 0), 1);
  ASSERT_EQ(file.Close(), 1);
  ASSERT_EQ(file.Open(), 1);
  ASSERT_EQ(file.Read(buffer, 2, 1, 1), 1);
  EXPECT_EQ(std::string(buffer, 2), "01");

  ASSERT_EQ(file.Seek(5, 0), 1);
  const long held = kestrel_test::OpenDescriptors();
  ASSERT_EQ(file.Open(), 1) << "an open on a held stream replaces it";
  EXPECT_EQ(kestrel_test::OpenDescriptors(), held) << "the held stream is closed, not leaked";
  ASSERT_EQ(file.Read(buffer, 2, 1, 1), 1);
  EXPECT_EQ(std::string(buffer, 2), "01");
}

TEST_F(FileTest, WithoutAStreamSeekAndReadsFailWithBadFileNumber) {
  WatchedFile file;
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(file.Seek(0, 0), 0);
  EXPECT_EQ(file.Read(buffer, 4, 1, 1), 0);
  EXPECT_EQ(file.Read(buffer, 4, 1, 0), 0) << "even without exact";
  EXPECT_EQ(file.ReadSome(buffer, 4), 0u);
  EXPECT_EQ(file.seen, (std::vector<std::int16_t>{EBADF, EBADF, EBADF, EBADF}));
  EXPECT_EQ(file.stream, nullptr);
  EXPECT_EQ(std::string(buffer, 4), "xxxx");
}

// The size comes from the file, and the next read goes on where the last one stopped.
TEST_F(FileTest, SizeLeavesThePositionWhereItWas) {
  WatchedFile file;
  Name(file, "DATA.BIN");
  EXPECT_EQ(file.Size(), -1);
  EXPECT_EQ(file.seen, (std::vector<std::int16_t>{EBADF}));
  ASSERT_EQ(file.Open(), 1);
  char bytes[4] = {};
  ASSERT_EQ(file.Read(bytes, 1, 3, 1), 1);
  EXPECT_EQ(file.Size(), 10);
  ASSERT_EQ(file.Read(bytes, 1, 3, 1), 1);
  EXPECT_EQ(std::string(bytes, 3), "345");
  // The size is the file's as it stands now. On Windows the open file denies writing, so it
  // cannot grow under the reader.
  if (kestrel_test::OnWindows()) return;
  fdtest::WriteFile(temp_ / "DATA.BIN", std::string(741 * 3, 'x'));
  EXPECT_EQ(file.Size(), 741 * 3);
}

// The size a search bounds its steps by is asked once per open, not once per search.
TEST_F(FileTest, SizeAtOpenIsAskedOncePerOpen) {
  FDNFile file;
  Name(file, "DATA.BIN");
  ASSERT_EQ(file.Open(), 1);
  EXPECT_EQ(file.SizeAtOpen(), 10);
  if (kestrel_test::OnWindows()) return;
  fdtest::WriteFile(temp_ / "DATA.BIN", std::string(741 * 3, 'x'));
  EXPECT_EQ(file.SizeAtOpen(), 10);
  EXPECT_EQ(file.Size(), 741 * 3);
  ASSERT_EQ(file.Open(), 1);
  EXPECT_EQ(file.SizeAtOpen(), 741 * 3);
}

TEST_F(FileTest, ReadSomeReturnsTheBytesThereAre) {
  FDNFile file;
  Name(file, "DATA.BIN");
  ASSERT_EQ(file.Open(), 1);
  char buffer[32] = {};
  ASSERT_EQ(file.Seek(7, 0), 1);
  EXPECT_EQ(file.ReadSome(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(file.ReadSome(buffer, sizeof buffer), 0u);
}

TEST_F(FileTest, APathThatDoesNotFitIsRefusedNotShortened) {
  // The 71 characters that would fit are the name of a real file: a shortened path would open it.
  const std::string dir = temp_.path() + "/";
  const std::string fits = std::string(71 - dir.size(), 'A');
  fdtest::WriteFile(dir + fits, std::string("wrong file"));

  FDNFile file;
  EXPECT_EQ(file.SetPath(dir.c_str(), fits.c_str()), 1);
  EXPECT_EQ(std::string(file.path), dir + fits);
  EXPECT_EQ(file.SetPath(dir.c_str(), (fits + "B").c_str()), 0);
  EXPECT_STREQ(file.path, "");
  EXPECT_EQ(file.Open(), 0);
  EXPECT_EQ(file.lastError, ENAMETOOLONG);
  EXPECT_EQ(file.stream, nullptr);

  EXPECT_EQ(file.SetPath(dir.c_str(), fits.c_str()), 1) << "a path that fits is taken again";
  EXPECT_EQ(file.Open(), 1);
}

TEST_F(FileTest, APathFieldWithoutItsTerminatorIsNotOpened) {
  FDNFile file;
  std::memset(file.path, 'A', sizeof file.path);
  EXPECT_EQ(file.Open(), 0);
  EXPECT_EQ(file.lastError, ENAMETOOLONG);
}

}  // namespace
