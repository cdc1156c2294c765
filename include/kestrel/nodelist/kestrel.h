// The modern C++ layer over the FrontDoor compiled nodelist library: what a C++ programmer picks
// up first. It calls the classic searches of nodelist.h and adds none of its own.
//
//   kestrel::Nodelist  an opened nodelist, owned: its destructor closes it and deletes its task
//                      lock file. Opened from a SETUP.FD or from a nodelist and a system directory.
//   kestrel::Address   a node address, parsed from and printed as "z:n/f.p".
//   kestrel::Node      the record of one system as plain values.
//   Walks              Zones(), Nets(z), Nodes(z, n), Points(node) and Sysop(name) are ranges of
//                      Node for a range-based for; each begin() starts the search afresh.
//
// Failing, one rule for every call:
//   - A call that can return a result returns Result<T>: the value, or the Error that says why
//     there is none (the library's code, its meaning, the file it concerns). Open, ReadSetup,
//     OpenSetup, Find, Dial and Address::Parse do so; none of them throws. Find's value is an
//     optional: no system at that address is an answer, not a failure.
//   - Only a range throws: a failure while a walk or a name search steps (a damaged index, a data
//     file that cannot be read) throws kestrel::Failure, which carries the same Error, since a
//     range cannot return an error from the middle of a for loop.
// Every call that returns a result is [[nodiscard]]: the failure is in what it returns.
//
// Dialling is computed when asked: a Node holds the record's phone number as stored, and
// Dial(node) gives its dialable form and cost; a walk translates nothing.
//
// The library reads no environment: what a program takes from its environment (where SETUP.FD
// is, the variables of its path macros, the drive map, the code page) it passes in the options.
// Options that leave the drive map and the code page out keep the platform layer's own, by
// default its KESTREL_DRIVE_<letter> and KESTREL_CODEPAGE variables.
//
// Texts are the nodelist's own bytes in its DOS code page (<kestrel/platform/text_conversion.h>
// converts them). One Nodelist serves one thread; its ranges and their iterators must not outlive
// it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <kestrel/nodelist/nodelist.h>

namespace kestrel {

// What went wrong with SETUP.FD, for a caller that words it its own way; None for every other
// failure.
enum class SetupProblem {
  None,
  NoMemory,         // no memory for the file's block
  CannotOpen,       // the file cannot be opened (systemError says why)
  NameTooLong,      // the file's name does not fit its 71 characters
  TooShort,         // the file is shorter than its block
  PathTooLong,      // a path in it does not end within its field
  ExpandedTooLong,  // a path does not fit its field once its macros are expanded
  ReadFailed,       // the file cannot be read (systemError says why)
};

// A failure: a code of FrontDoorNode::Error (0 for a failure that has no library code: SETUP.FD,
// a text that is no address, a number that cannot be dialled), what it means, the file it
// concerns (empty when none) and the system's error number of that file's last failure (0 when
// none).
struct Error {
  std::int16_t code = 0;
  std::string meaning;
  std::string file;
  int systemError = 0;
  SetupProblem setup = SetupProblem::None;

  // The error of code as the classic object describes it.
  [[nodiscard]] static Error Of(const FrontDoorNode& nodelist, std::int16_t code);
  // "meaning", then " (file: system text)" or " (file)" when a file is known.
  [[nodiscard]] std::string Message() const;
};

// The exception of a failure while a range steps.
class Failure : public std::runtime_error {
 public:
  explicit Failure(Error error);
  [[nodiscard]] const Error& error() const { return error_; }

 private:
  Error error_;
};

// A value, or the Error that says why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  [[nodiscard]] bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  [[nodiscard]] const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// How much of an address a text gives: "z", "z:n", "z:n/f", or "z:n/f" with an optional ".p".
enum class AddressForm { Zone, Net, Node, Full };

struct Address {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;  // 0: the node itself

  // Decimal numbers of 0 to 65535 with ':', '/' and '.' between, nothing else. The refusal's
  // meaning says what is wrong with the text in one line.
  [[nodiscard]] static Result<Address> Parse(std::string_view text,
                                             AddressForm form = AddressForm::Full);
  // "z:n/f.p", the point always written.
  [[nodiscard]] std::string ToString() const;

  friend bool operator==(const Address&, const Address&) = default;
  friend auto operator<=>(const Address&, const Address&) = default;
};

// A phone number made dialable by the nodelist's dialling rules, and its cost. When the nodelist
// names no country code nothing is dialable (dialable empty, noCountryCode set) and the cost
// still stands.
struct Dialling {
  std::string dialable;
  std::int16_t cost = 0;
  bool noCountryCode = false;
};

class Nodelist;

struct Node {
  Address address;
  std::string system;
  std::string location;
  std::string sysop;
  std::string phone;  // as stored; Nodelist::Dial(node) makes it dialable
  std::int32_t speed = 0;
  std::string flags;  // modem flags as nodelist flag text
  // The keyword of the system's line: a FrontDoorNode::SystemStatus, which
  // FrontDoorNode::StatusName names ("hub", "pvt", ...); UnknownStatus for an FDNODE.FDA record.
  std::int16_t status = FrontDoorNode::UnknownStatus;
  // The Hub a node of the raw nodelist belongs to: the nearest Hub entry of its net before it in
  // the list (a Hub is its own). None for points, for node 0 and without a Hub before it.
  std::optional<Address> hub;

