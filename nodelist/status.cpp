// A system's status and its hub, from the lines of the text data files.
//
// A text record's reference points at the system name of a nodelist line,
// "<keyword>,<number>,<system>,...", so the keyword stands on the same line just before it: the
// status reads the few bytes before the reference back to the line's start. A record of
// FDNODE.FDA holds no keyword; its status is unknown. The hub of a node of the raw nodelist is the
// nearest Hub entry of the same net before it in the list's own order, which the byte offsets of
// the raw nodelist's references give. Neither reads into the current record.
#include <cctype>
#include <cstdint>
#include <cstring>

#include "nodelist/layout.h"
#include "nodelist/record_text.h"
#include <kestrel/nodelist/nodelist.h>

namespace {

// What the keyword and the number fields may take before a system name: the longest keyword
// (Region) or a Boss line's zone:net/node, two commas and the line end before them.
constexpr std::size_t kLookBack = 32;

bool IsLineEnd(std::uint8_t c) { return c == '\r' || c == '\n'; }

bool EqualsIgnoringCase(const std::uint8_t* text, std::size_t length, const char* word) {
  if (std::strlen(word) != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (std::tolower(text[i]) != std::tolower(static_cast<unsigned char>(word[i]))) return false;
  }
  return true;
}

// The status of the keyword that stands before the end of bytes, the start of a system name
// field; atFileStart when bytes begin at the start of the file.
std::int16_t StatusBefore(const std::uint8_t* bytes, std::size_t count, bool atFileStart) {
  if (count == 0 || bytes[count - 1] != ',') return FrontDoorNode::UnknownStatus;
  std::size_t numberStart = count - 1;
  while (numberStart > 0 && bytes[numberStart - 1] != ',' && !IsLineEnd(bytes[numberStart - 1])) {
    --numberStart;
  }
  if (numberStart == 0 || bytes[numberStart - 1] != ',') return FrontDoorNode::UnknownStatus;
  const std::size_t keywordEnd = numberStart - 1;
  std::size_t keywordStart = keywordEnd;
  while (keywordStart > 0 && !IsLineEnd(bytes[keywordStart - 1])) --keywordStart;
  if (keywordStart == 0 && !atFileStart) return FrontDoorNode::UnknownStatus;
  const std::uint8_t* keyword = bytes + keywordStart;
  const std::size_t length = keywordEnd - keywordStart;
  struct Word {
    const char* text;
    std::int16_t status;
  };
  static constexpr Word kWords[] = {
      {"Zone", FrontDoorNode::ZoneStatus},  {"Region", FrontDoorNode::RegionStatus},
      {"Host", FrontDoorNode::HostStatus},  {"Hub", FrontDoorNode::HubStatus},
      {"Pvt", FrontDoorNode::PvtStatus},    {"Hold", FrontDoorNode::HoldStatus},
      {"Down", FrontDoorNode::DownStatus},  {"", FrontDoorNode::NodeStatus},
      {"Point", FrontDoorNode::NodeStatus}, {"Boss", FrontDoorNode::NodeStatus},
  };
  for (const Word& word : kWords) {
    if (EqualsIgnoringCase(keyword, length, word.text)) return word.status;
  }
  return FrontDoorNode::UnknownStatus;
}

// The dataFiles slot of a text record's file, or -1 for any other reference.
int SlotOfTextRef(FDNRecordRef ref) {
  const int slot = fdn::SlotOfRef(ref);
  return slot == FrontDoorNode::NodeFdaSlot ? -1 : slot;
}

}  // namespace

std::int16_t FrontDoorNode::StatusOfRecord(FDNRecordRef ref) {
  if (IsClosed()) {
    OnError(NodelistClosed);
    return UnknownStatus;
  }
  const int slot = SlotOfTextRef(ref);
  if (ref == 0 || ref == 0xFFFFFFFF || slot < 0) return UnknownStatus;
  FDNFile& file = dataFiles[slot];
  const bool perFetch = notHeldOpen[slot] != 0;
  if (perFetch) file.Open();
  if (!file.isOpen) {
    OnError(static_cast<std::int16_t>(RawNodelistUnavailable + slot));
    return UnknownStatus;
  }
  const std::uint32_t offset = ref & fdn::kRefPositionMask;
  const std::size_t want = offset < kLookBack ? offset : kLookBack;
  std::uint8_t bytes[kLookBack];
  const std::size_t count = want == 0 ? 0 : file.ReadBufferedAt(offset - want, bytes, want);
  if (perFetch) file.Close();
  if (count != want) return UnknownStatus;
  return StatusBefore(bytes, count, offset == want);
}

std::int16_t FrontDoorNode::Status(FDNFind& find) { return StatusOfRecord(find.recordRef); }

std::int32_t FrontDoorNode::Hub(FDNFind& find) {
  if (IsClosed()) {
    OnError(NodelistClosed);
    return -1;
  }
  const FDNRecordRef ref = find.recordRef;
  if (find.point != 0 || find.node == 0 || ref == 0 || (ref >> 24) != fdn::kRefKindRaw) return -1;
  const std::int16_t own = StatusOfRecord(ref);
  if (own == HubStatus) return find.node;
  if (own == UnknownStatus) return -1;
  const std::uint32_t offset = ref & fdn::kRefPositionMask;
  std::int32_t hub = -1;
  std::uint32_t hubOffset = 0;
  FDNFind walk;
  for (int found = FindNodes(walk, find.zone, find.net, 1); found == 0; found = FindNext(walk)) {
    const FDNRecordRef other = walk.recordRef;
    if (other == 0 || (other >> 24) != fdn::kRefKindRaw) continue;
    const std::uint32_t at = other & fdn::kRefPositionMask;
    if (at >= offset || (hub >= 0 && at <= hubOffset)) continue;
    if (StatusOfRecord(other) != HubStatus) continue;
    hub = walk.node;
    hubOffset = at;
  }
  return hub;
}

const char* FrontDoorNode::StatusName(std::int16_t status) {
  switch (status) {
    case ZoneStatus:
      return "zone";
    case RegionStatus:
      return "region";
    case HostStatus:
      return "host";
    case HubStatus:
      return "hub";
    case PvtStatus:
      return "pvt";
    case HoldStatus:
      return "hold";
    case DownStatus:
      return "down";
    case NodeStatus:
      return "node";
    default:
      return "unknown";
  }
}
