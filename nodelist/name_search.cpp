// Sysop name searches in USERLIST.FDX.
//
// A name becomes a 16-byte name key: 24, then the first 15 characters of the name upper-cased,
// blank padded. Key comparison lets "_" end a key and "," match any one character, so a name can
// be a pattern. The descent finds the first matching entry in key order: on an internal page it
// goes down to the left of a matching entry and falls back to the deepest internal level that
// matched. The step moves to the next entry in key order and succeeds while that entry still
// matches the handle's key.
//
// A damaged tree (a page with no entries or more than 32, a child page 0, a child that already
// stands on the path, a tree deeper than the path's five levels, a step that would reach a name
// sorting before the one it left) ends the operation with error 24, and so does a search that
// would take more steps than USERLIST.FDX can hold entries: one name met again and again through
// pages that several subtrees share.
#include <cstring>

#include "nodelist/search_common.h"

namespace {

using fdn::kUserlistEntrySize;

const std::uint8_t* UserEntry(const std::uint8_t* page, int i) {
  return fdn::EntryAt(page, kUserlistEntrySize, i);
}

int CompareName(const char* key, const std::uint8_t* page, int i) {
  return FrontDoorNode::CompareKeys(key, fdn::NameKeyOf(UserEntry(page, i)));
}

void BuildNameKey(const char* name, char key[16]) {
  std::memset(key, ' ', fdn::kNameKeySize);
  for (std::size_t i = 0; name != nullptr && i < fdn::kNameKeyChars && name[i] != '\0'; ++i) {
    key[i + 1] = name[i];
  }
  for (std::size_t i = 0; i < fdn::kNameKeySize; ++i) {
    key[i] = static_cast<char>(FrontDoorNode::UpCase(static_cast<std::uint8_t>(key[i])));
  }
  key[0] = static_cast<char>(fdn::kNameKeyLead);
}

enum class Level { Match, Stop, Down };

// One level of the descent. On an internal page a matching entry is remembered as the match
// level and the descent goes on into the subtree before it.
Level NameLevel(const char* key, FDNFind& find, const std::uint8_t* page, std::uint32_t& child,
                int& matchLevel) {
  const int count = fdn::PageCount(page);
  const bool leaf = fdn::IsLeaf(page);
  std::int16_t& slot = fdn::PathSlot(find, find.depth);
  if (CompareName(key, page, count - 1) > 0 && !leaf) {
    slot = fdn::Slot16(count);
    child = fdn::RightChild(UserEntry(page, count - 1));
    return Level::Down;
  }
  for (int i = 0; i < count; ++i) {
    slot = fdn::Slot16(i);
    const int order = CompareName(key, page, i);
    if (order > 0 || (order < 0 && leaf)) continue;
    if (order == 0 && leaf) return Level::Match;
    if (order == 0) matchLevel = find.depth;
    child = fdn::ChildBefore(page, kUserlistEntrySize, i);
    return Level::Down;
  }
  return Level::Stop;
}

enum class Descent { Match, None, Damaged };

// The level loop; on a match the handle's path stands on the entry and page holds its page.
Descent DescendByName(FrontDoorNode& self, FDNFind& find, const char* key, std::uint32_t startPage,
                      fdn::PageView& page) {
  std::uint32_t current = startPage;
  int matchLevel = 0;
  find.depth = 1;
  for (;;) {
    if (!fdn::EnterPage(self, find, fdn::kUserlistTree, page, current)) return Descent::Damaged;
    std::uint32_t child = 0;
    const Level level = NameLevel(key, find, page.bytes, child, matchLevel);
    if (level == Level::Match) return Descent::Match;
    if (level == Level::Stop) break;
    if (!fdn::DeeperLevel(find)) return Descent::Damaged;
    current = child;
  }
  if (matchLevel == 0) return Descent::None;
  find.depth = fdn::Slot16(matchLevel);
  fdn::FetchInto(self, fdn::kUserlistTree, page, fdn::PathPage(find, find.depth));
  const int count = fdn::PageCount(page.bytes);
  const int slot = fdn::PathSlot(find, find.depth);
  if (!fdn::UsableCount(count) || slot < 0 || slot >= count) return Descent::Damaged;
  return Descent::Match;
}

// One step of a name search, counted against its bound: as NextNameMatch, and a step past the
// bound (equal names met again through shared pages) ends the search with error 24.
int NameStep(FrontDoorNode& self, FDNFind& find) {
  if (self.NextNameMatch(find) != 0) return 1;
  const bool onDemand = (self.options & FrontDoorNode::UserlistIdxOnDemand) != 0;
  if (fdn::CountStep(find, self.userlistIdx, onDemand, fdn::kUserlistPageSize)) return 0;
  find.depth = 0;
  find.recordRef = 0;
  find.atEnd = 1;
  self.OnError(FrontDoorNode::UserlistIdxEmpty);
  return 1;
}

}  // namespace

