// String, file-name, number, file and process utilities.
//
// Strings are byte strings in the ANSI code page. "Short strings" are
// std::string values cut to a capacity (255 unless a function says otherwise);
// every function here returns a result already cut to its capacity.
// Character positions are 1-based, as in the word and path functions' results.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Capacity of a plain short string.
inline constexpr std::size_t kShortStrCap = 255;

// Cuts S to Cap bytes.
std::string ShortStr(std::string_view S, std::size_t Cap = kShortStrCap);

// A set of byte values, used as word delimiters.
using TCharSet = std::bitset<256>;
TCharSet MakeCharSet(std::string_view Chars);
inline bool InSet(const TCharSet& Set, char C) { return Set.test(static_cast<unsigned char>(C)); }

// Path delimiters: the zero byte and "/".
extern const TCharSet PathDelims;

// ---- Words: records whose fields are separated by any member of Delims.
// A word that begins with a double quote may contain delimiters up to its
// closing quote; the quotes stay part of the word.
uint8_t WordPosition(uint8_t N, std::string_view S, const TCharSet& Delims);
std::string ExtractWord(uint8_t N, std::string_view S, const TCharSet& Delims);
std::string RestFromWord(uint8_t N, std::string_view S, const TCharSet& Delims);

// ---- File names ("/" separates folders; ":" is an ordinary character).
bool HasExtension(std::string_view Name, uint16_t& DotPos);
std::string ForceExtension(std::string_view Name, std::string_view Ext);
std::string JustExtension(std::string_view Name);
std::string JustFilename(std::string_view Path);
std::string JustName(std::string_view Path);
std::string JustPathname(std::string_view Path);
std::string JustDirectory(std::string_view Path);
std::string AddBackSlash(std::string_view S);  // appends "/"
std::string DriveRoot(std::string_view Path);  // "/" for absolute paths, else empty
std::string FullPathName(std::string_view S);
std::string ParentDir(std::string_view S);

// ---- Text.
std::string TrimStr(std::string_view S);  // drops codes 0..32 at both ends
std::string ReverseStr(std::string_view S);
std::string UpperStr(std::string_view S);  // a..z only
int ReplaceAll(std::string& S, std::string_view Old, std::string_view New);
int32_t MinOf(int32_t A, int32_t B);
int32_t MaxOf(int32_t A, int32_t B);

// ---- Numbers.
std::string LongToStr(int32_t N);               // capacity 20
std::string ZeroPad(int32_t N, int16_t Width);  // capacity 20; 42,5 -> "00042"
int32_t ValueOf(std::string_view S);            // decimal or "$" hex; 0 when no number

// ---- Files and processes.
bool ExistFile(std::string_view Name);                // regular files only
int32_t GetFileStamp(std::string_view Name);          // FAT date/time of local mtime; -1 when missing
std::string VolumeFileSystem(std::string_view Path);  // e.g. "FAT", "ext4"; capacity 40
// Starts the command line's program without a shell and without waiting; true
// when the process started. A program path with blanks needs no quotes when
// it names a program file (tried word by word, shortest first).
bool RunProgram(std::string_view CommandLine);

// Splits a command line into words: blanks and tabs separate words, double
// quotes group words and are removed ("" alone is an empty word).
std::vector<std::string> SplitCommandLine(std::string_view CommandLine);
