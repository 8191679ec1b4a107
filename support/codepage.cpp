// The ANSI code page and its conversion to and from UTF-8 (glibc iconv).
#include "support/codepage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include <iconv.h>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Zero means no override. The value is atomic so another thread's SetAnsiCodePage can be read
// without a lock; it orders no other memory.
std::atomic<int> OverrideCodePage{0};

// Any other override falls back to 1252 in AnsiCodePage.
bool Supported(int CodePage) { return CodePage == 874 || (CodePage >= 1250 && CodePage <= 1258); }

// ---- UTF-8

void AppendUtf8(std::string& Out, char32_t C) {
  // Encodes one code point in 1 to 4 bytes, chosen by range; U+00E9 gives 0xC3 0xA9.
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

// Reads one character at S[I]. Returns its length in bytes, 0 when the bytes
// there are not valid UTF-8.
std::size_t DecodeUtf8(std::string_view S, std::size_t I, char32_t& C) {
  const auto B = [&](std::size_t K) { return static_cast<unsigned char>(S[I + K]); };
  const unsigned char Lead = B(0);
  std::size_t Len;
  char32_t Min;
  if (Lead < 0x80) {
    C = Lead;
    return 1;
  } else if (Lead >= 0xC2 && Lead <= 0xDF) {
    Len = 2, C = Lead & 0x1F, Min = 0x80;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Len = 3, C = Lead & 0x0F, Min = 0x800;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Len = 4, C = Lead & 0x07, Min = 0x10000;
  } else {
    return 0;
  }
  // Too few bytes remain for the sequence, as with a cut-off last character.
  if (S.size() - I < Len) return 0;
  for (std::size_t K = 1; K < Len; ++K) {
    if ((B(K) & 0xC0) != 0x80) return 0;
    // For 0xC3 0xA9: 0x03 shifted by 6, OR 0x29, gives 0xE9.
    C = (C << 6) | (B(K) & 0x3F);
  }
  // Min catches overlong forms that the lead byte let through: 0xE0 0x80 0x80 decodes to 0, which
  // is below 0x800.
  if (C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return 0;
  return Len;
}

// ---- Code page tables

std::string IconvName(int CodePage) { return "CP" + std::to_string(CodePage); }

// Converts In completely, flushing what the converter holds back (the CP1255
// and CP1258 converters keep the last letter for a following accent).
bool IconvAll(iconv_t Cd, std::string_view In, std::string& Out) {
  // Resets the converter's state, since the same descriptor is used for many conversions.
  iconv(Cd, nullptr, nullptr, nullptr, nullptr);
  char Buf[64];
  char* InPtr = const_cast<char*>(In.data());
  std::size_t InLeft = In.size();
  Out.clear();
  for (bool Flushing = false;;) {
    char* OutPtr = Buf;
    std::size_t OutLeft = sizeof Buf;
    const std::size_t R =
        Flushing ? iconv(Cd, nullptr, nullptr, &OutPtr, &OutLeft) : iconv(Cd, &InPtr, &InLeft, &OutPtr, &OutLeft);
    Out.append(Buf, static_cast<std::size_t>(OutPtr - Buf));
    if (R == static_cast<std::size_t>(-1)) {
      // The output buffer is full. What was written is already appended, so the loop goes on with
      // an empty buffer from where the input stopped.
      if (errno == E2BIG) continue;
      // Any other error, such as an unconvertible or incomplete sequence, fails the whole
      // conversion.
      return false;
    }
    // The second pass, with null input, writes out what was held back, and its success ends the
    // loop.
    if (Flushing) return true;
    Flushing = true;
  }
}

struct TCodeTable {
  std::array<char32_t, 256> Decode{};
  std::unordered_map<char32_t, unsigned char> Encode;
};

TCodeTable BuildTable(int CodePage) {
  TCodeTable T;
  // Bytes below 0x80 are taken as ASCII without asking iconv.
  for (unsigned B = 0; B < 0x80; ++B) T.Decode[B] = B;
  iconv_t Cd = iconv_open("UTF-8", IconvName(CodePage).c_str());
  for (unsigned B = 0x80; B < 0x100; ++B) {
    char32_t C = 0;
    std::string Out;
    const char Byte = static_cast<char>(B);
    // Each high byte is converted alone. It is accepted only when it yields exactly one valid
    // character; a byte that yields nothing or yields two falls through.
    if (Cd != reinterpret_cast<iconv_t>(-1) && IconvAll(Cd, std::string_view(&Byte, 1), Out) && !Out.empty() &&
        DecodeUtf8(Out, 0, C) == Out.size()) {
      T.Decode[B] = C;
    } else {
      // Undefined 0x80..0x9F keep their value as C1 controls, so they come back as the same byte;
      // undefined 0xA0..0xFF become U+FFFD.
      T.Decode[B] = B < 0xA0 ? static_cast<char32_t>(B) : kReplacement;
    }
  }
  if (Cd != reinterpret_cast<iconv_t>(-1)) iconv_close(Cd);
  for (unsigned B = 0x80; B < 0x100; ++B)
    if (T.Decode[B] != kReplacement) T.Encode.emplace(T.Decode[B], static_cast<unsigned char>(B));
  return T;
}

const TCodeTable& TableFor(int CodePage) {
  static std::mutex Lock;
  static std::unordered_map<int, TCodeTable> Tables;
  // One lock covers both lookup and building, so two threads asking for a new code page build it
  // only once.
  std::lock_guard<std::mutex> Guard(Lock);
  auto It = Tables.find(CodePage);
  if (It == Tables.end()) It = Tables.emplace(CodePage, BuildTable(CodePage)).first;
  return It->second;  // entries are never removed, so the reference stays valid
}

}  // namespace

// ---- Code page selection

int CodePageForLocale(std::string_view LocaleName) {
  // The language is the part before the first '_', '.' or '@'. "sr_RS@latin" gives "sr" with
  // modifier "latin", so 1250.
  const std::size_t End = LocaleName.find_first_of("_.@");
  std::string Lang(LocaleName.substr(0, End));
  for (char& C : Lang) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  std::string Modifier;
  if (const std::size_t At = LocaleName.find('@'); At != std::string_view::npos)
    Modifier.assign(LocaleName.substr(At + 1));
  for (char& C : Modifier) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));

  // Languages written in either script follow the locale's modifier.
  if (Lang == "sr") return Modifier == "latin" ? 1250 : 1251;
  if (Lang == "bs") return Modifier == "cyrillic" ? 1251 : 1250;
  if (Lang == "az" || Lang == "uz") return Modifier == "cyrillic" ? 1251 : 1254;

  struct TLang {
    const char* Lang;
    int CodePage;
  };
  static constexpr TLang kLangs[] = {
      {"cs", 1250},  {"pl", 1250}, {"hu", 1250}, {"sk", 1250}, {"sl", 1250},  {"hr", 1250}, {"ro", 1250}, {"sq", 1250},
      {"tk", 1250},  {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251},  {"mk", 1251}, {"kk", 1251}, {"ky", 1251},
      {"mn", 1251},  {"tt", 1251}, {"ba", 1251}, {"tg", 1251}, {"sah", 1251}, {"cv", 1251}, {"el", 1253}, {"tr", 1254},
      {"he", 1255},  {"iw", 1255}, {"yi", 1255}, {"ar", 1256}, {"fa", 1256},  {"ur", 1256}, {"ps", 1256}, {"ug", 1256},
      {"ckb", 1256}, {"sd", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257},  {"vi", 1258}, {"th", 874},
  };
  for (const TLang& L : kLangs)
    if (Lang == L.Lang) return L.CodePage;
  // Also reached for "", "C" and "POSIX", whose language matches no entry.
  return 1252;
}

