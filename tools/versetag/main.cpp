// versetag: shows and changes the ID3v1 and Lyrics3 tags of MP3 tracks from
// the command line, through the same tag store as the editor.
//
// Text on the command line, in text files and on the output is UTF-8; the tag
// holds bytes in the ANSI code page. Exit status: 0 success, 1 a file could not
// be read or written, 2 a usage error.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "support/codepage.h"
#include "support/strutil.h"
#include "platform/posixfile.h"
#include "tags/tags.h"

namespace {

constexpr const char* kProg = "versetag";
constexpr std::size_t kMaxFieldData = 99999;  // five digits of a Lyrics3 field size
constexpr std::size_t kMaxTagSize = 999999;   // six digits of a Lyrics3 tag size
constexpr std::size_t kMaxLineRead = 501;     // lyrics and info lines read back at most this long
constexpr std::size_t kMaxImageLine = 255;    // image items are stored and read back up to this
// A version 1 tag is found only when it starts within the 5100 bytes in front of
// the ID3v1 tag: "LYRICSBEGIN" (11) + text + "LYRICSEND" (9).
constexpr std::size_t kMaxVersion1Text = 5100 - 11 - 9;
// Text files larger than this cannot fit a Lyrics3 field even as 4-byte UTF-8.
constexpr std::size_t kMaxTextFile = 1 << 20;

// A failure that ends the program with status 1; the text names the file.
struct Failure {
  std::string Message;
};

void Warn(const std::string& Text) { std::cerr << kProg << ": warning: " << Text << '\n'; }

// A file name in quotes, control characters escaped so that a message stays one line.
std::string Quoted(std::string_view S) {
  std::string R = "'";
  for (const char C : S) {
    const auto U = static_cast<unsigned char>(C);
    if (C == '\n') {
      R += "\\n";
    } else if (C == '\r') {
      R += "\\r";
    } else if (C == '\t') {
      R += "\\t";
    } else if (U < 0x20 || U == 0x7F) {
      char Hex[8];
      std::snprintf(Hex, sizeof Hex, "\\x%02X", U);
      R += Hex;
    } else {
      R += C;
    }
  }
  return R + "'";
}

std::string SysError(int Code) { return Code ? std::strerror(Code) : "unknown error"; }

void WarnLost(std::string_view Field, std::size_t Lost) {
  if (Lost > 0)
    Warn(std::string(Field) + ": " + std::to_string(Lost) + " character(s) not in code page " +
         std::to_string(AnsiCodePage()) + ", replaced by '?'");
}

// UTF-8 from the user into the code page; losses are reported with the field's name.
std::string ToAnsi(std::string_view Field, std::string_view Utf8) {
  std::size_t Lost = 0;
  std::string S = Utf8ToAnsi(Utf8, &Lost);
  WarnLost(Field, Lost);
  return S;
}

void WarnCut(std::string_view Field, std::size_t Length, std::size_t Cap) {
  if (Length > Cap)
    Warn(std::string(Field) + ": cut to " + std::to_string(Cap) + " characters");
}

// Splits a text file's bytes into lines as the LRC import does: a line ends at
// CR, LF or CR LF; the last line counts when it is not empty.
std::vector<std::string> SplitTextLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::string Line;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '\r' || C == '\n') {
      Lines.push_back(std::move(Line));
      Line.clear();
      if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    } else {
      Line += C;
    }
  }
  if (!Line.empty()) Lines.push_back(std::move(Line));
  return Lines;
}

// The whole file; more than Limit bytes is refused (devices such as /dev/zero
// never end).
std::string ReadWholeFile(const std::string& Name, std::size_t Limit) {
  struct stat St {};
  if (::stat(Name.c_str(), &St) == 0 && S_ISDIR(St.st_mode))
    throw Failure{"cannot read " + Quoted(Name) + ": " + SysError(EISDIR)};
  errno = 0;
  std::ifstream In(Name, std::ios::binary);
  if (!In.is_open()) throw Failure{"cannot read " + Quoted(Name) + ": " + SysError(errno)};
  std::string Data;
  char Buf[65536];
  while (In.read(Buf, sizeof Buf) || In.gcount() > 0) {
    Data.append(Buf, static_cast<std::size_t>(In.gcount()));
    if (Data.size() > Limit)
      throw Failure{"cannot read " + Quoted(Name) + ": more than " + std::to_string(Limit) +
                    " bytes, far more than a Lyrics3 field holds"};
  }
  if (In.bad()) throw Failure{"cannot read " + Quoted(Name) + ": " + SysError(errno)};
  return Data;
}

