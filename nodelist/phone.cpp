// Phone number translation and cost through PHONE.FDX and PHONE.FDA.
//
// A number is looked up in the prefix tree; from the entry whose key agrees with it the walk goes
// back over entries whose records read "=" (a cost without a translation) to the first entry of
// agreeing key with a translation of its own. Without one, the number's country code picks the
// domestic or the international default record. The dialable number is the record's front part,
// the digits behind the matched prefix and the record's back part. Costs -32768 and -1 stand for
// the costs of the domestic and the international default record.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "nodelist/allocation.h"
#include "nodelist/bytes.h"
#include "nodelist/decimal.h"
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "nodelist/phone_tree.h"

namespace {

constexpr std::size_t kOutputMax = 80;  // the caller's area holds 80 characters and the NUL
constexpr std::int16_t kDomesticCost = -32768;
constexpr std::int16_t kInternationalCost = -1;
constexpr std::int16_t kNoOwnCost = -2;

// A work buffer released on every exit.
class WorkBuffer {
 public:
  explicit WorkBuffer(std::size_t size) : data_(fdn::AllocateBuffer(size)) {}
  ~WorkBuffer() { fdn::FreeBuffer(data_); }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  std::uint8_t* get() const { return data_; }

 private:
  std::uint8_t* data_;
};

// A phone file opened for one translation and closed again on every exit.
class OnDemandFile {
 public:
  explicit OnDemandFile(FDNFile& file) : file_(file) {}
  ~OnDemandFile() {
    if (opened_) file_.Close();
  }
  OnDemandFile(const OnDemandFile&) = delete;
  OnDemandFile& operator=(const OnDemandFile&) = delete;
  bool Open() {
    if (file_.isOpen) return true;
    opened_ = file_.Open() != 0;
    return opened_;
  }

 private:
  FDNFile& file_;
  bool opened_ = false;
};

void CopyBounded(char* output, const char* text) {
  if (output == nullptr) return;
  std::snprintf(output, kOutputMax + 1, "%s", text);
}

void AppendBounded(char* output, const char* text) {
  const std::size_t used = std::strlen(output);
  if (used >= kOutputMax) return;
  std::snprintf(output + used, kOutputMax + 1 - used, "%s", text);
}

bool IsUnpublished(const char* number) {
  if (number[0] == 0) return true;
  return number[0] == '-' && std::toupper(static_cast<unsigned char>(number[1])) == 'U';
}

std::int16_t RecordCost(const std::uint8_t* record) {
  return static_cast<std::int16_t>(fdn::GetLE16(record + fdn::kPhoneRecordCost));
}

char* DialText(std::uint8_t* record) {
  return reinterpret_cast<char*>(record + fdn::kPhoneRecordDialText);
}

std::size_t DecimalLength(std::uint16_t value) {
  std::size_t length = 1;
  for (; value >= 10; value = static_cast<std::uint16_t>(value / 10)) ++length;
  return length;
}

// One translation: the state the steps share.
class Translation {
 public:
  Translation(FrontDoorNode& nodelist, const char* number, char* output)
      : nodelist_(nodelist), number_(number), output_(output) {}

  std::int16_t Run(std::uint32_t root);

 private:
  std::int16_t Fail(std::int16_t code, std::int16_t result) {
    nodelist_.OnError(code);
    return result;
  }
  // A translation that fails leaves the caller's area empty, never as it was: the result -1 is
  // also a cost, so the caller cannot tell a failure by it.
  std::int16_t Abandon(std::int16_t result) {
    CopyBounded(output_, "");
    return result;
  }
  void TakeCost() {
    if (costTaken_) return;
    cost_ = RecordCost(record_);
    costTaken_ = true;
  }
  std::int16_t Unpublished();
  bool SetSpecialDefault(fdn::PhoneStep found, const std::uint8_t* page,
                         const fdn::PhonePath& path);
  bool ReadDialRecord(std::uint32_t number);
  bool Walk(std::uint8_t* page, fdn::PhonePath& path);
  bool UseDefault();
  void BuildOutput();
  bool SpecialCosts();

