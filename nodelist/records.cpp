// Node records: the one current record of a nodelist, fetched from FDNODE.FDA or from a line of
// the raw nodelist, FDNET.PVT or FDPOINT.PVT, and the accessors of a search handle's record.
//
// A record reference names its file in the top byte and a position in the low 24 bits (an
// FDNODE.FDA record number, or the byte offset of the line's system-name field). Whatever file a
// record came from, recordArea holds it in the FDNODE.FDA layout with NUL-terminated texts;
// lineArea holds a text record's line. Fetching the reference that is already current reads
// nothing. A fetch that cannot be made (unknown kind, file not available, positioning or reading
// failed) leaves the record empty and none current, so the next fetch tries again. A fetch whose
// positioning or reading fails (a record number or text offset past the end of its file, an
// empty read) reports BadRecord, and ErrorFile then names the data file it was read from.
//
// The accessors of a handle take only the field they answer: a text record's line is read and
// the other fields are split out of lineArea when they are first asked for, so that a caller that
// needs the sysop name alone (the export) never splits the rest. ReadRecord itself, and a fetch of
// the reference already current, leave every field of recordArea filled.
#include <cstdint>
#include <cstring>

#include "nodelist/bytes.h"
#include "nodelist/decimal.h"
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "nodelist/record_text.h"

namespace {

constexpr FDNRecordRef kNoRecord = 0xFFFFFFFF;
constexpr std::size_t kLineReadSize = 254;  // lineArea keeps byte 254 spare
constexpr std::size_t kSpeedFieldMax = 29;


// A length-prefixed text of the record whose length byte exceeds the field is cut to the field.
void LimitTextLength(std::uint8_t* field, std::size_t capacity) {
  if (field[0] > capacity) field[0] = static_cast<std::uint8_t>(capacity);
}

// Record number record of FDNODE.FDA into the record area.
bool FetchNodeData(FrontDoorNode& nl, FDNFile& file, std::uint32_t record) {
  // Through the block buffer: the records of neighbouring entries lie side by side.
  const std::uint64_t offset = static_cast<std::uint64_t>(record) * fdn::kNodeRecordSize;
  if (!file.ReadRecordAt(offset, nl.recordArea, fdn::kNodeRecordSize)) return false;
  nl.lineArea[0] = 0;
  LimitTextLength(nl.recordArea + fdn::kRecordSystemName, fdn::kSystemNameMax);
  LimitTextLength(nl.recordArea + fdn::kRecordLocation, fdn::kLocationMax);
  LimitTextLength(nl.recordArea + fdn::kRecordPhone, fdn::kPhoneMax);
  LimitTextLength(nl.recordArea + fdn::kRecordSysopName, fdn::kSysopNameMax);
  FrontDoorNode::UnprefixText(nl.recordArea + fdn::kRecordSystemName);
  FrontDoorNode::UnprefixText(nl.recordArea + fdn::kRecordLocation);
  FrontDoorNode::UnprefixText(nl.recordArea + fdn::kRecordPhone);
  FrontDoorNode::UnprefixText(nl.recordArea + fdn::kRecordSysopName);
  nl.currentSpeed = nl.SpeedFromCode(nl.recordArea[fdn::kRecordSpeedCode]);
  return true;
}

// The line at offset of a text file into nl.lineArea; its fields are taken by TakeTextFields.
bool FetchTextLine(FrontDoorNode& nl, FDNFile& file, std::uint32_t offset) {
  return fdn::ReadTextLineAt(file, offset, nl.lineArea, kLineReadSize) != 0;
}

// The fields of a text record's line, in the order of the line, and where each goes.
struct TextField {
  std::uint8_t bit;
  std::size_t offset;  // in the record area; 0 for the speed, which goes to currentSpeed
  std::size_t capacity;
};
constexpr TextField kTextFields[] = {
    {FrontDoorNode::SystemField, fdn::kRecordSystemName, fdn::kSystemNameMax},
    {FrontDoorNode::LocationField, fdn::kRecordLocation, fdn::kLocationMax},
    {FrontDoorNode::SysopField, fdn::kRecordSysopName, fdn::kSysopNameMax},
    {FrontDoorNode::PhoneField, fdn::kRecordPhone, fdn::kPhoneMax},
    {FrontDoorNode::SpeedField, 0, kSpeedFieldMax},
};

// The start of the next field of a line: past the comma that ends this one, or the line's end.
const char* SkipField(const char* text) {
  while (*text != '\0' && *text != ',') ++text;
  return *text == ',' ? text + 1 : text;
}

// Takes the fields of wanted from the line in nl.lineArea into the record area, and stops after
// the last of them: the fields after it are not looked at.
void TakeTextFields(FrontDoorNode& nl, unsigned wanted) {
  char* area = reinterpret_cast<char*>(nl.recordArea);
  const char* field = nl.lineArea;
  for (const TextField& f : kTextFields) {
    if (wanted == 0) return;
    if ((wanted & f.bit) == 0) {
      field = SkipField(field);
      continue;
    }
    wanted &= ~unsigned{f.bit};
    if (f.offset != 0) {
      field = fdn::TakeField(field, area + f.offset, f.capacity);
      continue;
    }
    char speed[kSpeedFieldMax + 1];
    field = fdn::TakeField(field, speed, f.capacity);
    nl.currentSpeed = fdn::ReadDecimal(speed);
  }
}

// The text at offset of the handle's record (the field of bit), or null (error 29 reported) when
// there is no open nodelist.
const char* RecordText(FrontDoorNode& nl, const FDNFind& find, unsigned bit, std::size_t offset) {
  if (nl.IsClosed() || nl.recordArea == nullptr) {
    nl.OnError(FrontDoorNode::NodelistClosed);
    return nullptr;
  }
  nl.ReadRecordFields(find.recordRef, bit);
  return reinterpret_cast<const char*>(nl.recordArea + offset);
}

}  // namespace

