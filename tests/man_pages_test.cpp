// The man pages (man/*.1) and the README say the same about each program's exit statuses and
// environment variables.
//
// README: a table whose first header cell says "Status" lists exit statuses, one whose first header
// cell says "Variable" lists environment variables, each in its first column. A table belongs to
// the program that the nearest heading above it names (kestrel-query, fdcompile, ...), or to
// kestrel when no heading names one. Man pages: the tags of the EXIT STATUS and ENVIRONMENT
// sections. Entries are compared without blanks, markup and angle brackets, so
// `KESTREL_DRIVE_<letter>` matches KESTREL_DRIVE_\fIletter\fP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using Entries = std::set<std::string>;

const fs::path kSource = KESTREL_SOURCE_DIR;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// An entry as compared: no blanks, no Markdown or roff markup, no angle brackets.
std::string Normalise(std::string text) {
  static const std::regex kFont(R"(\\f(\(..|\[[^\]]*\]|.))");
  text = std::regex_replace(text, kFont, "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\\&|\\\(aq|\\\(dq)"), "");
  std::string kept;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) ||
        std::string("`*<>\"").find(c) != std::string::npos)
      continue;
    kept += c;
  }
  return kept;
}

// The arguments of a roff request line, quoted ones as one argument each.
std::vector<std::string> Arguments(const std::string& line) {
  std::vector<std::string> arguments;
  static const std::regex kArgument(R"("([^"]*)\"|(\S+))");
  const std::string rest = line.substr(std::min(line.find(' '), line.size()));
  for (std::sregex_iterator it(rest.begin(), rest.end(), kArgument), end; it != end; ++it)
    arguments.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
  return arguments;
}

// The text of a roff tag line: a font request's arguments (.B, .BI, ...), or the line itself.
// Blanks between them do not count (Normalise drops them).
std::string TagText(const std::string& line) {
  if (line.empty() || line[0] != '.') return line;
  std::string joined;
  for (const std::string& argument : Arguments(line)) joined += argument + " ";
  return joined;
}

struct ManPage {
  Entries statuses;
  Entries variables;
};

ManPage ReadManPage(const fs::path& path) {
  ManPage page;
  Entries* section = nullptr;
  const std::vector<std::string> lines = Lines(e2e::ReadText(path.string()));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(".SH", 0) == 0) {
      const std::string name = Normalise(line.substr(3));
      section = name == "EXITSTATUS"    ? &page.statuses
                : name == "ENVIRONMENT" ? &page.variables
                                        : nullptr;
    } else if (section != nullptr && line.rfind(".TP", 0) == 0 && i + 1 < lines.size()) {
      section->insert(Normalise(TagText(lines[i + 1])));
    } else if (section != nullptr && line.rfind(".IP ", 0) == 0 && !Arguments(line).empty()) {
      section->insert(Normalise(Arguments(line).front()));  // .IP tag [indent]
    }
  }
  return page;
}

// The programs that have man pages, by name.
std::map<std::string, ManPage> ReadManPages() {
  std::map<std::string, ManPage> pages;
  for (const auto& entry : fs::directory_iterator(kSource / "man")) {
    if (entry.path().extension() == ".1")
      pages[entry.path().stem().string()] = ReadManPage(entry.path());
  }
  return pages;
}

// The program a heading names: the longest program name in it as a whole word, or "".
std::string ProgramNamed(const std::string& heading, const std::vector<std::string>& programs) {
  const std::string text = Lower(heading);
  for (const std::string& program : programs) {
    for (std::size_t at = text.find(program); at != std::string::npos;
         at = text.find(program, at + 1)) {
      auto word = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
      };
      const std::size_t after = at + program.size();
      if ((at == 0 || !word(text[at - 1])) && (after >= text.size() || !word(text[after])))
        return program;
    }
  }
  return "";
}

struct Readme {
  std::map<std::string, Entries> statuses;   // by program
  std::map<std::string, Entries> variables;  // by program
  std::vector<std::string> exported;         // names of `export NAME=` lines
};