// Cuts every line to Cap bytes; the cut is reported with the field's name.
void CutLines(std::string_view Field, TStrings& Lines, std::size_t Cap) {
  std::size_t Cut = 0;
  for (auto& L : Lines)
    if (L.size() > Cap) {
      L.resize(Cap);
      ++Cut;
    }
  if (Cut > 0)
    Warn(std::string(Field) + ": " + std::to_string(Cut) + " line(s) cut to " +
         std::to_string(Cap) + " characters");
}

// UTF-16 text (a byte-order mark FF FE or FE FF) would come out as letters
// between zero bytes: refused.
void RefuseUtf16(const std::string& Name, std::string_view Start) {
  if (Start.substr(0, 2) == "\xFF\xFE" || Start.substr(0, 2) == "\xFE\xFF")
    throw Failure{"cannot read " + Quoted(Name) + ": UTF-16 text; save it as UTF-8"};
}

// A zero byte ends a Lyrics3 field when it is read, losing the rest: such
// bytes become blanks, as the reader makes of other control characters.
void BlankZeroBytes(std::string_view Field, TStrings& Lines) {
  std::size_t Count = 0;
  for (auto& L : Lines)
    for (char& C : L)
      if (C == '\0') {
        C = ' ';
        ++Count;
      }
  if (Count > 0)
    Warn(std::string(Field) + ": " + std::to_string(Count) + " zero byte(s) replaced by blanks");
}

// A text file as code-page lines (UTF-8 files are recognised and converted).
TStrings ReadTextFile(std::string_view Field, const std::string& Name) {
  const std::string Data = ReadWholeFile(Name, kMaxTextFile);
  RefuseUtf16(Name, Data);
  TStrings Lines = SplitTextLines(Data);
  WarnLost(Field, DecodeTextLines(Lines));
  BlankZeroBytes(Field, Lines);
  // The tag keeps longer lines, but they read back cut.
  CutLines(Field, Lines, kMaxLineRead);
  return Lines;
}

// The tag store keeps file names as 255-byte short strings; a longer name
// would silently name another file.
void CheckNameLength(const std::string& Name) {
  if (Name.size() > kShortStrCap)
    throw Failure{"cannot use " + Quoted(Name) + ": path longer than " +
                  std::to_string(kShortStrCap) + " bytes"};
}

// One track as the editor loads it: name, open, ID3v1, Lyrics3 when a tag was
// found, close.
struct Track {
  TMP3TagWriteFile Tag;
  TStrings Lyrics, Info, Images;

  void Load(const std::string& Name, bool ForWriting) {
    CheckNameLength(Name);
    struct stat St {};
    if (::stat(Name.c_str(), &St) != 0)
      throw Failure{"cannot open " + Quoted(Name) + ": " + SysError(errno)};
    if (!S_ISREG(St.st_mode))
      throw Failure{"cannot open " + Quoted(Name) + ": not a regular file"};
    Tag.SetFileName(Name);
    errno = 0;
    if (!Tag.OpenFile(!ForWriting))
      throw Failure{"cannot open " + Quoted(Name) + (ForWriting ? " for writing: " : ": ") +
                    SysError(errno)};
    if (Tag.ReadID3Tag()) Tag.ReadLyrics3(&Lyrics, &Info, &Images);
    Tag.CloseFile();
  }

  void Save(uint8_t Version) {
    const uint8_t Effective = Version == 0 ? Tag.Lyrics3Ver() : Version;
    if (Effective == 1) {
      // A longer version 1 tag would be written but never found again.
      std::size_t Size = 0;
      for (const auto& L : Lyrics) Size += L.size() + 2;
      if (Size > kMaxVersion1Text)
        throw Failure{"cannot write the tag of " + Quoted(Tag.FileName()) + ": lyrics take " +
                      std::to_string(Size) + " bytes, a version 1 Lyrics3 tag holds at most " +
                      std::to_string(kMaxVersion1Text)};
      WarnVersion1();
    }
    errno = 0;
    if (Tag.WriteLyrics3(Lyrics, Info, Images, Version)) return;
    const int Code = errno;
    // Without a system error the tag store refused data that a Lyrics3 tag
    // cannot hold.
    std::string Why = Code ? SysError(Code)
                           : "the tag would be larger than a Lyrics3 tag holds (" +
                                 std::to_string(kMaxFieldData) + " bytes a field, " +
                                 std::to_string(kMaxTagSize) + " in all)";
    for (auto [Field, List] : {std::pair{"lyrics", &Lyrics}, std::pair{"info", &Info}}) {
      std::size_t Size = 0;
      for (const auto& L : *List) Size += L.size() + 2;
      if (Size > kMaxFieldData)
        Why = std::string(Field) + " take " + std::to_string(Size) +
              " bytes, a Lyrics3 field holds at most " + std::to_string(kMaxFieldData);
    }
    throw Failure{"cannot write the tag of " + Quoted(Tag.FileName()) + ": " + Why};
  }

