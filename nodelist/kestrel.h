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
// Failures: an open that fails gives an Error value (the library's code, its meaning and the
// file it concerns). Once open, a failure inside a search or a record read (a damaged index, a
// data file that cannot be read) throws kestrel::Failure, which carries the same Error: a range
// cannot return an error from the middle of a for loop. A phone translation that fails is no
// exception: its Dialling says so.
//
// Texts are the nodelist's own bytes in its DOS code page (platform/text_conversion.h converts
// them). One Nodelist serves one thread; its ranges and their iterators must not outlive it.
#pragma once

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

#include "nodelist/nodelist.h"

namespace kestrel {

// A failure: a code of FrontDoorNode::Error (0 for a SETUP.FD problem, which has no library
// code), what it means, the file it concerns (empty when none) and the system's error number of
// that file's last failure (0 when none).
struct Error {
  std::int16_t code = 0;
  std::string meaning;
  std::string file;
  int systemError = 0;

  // The error of code as the classic object describes it.
  static Error Of(const FrontDoorNode& nodelist, std::int16_t code);
  // "meaning", then " (file: system text)" or " (file)" when a file is known.
  std::string Message() const;
};

// The exception of a failure inside a search or a record read.
class Failure : public std::runtime_error {
 public:
  explicit Failure(Error error);
  const Error& error() const { return error_; }

 private:
  Error error_;
};

// A value or the reason there is none. T and E must differ.
template <class T, class E = Error>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// How much of an address a text gives: "z", "z:n", "z:n/f", or "z:n/f" with an optional ".p".
enum class AddressForm { Zone, Net, Node, Full };

struct Address {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;  // 0: the node itself

  // Decimal numbers of 0 to 65535 with ':', '/' and '.' between, nothing else. The refusal says
  // what is wrong with the text in one line.
  static Result<Address, std::string> Parse(std::string_view text,
                                            AddressForm form = AddressForm::Full);
  // "z:n/f.p", the point always written.
  std::string ToString() const;

  friend bool operator==(const Address&, const Address&) = default;
  friend auto operator<=>(const Address&, const Address&) = default;
};

// A phone number made dialable by the nodelist's dialling rules, and its cost. Without a cost
// the translation failed and problem says why; the dialable number is empty when the nodelist
// names no country code (problem then says so too, and the cost still stands).
struct Dialling {
  std::string dialable;
  std::optional<std::int16_t> cost;
  std::optional<Error> problem;
};

struct Node {
  Address address;
  std::string system;
  std::string location;
  std::string sysop;
  std::string phone;
  std::int32_t speed = 0;
  std::string flags;  // modem flags as nodelist flag text
  Dialling dialling;  // of phone
  // The keyword of the system's line: a FrontDoorNode::SystemStatus, which
  // FrontDoorNode::StatusName names ("hub", "pvt", ...); UnknownStatus for an FDNODE.FDA record.
  std::int16_t status = FrontDoorNode::UnknownStatus;
  // The Hub a node of the raw nodelist belongs to: the nearest Hub entry of its net before it in
  // the list (a Hub is its own). None for points, for node 0 and without a Hub before it.
  std::optional<Address> hub;
};

class Walk;

struct OpenOptions {
  std::int16_t task = 0;  // the FrontDoor task number of the lock file
  bool lockFile = true;   // take a task lock file in the system directory
};

class Nodelist {
 public:
  // Directories are DOS paths or host paths of at most 71 characters (platform/platform.h).
  static Result<Nodelist> Open(const std::string& nodelistDir, const std::string& systemDir,
                               OpenOptions options = {});
  // The nodelist and semaphore paths that SETUP.FD names, its path macros expanded.
  static Result<Nodelist> OpenSetup(const std::string& setupFile, OpenOptions options = {});

  Nodelist(Nodelist&&) noexcept;
  Nodelist& operator=(Nodelist&&) noexcept;
  ~Nodelist();

  // The system of exactly this address, or none.
  std::optional<Node> Find(const Address& address);

  Walk Zones();                                       // each zone's own entry z:z/0
  Walk Nets(std::uint16_t zone);                      // each net's host z:n/0, z:z/0 among them
  Walk Nodes(std::uint16_t zone, std::uint16_t net);  // the host first, no points
  Walk Points(const Address& node, std::uint16_t firstPoint = 1);  // 0: the node itself first
  // Every system of this sysop, in name-key order. Only the first 15 characters count; a '_'
  // ends the name early (every name that begins so), a ',' stands for any one character.
  Walk Sysop(std::string_view name);

  // A nodelist phone number ("49-89-1234") by the dialling rules, with its cost.
  Dialling Dial(std::string_view number);

  // The classic object underneath, for what this layer does not cover.
  FrontDoorNode& classic();

  struct State;  // the classic object and what its error hook saw

 private:
  explicit Nodelist(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// One walk or name search, as a range of Node. Iterating it reads the nodelist; each begin()
// starts the search afresh.
class Walk {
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
