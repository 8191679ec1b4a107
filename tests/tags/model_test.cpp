// The reader holds the tag area in memory; its results must be exactly those of
// the plain reading of the same bytes (common/tagmodel.h). This test runs both
// on many generated tag areas, damaged ones included.
#include <map>
#include <random>

#include "common/tagmodel.h"
#include "tagfixture.h"
#include "tags/tracktags.h"

namespace {

using namespace tagtest;

// Runs TMP3TagFile and tagmodel::ReadTail on 4000 tag areas that TGen builds from a fixed seed, so
// runs on one build repeat the same cases. Each case is written to one temporary file, and both
// sets of results are packed into TResult and compared with the defaulted ==. ReadTrackTags must
// report an ID3v1 tag exactly when the model sees one, and otherwise keep the Lyrics3 fields at
// their defaults. A tally of case kinds requires the generator to reach each kind more than 20
// times.
struct TResult {
  bool Result = false;
  int Ver = 0;
  // A default TResult keeps Ver 0 and Start -1, which is the reading expected of the whole-track
  // read for files without an ID3v1 tag.
  int64_t Start = -1;
  TStrings Lyrics, Info, Images;
  std::string Author, ExtTitle, ExtArtist, ExtAlbum;
  bool operator==(const TResult&) const = default;
};

// Generates damaged and whole tag areas from pieces.
class TGen {
 public:
  explicit TGen(uint32_t Seed) : Rng(Seed) {}

  // Builds audio of one of five lengths, then one of four endings with equal chance: a Lyrics3 v2
  // tag, a LYRICSBEGIN to LYRICSEND block, loose text ending in a marker, or nothing. After that
  // comes an ID3v1 tag, 128 random bytes or nothing.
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
    // One file in five loses up to 400 leading bytes, possibly all of them, so a tag can begin
    // before the file does.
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
  // Five of the eight branches give a damaged size field: all nines, too large, too small, a
  // leading letter or a minus sign. The other three write the real size.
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
  // Starts with LYRICSBEGIN half the time and a miscased or misspelt header otherwise. It adds 0
  // to 6 fields, each an id, a five-character size and data, then a six-character size of all so
  // far, ending in LYRICS200 three times in four.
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

TEST_F(ReaderModel, MatchesThePlainReadingOnGeneratedTagAreas) {
  TGen Gen(20240531);
  const std::string P = PathOf("t.mp3");
  int Mismatches = 0;
  std::map<std::string, int> Kinds;  // every case of the tag-start table is met
  // Stops after five mismatches so a broken reader does not flood the output.
  for (int Case = 0; Case < 4000 && Mismatches < 5; ++Case) {
    const std::string F = Gen.File();
    WriteBytes(P, F);
    const tagmodel::TTail Model = tagmodel::ReadTail(F);
    const TResult Want{Model.Whole,  Model.Lyrics3Ver, Model.AreaStart, Model.Lyrics,    Model.Info,
                       Model.Images, Model.Author,     Model.ExtTitle,  Model.ExtArtist, Model.ExtAlbum};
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
    // Version, start and extended fields are read after CloseFile, so they must come from what the
    // reader kept.
    Got.Ver = T.Lyrics3Ver();
    Got.Start = T.TagStart();
    Got.Author = T.LyricsAuthor();
    Got.ExtTitle = T.ExtTitle();
    Got.ExtArtist = T.ExtArtist();
    Got.ExtAlbum = T.ExtAlbum();
    // The whole-track read: the same, taken only with an ID3v1 tag.
    TTrackTags Tags;
    EXPECT_EQ(ReadTrackTags(T, Tags), Model.HasID3) << "case " << Case;
    TResult Whole{Want.Result, Tags.Lyrics3Ver, Tags.TagStart, Tags.Lyrics,    Tags.Info,
                  Tags.Images, Tags.Author,     Tags.ExtTitle, Tags.ExtArtist, Tags.ExtAlbum};
    TResult Nothing;
    Nothing.Result = Want.Result;
    // TTrackTags has no result, so Whole copies Want.Result and Nothing gets it too, leaving only
    // the other fields compared.
    EXPECT_EQ(Whole, Model.HasID3 ? Want : Nothing) << "case " << Case;
    EXPECT_EQ(Tags, tagmodel::TrackTagsOf(Model)) << "case " << Case;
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
