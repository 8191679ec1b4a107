// The reader holds the tag area in memory; its results must be exactly those of
// reading the file piece by piece with seeks from the end. This test runs the
// piece-by-piece reading over a byte string beside the real reader on many
// generated tag areas, damaged ones included.
#include <map>
#include <random>

#include "support/strutil.h"
#include "tagfixture.h"
#include "tags/tracktags.h"

namespace {

using namespace tagtest;

struct TResult {
  bool Result = false;
  int Ver = 0;
  int64_t Start = -1;
  TStrings Lyrics, Info, Images;
  std::string Author, ExtTitle, ExtArtist, ExtAlbum;
  bool operator==(const TResult&) const = default;
};

std::string FieldText(std::string_view S) {
  std::size_t Z = S.find('\0');
  return TrimStr(Z == std::string_view::npos ? S : S.substr(0, Z));
}

std::string ImageItem(std::string L) {
  L = L.substr(0, 257);  // a 255-character item with its tabs as "||"
  std::size_t P = L.find("||");
  if (P == std::string::npos) return L;
  std::string File = L.substr(0, P), Rest = L.substr(P + 2), Item;
  if (File.empty()) File = " ";
  std::size_t Q = Rest.find("||");
  if (Q != std::string::npos) {
    std::string Desc = Rest.substr(0, Q);
    if (Desc.empty()) Desc = " ";
    Item = File + "\t" + Desc;
    Rest = Rest.substr(Q + 2);
  } else {
    Item = File;
  }
  return (Item + "\t" + Rest).substr(0, 255);
}

// Seek-and-read reading of a whole file F.
class TModel {
 public:
  explicit TModel(const std::string& F) : F(F), Size(int64_t(F.size())) {
    Id3Valid = Size >= 128 && F.compare(F.size() - 128, 3, "TAG") == 0;
  }

  TResult Run() {
    if (SeekEnd(137)) {
      std::string M = Read(9);
      if (M == "LYRICSEND")
        R.Result = Version1();
      else if (M == "LYRICS200")
        R.Result = Version2();
    }
    if (R.Start == -1) {
      if (!SeekEnd(128))
        R.Start = Size;
      else
        R.Start = Read(3) == "TAG" ? Size - 128 : Size;
    }
    return R;
  }

 private:
  bool SeekEnd(int64_t Back) {
    if (Size - Back < 0) return false;
    Pos = Size - Back;
    return true;
  }
  std::string Read(int64_t N) {
    std::string S = Pos >= Size ? std::string() : F.substr(std::size_t(Pos), std::size_t(N));
    Pos += int64_t(S.size());
    return S;
  }
  std::string Long(std::string_view Data, std::size_t Ofs) {
    std::string Ext(Data.substr(0, 250));
    std::string Value;
    if (Id3Valid) {
      std::string Short = FieldText(std::string_view(F).substr(F.size() - 128 + Ofs, 30));
      Value = !Ext.empty() && FieldText(std::string_view(Ext).substr(0, 30)) == Short ? Ext : Short;
    }
    return Value.size() <= 30 ? std::string() : Value;
  }

