// FDNFile: one read-only file of the nodelist. (stub: being written)
#include "nodelist/nodelist.h"

FDNFile::FDNFile() : path{}, isOpen(0), lastError(0), stream(nullptr) {}
void FDNFile::ClearError() { lastError = 0; }
std::int16_t FDNFile::SetError(std::int16_t code) { return lastError = code; }
FDNFile::~FDNFile() { Close(); }
int FDNFile::SetPath(const char*, const char*) { return 0; }
int FDNFile::Open() { return 0; }
int FDNFile::Close() { return 0; }
int FDNFile::Seek(std::int32_t, std::int16_t) { return 0; }
int FDNFile::Read(void*, std::uint16_t, std::uint16_t, std::int16_t) { return 0; }
std::size_t FDNFile::ReadSome(void*, std::size_t) { return 0; }
