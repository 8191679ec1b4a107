// libFuzzer target: word, text, number and file-name functions and the code
// page conversion, fed with arbitrary records, delimiters and names. Besides
// the sanitizers it checks properties that hold for every input.
#include "support/codepage.h"
#include "support/strutil.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborting makes libFuzzer report the input as a crash, with the broken property on stderr.
void Check(bool Ok, const char* What) {
  if (!Ok) {
    std::fprintf(stderr, "property broken: %s\n", What);
    std::abort();
  }
}

// Bytes up to 32 count as blanks at the ends; the unsigned cast makes bytes from 128 count as
// non-blank.
bool Trimmed(const std::string& S) {
  return S.empty() || (static_cast<unsigned char>(S.front()) > 32 && static_cast<unsigned char>(S.back()) > 32);
}

// N comes from one byte, so word indexes 0 to 255 are tried, and the delimiter set is built from
// at most eight characters. Pos is one-based, with 0 for no such word.
void Words(FuzzedDataProvider& In) {
  const uint8_t N = In.ConsumeIntegral<uint8_t>();
  const TCharSet Delims = MakeCharSet(In.ConsumeRandomLengthString(8));
  const std::string S = In.ConsumeRandomLengthString(400);
  const uint8_t Pos = WordPosition(N, S, Delims);
  const std::string Word = ExtractWord(N, S, Delims);
  const std::string Rest = RestFromWord(N, S, Delims);
  Check(Pos <= std::min<std::size_t>(S.size(), kShortStrCap), "word position inside the record");
  Check((Pos == 0) == Word.empty(), "a word is found exactly when it is not empty");
  Check((Pos == 0) == Rest.empty(), "the rest is found exactly when the word is");
  Check(Rest.compare(0, Word.size(), Word) == 0, "the rest begins with the word");
  if (Pos != 0) {
    Check(!InSet(Delims, S[Pos - 1]), "a word does not start on a delimiter");
    // A word may start at the record's start, after a delimiter, or after a quote.
    Check(Pos == 1 || InSet(Delims, S[Pos - 2]) || S[Pos - 2] == '"', "a word starts after a delimiter");
  }
}

void Text(FuzzedDataProvider& In) {
  std::string S = In.ConsumeRandomLengthString(400);
  const std::string Old = In.ConsumeRandomLengthString(8);
  const std::string New = In.ConsumeRandomLengthString(16);
  const std::string T = TrimStr(S);
  Check(T.size() <= kShortStrCap && Trimmed(T), "trimmed");
  Check(UpperStr(S).size() == ShortStr(S).size(), "upper keeps the length");
  // Length and double reversal are compared with ShortStr(S), not with S itself.
  Check(ReverseStr(ReverseStr(S)) == ShortStr(S), "reverse twice");

  const int32_t V = ValueOf(S);
  // Only a non-zero value is checked for reading back through LongToStr.
  if (V != 0) Check(ValueOf(LongToStr(V)) == V, "a number reads back");
  // The cast from 16 unsigned bits makes negative widths reachable too.
  const int16_t Width = static_cast<int16_t>(In.ConsumeIntegral<uint16_t>());
  Check(ZeroPad(V, Width).size() <= 20, "zero pad capacity");
  // Negative numbers are exempt from the read-back of the padded text.
  Check(ValueOf(ZeroPad(V, Width)) == V || V < 0, "zero-padded positive numbers read back");

  // ReplaceAll changes S in place, so the checks that follow see the replaced text.
  const int Count = ReplaceAll(S, Old, New);
  Check(Count >= 0 && S.size() <= kShortStrCap, "replace stays a short string");
  if (Count == 0)
    Check(Old.empty() || S.find(Old) == std::string::npos || ShortStr(Old).size() < Old.size(),
          "no replacement means no occurrence");
}

