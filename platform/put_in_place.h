// Putting finished files in place of others, one step each, for a program that writes a set of
// files beside running readers (fdcompile): a file written under another name in the same
// directory is written to the disk and renamed over the old one, so that a reader of the name
// finds the old file or the new one, whole, never a part; a reader holding the old file open
// goes on reading it.
//
// Paths are DOS texts as everywhere in this layer (see ResolvePath).
#pragma once

namespace platform {

// Writes the file at from to the disk and renames it to to, replacing a file of that name in one
// step. Both lie in one directory (or at least on one file system). Returns 0 or an error number
// (errno set too); on Windows a file that another program holds open without leave to delete it
// cannot be replaced (EACCES).
int PutInPlace(const char* from, const char* to);

// Writes the directory's entries (the names just put in place) to the disk. Returns 0 or an error
// number (errno set too); 0 on Windows, whose renames are written through already.
int SyncDirectory(const char* directory);

}  // namespace platform
