// The statuses that `nodes --status hub,host` keeps: the names FrontDoorNode::StatusName gives,
// separated by commas, in any letter case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace query {

// The statuses of a list such as "hub,host", or false with a one-line reason in problem.
bool ParseStatusList(const std::string& text, std::vector<std::int16_t>& statuses,
                     std::string& problem);

// The names of every status, for a message: "zone, region, ..., unknown".
std::string StatusNames();

}  // namespace query
