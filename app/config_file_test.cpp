#include "app/config_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/test_environment.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

TEST(TrimLineEnd, CutsAtTheFirstCrOrLf) {
  struct Case {
    const char* text;
    const char* trimmed;
    bool cut;
  } cases[] = {
      {"abc\n", "abc", true},     {"abc\r\n", "abc", true}, {"ab\rc\n", "ab", true},
      {"\nabc", "", true},        {"abc", "abc", false},    {"", "", false},
      {"a b  \n", "a b  ", true},
  };
  for (const Case& c : cases) {
    char text[32];
    std::strcpy(text, c.text);
    EXPECT_EQ(TrimLineEnd(text), c.cut) << c.text;
    EXPECT_STREQ(text, c.trimmed);
  }
}

TEST(ClassifyLine, KeywordsInTheFirstColumnOnly) {
  struct Case {
    const char* line;
    LineKind kind;
    const char* value;  // for Outbound and System
  } cases[] = {
      {"; users for the mail gateway\n", LineKind::Comment, nullptr},
      {"  ;Outbound X\n", LineKind::Comment, nullptr},
      {";", LineKind::Comment, nullptr},
      {"Outbound C:\\GATE\\USERS.TXT\n", LineKind::Outbound, "C:\\GATE\\USERS.TXT\n"},
      {"OUTBOUND   x.txt\n", LineKind::Outbound, "x.txt\n"},
      {"outboundx.txt", LineKind::Outbound, "x.txt"},
      {"Outbound", LineKind::Outbound, ""},
      {"Outbound\tx.txt\n", LineKind::Outbound, "\tx.txt\n"},  // tabs are not blanks
      {"Outbound x.txt   \n", LineKind::Outbound, "x.txt   \n"},
      {"  Outbound x.txt\n", LineKind::Other, nullptr},
      {"Outboun x.txt\n", LineKind::Other, nullptr},
      {"System 2:250/101 east\n", LineKind::System, "2:250/101 east\n"},
      {"SYSTEM2:250/101 east", LineKind::System, "2:250/101 east"},
      {"system", LineKind::System, ""},
      {" System 2:250/101 east\n", LineKind::Other, nullptr},
      {"Syste", LineKind::Other, nullptr},
      {"\tSystem 1:1/1 x\n", LineKind::Other, nullptr},
      {"", LineKind::Other, nullptr},
      {"\n", LineKind::Other, nullptr},
  };
  for (const Case& c : cases) {
    const char* value = nullptr;
    EXPECT_EQ(ClassifyLine(c.line, &value), c.kind) << c.line;
    if (c.value != nullptr) {
      EXPECT_STREQ(value, c.value) << c.line;
    }
  }
}

// A stand-in for the export: records each System value and writes it as one line.
std::vector<std::string> gExported;
std::uint32_t RecordingExporter(const char* systemValue, std::FILE* outbound) {
  gExported.push_back(systemValue);
  std::fprintf(outbound, "%s\n", systemValue);
  return static_cast<std::uint32_t>(std::strlen(systemValue) % 10);
}

struct LoopResult {
  LoopOutcome outcome;
  int error;  // errno right after the loop
  std::string console;
  std::string outboundPath;
  std::uint32_t processed;
  bool outboundOpen;
  bool closed;
  std::vector<std::string> exported;
};

class ConfigLoopTest : public ::testing::Test {
 protected:
  LoopResult Run(const std::string& config) {
    fdtest::WriteFile(dir_ / "K.CFG", config);
    std::FILE* in = std::fopen((dir_ / "K.CFG").c_str(), "r");
    std::FILE* console = std::tmpfile();
    gExported.clear();
    ConfigRun run;
    LoopResult r;
    r.outcome = RunConfigLoop(in, run, RecordingExporter, console);
    r.error = errno;
    std::fclose(in);
    r.outboundOpen = run.outbound != nullptr;
    r.closed = CloseOutbound(run);
    r.console = ReadBackAndClose(console);
    r.outboundPath = run.outboundPath;
    r.processed = run.processed;
    r.exported = gExported;
    return r;
  }
  std::string Out(const std::string& name) const { return dir_ / name; }
  std::string Read(const std::string& name) const {
    const auto bytes = kestrel_test::ReadFile(dir_ / name);
    return std::string(bytes.begin(), bytes.end());
  }

