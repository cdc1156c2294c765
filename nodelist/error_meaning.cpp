// What an error code means and which file it concerns, for callers that tell a user about a
// failure. The library itself never prints; these texts are for the caller's own messages.
#include <kestrel/nodelist/nodelist.h>

namespace {

// Indexed by code; entry 0 is unused. Each text completes "error N: ...".
constexpr const char* kMeanings[] = {
    "no error",
    "NODELIST.FDX cannot be opened",
    "USERLIST.FDX cannot be opened",
    "the raw nodelist cannot be opened",
    "FDNODE.FDA cannot be opened",
    "FDNET.PVT cannot be opened",
    "FDPOINT.PVT cannot be opened",
    "no memory for the NODELIST.FDX root page",
    "no memory for the USERLIST.FDX root page",
    "no memory for the current record area",
    "no memory for a work buffer",
    "no memory for the PHONE.FDX root page",
    "PHONE.FDA cannot be opened",
    "the search handle is stale or belongs to another nodelist",
    "PHONE.FDX cannot be opened",
    "no country code is set",
    "all 256 task lock slots are taken",
    "no system directory is set",
    "the raw nodelist is not available",
    "FDNODE.FDA is not available",
    "FDNET.PVT is not available",
    "FDPOINT.PVT is not available",
    "a node record cannot be read",
    "a NODELIST.FDX page is empty or damaged",
    "a USERLIST.FDX page is empty or damaged",
    "a PHONE.FDX page is empty or damaged",
    "the NODELIST.FDX header is not valid",
    "the USERLIST.FDX header is not valid",
    "the PHONE.FDX header is not valid",
    "the nodelist is closed",
    "a PHONE.FDX page cannot be read",
    "a PHONE.FDA record cannot be read",
};
// Taken from the table itself, so a text added at the end widens the accepted range by itself.
// With the 32 entries here the valid codes run from 0 to 31. A text inserted in the middle would
// shift the meaning of each code after it.
constexpr std::int16_t kCodeCount = static_cast<std::int16_t>(sizeof kMeanings / sizeof *kMeanings);

}  // namespace

// Both ends are checked before the table is indexed, because the code is signed: -1 and 32 give
// the fallback text, 31 the last entry. The result is a string literal, so the caller must not
// free it.
const char* FrontDoorNode::ErrorMeaning(std::int16_t code) {
  if (code < 0 || code >= kCodeCount) return "unknown error code";
  return kMeanings[code];
}

// Several codes lead to one file, since a file can fail in more than one way. The pointer refers
// to a member of this object: it lasts no longer than the node and shows the file as it stands
// now, which is why ErrorWatch copies the path and errno at the moment of the report.
const FDNFile* FrontDoorNode::ErrorFile(std::int16_t code) const {
  switch (code) {
    case NodelistIdxOpenFailed:
    case NodelistIdxEmpty:
    case NodelistIdxBadHeader:
      return &nodelistIdx;
    case UserlistIdxOpenFailed:
    case UserlistIdxEmpty:
    case UserlistIdxBadHeader:
      return &userlistIdx;
    case PhoneIdxOpenFailed:
    case PhoneIdxEmpty:
    case PhoneIdxBadHeader:
    case PhoneIdxReadFailed:
      return &phoneIdx;
    case PhoneFdaOpenFailed:
    case PhoneFdaReadFailed:
      return &phoneData;
    case RawNodelistMissing:
    case RawNodelistUnavailable:
      return &dataFiles[RawSlot];
    case NodeFdaMissing:
    case NodeFdaUnavailable:
      return &dataFiles[NodeFdaSlot];
    case NetPvtMissing:
    case NetPvtUnavailable:
      return &dataFiles[NetPvtSlot];
    case PointPvtMissing:
    case PointPvtUnavailable:
      return &dataFiles[PointPvtSlot];
    // The code alone does not tell which data file held the record, so the answer comes from
    // badRecordFile. It is null after a reference that names no known data file, so callers must
    // check the result here too.
    case BadRecord:
      return badRecordFile;
    // Codes that concern no single file, such as a stale search handle or a full lock table, and
    // unknown numbers.
    default:
      return nullptr;
  }
}
