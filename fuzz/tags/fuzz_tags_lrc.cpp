// Fuzzes the LRC import (and its plain-text fallback) and the LRC export.
//
// The input is written as an LRC file, and in a second pass as the text file
// of the same name with no LRC file present. Each file is imported raw and
// through the UTF-8 line decoder the editor and the tool pass in. Every import
// is compared with a plain model of the rules (line ends, line kinds, leading
// stamps with fractions, artist and title tags). The LRC imports are then
// exported and the export is imported again, compared with a model of the
// export (stamps moved to the front, trimmed, cut, "[00:00]" added).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzzfiles.h"
#include "support/codepage.h"
#include "support/strutil.h"
#include "tags/tags.h"

namespace {

using namespace fuzzfiles;

struct TPaths {
  std::string Track, Lrc, Txt, Out;
};

TPaths GPaths;

void RemoveTemps() {
  for (const std::string* P : {&GPaths.Lrc, &GPaths.Txt, &GPaths.Out})
    if (!P->empty()) ::unlink(P->c_str());
}

// Per-process files, on a RAM file system when there is one. The text file
// is the name the import derives from the LRC name.
const TPaths& Paths() {
  if (GPaths.Track.empty()) {
    const std::string Base = ScratchBase("lrc");
    GPaths.Track = Base + ".mp3";
    GPaths.Lrc = Base + ".lrc";
    GPaths.Txt = ForceExtension(GPaths.Lrc, "TXT");
    GPaths.Out = Base + "-out.lrc";
    std::atexit(RemoveTemps);
  }
  return GPaths;
}

// ---- Models.

// Lines end at CR, LF or CR LF (LF CR is two ends); a last line is kept only
// when it is not empty.
TStrings SplitModel(const std::string& Text) {
  TStrings Lines;
  std::string Cur;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    char C = Text[I];
    if (C == '\r' || C == '\n') {
      Lines.push_back(Cur);
      Cur.clear();
      if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    } else {
      Cur += C;
    }
  }
  if (!Cur.empty()) Lines.push_back(Cur);
  return Lines;
}

bool Digit(char C) { return C >= '0' && C <= '9'; }

bool StampAt(const std::string& S, std::size_t I) {  // 0-based
  return I + 7 <= S.size() && S[I] == '[' && Digit(S[I + 1]) && Digit(S[I + 2]) &&
         S[I + 3] == ':' && Digit(S[I + 4]) && Digit(S[I + 5]) && S[I + 6] == ']';
}

// "[mm:ss.f]" with 1 to 3 fraction digits at I: its length, else 0.
std::size_t FractionStampAt(const std::string& S, std::size_t I) {
  if (I + 7 > S.size() || S[I] != '[' || !Digit(S[I + 1]) || !Digit(S[I + 2]) || S[I + 3] != ':' ||
      !Digit(S[I + 4]) || !Digit(S[I + 5]) || S[I + 6] != '.')
    return 0;
  std::size_t N = 0;
  while (N < 3 && I + 7 + N < S.size() && Digit(S[I + 7 + N])) ++N;
  if (N == 0 || I + 7 + N >= S.size() || S[I + 7 + N] != ']') return 0;
  return 8 + N;
}

std::string CutFractionsModel(std::string L) {
  std::size_t I = 0;
  for (;;) {
    if (StampAt(L, I)) {
      I += 7;
    } else if (std::size_t N = FractionStampAt(L, I)) {
      L = L.substr(0, I + 6) + "]" + L.substr(I + N);
      I += 7;
    } else {
      return L;
    }
  }
}

struct TImport {
  TStrings Lyrics, Info;
  std::string Artist, Title;
};

// The import of already split (and decoded) lines into a fresh record.
TImport ImportModel(const TStrings& Lines, bool PlainText) {
  TImport M;
  TMP3TagFile Rec;
  for (const std::string& Raw : Lines) {
    if (PlainText) {
      M.Lyrics.push_back(Raw);
      continue;
    }
    if (Raw.empty()) continue;
    if (Raw[0] != '[') {
      M.Info.push_back(Raw);
      continue;
    }
    std::string L = CutFractionsModel(Raw);
    if (StampAt(L, 0)) {
      M.Lyrics.push_back(L);
      continue;
    }
    std::size_t Close = L.find(']');
    if (Close == std::string::npos) continue;
    std::string Tag = L.substr(0, 4);
    for (char& C : Tag)
      if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    std::string Value = Close > 4 ? L.substr(4, Close - 4) : std::string();
    if (Tag == "[AR:" && Rec.ID3Artist().empty()) Rec.SetID3Artist(Value);
    else if (Tag == "[TI:" && Rec.ID3Title().empty()) Rec.SetID3Title(Value);
  }
  M.Artist = Rec.ID3Artist();
  M.Title = Rec.ID3Title();
  return M;
}