int fdn::SlotOfRef(FDNRecordRef ref) {
  switch (ref >> 24) {
    case fdn::kRefKindRaw:
      return FrontDoorNode::RawSlot;
    case fdn::kRefKindNodeFda:
      return FrontDoorNode::NodeFdaSlot;
    case fdn::kRefKindNetPvt:
      return FrontDoorNode::NetPvtSlot;
    case fdn::kRefKindPointPvt:
      return FrontDoorNode::PointPvtSlot;
    default:
      return -1;
  }
}

const char* FrontDoorNode::ReadRecord(FDNRecordRef ref) { return ReadRecordFields(ref, AllFields); }

const char* FrontDoorNode::ReadRecordFields(FDNRecordRef ref, unsigned fields) {
  if (IsClosed() || recordArea == nullptr) {
    OnError(NodelistClosed);
    return nullptr;
  }
  if (ref == 0 || ref == kNoRecord) {
    ResetRecord();
    return nullptr;
  }
  if (ref == currentRef) {
    // The line is in lineArea; only fields not yet taken from it are taken now.
    const unsigned missing = fields & ~unsigned{takenFields};
    if (missing != 0 && takenRef == ref) {
      TakeTextFields(*this, missing);
      takenFields = static_cast<std::uint8_t>(takenFields | missing);
    }
    return nullptr;
  }
  const int slot = fdn::SlotOfRef(ref);
  if (slot < 0) {
    badRecordFile = nullptr;
    OnError(BadRecord);
    ResetRecord();
    return lineArea;
  }
  FDNFile& file = dataFiles[slot];
  const bool perFetch = notHeldOpen[slot] != 0;
  if (perFetch) file.Open();
  if (!file.isOpen) {
    OnError(static_cast<std::int16_t>(RawNodelistUnavailable + slot));
    ResetRecord();
    return lineArea;
  }
  const std::uint32_t position = ref & fdn::kRefPositionMask;
  const bool binary = slot == NodeFdaSlot;
  const bool fetched =
      binary ? FetchNodeData(*this, file, position) : FetchTextLine(*this, file, position);
  if (fetched) {
    currentRef = ref;
    takenRef = ref;
    takenFields = AllFields;
    if (!binary) {
      TakeTextFields(*this, fields & AllFields);
      takenFields = static_cast<std::uint8_t>(fields & AllFields);
    }
  } else {
    badRecordFile = &file;
    OnError(BadRecord);
    ResetRecord();
  }
  if (perFetch) file.Close();
  return lineArea;
}

// The accessors of a handle's record. A closed nodelist answers null (Speed: 0); an open one
// makes the handle's record current and answers from it, from the empty record after a failed
// fetch.

const char* FrontDoorNode::RecordLine(FDNFind& find) { return ReadRecord(find.recordRef); }

const char* FrontDoorNode::SystemName(FDNFind& find) {
  return RecordText(*this, find, SystemField, fdn::kRecordSystemName);
}

const char* FrontDoorNode::Location(FDNFind& find) {
  return RecordText(*this, find, LocationField, fdn::kRecordLocation);
}

const char* FrontDoorNode::SysopName(FDNFind& find) {
  return RecordText(*this, find, SysopField, fdn::kRecordSysopName);
}

// A closed nodelist gives no phone number and no error.
const char* FrontDoorNode::Phone(FDNFind& find) {
  if (IsClosed()) return nullptr;
  return RecordText(*this, find, PhoneField, fdn::kRecordPhone);
}

std::int32_t FrontDoorNode::Speed(FDNFind& find) {
  if (RecordText(*this, find, SpeedField, 0) == nullptr) return 0;
  return currentSpeed;
}
