// One run of kestrel-query: the command line, finding and opening the nodelist, the command and
// its exit status (0 found, 1 nothing found, 2 usage error, 3 the answer could not be written,
// 11 nodelist not opened or damaged).
#include "query/run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/compile_busy.h"
#include "app/environment.h"
#include "app/lock_notice.h"
#include "app/nodelist_snapshot.h"
#include "app/nodelist_error.h"
#include "app/report.h"
#include <kestrel/nodelist/cached_node.h>
#include <kestrel/nodelist/kestrel.h>
#include "app/stop_cleanup.h"
#include "nodelist/layout.h"
#include "platform/console_text.h"
#include "platform/directory_search.h"
#include "platform/platform.h"
#include "platform/process_end.h"
#include "platform/stop_signals.h"
#include <kestrel/platform/text_conversion.h>
#include "query/batch.h"
#include "query/command.h"
#include "query/fido_address.h"
#include "query/help.h"
#include "query/name_pattern.h"
#include "query/options.h"
#include "query/output.h"
#include "query/phone_answer.h"
#include "query/status_filter.h"

namespace query {
namespace {

// A message that may hold a name typed (UTF-8), shown right on a Windows console too.
void Say(const std::string& message) {
  if (!platform::WriteToConsole(stderr, message)) std::fputs(message.c_str(), stderr);
}

int UsageError(const std::string& problem) {
  Say("kestrel-query: " + problem + "\nTry 'kestrel-query --help'\n");
  return kUsage;
}

// A run of one command says it on the error stream.
class ConsoleReply : public Reply {
 public:
  int Nothing(const std::string& what) override {
    Say("kestrel-query: " + what + "\n");
    return kNothing;
  }
  // In the export's words.
  int Damaged(const kestrel::Error& error) override {
    std::fputs("Error reading the nodelist.", stderr);
    ShowNodelistError(stderr, error.code, error.file.c_str(), error.systemError);
    std::fputc('\n', stderr);
    return kNodelistFailed;
  }
};

// The open failure in the export's words: its line, then the library's error naming the file and
// the reason (app/nodelist_error.h), and a hint for each unmapped drive.
int OpenFailed(const kestrel::Error& error, const std::string& nodelistDir,
               const std::string& systemDir) {
  std::fputs("Error opening nodelist indices.", stderr);
  ShowNodelistError(stderr, error.code, error.file.c_str(), error.systemError);
  std::fputc('\n', stderr);
  ShowDriveHint(nodelistDir.c_str());
  if (platform::UnmappedDrive(systemDir.c_str()) != platform::UnmappedDrive(nodelistDir.c_str())) {
    ShowDriveHint(systemDir.c_str());
  }
  return kNodelistFailed;
}

std::optional<kestrel::Address> ParseArgument(const Options& o, kestrel::AddressForm form,
                                              const char* what, std::string& problem) {
  if (o.arguments.size() != 1) {
    problem = o.command + " takes one argument, " + what;
    return std::nullopt;
  }
  const auto parsed = kestrel::Address::Parse(o.arguments[0], form);
  if (!parsed) {
    problem = parsed.error().meaning;
    return std::nullopt;
  }
  return *parsed;
}

// Name and number arguments in the nodelist's code page.
bool ToCodePage(const Options& o, int codePage, const std::string& text, std::string& stored,
                std::string& problem) {
  if (o.raw) {
    stored = text;
    return true;
  }
  if (platform::Utf8ToCodePage(codePage, text, stored)) return true;
  problem = "'" + text + "' holds a character that code page " + std::to_string(codePage) +
            " does not have (or is not UTF-8)";
  return false;
}

// The entries of a walk that keep takes (every one without keep), with their dialling when the
// printer shows it.
int Walked(kestrel::Nodelist& nl, kestrel::Walk walk, Printer& printer, Reply& reply,
           const std::string& nothing,
           const std::function<bool(const kestrel::Node&)>& keep = nullptr) {
  int count = 0;
  for (const kestrel::Node& node : walk) {
    if (keep && !keep(node)) continue;
    if (printer.EntriesDial()) {
      const kestrel::Result<kestrel::Dialling> dialling = nl.Dial(node);
      printer.Entry(node, &dialling);
    } else {
      printer.Entry(node, nullptr);
    }
    ++count;
    if (printer.failed()) break;  // nobody reads the rest
  }
  printer.Finish();
  return count > 0 ? kFound : reply.Nothing(nothing);
}

// What a command leaves to be opened when it needs it: the name index unless it searches names
// (not opened at all), the address index for dial (opened only for its header, its root page not
// read), and for a lookup of one system the data
// files other than the raw nodelist, so that of them only the one holding the record is opened.
// The raw nodelist stays held, as the status and hub of a node read the entries of its net
// there; so does the dialling data, as the open's look-up of the default rules would open it
// twice otherwise.
constexpr std::uint16_t kNoNames = FrontDoorNode::UserlistIdxOnDemand |
                                   FrontDoorNode::NoUserlistRoot |
                                   FrontDoorNode::UserlistHeaderOnDemand;
constexpr std::uint16_t kNoAddresses =
    FrontDoorNode::NodelistIdxOnDemand | FrontDoorNode::NoNodelistRoot;
constexpr std::uint16_t kOneRecord =
    FrontDoorNode::NodeFdaOnDemand | FrontDoorNode::NetPvtOnDemand | FrontDoorNode::PointPvtOnDemand;
constexpr std::uint16_t kNoRecords = kOneRecord | FrontDoorNode::RawNodelistOnDemand;

}  // namespace

std::optional<Request> Prepare(const Options& o, int codePage, std::string& problem) {
  using kestrel::AddressForm;
  const std::string& c = o.command;
  if (!o.status.empty() && c != "nodes") {
    problem = "--status goes with nodes";
    return std::nullopt;
  }
  if (o.key && c != "sysop") {
    problem = "--key goes with sysop";
    return std::nullopt;
  }
  std::vector<std::int16_t> statuses;
  if (!o.status.empty() && !ParseStatusList(o.status, statuses, problem)) return std::nullopt;
  if (c == "node") {
    const auto a = ParseArgument(o, AddressForm::Full, "an ADDRESS", problem);
    if (!a) return std::nullopt;
    return Request{[a](kestrel::Nodelist& nl, Printer& printer, Reply& reply) {
      const kestrel::Result<std::optional<kestrel::Node>> found = nl.Find(*a);
      if (!found) return reply.Damaged(found.error());
      const std::optional<kestrel::Node>& node = *found;
      if (!node) return reply.Nothing("no system at " + FidoAddress(*a));
      printer.Record(*node, nl.Dial(*node));
      printer.Finish();
      return kFound;
    }, kNoNames | kOneRecord};
  }
  if (c == "points" || c == "nodes" || c == "nets") {
    const AddressForm form = c == "points"  ? AddressForm::Node
                             : c == "nodes" ? AddressForm::Net
                                            : AddressForm::Zone;
    const char* what = c == "points" ? "a node ADDRESS" : c == "nodes" ? "ZONE:NET" : "ZONE";
    const auto a = ParseArgument(o, form, what, problem);
    if (!a) return std::nullopt;
    return Request{[a, c, statuses, status = o.status](kestrel::Nodelist& nl, Printer& printer,
                                                       Reply& reply) {
      if (c == "points") {
        return Walked(nl, nl.Points(*a), printer, reply, "no points under " + FidoAddress(*a));
      }
      if (c == "nodes") {
        std::string nothing =
            "no nodes in net " + std::to_string(a->zone) + ":" + std::to_string(a->net);
        if (statuses.empty()) {
          return Walked(nl, nl.Nodes(a->zone, a->net), printer, reply, nothing);
        }
        return Walked(nl, nl.Nodes(a->zone, a->net), printer, reply,
                      nothing + " of status " + status,
                      [&statuses](const kestrel::Node& node) {
                        return std::find(statuses.begin(), statuses.end(), node.status) !=
                               statuses.end();
                      });
      }
      return Walked(nl, nl.Nets(a->zone), printer, reply,
                    "no nets in zone " + std::to_string(a->zone));
    }, kNoNames};
  }
  if (c == "zones") {
    if (!o.arguments.empty()) {
      problem = "zones takes no argument";
      return std::nullopt;
    }
    return Request{[](kestrel::Nodelist& nl, Printer& printer, Reply& reply) {
      return Walked(nl, nl.Zones(), printer, reply, "no zones");
    }, kNoNames};
  }
  if (c == "sysop") {
    std::string typed;
    for (const std::string& word : o.arguments) typed += (typed.empty() ? "" : " ") + word;
    std::string name;
    if (typed.empty()) {
      problem = "sysop takes a NAME";
      return std::nullopt;
    }
    if (!ToCodePage(o, codePage, typed, name, problem)) return std::nullopt;
    if (o.key) {
      // A name key with the index's own wildcards, as it stands.
      return Request{[name, typed](kestrel::Nodelist& nl, Printer& printer, Reply& reply) {
        return Walked(nl, nl.Sysop(name), printer, reply, "no system of sysop " + typed);
      }};
    }
    std::optional<NamePattern> pattern = NamePattern::Parse(name, problem);
    if (!pattern) return std::nullopt;
    return Request{[pattern = *pattern, typed](kestrel::Nodelist& nl, Printer& printer,
                                               Reply& reply) {
      return Walked(nl, nl.Sysop(pattern.key()), printer, reply, "no system of sysop " + typed,
                    [&pattern](const kestrel::Node& node) { return pattern.Matches(node.sysop); });
    }};
  }
  if (c == "dial") {
    if (o.arguments.size() != 1) {
      problem = "dial takes one argument, a NUMBER";
      return std::nullopt;
    }
    const std::string& typed = o.arguments[0];
    std::string number;
    if (!ToCodePage(o, codePage, typed, number, problem)) return std::nullopt;
    if (number.size() > fdn::kPhoneMax) {
      problem = "number '" + typed + "' is longer than the " + std::to_string(fdn::kPhoneMax) +
                " characters of a nodelist phone number";
      return std::nullopt;
    }
    if (number == "DOM" || number == "INTL") {
      problem = number + " names a default rule of the dialling table, not a number";
      return std::nullopt;
    }
    if (!HoldsDigit(number)) {
      problem = "number '" + typed + "' holds no digits: it is no phone number";
      return std::nullopt;
    }
    return Request{[number, typed](kestrel::Nodelist& nl, Printer& printer, Reply& reply) {
      const kestrel::Result<kestrel::Dialling> dialling = nl.Dial(number);
      if (!dialling) {
        const kestrel::Error& error = dialling.error();
        if (error.code != FrontDoorNode::PhoneIdxEmpty) return reply.Damaged(error);
        return reply.Nothing("no dialling rules for " + typed + ": " + error.Message());
      }
      printer.Dialled(number, *dialling);
      printer.Finish();
      return kFound;
    }, kNoNames | kNoAddresses | kNoRecords};
  }
  problem = "unknown command '" + c + "'";
  return std::nullopt;
}

int RunRequest(const Request& request, kestrel::Nodelist& nodelist, Printer& printer,
               Reply& reply) {
  try {
    return request.run(nodelist, printer, reply);
  } catch (const kestrel::Failure& failure) {
    return reply.Damaged(failure.error());
  }
}

namespace {

// The SETUP.FD failure in the export's words, or, for a file that --setup names, in words of its
// own.
int SetupFailed(const Options& o, const kestrel::Error& error) {
  const bool named = !o.setupFile.empty();
  if (named && error.setup == kestrel::SetupProblem::CannotOpen) {
    // The meaning's last line is "FILE: reason", the reason a deny-write conflict among them.
    const std::string& meaning = error.meaning;
    std::fprintf(stderr, "Cannot open %s\n", meaning.substr(meaning.rfind('\n') + 1).c_str());
    ShowDriveHint(o.setupFile.c_str());
  } else if (named && error.setup == kestrel::SetupProblem::NameTooLong) {
    std::fprintf(stderr, "The SETUP.FD name %s is longer than %zu characters\n",
                 o.setupFile.c_str(), fdn::kSetupPathField - 1);
  } else {
    std::fprintf(stderr, "\n%s\n", error.meaning.c_str());
    if (error.setup == kestrel::SetupProblem::CannotOpen) {
      std::fflush(stderr);
      ShowDriveHint(error.file.c_str());
    }
  }
  return kNodelistFailed;
}

// True, with the message, when a file of the nodelist is no longer the one opened
// (app/nodelist_snapshot.h).
bool Changed(const app::NodelistSnapshot& snapshot) {
  const std::string changed = snapshot.Changed();
  if (changed.empty()) return false;
  std::fprintf(stderr, "The nodelist changed during the run: %s is not the file that was opened\n",
               changed.c_str());
  return true;
}

// What the run goes without, on stderr: its task lock file (unless --no-lock said so), and the
// dialling rules when PHONE.FDA cannot be opened and the command dials (node, and the entries of
// --json; dial itself fails on it).
void ShowNotices(const Options& o, const FrontDoorNode& nodelist) {
  if (!o.noLock) {
    const std::string lock = app::LockNoticeText(nodelist);
    if (!lock.empty()) std::fprintf(stderr, "%s\n", lock.c_str());
  }
  const bool dials = o.command == "node" || (o.json && o.command != "dial");
  const FDNFile& rules = nodelist.phoneData;
  if (!dials || rules.isOpen != 0) return;
  std::fprintf(stderr, "No dialling rules: %s (%s: %s); nothing is dialable\n",
               FrontDoorNode::ErrorMeaning(FrontDoorNode::PhoneFdaOpenFailed), rules.path,
               platform::ErrorText(rules.lastError));
}

// The program's last step (RunAndClose), when the run ends its process: where the end of the
// process closes the files read (platform/process_end.h), OpenAndRun leaves the nodelist here
// open, its lock file held, and the last step deletes the lock file once standard output is
// closed, then ends the process. A failure to write the answer is told after the lock file's
// notice, in the order of a run that closes the nodelist itself.
struct LastStep {
  std::optional<kestrel::Nodelist> nodelist;
  int outputError = 0;  // the error of the answer's writing, not yet told
};
LastStep* gLastStep = nullptr;

// Finds the nodelist as kestrel does, or as the options say, opens it (leaving closed what
// onDemand names) and hands it to use.
int OpenAndRun(const Options& o, std::uint16_t onDemand,
               const std::function<int(kestrel::Nodelist&)>& use) {
  kestrel::OpenOptions options;
  options.onDemand = onDemand;
  options.pageCacheBytes = FDNCachedNode::kDefaultBudget;
  options.task = TaskFromEnvironment();
  if (const std::string notice = TaskNotice(); !notice.empty()) {
    std::fprintf(stderr, "kestrel-query: %s\n", notice.c_str());
  }
  options.lockFile = !o.noLock;
  options.environment = Env;
  options.drives = platform::DriveMapFrom(Env);
  options.codePage = platform::CodePageFrom(Env("KESTREL_CODEPAGE"));
  std::string nodelistDir = o.nodelistDir;
  std::string systemDir = o.systemDir;
  if (o.nodelistDir.empty()) {
    kestrel::SetupSource source;
    source.file = o.setupFile;
    if (const char* fd = Env("FD")) source.fd = fd;
    const kestrel::Result<kestrel::Setup> setup = kestrel::Nodelist::ReadSetup(source, options);
    if (!setup) return SetupFailed(o, setup.error());
    nodelistDir = setup->nodelist;
    systemDir = setup->semaphore;
  }
  std::optional<kestrel::Result<kestrel::Nodelist>> opened;
  {
    // The look for busy files searches the system directory, and the lock file's create that
    // follows at once takes that search for its own (platform/directory_search.h).
    const platform::SharedDirectorySearch search;
    if (const std::string busy = app::WaitWhileBusy(systemDir.c_str(), options.task);
        !busy.empty()) {
      std::fprintf(stderr, "%s\n", app::BusyText(busy).c_str());
      return kNodelistFailed;
    }
    // Held while the lock file is made and named for deletion, so that a stop never falls
    // between the two.
    const platform::StopSignalHold hold;
    opened.emplace(kestrel::Nodelist::Open(nodelistDir, systemDir, options));
    if (*opened) app::DeleteLockFileWhenStopped((*opened)->classic());
  }
  if (!*opened) return OpenFailed(opened->error(), nodelistDir, systemDir);
  app::NodelistSnapshot snapshot;
  snapshot.Take((*opened)->classic());
  ShowNotices(o, (*opened)->classic());
  int status = use(**opened);
  // The answer stands when it came from one nodelist: every file read is still the one opened,
  // and no compile is under way that may have replaced some of them and not yet the others.
  if (Changed(snapshot)) {
    status = kNodelistFailed;
  } else if (std::string busy = app::BusyFile(systemDir.c_str(), options.task); !busy.empty()) {
    std::fprintf(stderr, "%s\n", app::BusyText(busy, false).c_str());
    status = kNodelistFailed;
  }
  if (gLastStep != nullptr && platform::kEndClosesReadFiles) {
    gLastStep->nodelist.emplace(std::move(**opened));
    return status;
  }
  std::string lockFile;
  {
    // Held again while the lock file is forgotten and deleted.
    const platform::StopSignalHold hold;
    app::ForgetLockFileWhenStopped();
    lockFile = HeldLockFile((*opened)->classic());
    (*opened)->classic().Close();
  }
  ShowLockDeleteNotice(stderr, (*opened)->classic(), lockFile, "kestrel-query: ", "\n");
  opened.reset();
  return status;
}

void TellOutputFailure(int error) {
  std::fprintf(stderr, "kestrel-query: cannot write the answer to standard output: %s\n",
               platform::ErrorText(error));
}

// A write failure of the answer replaces a status that says what was found; a failure status of
// its own (usage, nodelist) stands.
int FailedOutput(int status, int error) {
  static bool told = false;  // once: the close after a failed write fails again
  if (!told && gLastStep != nullptr) {
    gLastStep->outputError = error;
  } else if (!told) {
    TellOutputFailure(error);
  }
  told = true;
  return status == kFound || status == kNothing ? kOutputFailed : status;
}

int RunCommand(int argc, char** argv) {
  Options o;
  std::string problem;
  if (!ParseOptions(argc, argv, o, problem)) return UsageError(problem);
  if (o.version) {
    std::fputs(kVersionText.c_str(), stdout);
    return kFound;
  }
  if (o.help) {
    if (o.command.empty()) {
      std::fputs(ProgramHelp(), stdout);
      return kFound;
    }
    const char* help = CommandHelp(o.command);
    if (help == nullptr) return UsageError("unknown command '" + o.command + "'");
    std::fputs(help, stdout);
    return kFound;
  }
  if (o.batch && !o.command.empty()) {
    return UsageError("--batch reads its commands from standard input, not the command line");
  }
  if (o.batch && (!o.status.empty() || o.key)) {
    return UsageError(std::string(o.key ? "--key" : "--status") +
                      " goes on a line of --batch, with its command");
  }
  if (o.command.empty() && !o.batch) return UsageError("no command given");
  if (!o.batch && CommandHelp(o.command) == nullptr) {
    return UsageError("unknown command '" + o.command + "'");
  }
  const int codePage = platform::CodePageFrom(Env("KESTREL_CODEPAGE"));
  if (!o.raw && !platform::ConvertsCodePage(codePage)) {
    const char* value = Env("KESTREL_CODEPAGE");
    return UsageError(std::string("KESTREL_CODEPAGE=") + (value != nullptr ? value : "") +
                      " is not 437, 850 or 866 (or give --raw)");
  }
  if (o.batch) {
    return OpenAndRun(o, 0, [&](kestrel::Nodelist& nodelist) {
      return RunBatch(o, codePage, nodelist, stdin, stdout);
    });
  }
  const std::optional<Request> request = Prepare(o, codePage, problem);
  if (!request) return UsageError(problem);
  Printer printer(stdout, o.json, o.raw, codePage);
  const int status = OpenAndRun(o, request->onDemand, [&](kestrel::Nodelist& nodelist) {
    ConsoleReply reply;
    return RunRequest(*request, nodelist, printer, reply);
  });
  return printer.failed() ? FailedOutput(status, printer.error()) : status;
}

}  // namespace

int Run(int argc, char** argv) {
  const int status = RunCommand(argc, argv);
  if (const int error = FlushOutput(stdout); error != 0) return FailedOutput(status, error);
  return status;
}

int RunAndClose(int argc, char** argv) {
  LastStep last;
  gLastStep = &last;
  int status = Run(argc, argv);
  if (const int error = CloseOutput(stdout); error != 0) status = FailedOutput(status, error);
  gLastStep = nullptr;
  if (!last.nodelist) {
    if (last.outputError != 0) TellOutputFailure(last.outputError);
    return status;
  }
  // Stop signals are held from here to the end of the process: the lock file is forgotten and
  // deleted in one step, and a stop that comes after it has nothing left to delete and goes with
  // the process. They are let through again only to tell something, which may wait on a full
  // error stream.
  FrontDoorNode& nodelist = last.nodelist->classic();
  platform::HoldStopSignals();
  app::ForgetLockFileWhenStopped();
  const std::string lockFile = HeldLockFile(nodelist);
  nodelist.ReleaseLockFile();
  if ((!lockFile.empty() && nodelist.LockDeleteError() != 0) || last.outputError != 0) {
    platform::ReleaseStopSignals();
  }
  ShowLockDeleteNotice(stderr, nodelist, lockFile, "kestrel-query: ", "\n");
  if (last.outputError != 0) TellOutputFailure(last.outputError);
  // The files the nodelist holds open are closed by the end of the process, which runs no
  // destructors: the answer is out and checked, and nothing else is left to write.
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace query
