// The inputs of the fuzz targets are parts separated by a marker; the seed maker joins them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline constexpr std::string_view kMarker = "|KESTREL|";

// The parts of an input; an input without a marker is a single part.
inline std::vector<std::string_view> Split(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at = input.find(kMarker); at != std::string_view::npos;
       at = input.find(kMarker, start)) {
    parts.push_back(input.substr(start, at - start));
    start = at + kMarker.size();
  }
  parts.push_back(input.substr(start));
  return parts;
}

inline std::string Join(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += kMarker;
    joined += parts[i];
  }
  return joined;
}

}  // namespace fuzz