  // A version 1 tag holds only the lyrics; say what will not be stored.
  void WarnVersion1() const {
    std::string Dropped;
    auto Add = [&](bool Has, const char* Name) {
      if (Has) Dropped += (Dropped.empty() ? "" : ", ") + std::string(Name);
    };
    auto Empty = [](const TStrings& L) {
      for (const auto& S : L)
        if (!S.empty()) return false;
      return true;
    };
    Add(!Tag.LyricsAuthor().empty(), "author");
    Add(!Tag.ExtTitle().empty(), "title beyond 30 characters");
    Add(!Tag.ExtArtist().empty(), "artist beyond 30 characters");
    Add(!Tag.ExtAlbum().empty(), "album beyond 30 characters");
    Add(!Empty(Info), "info");
    Add(!Empty(Images), "images");
    if (!Dropped.empty())
      Warn("a version 1 Lyrics3 tag holds only lyrics; not saved: " + Dropped);
  }
};

// ---- Output.

// Code-page bytes to UTF-8; bytes the code page leaves undefined come out as
// U+FFFD, which is reported with the field's name.
std::string Out(std::string_view Field, std::string_view Ansi) {
  std::size_t Undefined = 0;
  std::string Utf8 = AnsiToUtf8(Ansi, &Undefined);
  if (Undefined > 0)
    Warn(std::string(Field) + ": " + std::to_string(Undefined) +
         " byte(s) not defined in code page " + std::to_string(AnsiCodePage()) +
         ", shown as U+FFFD");
  return Utf8;
}

nlohmann::ordered_json OutLines(std::string_view Field, const TStrings& Lines) {
  auto A = nlohmann::ordered_json::array();
  for (const auto& L : Lines) A.push_back(Out(Field, L));
  return A;
}

// Every field the record holds, in UTF-8.
nlohmann::ordered_json Report(const std::string& Name, const Track& T) {
  const auto& Tag = T.Tag;
  nlohmann::ordered_json J;
  J["file"] = Name;
  J["id3_tag"] = Tag.ID3TagValid();
  J["title"] = Out("title", Tag.ID3Title());
  J["artist"] = Out("artist", Tag.ID3Artist());
  J["album"] = Out("album", Tag.ID3Album());
  J["year"] = Out("year", Tag.ID3Year());
  J["comment"] = Out("comment", Tag.ID3Comments());
  J["genre"] = static_cast<int>(Tag.ID3Genre());
  J["genre_name"] = Out("genre_name", Tag.ID3GenreText());
  J["author"] = Out("author", Tag.LyricsAuthor());
  J["ext_title"] = Out("ext_title", Tag.ExtTitle());
  J["ext_artist"] = Out("ext_artist", Tag.ExtArtist());
  J["ext_album"] = Out("ext_album", Tag.ExtAlbum());
  J["lyrics3_version"] = static_cast<int>(Tag.Lyrics3Ver());
  J["tag_start"] = Tag.TagStart();
  J["lyrics"] = OutLines("lyrics", T.Lyrics);
  J["info"] = OutLines("info", T.Info);
  J["images"] = OutLines("images", T.Images);
  return J;
}

// For the terminal: control characters (C0 except tab, DEL, C1) print as '?'.
std::string Printable(std::string_view Utf8) {
  std::string R;
  for (std::size_t I = 0; I < Utf8.size(); ++I) {
    const auto C = static_cast<unsigned char>(Utf8[I]);
    if ((C < 0x20 && C != '\t') || C == 0x7F) {
      R += '?';
    } else if (C == 0xC2 && I + 1 < Utf8.size() &&
               static_cast<unsigned char>(Utf8[I + 1]) >= 0x80 &&
               static_cast<unsigned char>(Utf8[I + 1]) <= 0x9F) {
      R += '?';
      ++I;
    } else {
      R += static_cast<char>(C);
    }
  }
  return R;
}