void FileNames(FuzzedDataProvider& In) {
  const std::string Path = In.ConsumeRandomLengthString(400);
  const std::string Ext = In.ConsumeRandomLengthString(6);
  // DotPos is one-based and is checked only when HasExtension reports an extension, so Path[DotPos
  // - 1] must be the dot.
  uint16_t DotPos = 0;
  const bool Has = HasExtension(Path, DotPos);
  Check(!Has || (DotPos >= 1 && DotPos <= kShortStrCap && Path[DotPos - 1] == '.'), "dot position");
  const std::string Forced = ForceExtension(Path, Ext);
  Check(Forced.size() <= kShortStrCap, "forced extension capacity");
  Check(JustExtension(Path).size() <= 3, "extension of three at most");
  const std::string Dir = JustDirectory(Path);
  // A folder may also end in a NUL byte or fill the cap exactly.
  Check(Dir.empty() || Dir.back() == '/' || Dir.back() == '\0' || Dir.size() == kShortStrCap, "folder ends in /");
  const std::string File = JustFilename(Path);
  Check(File.find('/') == std::string::npos, "file name has no /");
  Check(JustName(Path).size() <= File.size(), "name inside file name");
  const std::string Parent = ParentDir(Path);
  Check(Parent.empty() || Parent.back() == '/', "parent ends in /");
  Check(AddBackSlash(Path).size() <= kShortStrCap, "add slash capacity");
  const std::string Full = FullPathName(Path);
  Check(Full.empty() || Full.front() == '/', "full path is absolute");
  // The normalisation check is waived when the full path fills the cap.
  Check((Full.find("/./") == std::string::npos && Full.find("/../") == std::string::npos &&
         Full.find("//") == std::string::npos) ||
            Full.size() == kShortStrCap,
        "full path is normalised");
  Check(DriveRoot(Path).size() <= 1, "drive root");
  for (const std::string& W : SplitCommandLine(Path))
    Check(W.find('"') == std::string::npos, "quotes removed from command words");
}

void CodePages(FuzzedDataProvider& In) {
  static constexpr int kPages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
  // One of ten single-byte code pages is set before each conversion.
  SetAnsiCodePage(kPages[In.ConsumeIntegralInRange<std::size_t>(0, std::size(kPages) - 1)]);
  const std::string Bytes = In.ConsumeRandomLengthString(300);

  std::size_t Undefined = 0;
  const std::string Utf8 = AnsiToUtf8(Bytes, &Undefined);
  Check(IsValidUtf8(Utf8), "code page text becomes valid UTF-8");
  std::size_t Replaced = 0;
  // Each match of the three-byte UTF-8 form of U+FFFD is counted once, and the search resumes past
  // it.
  for (std::size_t P = Utf8.find("\xEF\xBF\xBD"); P != std::string::npos; P = Utf8.find("\xEF\xBF\xBD", P + 3))
    ++Replaced;
  Check(Undefined == Replaced, "every undefined byte is counted");
  std::size_t Lost = 0;
  const std::string Back = Utf8ToAnsi(Utf8, &Lost);
  Check(Lost == Undefined, "exactly the undefined bytes are lost on the way back");
  // The way back gives one byte per input byte, and any byte that changed must have become '?'.
  Check(Back.size() == Bytes.size(), "one byte back for every byte");
  std::size_t Differ = 0;
  for (std::size_t I = 0; I < Bytes.size(); ++I) {
    if (Back[I] != Bytes[I]) {
      Check(Back[I] == '?', "only lost characters differ");
      ++Differ;
    }
  }
  Check(Differ <= Lost, "every changed byte is counted");

  // Here the raw bytes are read as UTF-8, and Lost is reused for the count of this call.
  const std::string Ansi = Utf8ToAnsi(Bytes, &Lost);
  Check(Lost <= Bytes.size(), "lost count bounded");
  if (!IsValidUtf8(Bytes)) Check(Lost > 0, "invalid UTF-8 is reported");
  std::vector<std::string> Lines{Bytes, Utf8};
  // No property is checked here; the call runs only under the sanitizers.
  DecodeTextLines(Lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  FuzzedDataProvider In(Data, Size);
  // FuzzedDataProvider takes this value from the end of the data, so the bytes the chosen function
  // reads stay at the front.
  switch (In.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      Words(In);
      break;
    case 1:
      Text(In);
      break;
    case 2:
      FileNames(In);
      break;
    default:
      CodePages(In);
      break;
  }
  return 0;
}
