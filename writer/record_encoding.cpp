// Encoding of the record files PHONE.FDA and FDNODE.FDA, and of SETUP.FD.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include "writer/nodelist_writer.h"

namespace fdtest {

namespace {

// A length byte and at most capacity characters; lengthOverride >= 0 replaces the length byte.
void PutText(std::uint8_t* p, const std::string& text, std::size_t capacity,
             int lengthOverride = -1) {
  // Text beyond the capacity is cut without an error: 45 characters for a 40-character field store
  // 40.
  const std::size_t stored = std::min(text.size(), capacity);
  const std::size_t length =
      lengthOverride >= 0 ? static_cast<std::size_t>(lengthOverride) : stored;
  // An override changes this byte alone, not the characters copied: "Joe" with 200 gives the byte
  // 200 followed by J, o, e.
  p[0] = static_cast<std::uint8_t>(length);
  std::memcpy(p + 1, text.data(), stored);
}

// Fields are written at their offsets and the bytes between them are left alone, so the caller
// must pass a zeroed record.
void PutNodeRecord(std::uint8_t* p, const NodeRecord& record) {
  // Cost is signed and keeps its two's complement bits: -2 is stored as FE FF.
  fdn::PutLE16(p + fdn::kRecordCost, static_cast<std::uint16_t>(record.cost));
  fdn::PutLE32(p + fdn::kRecordModemFlags, record.modemFlags);
  p[fdn::kRecordSpeedCode] = record.speedCode;
  PutText(p + fdn::kRecordSystemName, record.systemName, fdn::kSystemNameMax);
  PutText(p + fdn::kRecordPhone, record.phone, fdn::kPhoneMax);
  PutText(p + fdn::kRecordLocation, record.location, fdn::kLocationMax);
  PutText(p + fdn::kRecordSysopName, record.sysopName, fdn::kSysopNameMax,
          record.sysopLengthOverride);
}

void PutSetupPath(std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t fieldEnd,
                  const std::string& path) {
  // The text and its NUL must stay before the next path's offset, or that path would be lost.
  if (offset + path.size() + 1 > fieldEnd) {
    throw std::runtime_error("SETUP.FD path does not fit before the next field: " + path);
  }
  // The NUL is not copied; it is the zero already in the buffer, so each path may be written only
  // once.
  std::memcpy(&bytes[offset], path.data(), path.size());
}

}  // namespace

std::vector<std::uint8_t> EncodePhoneData(const std::vector<PhoneRecord>& records) {
  std::vector<std::uint8_t> bytes(records.size() * fdn::kPhoneRecordSize, 0);
  for (std::size_t n = 0; n < records.size(); ++n) {
    std::uint8_t* p = &bytes[n * fdn::kPhoneRecordSize];
    PutText(p + fdn::kPhoneRecordDialText, records[n].dialText, fdn::kPhoneDialTextMax,
            records[n].lengthOverride);
    fdn::PutLE16(p + fdn::kPhoneRecordCost, static_cast<std::uint16_t>(records[n].cost));
  }
  return bytes;
}

std::vector<std::uint8_t> EncodeNodeData(const std::vector<NodeRecord>& records) {
  std::vector<std::uint8_t> bytes(records.size() * fdn::kNodeRecordSize, 0);
  for (std::size_t n = 0; n < records.size(); ++n) {
    PutNodeRecord(&bytes[n * fdn::kNodeRecordSize], records[n]);
  }
  return bytes;
}

std::vector<std::uint8_t> EncodeSetup(const std::string& systemPath,
                                      const std::string& semaphorePath,
                                      const std::string& nodelistPath, std::size_t size) {
  // The buffer is never smaller than the full layout while the paths are written, so their offsets
  // stay inside it even when a shorter size is asked for.
  std::vector<std::uint8_t> bytes(std::max(size, fdn::kSetupSize), 0);
  PutSetupPath(bytes, fdn::kSetupSystemPath, fdn::kSetupSemaphorePath, systemPath);
  PutSetupPath(bytes, fdn::kSetupSemaphorePath, fdn::kSetupNodelistPath, semaphorePath);
  // The last path is bounded by the layout's end, not by size, so a larger file gives it no more
  // room.
  PutSetupPath(bytes, fdn::kSetupNodelistPath, fdn::kSetupSize, nodelistPath);
  // A size of 9000 cuts the finished bytes there; a larger one pads them with zeros.
  bytes.resize(size);
  return bytes;
}

}  // namespace fdtest
