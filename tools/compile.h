// fdcompile's compile: the published nodelist and point list into a FrontDoor directory.
//
// The raw nodelist NODELIST.nnn is the nodelist as it was given, byte for byte, and FDPOINT.PVT the
// point list; every index entry refers to its system's line in them, at its system name. Of two
// entries at one address the first in the lists' order is kept. A list that breaks a rule gives
// warnings, each "FILE:LINE: warning: ..." on standard error, and still compiles.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace fdc {

struct CompileSettings {
  std::string nodelist;   // the nodelist's path, as its warnings name it
  std::string points;     // the point list's path; empty for none
  std::string directory;  // the host directory written
  std::string
      staging;  // where the files are written first (tools/install_files.h); empty: directory
  std::string setupPath;  // the path SETUP.FD holds for all three directories
  std::string extension;  // nnn of NODELIST.nnn
  // The nodelist's code page (437, 850 or 866): the input is in it, or converted into it from
  // UTF-8, and the name index upper-cases by it. 0: the one KESTREL_CODEPAGE names, else 437.
  int codePage = 0;
  bool utf8 = false;    // the input is UTF-8
  bool strict = false;  // warnings make the compile fail, and nothing is written
  // The dialling rules: the own country code, the international and the national prefix.
  std::uint16_t countryCode = 49;
  std::string internationalPrefix = "00";
  std::string nationalPrefix = "0";
  // Called with the path of each file once it is written whole and closed: it is not written
  // again. May be empty.
  std::function<void(const std::string& path)> finished;
};

// A failure that ends the compile: its text, for "fdcompile: TEXT".
struct CompileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Compiles the lists the settings name and prints the warnings and the summary line. Returns the
// exit status: 0, or 1 when --strict meets a warning. Failures throw CompileError or, from
// writing, std::exception. The lists are read piece by piece and copied as they are read (the
// nodelist by a thread of its own while the point list is read), so the files are written (into
// the staging directory) before the warnings are counted. A list too large for the offsets of
// record references is read twice (unless it is a point list whose size told so at the start and
// whose records, put as it was read, are the ones to write), and one that changes between the two
// readings fails the compile ("PATH: changed while it was compiled; compile it again").
int CompileLists(const CompileSettings& settings);

}  // namespace fdc
