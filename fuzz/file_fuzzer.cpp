// The file object (FDNFile in nodelist/nodelist.h) against a model of its file: the input's
// operations (seeks, stream reads, positioned, buffered and record reads, views of the block
// buffer, sizes, line reads, close and open) on a file of the input's bytes, which the
// operations may also cut, grow, rewrite or remove while the object holds it open.
//
// Input: the operations, then the file's bytes, the two parts after the marker. Each operation is
// a byte (the operation) and four argument bytes; offsets are taken from them as 32 bits, or as
// 64 bits spread from them for the offsets past any file. While the file is as it was at the open
// every byte read must be the model's; once it changed, the positioned reads still must be, while
// the reads that may serve older bytes from the block buffer are only checked for their counts,
// until the next open. A removed file keeps its bytes for the object that holds it open.
//
// Findings: a read that gives bytes other than the file's, or more than asked, or that reports
// success for fewer; a size other than the file's; a line past its area.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kMaxOperations = 48;
constexpr std::size_t kLargest = 0x7FFFFFFF;

struct Operation {
  std::uint8_t code = 0;
  std::uint8_t a[4] = {};
  std::uint32_t Word() const {
    return std::uint32_t{a[0]} | std::uint32_t{a[1]} << 8 | std::uint32_t{a[2]} << 16 |
           std::uint32_t{a[3]} << 24;
  }
  // Mostly offsets within a few blocks of the start; the top bit of a[3] gives the far ones.
  std::uint64_t Offset() const {
    if ((a[3] & 0x80) == 0) return Word() & 0x3FFFF;
    switch (a[3] & 3) {
      case 0:
        return kLargest - (a[0] & 7);
      case 1:
        return kLargest + 1 + a[0];
      case 2:
        return ~std::uint64_t{0} - a[0];
      default:
        return std::uint64_t{1} << 32 | a[0];
    }
  }
  std::size_t Size() const { return std::size_t{a[1]} << (a[2] & 7); }  // up to 32,640
};

struct Model {
  std::string path;
  std::string bytes;     // the file as it is now
  bool changed = false;  // since the object's last open
  bool removed = false;

  // The model's bytes at offset, at most size of them.
  std::string_view At(std::uint64_t offset, std::size_t size) const {
    if (offset >= bytes.size()) return {};
    return std::string_view(bytes).substr(offset, size);
  }
};

void Check(bool holds, const char* what, std::uint8_t code) {
  if (!holds) fuzz::Finding(what, code);
}

// The bytes a positioned read gave, against the model.
void CheckRead(const Model& model, std::uint64_t offset, const std::uint8_t* got, std::size_t count,
               std::size_t asked, bool exactSucceeded, bool mayBeOld, std::uint8_t code) {
  Check(count <= asked, "a read of more bytes than asked", code);
  if (model.changed && mayBeOld) return;
  const std::string_view expected = model.At(offset, asked);
  if (exactSucceeded) Check(expected.size() == asked, "a short read reported whole", code);
  Check(count == expected.size(), "a read of another length than the file has there", code);
  Check(count == 0 || std::memcmp(got, expected.data(), count) == 0, "a read of other bytes", code);
}

