// The ANSI code page: the single-byte Windows code page of the user's locale
// language, in which the tag store keeps its text, and conversion between it
// and UTF-8.
//
// Supported code pages: 874 and 1250 to 1258. Any other value given to
// SetAnsiCodePage is taken as 1252.
//
// Bytes a code page leaves undefined: 0x80..0x9F become the C1 controls
// U+0080..U+009F (as Windows converts them) and come back as the same byte;
// 0xA0..0xFF become U+FFFD, which has no way back ('?', counted as lost).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The code page for the user's locale (LC_ALL, then LC_CTYPE, then LANG),
// or the one set with SetAnsiCodePage.
int AnsiCodePage();

// Overrides the locale's code page (tools and tests); 0 returns to the locale's.
void SetAnsiCodePage(int CodePage);

// The code page Windows uses for a locale's language: "he_IL.UTF-8" -> 1255;
// "", "C", "POSIX" and languages without a single-byte page -> 1252.
int CodePageForLocale(std::string_view LocaleName);

// Code-page bytes to UTF-8. Bytes the code page leaves undefined above 0x9F
// become U+FFFD and are counted in *Undefined.
std::string AnsiToUtf8(std::string_view Ansi, std::size_t* Undefined = nullptr);

// UTF-8 to code-page bytes. Characters the code page cannot hold, and bytes
// that are not valid UTF-8, become '?' and are counted in *Lost.
std::string Utf8ToAnsi(std::string_view Utf8, std::size_t* Lost = nullptr);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view Text);

// Import rule for text and LRC files; Lines are the raw lines of one file.
// When the first line starts with the UTF-8 byte-order mark, or the whole file
// is valid UTF-8 and has bytes above 127, every line is converted to the code
// page (the byte-order mark removed); otherwise the lines stay as they are.
// Returns the number of characters lost to '?'.
std::size_t DecodeTextLines(std::vector<std::string>& Lines);

// The same rule on a whole file's bytes: converted when they start with the
// byte-order mark (removed) or are valid UTF-8 with bytes above 127. Its lines
// are what DecodeTextLines makes of the file's lines.
std::size_t DecodeText(std::string& Text);
