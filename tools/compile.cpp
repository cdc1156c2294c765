// fdcompile's compile: see compile.h.
#include "tools/compile.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include <kestrel/platform/text_conversion.h>
#include "writer/nodelist_writer.h"
#include "tools/nodelist_text.h"

namespace fdc {
namespace {

using fdtest::Address;
using fdtest::Source;

// One list given to the compile: its path, its text and what it holds.
struct List {
  const std::string* path;
  std::string text;
  Source source;
  std::vector<ListedSystem> systems;
  std::vector<Warning> warnings;
};

std::string Location(const std::string& path, int line) {
  return path + ":" + std::to_string(line);
}

// An address as FidoNet writes it: z:n/f, and z:n/f.p for a point.
std::string AddressText(const Address& a) {
  std::string text =
      std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) text += "." + std::to_string(a.point);
  return text;
}

int CodePageOf(const CompileSettings& settings) {
  if (settings.codePage != 0) return settings.codePage;
  const char* named = platform::GetEnv("KESTREL_CODEPAGE");
  if (named == nullptr || *named == '\0') return 437;
  const int codePage = platform::NodelistCodePage();
  if (!platform::ConvertsCodePage(codePage)) {
    throw CompileError(
        "KESTREL_CODEPAGE names no code page that fdcompile knows (437, 850, "
        "866); give one with --codepage");
  }
  return codePage;
}

// The UTF-8 text in the code page, line by line, with its line ends and its end-of-file mark
// and what follows it as they are; a leading byte-order mark is dropped.
std::string FromUtf8(const std::string& path, std::string_view text, int codePage) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string converted;
  converted.reserve(text.size());
  std::size_t done = 0;
  std::string line8;
  std::size_t mark = text.size();
  ForEachTextLine(
      text,
      [&](int number, std::string_view line, std::size_t end) {
        if (!platform::Utf8ToCodePage(codePage, line, line8)) {
          throw CompileError(Location(path, number) + ": holds a character that code page " +
                             std::to_string(codePage) + " does not have (or is not UTF-8)");
        }
        converted += line8;
        const std::size_t lineEnd =
            static_cast<std::size_t>(line.data() - text.data()) + line.size();
        converted.append(text.substr(lineEnd, end - lineEnd));
        done = end;
      },
      mark);
  converted.append(text.substr(done));
  return converted;
}

// Keeps the first entry of every address in the lists' order and warns about the others; a
// Boss line's entry gives way to the nodelist's without a word. The systems kept are in address
// order.
std::vector<fdtest::LineSystem> FirstOfEachAddress(std::vector<List>& lists) {
  std::vector<std::pair<const ListedSystem*, List*>> all;
  for (List& list : lists) {
    for (const ListedSystem& s : list.systems) all.emplace_back(&s, &list);
  }
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.first->address < b.first->address;
  });
  std::vector<fdtest::LineSystem> kept;
  kept.reserve(all.size());
  std::pair<const ListedSystem*, List*> first{nullptr, nullptr};
  for (const auto& entry : all) {
    if (first.first == nullptr || first.first->address != entry.first->address) {
      first = entry;
      kept.push_back({entry.first->address, entry.second->source, entry.first->fields});
      continue;
    }
    if (entry.first->bossEntry) continue;
    entry.second->warnings.push_back(
        {entry.first->line, AddressText(entry.first->address) + " is listed already at " +
                                Location(*first.second->path, first.first->line) +
                                "; this entry is skipped"});
  }
  return kept;
}

std::size_t PrintWarnings(std::vector<List>& lists) {
  std::size_t count = 0;
  for (List& list : lists) {
    std::stable_sort(list.warnings.begin(), list.warnings.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
    for (const Warning& w : list.warnings) {
      std::fprintf(stderr, "%s: warning: %s\n", Location(*list.path, w.line).c_str(),
                   w.text.c_str());
    }
    count += list.warnings.size();
  }
  return count;
}

std::string Counted(std::size_t count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// A text data file too large for the offsets of record references gives its records to
// FDNODE.FDA, whose references count records.
void MoveLargeTextFiles(fdtest::LargeNodelist& nodelist, const std::vector<List>& lists) {
  for (const List& list : lists) {
    if (list.text.size() <= fdtest::kTextFileLimit) continue;
    std::size_t moved = 0;
    for (fdtest::LineSystem& s : nodelist.systems) {
      if (s.source != list.source) continue;
      s.source = Source::NodeFda;
      ++moved;
    }
    if (list.source == Source::PointPvt) nodelist.pointPvtText.reset();
    std::printf(
        "%s would pass %zu bytes, the most a record reference can address: its %zu "
        "records go to FDNODE.FDA\n",
        list.source == Source::Raw ? "The raw nodelist" : "FDPOINT.PVT", fdtest::kTextFileLimit,
        moved);
  }
}

}  // namespace

int CompileLists(const CompileSettings& settings, std::string nodelistText,
                 std::string pointsText) {
  const int codePage = CodePageOf(settings);
  std::vector<List> lists;
  lists.push_back({&settings.nodelist, std::move(nodelistText), Source::Raw, {}, {}});
  if (!settings.points.empty()) {
    lists.push_back({&settings.points, std::move(pointsText), Source::PointPvt, {}, {}});
  }
  for (List& list : lists) {
    if (settings.utf8) list.text = FromUtf8(*list.path, list.text, codePage);
    ReadList(list.text, list.source == Source::Raw ? ListKind::Nodelist : ListKind::PointList,
             list.systems, list.warnings);
  }
  fdtest::LargeNodelist nodelist;
  nodelist.systems = FirstOfEachAddress(lists);
  for (List& list : lists) list.systems = {};  // their views live on in nodelist.systems
  const std::size_t warnings = PrintWarnings(lists);
  if (nodelist.systems.empty()) throw CompileError(settings.nodelist + ": lists no systems");
  if (settings.strict && warnings > 0) {
    std::fprintf(stderr, "fdcompile: %s and --strict: nothing was written\n",
                 Counted(warnings, "warning").c_str());
    return 1;
  }

  nodelist.extension = settings.extension;
  nodelist.countryCode = settings.countryCode;
  nodelist.internationalDial = settings.internationalPrefix;
  nodelist.domesticDial = settings.nationalPrefix;
  nodelist.codePage = codePage;
  nodelist.rawText = lists[0].text;
  if (lists.size() > 1) nodelist.pointPvtText = lists[1].text;
  MoveLargeTextFiles(nodelist, lists);
  const std::string& written = settings.staging.empty() ? settings.directory : settings.staging;
  fdtest::WriteLargeNodelist(written, nodelist);
  fdtest::WriteFile(
      written + "/SETUP.FD",
      fdtest::EncodeSetup(settings.setupPath, settings.setupPath, settings.setupPath));
  std::printf("Compiled %zu systems into %s (SETUP.FD paths: %s); %s\n", nodelist.systems.size(),
              settings.directory.c_str(), settings.setupPath.c_str(),
              Counted(warnings, "warning").c_str());
  return 0;
}

}  // namespace fdc
