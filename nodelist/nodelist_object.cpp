// FrontDoorNode: construction, closing, setters, errors and the current record. (stub)
#include "nodelist/nodelist.h"

FrontDoorNode::FrontDoorNode() : FrontDoorNode("", "", Closed, 0) {}
FrontDoorNode::FrontDoorNode(const char* n, const char* s, std::int16_t task)
    : FrontDoorNode(n, s, 0, task) {}
FrontDoorNode::FrontDoorNode(const char* n, const char* s, std::uint16_t opts, std::int16_t task)
    : notHeldOpen{}, lockSlot(-1), taskNumber(0), recordLayout(0), lineArea{}, nodelistDir{},
      systemDir{}, currentRef(0), intlDefault(0), domDefault(0), nodelistRoot(nullptr),
      userlistRoot(nullptr), phoneRoot(nullptr), recordArea(nullptr), currentSpeed(0),
      dialInfo{}, nodelistHeader{}, userlistHeader{}, phoneHeader{}, openTime(0), flagText{},
      options(0), errorCode(0), nodelistExt{} {
  Initialise(n, s, opts, task);
}
void FrontDoorNode::Initialise(const char*, const char*, std::uint16_t opts, std::int16_t task) {
  options = opts;
  taskNumber = task;
}
FrontDoorNode::~FrontDoorNode() {}
int FrontDoorNode::LookupNodelistPage(std::uint8_t*, std::uint32_t) { return 0; }
void FrontDoorNode::StoreNodelistPage(const std::uint8_t*, std::uint32_t) {}
int FrontDoorNode::LookupUserlistPage(std::uint8_t*, std::uint32_t) { return 0; }
void FrontDoorNode::StoreUserlistPage(const std::uint8_t*, std::uint32_t) {}
void FrontDoorNode::OnClose() {}
void FrontDoorNode::OnOpen() {}
std::int16_t FrontDoorNode::OnError(std::int16_t code) { return errorCode = code; }
void FrontDoorNode::Close() { options |= Closed; }
int FrontDoorNode::IsClosed() const { return (options & Closed) != 0; }
void FrontDoorNode::SetNodelistDir(const char*) {}
void FrontDoorNode::SetSystemDir(const char*) {}
void FrontDoorNode::SetTask(std::int16_t task) { if (IsClosed()) taskNumber = task; }
std::int16_t FrontDoorNode::GetError() const { return errorCode; }
void FrontDoorNode::ClearError() { errorCode = 0; }
void FrontDoorNode::ResetRecord() {}
void FrontDoorNode::UnprefixText(std::uint8_t*) {}
std::uint16_t FrontDoorNode::CountryCode() const { return 0; }