  kestrel_test::TempDir dir_;
};

TEST_F(ConfigLoopTest, OutboundThenSystems) {
  const LoopResult r = Run("; users\nOutbound " + Out("U.TXT") +
                           "\r\nSystem 2:250/101 east\nSystem 2:250/102 west side");
  EXPECT_EQ(r.outcome, LoopOutcome::Done);
  EXPECT_EQ(r.outboundPath, Out("U.TXT"));
  EXPECT_EQ(r.exported, (std::vector<std::string>{"2:250/101 east", "2:250/102 west side"}));
  EXPECT_EQ(r.processed, 4u + 9u);
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(Read("U.TXT"), "2:250/101 east\n2:250/102 west side\n");
}

TEST_F(ConfigLoopTest, NoticesThatDoNotEndTheRun) {
  fdtest::WriteFile(Out("SECOND.TXT"), std::string("keep"));
  const LoopResult r =
      Run("System 1:1/1 early\n  Outbound " + Out("IGNORED.TXT") + "\noutbound " +
          Out("FIRST.TXT") + "\nOUTBOUND " + Out("SECOND.TXT") + "\nsystem 1:1/2 late\n");
  EXPECT_EQ(r.console,
            "\nSystem before Outbound, or file could not be opened"
            "\nOutbound file already declared. New path ignored.");
  EXPECT_EQ(r.exported, std::vector<std::string>{"1:1/2 late"});
  EXPECT_EQ(Read("FIRST.TXT"), "1:1/2 late\n");
  EXPECT_EQ(Read("SECOND.TXT"), "keep");
  EXPECT_FALSE(std::filesystem::exists(Out("IGNORED.TXT")));
}

TEST_F(ConfigLoopTest, EmptyFileAndOutboundWithoutSystems) {
  LoopResult r = Run("");
  EXPECT_EQ(r.outcome, LoopOutcome::Done);
  EXPECT_EQ(r.outboundPath, "");
  EXPECT_EQ(r.processed, 0u);
  EXPECT_FALSE(r.outboundOpen);

  fdtest::WriteFile(Out("U.TXT"), std::string("old contents"));
  r = Run("Outbound " + Out("U.TXT") + "\n");
  EXPECT_TRUE(r.outboundOpen);
  EXPECT_EQ(Read("U.TXT"), "");  // emptied as soon as its line is read
}

TEST_F(ConfigLoopTest, TrailingBlanksStayInTheOutboundName) {
  const LoopResult r = Run("Outbound " + Out("U.TXT") + "   \n");
  EXPECT_EQ(r.outboundPath, Out("U.TXT") + "   ");
  EXPECT_TRUE(std::filesystem::exists(Out("U.TXT   ")));
}

TEST_F(ConfigLoopTest, LongLinesAreReadInPiecesOf79) {
  // 100 characters: a piece of 79 and one of 21; the second piece is a line of its own.
  const std::string line100 = "; " + std::string(77, 'c') + "System 1:2/3 " + std::string(8, 'x');
  ASSERT_EQ(line100.size(), 100u);
  const LoopResult r = Run("Outbound " + Out("U.TXT") + "\n" + line100 + "\n");
  EXPECT_EQ(r.exported, std::vector<std::string>{"1:2/3 xxxxxxxx"});
}