int AnsiCodePage() {
  const int Override = OverrideCodePage.load(std::memory_order_relaxed);
  if (Override != 0) return Supported(Override) ? Override : 1252;
  // The first non-empty variable decides. A UTF-8 locale still maps by its language.
  for (const char* Var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* Value = std::getenv(Var);
    if (Value && *Value) return CodePageForLocale(Value);
  }
  return 1252;
}

void SetAnsiCodePage(int CodePage) { OverrideCodePage.store(CodePage, std::memory_order_relaxed); }

// ---- Conversion

bool IsValidUtf8(std::string_view Text) {
  char32_t C;
  for (std::size_t I = 0; I < Text.size();) {
    const std::size_t Len = DecodeUtf8(Text, I, C);
    if (Len == 0) return false;
    I += Len;
  }
  return true;
}

std::string AnsiToUtf8(std::string_view Ansi, std::size_t* Undefined) {
  const TCodeTable& T = TableFor(AnsiCodePage());
  std::string Out;
  // Reserves about 1.5 output bytes per input byte; the string grows further if needed.
  Out.reserve(Ansi.size() + Ansi.size() / 2);
  std::size_t Count = 0;
  for (char Byte : Ansi) {
    const char32_t C = T.Decode[static_cast<unsigned char>(Byte)];
    // Bytes decoded to U+FFFD are counted, and the replacement is still written.
    Count += C == kReplacement;
    AppendUtf8(Out, C);
  }
  if (Undefined) *Undefined = Count;
  return Out;
}

