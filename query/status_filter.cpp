/*
 * Turns the comma-separated words of a status option into the numbers that nodelist entries carry,
 * and lists the accepted words for its error message. Parsing and listing walk the same table and
 * take each spelling from FrontDoorNode::StatusName, so a status added to the table is accepted
 * and listed alike.
 */
#include "query/status_filter.h"

#include <algorithm>
#include <cctype>

#include <kestrel/nodelist/nodelist.h>

namespace query {
namespace {

constexpr std::int16_t kStatuses[] = {
    FrontDoorNode::ZoneStatus, FrontDoorNode::RegionStatus, FrontDoorNode::HostStatus,
    FrontDoorNode::HubStatus,  FrontDoorNode::PvtStatus,    FrontDoorNode::HoldStatus,
    FrontDoorNode::DownStatus, FrontDoorNode::NodeStatus,   FrontDoorNode::UnknownStatus,
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string StatusNames() {
  std::string names;
  for (std::int16_t status : kStatuses) {
    names += (names.empty() ? "" : ", ") + std::string(FrontDoorNode::StatusName(status));
  }
  return names;
}

bool ParseStatusList(const std::string& text, std::vector<std::int16_t>& statuses,
                     std::string& problem) {
  statuses.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // For "Hub,host" the first pass has start 0 and comma 3 and gives "hub"; the second starts at
    // 4, finds no comma and takes the rest.
    const std::string word =
        Lower(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // Only the typed word is lowered, so a match relies on StatusName giving lower-case names.
    const auto known =
        std::find_if(std::begin(kStatuses), std::end(kStatuses),
                     [&](std::int16_t s) { return word == FrontDoorNode::StatusName(s); });
    if (known == std::end(kStatuses)) {
      problem = "--status: '" + word + "' is not a status (" + StatusNames() + ")";
      return false;
    }
    // A status given twice is kept once, at its first place.
    if (std::find(statuses.begin(), statuses.end(), *known) == statuses.end()) {
      statuses.push_back(*known);
    }
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace query