Readme ReadReadme(std::vector<std::string> programs) {
  std::sort(programs.begin(), programs.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  Readme readme;
  std::vector<std::pair<std::size_t, std::string>> headings;  // level, program
  const std::vector<std::string> lines = Lines(e2e::ReadText((kSource / "README.md").string()));
  static const std::regex kHeading(R"(^(#+)\s+(.*)$)");
  static const std::regex kExport(R"(^\s*export\s+([A-Za-z_][A-Za-z0-9_]*)=)");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    if (std::regex_search(lines[i], match, kExport)) readme.exported.push_back(match[1]);
    if (std::regex_match(lines[i], match, kHeading)) {
      const std::size_t level = match[1].length();
      while (!headings.empty() && headings.back().first >= level) headings.pop_back();
      std::string program = ProgramNamed(match[2], programs);
      if (program.empty()) program = headings.empty() ? "kestrel" : headings.back().second;
      headings.emplace_back(level, program);
      continue;
    }
    if (lines[i].rfind("|", 0) != 0 || (i > 0 && lines[i - 1].rfind("|", 0) == 0)) continue;
    // A table starts here: header, separator, rows.
    auto firstCell = [](const std::string& row) {
      const std::size_t end = row.find('|', 1);
      return row.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    };
    const std::string header = Lower(firstCell(lines[i]));
    const std::string program = headings.empty() ? "kestrel" : headings.back().second;
    Entries* entries = header.find("status") != std::string::npos     ? &readme.statuses[program]
                       : header.find("variable") != std::string::npos ? &readme.variables[program]
                                                                      : nullptr;
    for (std::size_t row = i + 2; row < lines.size() && lines[row].rfind("|", 0) == 0; ++row) {
      if (entries != nullptr) entries->insert(Normalise(firstCell(lines[row])));
    }
  }
  return readme;
}

std::string Joined(const Entries& entries) {
  std::string text;
  for (const std::string& entry : entries) text += (text.empty() ? "" : ", ") + entry;
  return "{" + text + "}";
}

// True when name is the entry, or fits it with a placeholder (KESTREL_DRIVE_letter takes
// KESTREL_DRIVE_C when the README wrote KESTREL_DRIVE_<letter>).
bool Documents(const std::string& entry, const std::string& name) {
  if (entry == name) return true;
  const std::size_t underscore = entry.rfind('_');
  if (underscore == std::string::npos) return false;
  const std::string tail = entry.substr(underscore + 1);
  const bool placeholder = !tail.empty() && std::all_of(tail.begin(), tail.end(), [](char c) {
    return std::islower(static_cast<unsigned char>(c));
  });
  return placeholder && name.size() > underscore + 1 &&
         name.compare(0, underscore + 1, entry, 0, underscore + 1) == 0;
}

class ManPages : public ::testing::Test {
 protected:
  void SetUp() override {
    pages = ReadManPages();
    std::vector<std::string> programs;
    for (const auto& [name, page] : pages) programs.push_back(name);
    readme = ReadReadme(programs);
    ASSERT_TRUE(pages.count("kestrel")) << "man/kestrel.1 is missing";
    ASSERT_TRUE(pages.count("fdcompile")) << "man/fdcompile.1 is missing";
  }
  std::map<std::string, ManPage> pages;
  Readme readme;
};

TEST_F(ManPages, ExitStatusesAgreeWithTheReadme) {
  for (const auto& [program, page] : pages) {
    SCOPED_TRACE(program);
    EXPECT_FALSE(page.statuses.empty()) << "man/" << program << ".1 has no EXIT STATUS tags";
    EXPECT_EQ(Joined(page.statuses), Joined(readme.statuses[program]))
        << "man/" << program << ".1 EXIT STATUS against the README's Status table for " << program;
  }
  EXPECT_TRUE(readme.statuses["kestrel"].count("0") && readme.statuses["kestrel"].count("11"));
}

TEST_F(ManPages, EnvironmentAgreesWithTheReadme) {
  Entries everyVariable;
  for (const auto& [program, variables] : readme.variables)
    everyVariable.insert(variables.begin(), variables.end());
  for (const auto& [program, page] : pages) {
    SCOPED_TRACE(program);
    auto own = readme.variables.find(program);
    if (own != readme.variables.end()) {
      EXPECT_EQ(Joined(page.variables), Joined(own->second))
          << "man/" << program << ".1 ENVIRONMENT against the README's Variable table for "
          << program;
      continue;
    }
    // A program without a table of its own reads variables that another program's table gives.
    for (const std::string& variable : page.variables)
      EXPECT_TRUE(everyVariable.count(variable)) << variable << " is in no README Variable table";
  }
  EXPECT_TRUE(readme.variables["kestrel"].count("FD") && readme.variables["kestrel"].count("TASK"));
}

TEST_F(ManPages, EveryVariableTheReadmeSetsIsDocumented) {
  ASSERT_FALSE(readme.exported.empty());
  for (const std::string& name : readme.exported) {
    bool documented = false;
    for (const auto& [program, variables] : readme.variables) {
      for (const std::string& entry : variables) documented = documented || Documents(entry, name);
    }
    EXPECT_TRUE(documented) << "the README sets " << name << " but no Variable table lists it";
  }
}

}  // namespace