std::string Utf8ToAnsi(std::string_view Utf8, std::size_t* Lost) {
  const int CodePage = AnsiCodePage();
  const TCodeTable& T = TableFor(CodePage);
  std::string Out;
  Out.reserve(Utf8.size());
  std::size_t LostCount = 0;
  iconv_t Cd = reinterpret_cast<iconv_t>(-1);  // opened for the first character not in the table
  bool Opened = false;
  for (std::size_t I = 0; I < Utf8.size();) {
    char32_t C;
    const std::size_t Len = DecodeUtf8(Utf8, I, C);
    if (Len == 0) {
      Out += '?';
      ++LostCount;
      // Skips only one byte, so decoding resumes at the next byte and each bad byte costs one '?'.
      ++I;
      continue;
    }
    if (C < 0x80) {
      Out += static_cast<char>(C);
    } else if (auto It = T.Encode.find(C); It != T.Encode.end()) {
      Out += static_cast<char>(It->second);
    } else {
      // Composed letters some code pages write as a letter and an accent.
      if (!Opened) {
        Opened = true;
        // The converter is opened at most once per call, and only for a character the table lacks.
        Cd = iconv_open(IconvName(CodePage).c_str(), "UTF-8");
      }
      std::string Bytes;
      // iconv may write such a character as a base letter plus an accent, which the one-byte table
      // cannot hold.
      if (Cd != reinterpret_cast<iconv_t>(-1) && IconvAll(Cd, Utf8.substr(I, Len), Bytes) && !Bytes.empty()) {
        Out += Bytes;
      } else {
        Out += '?';
        ++LostCount;
      }
    }
    I += Len;
  }
  if (Cd != reinterpret_cast<iconv_t>(-1)) iconv_close(Cd);
  if (Lost) *Lost = LostCount;
  return Out;
}

std::size_t DecodeTextLines(std::vector<std::string>& Lines) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (Lines.empty()) return 0;
  // compare on a line shorter than the mark just reports them unequal.
  bool Convert = Lines.front().compare(0, kBom.size(), kBom) == 0;
  if (Convert) {
    // With the mark, lines are converted without a validity check, so invalid bytes become '?' and
    // are counted.
    Lines.front().erase(0, kBom.size());
  } else {
    bool High = false;
    for (const std::string& Line : Lines) {
      // Without the mark, one invalid line keeps every line as it is.
      if (!IsValidUtf8(Line)) return 0;
      for (char C : Line) High = High || static_cast<unsigned char>(C) > 127;
    }
    // An all-ASCII file is left untouched.
    Convert = High;
  }
  if (!Convert) return 0;
  std::size_t Total = 0;
  for (std::string& Line : Lines) {
    std::size_t Lost = 0;
    Line = Utf8ToAnsi(Line, &Lost);
    Total += Lost;
  }
  return Total;
}

std::size_t DecodeText(std::string& Text) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (Text.compare(0, kBom.size(), kBom) == 0) {
    Text.erase(0, kBom.size());
  } else {
    const bool High = std::any_of(Text.begin(), Text.end(), [](char C) { return static_cast<unsigned char>(C) > 127; });
    // Looking for high bytes first skips the full validation for plain ASCII text.
    if (!High || !IsValidUtf8(Text)) return 0;
  }
  std::size_t Lost = 0;
  Text = Utf8ToAnsi(Text, &Lost);
  return Lost;
}