void ShowPlain(const nlohmann::ordered_json& J) {
  auto Field = [](const char* Label, const std::string& Value) {
    std::cout << Label << Printable(Value) << '\n';
  };
  auto Text = [&](const char* Label, const char* Key) { Field(Label, J[Key].get<std::string>()); };
  auto List = [&](const char* Label, const char* Key, const char* Noun) {
    const auto& Lines = J[Key];
    std::cout << Label << Lines.size() << ' ' << Noun << (Lines.size() == 1 ? "\n" : "s\n");
    for (const auto& L : Lines) Field("  ", L.get<std::string>());
  };
  Text("File:         ", "file");
  Field("ID3v1 tag:    ", J["id3_tag"].get<bool>() ? "yes" : "no");
  Text("Title:        ", "title");
  Text("Artist:       ", "artist");
  Text("Album:        ", "album");
  Text("Year:         ", "year");
  Text("Comment:      ", "comment");
  const std::string GenreName = J["genre_name"];
  Field("Genre:        ", std::to_string(J["genre"].get<int>()) +
                              (GenreName.empty() ? "" : " (" + GenreName + ")"));
  Text("Author:       ", "author");
  Text("Ext. title:   ", "ext_title");
  Text("Ext. artist:  ", "ext_artist");
  Text("Ext. album:   ", "ext_album");
  const int Version = J["lyrics3_version"];
  Field("Lyrics3:      ", Version ? "version " + std::to_string(Version) : "none");
  Field("Tag start:    ", std::to_string(J["tag_start"].get<int64_t>()));
  List("Lyrics:       ", "lyrics", "line");
  List("Info:         ", "info", "line");
  List("Images:       ", "images", "item");
}

// ---- Options.

// Genre by number (0..255) or by name (letters compared without case).
std::string GenreError(const std::string& Value) {
  if (!Value.empty() && Value.find_first_not_of("0123456789") == std::string::npos)
    return Value.size() <= 9 && std::stoul(Value) <= 255 ? "" : "genre number out of 0..255";
  TMP3TagFile Probe;
  for (const auto& G : Probe.Genres())
    if (UpperStr(G.Name) == UpperStr(Value)) return "";
  return "unknown genre " + Quoted(Value);
}

uint8_t GenreNumber(const std::string& Value) {
  if (Value.find_first_not_of("0123456789") == std::string::npos)
    return static_cast<uint8_t>(std::stoul(Value));
  TMP3TagFile Probe;
  for (const auto& G : Probe.Genres())
    if (UpperStr(G.Name) == UpperStr(Value)) return G.Number;
  return 255;  // unreachable after the option's check
}

// An image item in the editor's form: an empty description between file name
// and time stamp becomes a blank, since empty fields between tabs do not count
// as words when the item is stored.
std::string ImageItem(std::string Item) {
  const auto Tab1 = Item.find('\t');
  if (Tab1 == std::string::npos) return Item;
  const auto Tab2 = Item.find('\t', Tab1 + 1);
  if (Tab2 == std::string::npos) return Item;
  if (TrimStr(std::string_view(Item).substr(Tab1 + 1, Tab2 - Tab1 - 1)).empty() &&
      !TrimStr(std::string_view(Item).substr(Tab2 + 1)).empty())
    Item.replace(Tab1 + 1, Tab2 - Tab1 - 1, " ");
  return Item;
}

struct SetOptions {
  std::string File, Title, Artist, Album, Year, Comment, Genre, Author, LyricsFile, InfoFile;
  std::vector<std::string> Images;
  int Version = 2;
};

