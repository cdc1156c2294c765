// A small general module for DOS-style command-line switches.
//
// A switch starts with '/' or '-'; a value follows its name after ':' or '='. The value readers
// take a form code:
//   0 or 2  switch form:     switch character, name (byte for byte), ':' or '=', value
//   1       assignment form: name (ASCII case ignored), '=', value; no switch character
//   other   never matches
// On a match a reader stores the value and returns 1; otherwise it returns 0 and stores nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies the program path up to and including its last '\' or '/' into field (of fieldSize
// bytes) and returns that separator's position. Returns 0 and leaves the field alone when there
// is no separator or the only one is the first character. When the directory would not fit the
// field, the field is left alone too but the position is still returned, so a caller can tell.
std::size_t ProgramDirectory(const char* programPath, char* field, std::size_t fieldSize);

// Upper-cases the ASCII letters of arguments 1 to count-1 in place; argument 0 stays.
void UpperCaseArguments(int count, char** arguments);

// 1 when the argument is exactly a switch character followed by name, else 0.
int SwitchPresent(const char* argument, const char* name);

// Value readers. The numbers are read as ReadDecimal does; the short one keeps the low 16 bits.
int SwitchShort(const char* argument, const char* name, std::int16_t* value, int form);
int SwitchLong(const char* argument, const char* name, std::int32_t* value, int form);

// Copies the value whole into field. A value that does not fit fieldSize bytes (with its NUL) is
// not cut: nothing is stored and the result is -1, so the caller can refuse it.
int SwitchString(const char* argument, const char* name, char* field, std::size_t fieldSize,
                 int form);

// 1 when the argument matches none of the known names, 0 when it matches one. names is a list
// ended by a null entry. An argument without a switch character is always unrecognised. With a
// ':' or '=' in it, the text before the separator matches a name it begins (a leading piece,
// the whole name, or nothing at all); without one, the switch text must equal a name.
int UnrecognisedArgument(const char* argument, const char* const* names);
