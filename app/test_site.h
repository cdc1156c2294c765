// Tests of the export: a site in a temporary directory, as the run and stop tests use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "test_support/files.h"
#include "writer/nodelist_writer.h"

// The outbound file's list before the run.
inline const std::string kEarlierList =
    "USER          kept.earlier@east  2:250/101.9  Kept Earlier\r\n";

// SETUP.FD in fd/ names sem/ and nl/; node 2:250/101 has three points, their records in
// pointSource's file, which the nodelist lacks when broken is set; USERS.TXT holds kEarlierList.
inline void WriteExportSite(const kestrel_test::TempDir& dir, fdtest::Source pointSource,
                            bool broken = false) {
  std::filesystem::create_directories(dir / "fd");
  std::filesystem::create_directories(dir / "sem");
  fdtest::WriteFile(dir / "fd/SETUP.FD",
                    fdtest::EncodeSetup(dir / "fd/", dir / "sem/", dir / "nl/"));
  fdtest::Nodelist list;
  list.systems.push_back({.address = {2, 250, 101, 0}, .sysop = "Node_Sysop"});
  for (std::uint16_t p = 1; p <= 3; ++p) {
    list.systems.push_back({.address = {2, 250, 101, p},
                            .source = pointSource,
                            .sysop = "Point_" + std::to_string(p)});
  }
  if (broken) list.omit = {"FDPOINT.PVT"};
  fdtest::WriteNodelist(dir / "nl", list);
  fdtest::WriteFile(dir / "USERS.TXT", kEarlierList);
}
