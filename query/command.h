// One command of kestrel-query as the run and the batch share it: what it asks of its arguments,
// checked before the nodelist is opened, the files it reads, and what it does with the open
// nodelist.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <kestrel/nodelist/kestrel.h>
#include "query/options.h"
#include "query/output.h"

namespace query {

constexpr int kFound = 0;
constexpr int kNothing = 1;
constexpr int kUsage = 2;
constexpr int kOutputFailed = 3;  // the answer could not be written (or, batch, input read)
constexpr int kNodelistFailed = 11;

// Where a command says why it has no answer: the error stream for a run of one command, the
// answers for a line of a batch. Each returns the status it stands for.
class Reply {
 public:
  virtual ~Reply() = default;
  // Nothing found: what was looked for (kNothing).
  virtual int Nothing(const std::string& what) = 0;
  // A failure inside a search or a record read (kNodelistFailed).
  virtual int Damaged(const kestrel::Error& error) = 0;
};

struct Request {
  std::function<int(kestrel::Nodelist&, Printer&, Reply&)> run;
  // The files and root pages the command does not read, or reads once (OpenOptions::onDemand).
  std::uint16_t onDemand = 0;
};

// The request for the command and arguments of o, or none with a one-line reason in problem.
std::optional<Request> Prepare(const Options& o, int codePage, std::string& problem);

// Runs a request on an open nodelist: its status, a failure while a walk steps told by reply.
int RunRequest(const Request& request, kestrel::Nodelist& nodelist, Printer& printer,
               Reply& reply);

}  // namespace query