std::uint8_t FrontDoorNode::UpCase(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 32);
  if (c <= 127) return c;
  // The upper halves of the code page in use (platform::NodelistCodePage), built again when a
  // program sets another one.
  static std::uint8_t table[128];
  static bool built = false;
  static int builtFor = 0;
  const int codePage = platform::NodelistCodePage();
  if (!built || codePage != builtFor) {
    platform::UpperCaseTableFor(codePage, table);
    builtFor = codePage;
    built = true;
  }
  return table[c - 128];
}

FDNRecordRef FrontDoorNode::SearchNameIndex(const char* nameKey, std::uint32_t startPage,
                                            FDNFind& find) {
  char key[16];
  std::memcpy(key, nameKey, sizeof key);
  fdn::OnDemandFile file(userlistIdx, (options & UserlistIdxOnDemand) != 0);
  if (file.failed()) {
    OnError(UserlistIdxOpenFailed);
    return 0;
  }
  fdn::WorkBuffer buffer(*this, 1, fdn::kUserlistPageSize);
  if (!buffer) {
    OnError(NoMemWork);
    return 0;
  }
  fdn::PageView page(buffer.get());
  const Descent outcome = DescendByName(*this, find, key, startPage, page);
  if (outcome == Descent::Damaged) {
    find.depth = 0;
    OnError(UserlistIdxEmpty);
    return 0;
  }
  fdn::MarkWorked(*this, find);
  if (outcome == Descent::None) return 0;
  std::memcpy(find.key, key, sizeof find.key);
  fdn::FillFromUserEntry(find, UserEntry(page.bytes, fdn::PathSlot(find, find.depth)));
  return find.recordRef;
}

int FrontDoorNode::NextNameMatch(FDNFind& find) {
  if (!fdn::PathInUse(find)) {
    find.recordRef = 0;
    find.atEnd = 1;
    return 1;
  }
  fdn::OnDemandFile file(userlistIdx, (options & UserlistIdxOnDemand) != 0);
  if (file.failed()) {
    OnError(UserlistIdxOpenFailed);
    find.atEnd = 1;
    return 1;
  }
  fdn::WorkBuffer buffer(*this, 1, fdn::kUserlistPageSize);
  if (!buffer) {
    OnError(NoMemWork);
    return 1;
  }
  fdn::PageView page(buffer.get());
  fdn::FetchInto(*this, fdn::kUserlistTree, page, fdn::PathPage(find, find.depth));
  const fdn::PathStep step = fdn::StepPath(*this, find, fdn::kUserlistTree, page);
  fdn::MarkWorked(*this, find);
  // The step succeeds when the entry it moved to still matches the handle's key.
  if (step == fdn::PathStep::Moved) {
    const std::uint8_t* entry = UserEntry(page.bytes, fdn::PathSlot(find, find.depth));
    if (CompareKeys(find.key, fdn::NameKeyOf(entry)) == 0) {
      fdn::FillFromUserEntry(find, entry);
      return 0;
    }
  }
  if (step == fdn::PathStep::Damaged) {
    find.depth = 0;
    OnError(UserlistIdxEmpty);
  }
  find.recordRef = 0;
  find.atEnd = 1;
  return 1;
}

int FrontDoorNode::FindSysop(FDNFind& find, const char* name) {
  if (fdn::RefuseClosed(*this, find, true)) return 1;
  if (!UserlistHeaderRead()) {
    find.atEnd = 1;
    return 1;
  }
  find.owner = this;
  find.depth = 0;
  find.kind = FDNFind::SysopKind;
  find.atEnd = 0;
  fdn::StartStepCount(find);
  char key[16];
  BuildNameKey(name, key);
  if (SearchNameIndex(key, fdn::RootPage(userlistHeader), find) == 0) {
    find.atEnd = 1;
    return 1;
  }
  bool stepFailed = false;
  while (!find.Accept() && !stepFailed) stepFailed = NameStep(*this, find) != 0;
  if (find.Accept() && !stepFailed) return 0;
  find.atEnd = 1;
  return 1;
}

int FrontDoorNode::ContinueSysop(FDNFind& find) {
  if (NameStep(*this, find) != 0) {
    find.atEnd = 1;
    return 1;
  }
  while (!find.Accept()) {
    if (NameStep(*this, find) != 0) return 1;
  }
  return 0;
}