 private:
  friend class Nodelist;
  std::uint32_t record_ = 0;  // the record read, and when
  std::int32_t stamp_ = 0;
};

class Walk;

// The host directory each drive letter stands for: A: at 0 to Z: at 25, empty when unmapped.
using DriveMap = std::array<std::string, 26>;

struct OpenOptions {
  std::int16_t task = 0;  // the FrontDoor task number of the lock file
  bool lockFile = true;   // take a task lock file in the system directory
  // Where DOS paths with a drive letter lead, and the code page of the nodelist's texts (437,
  // 850, 866), for SETUP.FD and the nodelist. They are the process's (the platform layer resolves
  // every path and upper-cases every name the same way), so a read or an open that gives them
  // sets them for what follows. None: what the platform layer has, by default the
  // KESTREL_DRIVE_<letter> and KESTREL_CODEPAGE variables.
  std::optional<DriveMap> drives = std::nullopt;
  std::optional<int> codePage = std::nullopt;
  // The variables of SETUP.FD's path macros ($[NAME], $[PADTASK] from TASK): the value of a
  // variable, or null when it is not set. None: no variable is set.
  std::function<const char*(const char*)> environment = nullptr;
  // Files the open leaves closed and root pages it does not keep in memory: the on-demand and
  // no-root bits of FrontDoorNode's options (NodelistIdxOnDemand to PhoneIdxOnDemand,
  // NoNodelistRoot to NoPhoneRoot; other bits are ignored). A file left closed is opened around
  // each call that reads it, so a program that knows what it will ask opens only that. None:
  // every file is held open and every root page kept.
  std::uint16_t onDemand = 0;
  // The memory for index pages kept between calls (FDNCachedNode's budget): searches and walks
  // read each run of pages once. 0 keeps none; every answer is the same either way.
  std::size_t pageCacheBytes = 0;
};

// Where SETUP.FD is: the file named, or else (file empty) the one in the directory that fd names
// (the value of the FD variable: a '\' is put between when it does not end with one), or else
// (fd empty too) SETUP.FD in the current directory.
struct SetupSource {
  std::string file;
  std::optional<std::string> fd;
};

// What SETUP.FD names, its path macros expanded: the system, semaphore (the directory of the task
// lock file) and nodelist paths, and the name of the file read.
struct Setup {
  std::string file;
  std::string system;
  std::string semaphore;
  std::string nodelist;
};

class Nodelist {
 public:
  // Directories are DOS paths or host paths of at most 71 characters (platform/platform.h).
  [[nodiscard]] static Result<Nodelist> Open(const std::string& nodelistDir,
                                             const std::string& systemDir,
                                             OpenOptions options = {});
  // Finds and reads SETUP.FD, as both programs do.
  [[nodiscard]] static Result<Setup> ReadSetup(const SetupSource& source,
                                               const OpenOptions& options = {});
  // The nodelist and semaphore paths that SETUP.FD names.
  [[nodiscard]] static Result<Nodelist> OpenSetup(const SetupSource& source,
                                                  OpenOptions options = {});
  [[nodiscard]] static Result<Nodelist> OpenSetup(const std::string& setupFile,
                                                  OpenOptions options = {});

  Nodelist(Nodelist&&) noexcept;
  Nodelist& operator=(Nodelist&&) noexcept;
  ~Nodelist();

  // The system of exactly this address; an empty optional when there is none.
  [[nodiscard]] Result<std::optional<Node>> Find(const Address& address);

  [[nodiscard]] Walk Zones();                   // each zone's own entry z:z/0
  [[nodiscard]] Walk Nets(std::uint16_t zone);  // each net's host z:n/0, z:z/0 among them
  [[nodiscard]] Walk Nodes(std::uint16_t zone, std::uint16_t net);  // the host first, no points
  [[nodiscard]] Walk Points(const Address& node,
                            std::uint16_t firstPoint = 1);  // 0: the node itself first
  // Every system of this sysop, in name-key order. Only the first 15 characters count; a '_'
  // ends the name early (every name that begins so), a ',' stands for any one character.
  [[nodiscard]] Walk Sysop(std::string_view name);

  // A nodelist phone number ("49-89-1234") by the dialling rules, with its cost.
  [[nodiscard]] Result<Dialling> Dial(std::string_view number);
  // The phone number of a node that this nodelist gave (Find or a walk), with the cost that
  // its record may set.
  [[nodiscard]] Result<Dialling> Dial(const Node& node);

  // The classic object underneath, for what this layer does not cover.
  [[nodiscard]] FrontDoorNode& classic();

 private:
  friend class Walk;
  struct State;  // the classic object and what its error hook saw

  explicit Nodelist(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// One walk or name search, as a range of Node. Iterating it reads the nodelist; each begin()
// starts the search afresh. A failure while it steps throws Failure.
class [[nodiscard]] Walk {
 public:
  using Start = std::function<int(FrontDoorNode&, FDNFind&)>;

  class iterator {
   public:
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::input_iterator_tag;

    iterator() = default;
    const Node& operator*() const { return current_; }
    const Node* operator->() const { return &current_; }
    iterator& operator++();
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& it, std::default_sentinel_t) { return it.done_; }

   private:
    friend class Walk;
    iterator(Nodelist::State* state, const Start& start);
    void Take(int found);

    Nodelist::State* state_ = nullptr;
    FDNFind find_;
    Node current_;
    bool done_ = true;
  };

  iterator begin() const { return iterator(state_, start_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  friend class Nodelist;
  Walk(Nodelist::State* state, Start start) : state_(state), start_(std::move(start)) {}
  Nodelist::State* state_;
  Start start_;
};

}  // namespace kestrel