  FrontDoorNode& nodelist_;
  const char* number_;
  char* output_;
  std::uint8_t* record_ = nullptr;
  std::int16_t cost_ = 0;
  bool costTaken_ = false;  // taken from a record of the walk: the special costs apply
  bool haveText_ = false;   // record_ holds the dial text to build the output from
  std::size_t prefixLength_ = 0;
};

std::int16_t Translation::Run(std::uint32_t root) {
  if (root == 0) {
    CopyBounded(output_, number_);
    return Fail(FrontDoorNode::PhoneIdxEmpty, -1);
  }
  OnDemandFile index(nodelist_.phoneIdx);
  if ((nodelist_.options & FrontDoorNode::PhoneIdxOnDemand) && !index.Open()) {
    return Abandon(Fail(FrontDoorNode::PhoneIdxOpenFailed, -1));
  }
  OnDemandFile data(nodelist_.phoneData);
  if ((nodelist_.options & FrontDoorNode::PhoneFdaOnDemand) && !data.Open()) {
    return Abandon(Fail(FrontDoorNode::PhoneFdaOpenFailed, -1));
  }
  WorkBuffer page(fdn::kPhonePageSize);
  if (page.get() == nullptr) return Abandon(Fail(FrontDoorNode::NoMemWork, 0));
  if (IsUnpublished(number_)) return Unpublished();

  fdn::PhonePath path;
  const fdn::PhoneStep found = fdn::DescendPhoneTree(nodelist_, number_, root, page.get(), path);
  if (found == fdn::PhoneStep::Failed) return Abandon(-1);
  if (SetSpecialDefault(found, page.get(), path)) return 0;

  WorkBuffer record(fdn::kPhoneRecordSize);
  if (record.get() == nullptr) return Abandon(Fail(FrontDoorNode::NoMemWork, -1));
  record_ = record.get();
  if (found == fdn::PhoneStep::Found && !Walk(page.get(), path)) return Abandon(-1);
  if (!haveText_ && !UseDefault()) return Abandon(-1);
  BuildOutput();
  if (!SpecialCosts()) return -1;
  return cost_;
}

// An unpublished or empty number comes back as it is, with the international default's cost.
std::int16_t Translation::Unpublished() {
  WorkBuffer record(fdn::kPhoneRecordSize);
  if (record.get() == nullptr) return Abandon(Fail(FrontDoorNode::NoMemWork, -1));
  if (!nodelist_.ReadPhoneRecord(record.get(), nodelist_.intlDefault)) {
    CopyBounded(output_, "");
    return Fail(FrontDoorNode::BadRecord, -1);
  }
  CopyBounded(output_, number_);
  return RecordCost(record.get());
}

// The keys "DOM" and "INTL" name the default records; looking them up stores them again.
bool Translation::SetSpecialDefault(fdn::PhoneStep found, const std::uint8_t* page,
                                    const fdn::PhonePath& path) {
  std::uint32_t* target = nullptr;
  if (std::strcmp(number_, "DOM") == 0) target = &nodelist_.domDefault;
  if (std::strcmp(number_, "INTL") == 0) target = &nodelist_.intlDefault;
  if (target == nullptr) return false;
  *target = 0;
  if (found == fdn::PhoneStep::Found) {
    *target = fdn::PhoneEntryRecord(fdn::PhoneEntryAt(page, path.position[path.depth - 1]));
  }
  return true;
}

// Reads a PHONE.FDA record into record_ and makes its dial text a plain text. A dial text
// longer than its 40 characters is a damaged record.
bool Translation::ReadDialRecord(std::uint32_t number) {
  if (!nodelist_.ReadPhoneRecord(record_, number) ||
      record_[fdn::kPhoneRecordDialText] > fdn::kPhoneDialTextMax) {
    nodelist_.OnError(FrontDoorNode::PhoneFdaReadFailed);
    return false;
  }
  FrontDoorNode::UnprefixText(record_ + fdn::kPhoneRecordDialText);
  return true;
}

// From the matched entry back over "=" records to the first translation of an agreeing key.
bool Translation::Walk(std::uint8_t* page, fdn::PhonePath& path) {
  for (;;) {
    const std::uint8_t* entry = fdn::PhoneEntryAt(page, path.position[path.depth - 1]);
    if (!ReadDialRecord(fdn::PhoneEntryRecord(entry))) return false;
    if (std::strcmp(DialText(record_), "=") != 0) {
      haveText_ = true;
      prefixLength_ = fdn::PhoneEntryKey(entry)[0];
      TakeCost();
      return true;
    }
    TakeCost();
    const fdn::PhoneStep moved = fdn::StepToPrecedingEntry(nodelist_, page, path);
    if (moved == fdn::PhoneStep::Failed) return false;
    if (moved == fdn::PhoneStep::None) return true;
    const std::uint8_t* key =
        fdn::PhoneEntryKey(fdn::PhoneEntryAt(page, path.position[path.depth - 1]));
    if (FrontDoorNode::ComparePrefix(number_, key, fdn::kPhoneKeyMax + 1) != 0) return true;
  }
}

// No translation from the walk: the domestic default for the own country code, else the
// international one. A default of 0 leaves the output to hold the number unchanged.
bool Translation::UseDefault() {
  const std::uint16_t country = nodelist_.CountryCode();
  const bool domestic = fdn::ReadDecimalLow16(number_) == country;
  const std::uint32_t record = domestic ? nodelist_.domDefault : nodelist_.intlDefault;
  if (record == 0) return true;
  if (!ReadDialRecord(record)) return false;
  if (!costTaken_) cost_ = RecordCost(record_);  // does not count as taken
  haveText_ = true;
  prefixLength_ = domestic ? DecimalLength(country) + 1 : 0;
  return true;
}

void Translation::BuildOutput() {
  if (output_ == nullptr) return;
  if (!haveText_) {
    CopyBounded(output_, number_);
    return;
  }
  const char* text = DialText(record_);
  char part[fdn::kPhoneDialTextMax + 1] = {};
  FrontDoorNode::DialPrefix(text, part);
  CopyBounded(output_, part);
  if (std::strlen(number_) > prefixLength_) AppendBounded(output_, number_ + prefixLength_);
  part[0] = 0;
  FrontDoorNode::DialSuffix(text, part);
  AppendBounded(output_, part);
  if (std::strncmp(text, "Internet", 7) != 0) return;
  for (char* c = output_; *c != 0; ++c) {
    if (*c == '-') *c = '.';
  }
}

// Costs -32768 and -1 taken from the walk stand for the defaults' costs.
bool Translation::SpecialCosts() {
  if (!costTaken_) return true;
  if (cost_ == kDomesticCost) {
    cost_ = kInternationalCost;
    if (nodelist_.domDefault != 0) {
      if (!nodelist_.ReadPhoneRecord(record_, nodelist_.domDefault)) {
        nodelist_.OnError(FrontDoorNode::PhoneFdaReadFailed);
        return false;
      }
      cost_ = RecordCost(record_);
    }
  }
  if (cost_ != kInternationalCost || nodelist_.intlDefault == 0) return true;
  if (!nodelist_.ReadPhoneRecord(record_, nodelist_.intlDefault)) {
    nodelist_.OnError(FrontDoorNode::PhoneFdaReadFailed);
    return false;
  }
  cost_ = RecordCost(record_);
  return true;
}

}  // namespace