int RunSet(const SetOptions& O, const CLI::App& Cmd) {
  Track T;
  T.Load(O.File, true);
  auto& Tag = T.Tag;
  const uint8_t GenreRead = Tag.ID3Genre();  // 255 without a tag; read before any field begins one
  auto Given = [&](const char* Opt) { return Cmd.count(Opt) > 0; };
  // Text files are read before anything is written.
  if (Given("--lyrics-file")) T.Lyrics = ReadTextFile("lyrics", O.LyricsFile);
  if (Given("--info-file")) T.Info = ReadTextFile("info", O.InfoFile);

  struct TextOption {
    const char* Opt;
    const char* Field;
    const std::string& Value;
    std::size_t Cap;
    void (TMP3TagFile::*Set)(std::string_view);
  };
  const TextOption Texts[] = {
      {"--title", "title", O.Title, kDescStringCap, &TMP3TagFile::SetID3Title},
      {"--artist", "artist", O.Artist, kDescStringCap, &TMP3TagFile::SetID3Artist},
      {"--album", "album", O.Album, kDescStringCap, &TMP3TagFile::SetID3Album},
      {"--year", "year", O.Year, 4, &TMP3TagFile::SetID3Year},
      {"--comment", "comment", O.Comment, kIDStringCap, &TMP3TagFile::SetID3Comments},
      {"--author", "author", O.Author, kDescStringCap, &TMP3TagFile::SetLyricsAuthor},
  };
  for (const auto& Opt : Texts) {
    if (!Given(Opt.Opt)) continue;
    const std::string Value = ToAnsi(Opt.Field, Opt.Value);
    WarnCut(Opt.Field, Value.size(), Opt.Cap);
    (Tag.*Opt.Set)(Value);
  }
  Tag.SetID3Genre(Given("--genre") ? GenreNumber(O.Genre) : GenreRead);
  if (Given("--image")) {
    T.Images.clear();
    for (const auto& Item : O.Images) T.Images.push_back(ImageItem(ToAnsi("image", Item)));
    // The tag store takes the first 255 characters of an item.
    std::size_t Cut = 0;
    for (auto& Item : T.Images)
      if (Item.size() > kMaxImageLine) {
        Item.resize(kMaxImageLine);
        ++Cut;
      }
    if (Cut > 0)
      Warn("image: " + std::to_string(Cut) + " item(s) cut to fit " +
           std::to_string(kMaxImageLine) + " characters in the tag");
  }
  T.Save(static_cast<uint8_t>(O.Version));
  return 0;
}

// Output that cannot be written (a full disk, a closed pipe) is a failure.
void CheckOutput(const std::string& File) {
  errno = 0;
  std::cout.flush();
  if (!std::cout)
    throw Failure{"cannot write the tags of " + Quoted(File) + " to standard output: " +
                  SysError(errno)};
}

int RunShow(const std::string& File, bool Json) {
  Track T;
  T.Load(File, false);
  const auto J = Report(File, T);
  if (Json)
    std::cout << J.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  else
    ShowPlain(J);
  CheckOutput(File);
  return 0;
}

