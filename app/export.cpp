// The export of one System line: every point that the nodelist holds under the named node becomes
// one USER line of the outbound file, giving the point's sysop a mailbox at the line's subdomain.
//
// A System value reads "zone:net/node subdomain". The address text is the value up to its first
// blank; the subdomain is the rest after that blank and the blanks that follow it. A value that
// names no subdomain, or whose address is not zone:net/node of numbers from 0 to 65535 (see
// app/system_line.h), is refused with a notice and writes nothing. Every text is held in an 80-byte field and is never written past it.
#include "app/export.h"

#include <cstddef>
#include <cstring>

#include "app/line_text.h"
#include <kestrel/nodelist/nodelist.h>
#include "app/system_line.h"

namespace {

constexpr std::size_t kTextField = 80;  // 79 characters and the NUL

// A node has at most 65535 points (point 0 is the node itself), so a walk that delivers more
// matches than that is repeating itself and is stopped.
constexpr std::uint32_t kMostPoints = 65535;

struct SystemLine {
  char address[kTextField] = {};
  char subdomain[kTextField] = {};
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  LineText userMiddle;  // what every USER line of the system has between name and point
};

// Copies at most capacity - 1 characters of source and ends them with a NUL.
void CopyText(char* destination, const char* source, std::size_t capacity) {
  std::size_t length = std::strlen(source);
  if (length > capacity - 1) length = capacity - 1;
  std::memcpy(destination, source, length);
  destination[length] = '\0';
}

// Splits the System value into address text and subdomain and parses the address. Prints a
// notice and returns false when the value cannot name a node and a subdomain.
bool SplitSystemValue(const char* value, SystemLine& line) {
  if (std::strlen(value) >= kTextField) {
    std::printf("\nSystem line too long, skipped: %.79s", value);
    return false;
  }
  const char* blank = std::strchr(value, ' ');
  const char* rest = blank;
  while (rest != nullptr && *rest == ' ') ++rest;
  if (rest == nullptr || *rest == '\0') {
    std::printf("\nSystem line without a subdomain, skipped: %s", value);
    return false;
  }
  std::size_t addressLength = static_cast<std::size_t>(blank - value);
  std::memcpy(line.address, value, addressLength);
  line.address[addressLength] = '\0';
  CopyText(line.subdomain, rest, kTextField);

  SystemAddress address;
  switch (ReadSystemAddress(line.address, address)) {
    case AddressReading::Ok:
      break;
    case AddressReading::NotAnAddress:
      std::printf("\nSystem address is not zone:net/node, skipped: %s", value);
      return false;
    case AddressReading::OutOfRange:
      std::printf("\nSystem address has a number above 65535, skipped: %s", value);
      return false;
  }
  line.zone = address.zone;
  line.net = address.net;
  line.node = address.node;
  // "@%s  %u:%u/%u." of the subdomain and the node's address
  line.userMiddle.Char('@');
  line.userMiddle.Text(line.subdomain);
  line.userMiddle.Text("  ");
  line.userMiddle.Number(line.zone);
  line.userMiddle.Char(':');
  line.userMiddle.Number(line.net);
  line.userMiddle.Char('/');
  line.userMiddle.Number(line.node);
  line.userMiddle.Char('.');
  return true;
}

// The mailbox name of the sysop name of length characters, and its length: blanks become dots
// and ASCII capitals small letters; every other character, letters above 127 included, stays as
// it is.
std::size_t MakeMailboxName(const char* sysop, std::size_t length, char* name) {
  if (length > kTextField - 1) length = kTextField - 1;
  for (std::size_t i = 0; i < length; ++i) {
    char c = sysop[i];
    if (c == ' ') c = '.';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    name[i] = c;
  }
  name[length] = '\0';
  return length;
}

const char* SysopOf(FDNFind& find) {
  const char* sysop = find.SysopName();
  return sysop != nullptr ? sysop : "";
}

// "USER  %20s@%s  %u:%u/%u.%u  %s\r\n" of the mailbox name, the subdomain, the node's address
// with the point's number, and the sysop name.
void WriteLine(std::FILE* outbound, const SystemLine& line, const char* name,
               std::size_t nameLength, const char* sysop, std::size_t sysopLength,
               std::uint16_t point) {
  LineText text;
  text.Text("USER  ");
  text.RightAligned(name, nameLength, 20);
  text.Text(line.userMiddle);
  text.Number(point);
  text.Text("  ");
  text.Text(sysop, sysopLength);
  text.Text("\r\n");
  text.WriteTo(outbound);
}

// Writes the USER line of the match; false, and nothing written, when the nodelist has no sysop
// name for it (a point without a name would get a mailbox without one; a name of blanks alone,
// as "_" reads, is none) or failed to read it.
bool WriteUserLine(WatchedNodelist& nodelist, std::FILE* outbound, const SystemLine& line,
                   FDNFind& find) {
  const char* sysop = SysopOf(find);
  if (nodelist.Faulted()) return false;
  if (sysop[std::strspn(sysop, " ")] == '\0') {
    std::printf("\nPoint %u:%u/%u.%u has no sysop name, skipped", unsigned{line.zone},
                unsigned{line.net}, unsigned{line.node}, unsigned{find.point});
    return false;
  }
  const std::size_t sysopLength = std::strlen(sysop);
  char name[kTextField];
  const std::size_t nameLength = MakeMailboxName(sysop, sysopLength, name);
  WriteLine(outbound, line, name, nameLength, sysop, sysopLength, find.point);
  return true;
}

// After a System line that wrote nothing: a notice when the node itself is not in the nodelist.
void CheckNodeListed(WatchedNodelist& nodelist, const SystemLine& line) {
  FDNFind node;
  if (nodelist.FindNode(node, line.zone, line.net, line.node, 0) == 0) return;
  if (nodelist.Faulted()) return;
  std::printf("\nNode %u:%u/%u is not in the nodelist", unsigned{line.zone}, unsigned{line.net},
              unsigned{line.node});
}

}  // namespace

std::uint32_t ExportSystem(WatchedNodelist& nodelist, const char* systemValue,
                           std::FILE* outbound) {
  if (outbound == nullptr) return 0;
  SystemLine line;
  if (!SplitSystemValue(systemValue, line)) return 0;
  LineText notice;
  notice.Text("\nSystem Address ");
  notice.RightAligned(line.address, 20);
  notice.Text("; subdomain ");
  notice.Text(line.subdomain);
  notice.WriteTo(stdout);

  // Every step of the walk is checked against the nodelist's error watch: a fault ends the
  // export of the system at once, and the caller ends the run.
  FDNFind find;
  nodelist.FindPoints(find, line.zone, line.net, line.node, 1);
  std::uint32_t count = 0;
  std::uint32_t matches = 0;
  while (find.atEnd == 0 && matches < kMostPoints && !nodelist.Faulted()) {
    ++matches;
    if (WriteUserLine(nodelist, outbound, line, find)) ++count;
    if (nodelist.Faulted()) break;
    FrontDoorNode* owner = find.owner != nullptr ? find.owner : &nodelist;
    if (owner->FindNext(find) == 1) break;
  }
  if (matches == 0 && !nodelist.Faulted()) CheckNodeListed(nodelist, line);
  return count;
}