TEST_F(ConfigLoopTest, ASystemLineLongerThanItsPieceIsIgnoredWithANotice) {
  const std::string value = "1:1/1 " + std::string(73, 's');  // "System " + 79 characters
  const std::string fits = "1:1/1 " + std::string(66, 's');   // exactly 79 characters in all
  const LoopResult r = Run("Outbound " + Out("U.TXT") + "\nSystem " + value + "\nSystem " + fits +
                           "\nSystem " + fits);
  EXPECT_EQ(r.console, "\nSystem line longer than 79 characters ignored");
  EXPECT_EQ(r.exported, (std::vector<std::string>{fits, fits}));
}

TEST_F(ConfigLoopTest, RefusesAnOutboundLineLongerThanItsPiece) {
  const std::string path71 = Out(std::string(71 - Out("").size(), 'o'));
  const std::string path72 = path71 + "o";
  LoopResult r = Run("Outbound" + path71 + "\r\n");  // 79 characters and the line end
  EXPECT_EQ(r.outcome, LoopOutcome::Done);
  EXPECT_EQ(r.outboundPath, path71);
  EXPECT_TRUE(std::filesystem::exists(path71));
  std::filesystem::remove(path71);

  r = Run("Outbound" + path72 + "\n");
  EXPECT_EQ(r.outcome, LoopOutcome::OutboundTooLong);
  EXPECT_EQ(r.error, ENAMETOOLONG);
  EXPECT_FALSE(r.outboundOpen);
  EXPECT_FALSE(std::filesystem::exists(path71));  // never the cut name
}

TEST_F(ConfigLoopTest, OutboundThatCannotBeOpened) {
  const LoopResult r = Run("Outbound " + Out("NO/SUCH/DIR.TXT") + "\nSystem 1:1/1 x\n");
  EXPECT_EQ(r.outcome, LoopOutcome::OutboundOpenFailed);
  EXPECT_EQ(r.error, ENOENT);
  EXPECT_TRUE(r.exported.empty());
}

// A full device as the outbound file: the first write fails and the loop stops there.
TEST_F(ConfigLoopTest, OutboundWriteFailureStopsTheLoop) {
  const LoopResult r = Run("Outbound /dev/full\nSystem 1:1/1 x\nSystem 1:1/2 y\n");
  EXPECT_EQ(r.outcome, LoopOutcome::OutboundWriteFailed);
  EXPECT_EQ(r.error, ENOSPC);
  EXPECT_EQ(r.exported, std::vector<std::string>{"1:1/1 x"});  // stops at the first failure
}

