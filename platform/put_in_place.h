// Putting finished files in place of others, one step each, for a program that writes a set of
// files beside running readers (fdcompile): a file written under another name in the same
// directory is written to the disk and renamed over the old one, so that a reader of the name
// finds the old file or the new one, whole, never a part; a reader holding the old file open
// goes on reading it.
//
// Paths are DOS texts as everywhere in this layer (see ResolvePath).
#pragma once

#include <cstdio>

namespace platform {

// Writes the file at from to the disk and renames it to to, replacing a file of that name in one
// step. Both lie in one directory (or at least on one file system). Returns 0 or an error number
// (errno set too); on Windows a file that another program holds open without leave to delete it
// cannot be replaced (EACCES).
int PutInPlace(const char* from, const char* to);

// The two steps of PutInPlace apart, for a program that writes its files to the disk while it
// goes on with other work: SyncFile writes the file at path to the disk; RenameInPlace renames
// from to to, replacing a file of that name in one step, and writes nothing. Each returns 0 or an
// error number (errno set too).
int SyncFile(const char* path);
int RenameInPlace(const char* from, const char* to);

// Asks the system to start writing the bytes written to file so far (flushed first by the
// caller) to the disk, and returns at once, so that a SyncFile of a large file that is written
// piece by piece has little left to wait for. Only a hint: it does nothing where the system has no
// such request, and it reports no failure (SyncFile does).
void StartWriteBack(std::FILE* file);

// Writes the directory's entries (the names just put in place) to the disk. Returns 0 or an error
// number (errno set too); 0 on Windows, whose renames are written through already.
int SyncDirectory(const char* directory);

}  // namespace platform
