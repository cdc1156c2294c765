#include "query/batch.h"

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_text.h"
#include "platform/platform.h"
#include "query/command.h"
#include "query/output.h"

namespace query {
namespace {

// The words of a line; false with the reason in problem.
bool SplitLine(const std::string& line, std::vector<std::string>& words, std::string& problem) {
  words.clear();
  std::string word;
  bool inWord = false;  // a word has begun, perhaps with an empty quote
  std::size_t i = 0;
  const auto endWord = [&] {
    if (inWord) words.push_back(word);
    word.clear();
    inWord = false;
  };
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      endWord();
      ++i;
    } else if (c == '#' && !inWord) {
      break;
    } else if (c == '\\') {
      if (i + 1 >= line.size()) {
        problem = "the line ends in a backslash";
        return false;
      }
      word += line[i + 1];
      inWord = true;
      i += 2;
    } else if (c == '\'') {
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string::npos) {
        problem = "a single quote is not closed";
        return false;
      }
      word.append(line, i + 1, close - i - 1);
      inWord = true;
      i = close + 1;
    } else if (c == '"') {
      inWord = true;
      for (++i;; ++i) {
        if (i >= line.size()) {
          problem = "a double quote is not closed";
          return false;
        }
        if (line[i] == '"') break;
        const bool escape = line[i] == '\\' && i + 1 < line.size() &&
                            std::string_view("\"\\$`").find(line[i + 1]) != std::string::npos;
        if (escape) ++i;
        word += line[i];
      }
      ++i;
    } else {
      word += c;
      inWord = true;
      ++i;
    }
  }
  endWord();
  return true;
}

// The options that say how the whole batch runs: they go on the command line only.
constexpr const char* kBatchOptions[] = {"--setup", "--nodelist", "--system", "--no-lock", "--json",
                                         "--raw",   "--batch",    "--help",   "-h",        "--version"};

// The command, arguments and command options of a line's words into o, parsed as the command
// line is; false with the reason in problem.
bool TakeWords(const std::vector<std::string>& words, Options& o, std::string& problem) {
  for (const std::string& word : words) {
    if (word == "--") break;
    for (const char* name : kBatchOptions) {
      const std::string option = name;
      if (word == option || word.rfind(option + "=", 0) == 0) {
        problem = "option " + option + " goes on the command line, not on a line of --batch";
        return false;
      }
    }
  }
  std::vector<std::string> argument = {"kestrel-query"};
  argument.insert(argument.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& word : argument) argv.push_back(word.data());
  Options line;
  if (!ParseOptions(static_cast<int>(argv.size()), argv.data(), line, problem)) return false;
  if (line.command.empty()) {
    problem = "no command given";
    return false;
  }
  o.command = line.command;
  o.arguments = line.arguments;
  o.status = line.status;
  o.key = line.key;
  return true;
}

// The one line of a line without an answer: the message, or in JSON the message and status.
class LineReply : public Reply {
 public:
  LineReply(std::FILE* out, bool json) : out_(out), json_(json) {}

  int Nothing(const std::string& what) override { return Say(what, kNothing); }
  int Damaged(const kestrel::Error& error) override {
    return Say("Error reading the nodelist. Nodelist error " + std::to_string(error.code) + ": " +
                   error.Message(),
               kNodelistFailed);
  }
  int Refused(const std::string& problem) { return Say(problem, kUsage); }

 private:
  int Say(const std::string& message, int status) {
    std::string line;
    if (json_) {
      const nlohmann::json object = {{"error", message}, {"exit", status}};
      line = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else {
      line = "kestrel-query: " + message;
    }
    line += '\n';
    // UTF-8 goes to a Windows console its own way, as the answers do.
    if (!platform::WriteToConsole(out_, line)) std::fwrite(line.data(), 1, line.size(), out_);
    return status;
  }

  std::FILE* out_;
  bool json_;
};

// Reads one line of in without its line end into line; false at the end of in, or when it
// cannot be read (readError then holds the system's error number). A line longer than kMaxLine
// is read to its end and comes back cut, with tooLong set.
bool ReadLine(std::FILE* in, std::string& line, bool& tooLong, int& readError) {
  line.clear();
  tooLong = false;
  errno = 0;
  int c = std::getc(in);
  for (; c != EOF && c != '\n'; c = std::getc(in)) {
    if (line.size() < kMaxLine) {
      line += static_cast<char>(c);
    } else {
      tooLong = true;
    }
  }
  if (std::ferror(in) != 0) {
    readError = errno != 0 ? errno : EIO;
    return false;
  }
  if (c == EOF && line.empty() && !tooLong) return false;
  if (!tooLong && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The answer of one line of words: its status.
int Answer(const Options& batch, int codePage, kestrel::Nodelist& nodelist,
           const std::string& line, bool tooLong, std::FILE* out, bool& answered) {
  LineReply reply(out, batch.json);
  answered = true;
  if (tooLong) {
    return reply.Refused("the line is longer than " + std::to_string(kMaxLine) + " bytes");
  }
  if (line.find('\0') != std::string::npos) return reply.Refused("the line holds a NUL byte");
  std::vector<std::string> words;
  std::string problem;
  if (!SplitLine(line, words, problem)) return reply.Refused(problem);
  if (words.empty()) {
    answered = false;
    return kFound;
  }
  Options o = batch;
  o.batch = false;
  if (!TakeWords(words, o, problem)) return reply.Refused(problem);
  const std::optional<Request> request = Prepare(o, codePage, problem);
  if (!request) return reply.Refused(problem);
  // The answer's end follows, and the batch flushes after it: one write for the two.
  Printer printer(out, o.json, o.raw, codePage, false);
  return RunRequest(*request, nodelist, printer, reply);
}

}  // namespace

int RunBatch(const Options& options, int codePage, kestrel::Nodelist& nodelist, std::FILE* in,
             std::FILE* out) {
  int worst = kFound;
  std::string line;
  bool tooLong = false;
  int readError = 0;
  while (ReadLine(in, line, tooLong, readError)) {
    bool answered = false;
    worst = std::max(worst, Answer(options, codePage, nodelist, line, tooLong, out, answered));
    if (!answered) continue;
    std::fputc('\n', out);
    // A reader that has gone away ends the batch; the run's close of the output tells of it.
    if (std::fflush(out) != 0 || std::ferror(out) != 0) break;
  }
  if (readError != 0) {
    std::fprintf(stderr, "kestrel-query: cannot read the commands from standard input: %s\n",
                 platform::ErrorText(readError));
    worst = std::max(worst, kOutputFailed);
  }
  return worst;
}

}  // namespace query
