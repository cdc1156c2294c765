// Internal to the platform layer: the pieces of DOS path resolution that the file services
// share. A DOS path is split into its resolved directory and its last component, so that a
// service may treat the last name its own way (matched, created in upper case, ...).
#pragma once

#include <functional>
#include <string>

struct stat;

namespace platform {
struct FileIdentity;
// The identity a stat result describes (file_identity.h).
FileIdentity IdentityFromStat(const struct stat& info);
}  // namespace platform

namespace platform::detail {

// Resolves every component but the last (see ResolvePath) into hostDir, which is empty for the
// current directory and otherwise ends with '/'. lastName is the final component as written,
// empty when the path ends with a separator. Returns 0 or an error number.
int ResolveParent(const char* dosPath, std::string& hostDir, std::string& lastName);

// ResolveParent and ResolvePath without lookups: every component spelled as written. A service
// that tries this spelling first and resolves only when the host reports the path missing
// (MissingAsWritten) reaches the file ResolvePath names.
int LiteralParent(const char* dosPath, std::string& hostDir, std::string& lastName);
int LiteralPath(const char* dosPath, std::string& host);
// True for the errors that say a path as written does not lead to an entry (ENOENT, ENOTDIR).
bool MissingAsWritten(int error);

// The entry of hostDir whose name equals name without regard to ASCII case, the first such in
// byte order; false when there is none or the directory cannot be read.
bool FindCaseVariant(const std::string& hostDir, const std::string& name, std::string& found);

// Calls each(name, type) for every entry of hostDir (empty: the current directory), type being
// the entry's dirent d_type (DT_UNKNOWN when the file system does not tell), until it returns
// false. False, with errno set, when the directory cannot be read.
bool ForEachEntry(const std::string& hostDir,
                  const std::function<bool(const char* name, unsigned char type)>& each);

// True when the two names are equal without regard to ASCII letter case.
bool EqualIgnoringAsciiCase(const char* a, const std::string& b);

// True when an entry of exactly that name exists (a dangling link counts).
bool EntryExists(const std::string& hostPath);

}  // namespace platform::detail