// The outbound file keeps what it held until CloseOutbound: a run that stops before (its
// ConfigRun abandoned) leaves it as it was.
TEST_F(ConfigLoopTest, OutboundKeepsItsEarlierContentsUntilClosed) {
  fdtest::WriteFile(Out("U.TXT"), std::string("earlier\n"));
  fdtest::WriteFile(dir_ / "K.CFG", "Outbound " + Out("U.TXT") + "\nSystem 1:1/1 x\n");
  std::FILE* in = std::fopen((dir_ / "K.CFG").c_str(), "r");
  std::FILE* console = std::tmpfile();
  {
    ConfigRun run;
    EXPECT_EQ(RunConfigLoop(in, run, RecordingExporter, console), LoopOutcome::Done);
    EXPECT_EQ(Read("U.TXT"), "earlier\n");
  }
  std::fclose(in);
  ReadBackAndClose(console);
  EXPECT_EQ(Read("U.TXT"), "earlier\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            2);  // K.CFG and U.TXT: no temporary file
}

// An Outbound line that names the configuration file itself, in another spelling, is refused
// before anything is written.
TEST_F(ConfigLoopTest, OutboundThatIsTheConfigurationFile) {
  const std::string config = "Outbound " + Out("k.cfg") + "\nSystem 1:1/1 x\n";
  const LoopResult r = Run(config);
  EXPECT_EQ(r.outcome, LoopOutcome::OutboundIsConfig);
  EXPECT_FALSE(r.outboundOpen);
  EXPECT_TRUE(r.exported.empty());
  EXPECT_EQ(Read("K.CFG"), config);
}

// A byte-order mark is skipped at the start of the file only; the first line then holds as many
// characters as any other.
TEST_F(ConfigLoopTest, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string fits = "1:1/1 " + std::string(66, 's');  // "System " and this: 79 characters
  struct Case {
    std::string label;
    std::string config;
    std::vector<std::string> exported;
  } cases[] = {
      {"before the Outbound line", bom + "Outbound " + Out("U.TXT") + "\nSystem 1:1/1 x\n",
       {"1:1/1 x"}},
      {"with CR LF", bom + "Outbound " + Out("U.TXT") + "\r\nSystem 1:1/2 y\r\n", {"1:1/2 y"}},
      {"before a whole first piece", bom + "Outbound " + Out("U.TXT") + "\nSystem " + fits,
       {fits}},
      {"only in the second line", "Outbound " + Out("U.TXT") + "\n" + bom + "System 1:1/3 z\n", {}},
  };
  for (const Case& c : cases) {
    const LoopResult r = Run(c.config);
    EXPECT_EQ(r.outcome, LoopOutcome::Done) << c.label;
    EXPECT_EQ(r.outboundPath, Out("U.TXT")) << c.label;
    EXPECT_EQ(r.exported, c.exported) << c.label;
  }
  // A System line of 79 characters as the first line: one piece, not two.
  const LoopResult r = Run(bom + "System " + fits + "\nOutbound " + Out("U.TXT") + "\n");
  EXPECT_EQ(r.console, "\nSystem before Outbound, or file could not be opened");
}

#if defined(__GLIBC__)
// A stream that gives its text and then fails to read, as a disk or network file can.
struct FailingText {
  std::string text;
  std::size_t at = 0;
};

ssize_t ReadThenFail(void* cookie, char* buffer, std::size_t size) {
  auto& source = *static_cast<FailingText*>(cookie);
  if (source.at == source.text.size()) {
    errno = EIO;
    return -1;
  }
  const std::size_t n = std::min(size, source.text.size() - source.at);
  std::memcpy(buffer, source.text.data() + source.at, n);
  source.at += n;
  return static_cast<ssize_t>(n);
}

// A read error is not the end of the file: the loop stops with the error, at any point of the
// file, and the outbound file still keeps its earlier list.
TEST_F(ConfigLoopTest, AReadErrorStopsTheLoop) {
  fdtest::WriteFile(Out("U.TXT"), std::string("earlier\n"));
  const std::string outbound = "Outbound " + Out("U.TXT") + "\n";
  struct Case {
    std::string label;
    std::string text;  // what is read before the error
    std::vector<std::string> exported;
  } cases[] = {
      {"first read", "", {}},
      {"after the Outbound line", outbound, {}},
      {"after a System line", outbound + "System 1:1/1 x\n", {"1:1/1 x"}},
      {"inside a line", outbound + "System 1:1/1 x\nSyst", {"1:1/1 x"}},
      {"after a byte-order mark", "\xEF\xBB\xBF", {}},
  };
  for (const Case& c : cases) {
    FailingText source{c.text};
    cookie_io_functions_t functions{};
    functions.read = ReadThenFail;
    std::FILE* in = fopencookie(&source, "r", functions);
    ASSERT_NE(in, nullptr);
    std::setvbuf(in, nullptr, _IONBF, 0);  // every read reaches the source
    std::FILE* console = std::tmpfile();
    gExported.clear();
    {
      ConfigRun run;
      EXPECT_EQ(RunConfigLoop(in, run, RecordingExporter, console), LoopOutcome::ConfigReadFailed)
          << c.label;
      EXPECT_EQ(errno, EIO) << c.label;
      AbandonOutbound(run);
    }
    std::fclose(in);
    ReadBackAndClose(console);
    EXPECT_EQ(gExported, c.exported) << c.label;
    EXPECT_EQ(Read("U.TXT"), "earlier\n") << c.label;
    EXPECT_FALSE(std::filesystem::exists(Out(".U.TXT.kestrel-new"))) << c.label;
  }
}
#endif

}  // namespace