// A private temporary file, removed when the scope ends.
struct TempFile {
  std::string Name;
  TempFile() {
    const char* Dir = std::getenv("TMPDIR");
    std::string Tmpl = std::string(Dir && *Dir ? Dir : "/tmp") + "/versetag-XXXXXX";
    const int Fd = ::mkstemp(Tmpl.data());
    if (Fd < 0) throw Failure{"cannot create a temporary file in " + Quoted(Tmpl) + ": " + SysError(errno)};
    ::close(Fd);
    Name = Tmpl;
  }
  ~TempFile() { ::unlink(Name.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
};

int RunExportLRC(const std::string& File, const std::string& LRC) {
  Track T;
  T.Load(File, false);
  // The tag store's own name when none is given (an existing file in any case).
  const std::string Name = LRC.empty() ? T.Tag.DerivedLRCName() : LRC;
  if (Name.empty())
    throw Failure{"cannot name the LRC file of " + Quoted(File) + ": the name would be longer than " +
                  std::to_string(kShortStrCap) + " bytes"};
  CheckNameLength(Name);
  // The export replaces the whole file: never let it be the track.
  if (::FileSameAs(File, Name))
    throw Failure{"cannot write " + Quoted(Name) + ": it is the track itself"};
  // The tag store writes code-page bytes; the tool's text files are UTF-8. The
  // export goes to a temporary file first, so that LRC is written once, in UTF-8,
  // and may be a pipe such as /dev/stdout.
  std::string Ansi;
  {
    TempFile Temp;
    try {
      if (!T.Tag.ExportLRC(Temp.Name, T.Lyrics, T.Info))
        throw Failure{"cannot write " + Quoted(Name) + ": no file name"};
    } catch (const EInOutError& E) {
      throw Failure{"cannot write " + Quoted(Temp.Name) + ": " + SysError(E.ErrorCode())};
    }
    Ansi = ReadWholeFile(Temp.Name, SIZE_MAX);
  }
  const std::string Utf8 = Out("LRC file", Ansi);
  errno = 0;
  std::ofstream OutFile(Name, std::ios::binary | std::ios::trunc);
  if (!OutFile.is_open()) throw Failure{"cannot write " + Quoted(Name) + ": " + SysError(errno)};
  OutFile << Utf8;
  OutFile.close();
  if (!OutFile) throw Failure{"cannot write " + Quoted(Name) + ": " + SysError(errno)};
  return 0;
}

int RunImportLRC(const std::string& File, const std::string& LRC) {
  Track T;
  T.Load(File, true);
  CheckNameLength(LRC);
  struct stat St {};
  if (::stat(LRC.c_str(), &St) == 0 && S_ISDIR(St.st_mode))
    throw Failure{"cannot read " + Quoted(LRC) + ": " + SysError(EISDIR)};
  std::size_t Lost = 0;
  const TLinesDecoder Decode = [&Lost, &LRC](std::vector<std::string>& Lines) {
    if (!Lines.empty()) RefuseUtf16(LRC, Lines.front());
    Lost += DecodeTextLines(Lines);
    BlankZeroBytes("LRC file", Lines);
  };
  try {
    if (!T.Tag.ImportLRC(LRC, &T.Lyrics, &T.Info, Decode))
      throw Failure{"cannot read " + Quoted(LRC) + ": " + SysError(ENOENT)};
  } catch (const EInOutError& E) {
    throw Failure{"cannot read " + Quoted(LRC) + ": " + SysError(E.ErrorCode())};
  }
  WarnLost("LRC file", Lost);
  T.Save(2);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App App{"Shows and changes the ID3v1 and Lyrics3 tags of MP3 tracks.\n"
               "Text in and out is UTF-8; the tags hold the ANSI code page.",
               kProg};
  App.require_subcommand(1);
  App.fallthrough();
  int CodePage = 0;
  App.add_option("--codepage", CodePage, "ANSI code page of the tags (default: from the locale)")
      ->check(CLI::IsMember({874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}));

  std::string File, LRC;
  bool Json = false;
  auto* Show = App.add_subcommand("show", "Print the tags of a track");
  Show->add_option("FILE", File, "MP3 track")->required();
  Show->add_flag("--json", Json, "Print one JSON object");

  SetOptions S;
  auto* Set = App.add_subcommand("set", "Change the tags of a track (other fields are kept)");
  Set->add_option("FILE", S.File, "MP3 track")->required();
  Set->add_option("--title", S.Title, "Title");
  Set->add_option("--artist", S.Artist, "Artist");
  Set->add_option("--album", S.Album, "Album");
  Set->add_option("--year", S.Year, "Year (4 characters)");
  Set->add_option("--comment", S.Comment, "Comment (30 characters)");
  Set->add_option("--genre", S.Genre, "Genre number (0..255) or name")
      ->check(CLI::Validator(GenreError, "N|NAME"));
  Set->add_option("--author", S.Author, "Lyrics author");
  Set->add_option("--lyrics-file", S.LyricsFile, "Text file with the lyrics");
  Set->add_option("--info-file", S.InfoFile, "Text file with the information lines");
  Set->add_option("--image", S.Images, "Image item: file<TAB>description<TAB>[mm:ss]; repeat "
                                       "for more; replaces the track's images")
      ->allow_extra_args(false);
  Set->add_option("--lyrics3-version", S.Version, "0 keeps the track's version, 1 or 2 (default)")
      ->check(CLI::IsMember({0, 1, 2}));

  auto* Export = App.add_subcommand("export-lrc", "Write the lyrics to an LRC file (UTF-8)");
  Export->add_option("FILE", File, "MP3 track")->required();
  Export->add_option("LRC", LRC,
                     "LRC file (default: the track's name with .lrc, .LRC for an upper-case "
                     "extension; an existing one in any case is reused)");

  auto* Import = App.add_subcommand("import-lrc", "Read lyrics, information, title and artist "
                                                  "(where empty) from an LRC file into the tag");
  Import->add_option("FILE", File, "MP3 track")->required();
  Import->add_option("LRC", LRC, "LRC file")->required();

  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& E) {
    return App.exit(E) == 0 ? 0 : 2;
  }
  if (CodePage != 0) SetAnsiCodePage(CodePage);

  try {
    if (Show->parsed()) return RunShow(File, Json);
    if (Set->parsed()) return RunSet(S, *Set);
    if (Export->parsed()) return RunExportLRC(File, LRC);
    if (Import->parsed()) return RunImportLRC(File, LRC);
  } catch (const Failure& F) {
    std::cerr << kProg << ": " << F.Message << '\n';
    return 1;
  } catch (const std::exception& E) {  // out of memory and the like: still one line, status 1
    std::cerr << kProg << ": cannot handle " << Quoted(Set->parsed() ? S.File : File) << ": "
              << E.what() << '\n';
    return 1;
  }
  return 2;
}