// One lyrics line as the export writes it; empty when it is left out.
std::string ExportLineModel(std::string L) {
  std::size_t Lead = 0;  // end of the leading stamps
  while (Lead + 1 < L.size() && StampAt(L, Lead)) Lead += 7;
  // Later stamps move to the end of the leading ones, each in front of those
  // moved before it; the scan goes on behind the moved stamp.
  for (std::size_t J = Lead + 1; J + 1 < L.size();) {
    if (StampAt(L, J)) {
      std::string Stamp = L.substr(J, 7);
      L.erase(J, 7);
      L.insert(Lead, Stamp);
      J += 7;
    } else {
      ++J;
    }
  }
  L = TrimStr(L.substr(0, 255));
  if (!L.empty() && !StampAt(L, 0)) L = "[00:00]" + L;
  return L;
}

// ---- Runs.

TImport Import(const std::string& Name, bool Decode) {
  TImport R;
  TMP3TagFile Rec;
  Rec.SetFileName(Paths().Track);
  TLinesDecoder Decoder;
  if (Decode) Decoder = [](std::vector<std::string>& Lines) { DecodeTextLines(Lines); };
  bool Found = false;
  try {
    Found = Rec.ImportLRC(Name, &R.Lyrics, &R.Info, Decoder);
  } catch (const EInOutError& E) {
    std::fprintf(stderr, "unexpected EInOutError: %s\n", E.what());
    std::abort();
  }
  FUZZ_CHECK(Found);
  R.Artist = Rec.ID3Artist();
  R.Title = Rec.ID3Title();
  return R;
}

void CheckSame(const TImport& Got, const TImport& Want) {
  FUZZ_CHECK(Got.Lyrics == Want.Lyrics);
  FUZZ_CHECK(Got.Info == Want.Info);
  FUZZ_CHECK(Got.Artist == Want.Artist);
  FUZZ_CHECK(Got.Title == Want.Title);
}

// Exports an import through a record holding its artist and title, then
// imports the export and compares it with the export model.
void ExportRoundTrip(const TImport& In) {
  TMP3TagFile Rec;
  Rec.SetFileName(Paths().Track);
  if (!In.Artist.empty()) Rec.SetID3Artist(In.Artist);
  if (!In.Title.empty()) Rec.SetID3Title(In.Title);
  try {
    FUZZ_CHECK(Rec.ExportLRC(Paths().Out, In.Lyrics, In.Info));
  } catch (const EInOutError& E) {
    std::fprintf(stderr, "unexpected EInOutError: %s\n", E.what());
    std::abort();
  }
  TImport Back = Import(Paths().Out, false);

  TImport Want;
  for (const std::string& L : In.Info) {
    std::size_t I = L.find_first_not_of('[');
    if (I != std::string::npos) Want.Info.push_back(L.substr(I));
  }
  for (const std::string& L : In.Lyrics) {
    std::string E = ExportLineModel(L);
    if (!E.empty()) Want.Lyrics.push_back(CutFractionsModel(E));
  }
  FUZZ_CHECK(Back.Lyrics == Want.Lyrics);
  FUZZ_CHECK(Back.Info == Want.Info);
  // "[ar:" + artist + "]" reads back whole unless the artist holds a "]".
  if (In.Artist.find(']') == std::string::npos) FUZZ_CHECK(Back.Artist == In.Artist);
  if (In.Title.find(']') == std::string::npos) FUZZ_CHECK(Back.Title == In.Title);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const TPaths& P = Paths();
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const TStrings Raw = SplitModel(Text);
  TStrings Decoded = Raw;
  DecodeTextLines(Decoded);

  // As an LRC file.
  ::unlink(P.Txt.c_str());
  WriteWhole(P.Lrc, Data, Size);
  for (bool Decode : {false, true}) {
    TImport Got = Import(P.Lrc, Decode);
    CheckSame(Got, ImportModel(Decode ? Decoded : Raw, false));
    ExportRoundTrip(Got);
  }

  // As the text file of the same name, with no LRC file there.
  ::unlink(P.Lrc.c_str());
  WriteWhole(P.Txt, Data, Size);
  for (bool Decode : {false, true}) {
    TImport Got = Import(P.Lrc, Decode);
    CheckSame(Got, ImportModel(Decode ? Decoded : Raw, true));
    FUZZ_CHECK(Got.Info.empty() && Got.Artist.empty() && Got.Title.empty());
  }
  return 0;
}