void Apply(FDNFile& file, Model& model, const Operation& op, std::vector<std::uint8_t>& buffer) {
  const std::uint64_t offset = op.Offset();
  const std::size_t asked = op.Size();
  buffer.assign(asked + 1, 0xEE);
  switch (op.code % 16) {
    case 0: {
      const std::int16_t whence = static_cast<std::int16_t>(op.a[2] % 4);
      file.Seek(static_cast<std::int32_t>(op.Word() ^ 0x80000000u), whence);
      break;
    }
    case 1: {
      const auto size = static_cast<std::uint16_t>(op.a[0] % 64);
      const auto count = static_cast<std::uint16_t>(op.a[1] % 64);
      buffer.assign(std::size_t{size} * count + 1, 0xEE);
      file.Read(buffer.data(), size, count, op.a[2] & 1);
      Check(buffer.back() == 0xEE, "a stream read past its items", op.code);
      break;
    }
    case 2: {
      const std::size_t got = file.ReadSome(buffer.data(), asked);
      Check(got <= asked, "a stream read of more bytes than asked", op.code);
      break;
    }
    case 3: {
      const auto size = static_cast<std::uint16_t>(std::min<std::size_t>(asked, 0xFFFF));
      const int ok = file.ReadAt(offset, buffer.data(), size);
      if (ok == 1) CheckRead(model, offset, buffer.data(), size, size, true, false, op.code);
      if (ok != 1 && file.stream != nullptr) {
        Check(model.At(offset, size).size() != size || offset > kLargest, "a whole read refused",
              op.code);
      }
      break;
    }
    case 4: {
      file.ClearError();
      const std::size_t got = file.ReadSomeAt(offset, buffer.data(), asked);
      if (file.lastError == 0) {
        CheckRead(model, offset, buffer.data(), got, asked, false, false, op.code);
      }
      break;
    }
    case 5: {
      file.ClearError();
      const std::size_t got = file.ReadBufferedAt(offset, buffer.data(), asked);
      if (file.lastError == 0)
        CheckRead(model, offset, buffer.data(), got, asked, false, true, op.code);
      break;
    }
    case 6: {
      const std::uint8_t* data = nullptr;
      std::size_t count = 0;
      file.ClearError();
      const int viewed = file.ViewBufferedAt(offset, asked, data, count);
      if (viewed == 1) {
        // Every byte of the view is read, so that one outside the block is seen.
        std::vector<std::uint8_t> copy(data, data + count);
        CheckRead(model, offset, copy.data(), count, asked, false, true, op.code);
      } else {
        Check(data == nullptr && count == 0, "a view refused with data", op.code);
      }
      break;
    }
    case 7: {
      const auto size = static_cast<std::uint16_t>(std::min<std::size_t>(asked, 0xFFFF));
      file.ClearError();
      const int ok = file.ReadRecordAt(offset, buffer.data(), size);
      if (ok == 1) CheckRead(model, offset, buffer.data(), size, size, true, true, op.code);
      break;
    }
    case 8: {
      const std::int32_t size = file.Size();
      if (file.stream != nullptr && !model.removed && size >= 0) {
        Check(static_cast<std::size_t>(size) == model.bytes.size(), "a size other than the file's",
              op.code);
      }
      file.SizeAtOpen();
      break;
    }
    case 9: {
      const std::size_t area = op.a[0] % 96;
      std::vector<char> line(area + 1, '\x7F');
      FrontDoorNode::ReadLine(file, line.data(), area);
      Check(line[area] == '\x7F', "a line past its area", op.code);
      if (area > 0)
        Check(std::memchr(line.data(), '\0', area) != nullptr, "a line without an end", op.code);
      break;
    }
    case 10:
      file.Close();
      model.changed = false;
      break;
    case 11:
      if (file.Open() == 1) model.changed = false;
      break;
    case 12: {  // cut
      if (model.removed) break;
      const std::size_t size = model.bytes.size() * op.a[0] / 256;
      std::filesystem::resize_file(model.path, size);
      model.bytes.resize(size);
      model.changed = true;
      break;
    }
    case 13: {  // grow by zeros
      if (model.removed) break;
      const std::size_t size = model.bytes.size() + asked;
      std::filesystem::resize_file(model.path, size);
      model.bytes.resize(size, '\0');
      model.changed = true;
      break;
    }
    case 14: {  // rewrite in place, the same length
      if (model.removed) break;
      for (char& c : model.bytes) c = static_cast<char>(c ^ 0x5A);
      fuzz::WriteFile(model.path, model.bytes);
      model.changed = true;
      break;
    }
    default:  // removed: the open description keeps the bytes; a new open finds nothing
      if (!model.removed) {
        fuzz::RemoveFile(model.path);
        model.removed = true;
      }
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = fuzz::ScratchDir() + "file/";
  static const bool made = std::filesystem::create_directories(dir) || true;
  (void)made;
  const std::vector<std::string_view> parts = fuzz::Split(data, size);
  Model model;
  model.path = dir + "DATA.BIN";
  model.bytes = parts.size() > 1 ? std::string(parts[1]) : std::string();
  fuzz::WriteFile(model.path, model.bytes);

  FDNFile file;
  if (file.SetPath(dir.c_str(), "DATA.BIN") != 1) fuzz::Finding("the scratch path does not fit");
  if (file.Open() != 1) fuzz::Finding("the scratch file does not open");
  std::vector<std::uint8_t> buffer;
  const std::string_view ops = parts[0];
  for (std::size_t at = 0; at < ops.size() && at / 5 < kMaxOperations; at += 5) {
    Operation op;
    op.code = static_cast<std::uint8_t>(ops[at]);
    for (std::size_t k = 0; k < 4 && at + 1 + k < ops.size(); ++k) {
      op.a[k] = static_cast<std::uint8_t>(ops[at + 1 + k]);
    }
    // A removed file opened again fails; the rest then checks the object without a stream.
    if (model.removed && op.code % 16 == 11) {
      Check(file.Open() == 0, "a removed file opened", op.code);
      continue;
    }
    Apply(file, model, op, buffer);
  }
  file.Close();
  if (!model.removed) fuzz::RemoveFile(model.path);
  return 0;
}