std::int16_t FrontDoorNode::TranslateNumber(const char* number, char* output,
                                            std::uint32_t rootPage) {
  Translation translation(*this, number != nullptr ? number : "", output);
  return translation.Run(rootPage);
}

std::int16_t FrontDoorNode::TranslatePhone(FDNFind& find, char* output) {
  // A handle that is stale or not this object's is refused as such, closed nodelist or not.
  std::int16_t refusal = 0;
  if (IsClosed()) refusal = NodelistClosed;
  if (find.stamp < openTime || find.owner != this) refusal = StaleFind;
  if (refusal != 0) {
    if (output != nullptr) output[0] = 0;
    OnError(refusal);
    return -1;
  }
  if (CountryCode() == 0) {
    if (output != nullptr) output[0] = 0;
    OnError(NoCountryCode);
    output = nullptr;
  }
  const char* phone = Phone(find);
  const std::uint32_t root = fdn::GetLE32(phoneHeader + fdn::kHeaderRootPage);
  const std::int16_t cost = TranslateNumber(phone != nullptr ? phone : "", output, root);
  // The record's own cost counts only while that record is the current one: after a failed
  // fetch the record area holds no cost of the node.
  const bool ownCostCounts = recordLayout == 1 && (find.recordRef >> 24) == fdn::kRefKindNodeFda &&
                             currentRef == find.recordRef;
  if (!ownCostCounts) return cost;
  const auto own = static_cast<std::int16_t>(fdn::GetLE16(recordArea + fdn::kRecordCost));
  return own != kNoOwnCost ? own : cost;
}
