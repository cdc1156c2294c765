// ErrorWatch: a nodelist object that watches the library's error hook, for every program and
// layer that must know what an operation reported (the export, kestrel-query through the modern
// layer, the tests of the open).
//
// It keeps two things:
//  - seen: every code reported since it was last cleared, in order. A caller that judges one
//    operation at a time clears it before the operation and reads it after.
//  - the fault: once StartWatching was called, the first code reported is the run's fault. It is
//    kept with the file it concerns, as that file stood at the moment of the report, so that a
//    run can stop at it and name it after later operations have changed the file's state. Codes
//    reported before StartWatching (the open's own affair: a missing optional file, a phone
//    file) are no fault.
//
// Base is FrontDoorNode or a class derived from it (FDNCachedNode); its constructors are kept.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <kestrel/nodelist/nodelist.h>

namespace fdn {

template <class Base>
class ErrorWatch : public Base {
 public:
  using Base::Base;

  std::int16_t OnError(std::int16_t code) override {
    seen.push_back(code);
    if (watching_ && faultCode_ == 0 && code != 0) KeepFault(code);
    return Base::OnError(code);
  }

  // From now on the first error reported is the fault.
  void StartWatching() { watching_ = true; }

  bool Faulted() const { return faultCode_ != 0; }
  std::int16_t FaultCode() const { return faultCode_; }
  const char* FaultPath() const { return faultPath_; }    // empty when the code names no file
  int FaultFileError() const { return faultFileError_; }  // the file's errno then, or 0

  std::vector<std::int16_t> seen;

 private:
  void KeepFault(std::int16_t code) {
    faultCode_ = code;
    if (const FDNFile* file = this->ErrorFile(code)) {
      std::memcpy(faultPath_, file->path, sizeof faultPath_);
      faultPath_[sizeof faultPath_ - 1] = '\0';
      faultFileError_ = file->lastError;
    }
  }

  bool watching_ = false;
  std::int16_t faultCode_ = 0;
  char faultPath_[kFDNPathSize] = {};
  int faultFileError_ = 0;
};

}  // namespace fdn