  bool Version2() {
    R.Ver = 2;
    if (!SeekEnd(143)) return false;
    R.Start = Pos;
    std::string S = Read(6);
    if (S.size() < 6) return false;
    int64_t TagSize = ValueOf(S);
    if (TagSize < 9) return false;
    if (!SeekEnd(143 + TagSize)) return false;
    R.Start = Pos;
    std::string B = Read(11);
    if (B.size() < 11 || UpperStr(B) != "LYRICSBEGIN") {
      SeekEnd(143);
      R.Start = Pos;
      return false;
    }
    // Whole only when every header is three letters and five digits and the
    // fields end exactly at the size field; else the size field is the start.
    auto NotWhole = [this] {
      SeekEnd(143);
      R.Start = Pos;
      FieldsBroken = true;
      return false;
    };
    auto Letter = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); };
    auto Digit = [](char C) { return C >= '0' && C <= '9'; };
    for (int64_t Consumed = 0; Consumed < TagSize - 11;) {
      if (Consumed + 8 > TagSize - 11) return NotWhole();
      std::string H = Read(8);
      if (H.size() < 8) return NotWhole();
      Consumed += 8;
      for (int I = 0; I < 8; ++I)
        if (!(I < 3 ? Letter(H[I]) : Digit(H[I]))) return NotWhole();
      int Index = FieldIndex(UpperStr(H.substr(0, 3)));
      int32_t N = ValueOf(H.substr(3, 5));
      if (N <= 0) continue;
      if (Consumed + N > TagSize - 11) return NotWhole();
      std::string D = Read(N);
      if (D.size() < std::size_t(N)) return NotWhole();
      Consumed += N;
      switch (Index) {
        case 2:
          SplitLines(D, R.Lyrics);
          break;
        case 3:
          SplitLines(D, R.Info);
          break;
        case 4:
          R.Author = D.substr(0, 250);
          break;
        case 5:
          R.ExtAlbum = Long(D, 63);
          break;
        case 6:
          R.ExtArtist = Long(D, 33);
          break;
        case 7:
          R.ExtTitle = Long(D, 3);
          break;
        case 8:
          SplitLines(D, R.Images);
          for (auto& L : R.Images) L = ImageItem(L);
          break;
      }
    }
    return true;
  }

  bool Version1() {
    int64_t Avail = Size - 128, Window = Avail < 5111 ? Avail : 5100;
    if (Window <= 0 || !SeekEnd(Window + 128)) return false;
    R.Start = Pos;
    std::string Block = Read(Window);
    std::size_t J = Block.find("LYRICSBEGIN");
    if (J == std::string::npos || int64_t(J) > Window - 11) {
      R.Start = Size - 137;
      return false;
    }
    R.Ver = 1;
    SplitLines(Block.substr(0, std::size_t(Window - 9)).substr(J + 11), R.Lyrics);
    R.Start += int64_t(J);
    return true;
  }

  const std::string& F;
  int64_t Size;
  int64_t Pos = 0;
  TResult R;

 public:
  bool Id3Valid = false;
  bool FieldsBroken = false;  // the start marker was found, the fields were not whole
};

// Generates damaged and whole tag areas from pieces.
class TGen {
 public:
  explicit TGen(uint32_t Seed) : Rng(Seed) {}

  std::string File() {
    std::string F = Audio(Pick({0, 5, 40, 300, 6000}));
    switch (Int(0, 3)) {
      case 0:
        F += V2Tag();
        break;
      case 1:
        F += "LYRICSBEGIN" + Text(Pick({0, 10, 200, 5070, 5081, 5200})) + "LYRICSEND";
        break;
      case 2:
        F += Text(Int(0, 200)) + OneOf({"LYRICS200", "LYRICSEND", "lyrics200"});
        break;
      default:
        break;
    }
    switch (Int(0, 2)) {
      case 0:
        F += Id3(Text(Int(0, 45)), Text(Int(0, 45)));
        break;
      case 1:
        F += Text(128);
        break;
      default:
        break;
    }
    if (Int(0, 4) == 0) F.erase(0, std::min<std::size_t>(F.size(), Int(0, 400)));  // start cut off
    return F;
  }

 private:
  int Int(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); }
  int Pick(std::initializer_list<int> L) { return L.begin()[Int(0, int(L.size()) - 1)]; }
  std::string OneOf(std::initializer_list<const char*> L) { return L.begin()[Int(0, int(L.size()) - 1)]; }
  std::string Text(int N) {
    static const char Alphabet[] = "aZ 9[]:|\t\r\n\r\n\x01||LYRICSBEGIN";
    std::string S;
    for (int I = 0; I < N; ++I) S += Alphabet[Int(0, int(sizeof Alphabet) - 1)];  // includes '\0'
    return S;
  }
  std::string SizeText(std::size_t Real, int Width) {
    switch (Int(0, 7)) {
      case 0:
        return std::string(Width, '9');
      case 1:
        return Digits(Real + Int(1, 30), Width).substr(0, Width);
      case 2:
        return Digits(Real > 30 ? Real - Int(1, 30) : 0, Width);
      case 3:
        return std::string("x") + Digits(Real, Width - 1).substr(0, Width - 1);
      case 4:
        return "-" + Digits(Int(0, 20), Width - 1);
      default:
        return Digits(Real, Width).substr(0, Width);
    }
  }
  std::string V2Tag() {
    std::string Body = OneOf({"LYRICSBEGIN", "LYRICSBEGIN", "lyricsBegin", "LYRICSBEGIX"});
    int N = Int(0, 6);
    for (int I = 0; I < N; ++I) {
      std::string Id = OneOf({"IND", "LYR", "INF", "AUT", "EAL", "EAR", "ETT", "IMG", "lyr", "ett", "XYZ"});
      std::string Data = Text(Pick({0, 3, 30, 45, 260, 700}));
      Body += Id + SizeText(Data.size(), 5) + Data;
    }
    return Body + SizeText(Body.size(), 6) + OneOf({"LYRICS200", "LYRICS200", "LYRICS200", "LYRICSEND"});
  }

  std::mt19937 Rng;
};

class ReaderModel : public TempDirTest {};

TEST_F(ReaderModel, MatchesSeekAndReadOnGeneratedTagAreas) {
  TGen Gen(20240531);
  const std::string P = PathOf("t.mp3");
  int Mismatches = 0;
  std::map<std::string, int> Kinds;  // every case of the tag-start table is met
  for (int Case = 0; Case < 4000 && Mismatches < 5; ++Case) {
    const std::string F = Gen.File();
    WriteBytes(P, F);
    TModel Model(F);
    TResult Want = Model.Run();
    const int64_t Size = int64_t(F.size());
    ++Kinds[Want.Ver == 2              ? (Want.Result          ? "v2 whole"
                                          : Model.FieldsBroken ? "v2 fields not whole"
                                                               : "v2 size field")
            : Want.Ver == 1            ? "v1 found"
            : Want.Start == Size - 137 ? "v1 start missing"
            : Want.Start == Size - 128 ? "ID3v1 only"
                                       : "no tags"];
    TMP3TagFile T;
    TResult Got;
    T.SetFileName(P);
    ASSERT_TRUE(T.OpenFile(false));
    T.ReadID3Tag();
    Got.Result = T.ReadLyrics3(&Got.Lyrics, &Got.Info, &Got.Images);
    T.CloseFile();
    Got.Ver = T.Lyrics3Ver();
    Got.Start = T.TagStart();
    Got.Author = T.LyricsAuthor();
    Got.ExtTitle = T.ExtTitle();
    Got.ExtArtist = T.ExtArtist();
    Got.ExtAlbum = T.ExtAlbum();
    // The whole-track read: the same, taken only with an ID3v1 tag.
    TTrackTags Tags;
    EXPECT_EQ(ReadTrackTags(T, Tags), Model.Id3Valid) << "case " << Case;
    TResult Whole{Want.Result, Tags.Lyrics3Ver, Tags.TagStart, Tags.Lyrics,    Tags.Info,
                  Tags.Images, Tags.Author,     Tags.ExtTitle, Tags.ExtArtist, Tags.ExtAlbum};
    TResult Nothing;
    Nothing.Result = Want.Result;
    EXPECT_EQ(Whole, Model.Id3Valid ? Want : Nothing) << "case " << Case;
    if (!(Got == Want)) {
      ++Mismatches;
      ADD_FAILURE() << "case " << Case << ": size " << F.size() << ", result " << Got.Result << "/" << Want.Result
                    << ", version " << Got.Ver << "/" << Want.Ver << ", start " << Got.Start << "/" << Want.Start
                    << ", lines " << Got.Lyrics.size() << "/" << Want.Lyrics.size();
    }
  }
  for (const char* Kind :
       {"v2 whole", "v2 size field", "v2 fields not whole", "v1 found", "v1 start missing", "ID3v1 only", "no tags"})
    EXPECT_GT(Kinds[Kind], 20) << Kind;
}

}  // namespace
