// versetag: shows and changes the ID3v1 and Lyrics3 tags of MP3 tracks from
// the command line, through the same tag store as the editor.
//
// Text on the command line, in text files and on the output is UTF-8; the tag
// holds bytes in the ANSI code page. Exit status: 0 success, 1 a file could not
// be read or written (with several tracks: any of them), 2 a usage error.
#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "platform/filelock.h"
#include "platform/tailjournal.h"
#include "support/codepage.h"
#include "support/strutil.h"
#include "tags/lrctext.h"
#include "tools/versetag/common.h"

namespace {

using namespace versetag;

// ---- set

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
  if (Value.find_first_not_of("0123456789") == std::string::npos) return static_cast<uint8_t>(std::stoul(Value));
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

// The options that also write the lyrics where players look; Set is the
// command that describes them in full.
void AddExtrasOptions(CLI::App& Cmd, Extras& X, bool Set) {
  Cmd.add_flag("--id3v2-lyrics", X.ID3v2,
               Set ? "Also write the lyrics into the ID3v2 tag at the track's start (USLT, and SYLT when lines "
                     "have time stamps), in any script; a first such save writes the whole track anew"
                   : "Also write the lyrics into the ID3v2 tag (see set)");
  Cmd.add_flag("--no-synced-frame", X.NoSylt, "With --id3v2-lyrics, write no SYLT frame (USLT alone)")
      ->needs("--id3v2-lyrics");
  auto* Lrc = Cmd.add_flag("--lrc-file", X.LrcFile,
                           Set ? "Also write the lyrics to the .lrc file beside the track (UTF-8), for players "
                                 "that load one"
                               : "Also write the lyrics to the .lrc file beside the track (see set)");
  Cmd.add_flag("--force", X.Force, "With --lrc-file, replace a .lrc file that holds other lyrics")->needs(Lrc);
}

struct SetOptions {
  std::vector<std::string> Files;
  std::string Title, Artist, Album, Year, Comment, Genre, Author, LyricsFile, InfoFile;
  std::vector<std::string> Images;
  int Version = 2;
  bool NoSync = false;
  Extras Also;
};

// The changes of one set command, converted once for every track.
struct Changes {
  struct Text {
    std::string TTrackTags::*Field;
    std::string Value;
  };
  std::vector<Text> Texts;
  bool GenreGiven = false;
  uint8_t Genre = 0;
  bool LyricsGiven = false, InfoGiven = false, ImagesGiven = false;
  TStrings Lyrics, Info, Images;
  TStrings Utf8Lyrics;  // the lyrics file's lines with every character
};

Changes PrepareSet(const SetOptions& O, const CLI::App& Cmd) {
  auto Given = [&](const char* Opt) { return Cmd.count(Opt) > 0; };
  Changes C;
  // Text files are read before any track is touched.
  if ((C.LyricsGiven = Given("--lyrics-file"))) {
    C.Lyrics = O.Also.Any() ? ReadTextFile("lyrics", O.LyricsFile, C.Utf8Lyrics, O.Also.KeptBy())
                            : ReadTextFile("lyrics", O.LyricsFile);
  }
  if ((C.InfoGiven = Given("--info-file"))) C.Info = ReadTextFile("info", O.InfoFile);
  CheckLines("lyrics", C.Lyrics);
  CheckLines("info", C.Info);
  struct TextOption {
    const char* Opt;
    const char* Field;
    const std::string& Value;
    std::size_t Cap;
    std::string TTrackTags::*Member;
  };
  const TextOption Texts[] = {
      {"--title", "title", O.Title, kDescStringCap, &TTrackTags::Title},
      {"--artist", "artist", O.Artist, kDescStringCap, &TTrackTags::Artist},
      {"--album", "album", O.Album, kDescStringCap, &TTrackTags::Album},
      {"--year", "year", O.Year, 4, &TTrackTags::Year},
      {"--comment", "comment", O.Comment, kIDStringCap, &TTrackTags::Comment},
      {"--author", "author", O.Author, kDescStringCap, &TTrackTags::Author},
  };
  for (const auto& Opt : Texts) {
    if (!Given(Opt.Opt)) continue;
    std::string Value = ToAnsi(Opt.Field, Opt.Value);
    WarnCut(Opt.Field, Value.size(), Opt.Cap);
    C.Texts.push_back({Opt.Member, std::move(Value)});
  }
  if ((C.GenreGiven = Given("--genre"))) C.Genre = GenreNumber(O.Genre);
  if ((C.ImagesGiven = Given("--image"))) {
    for (const auto& Item : O.Images) C.Images.push_back(ImageItem(ToAnsi("image", Item)));
    CheckImageItems(C.Images);
    // The tag store takes the first 255 characters of an item.
    std::size_t Cut = 0;
    for (auto& Item : C.Images)
      if (Item.size() > kMaxImageLine) {
        Item.resize(kMaxImageLine);
        ++Cut;
      }
    if (Cut > 0)
      Warn("image: " + std::to_string(Cut) + " item(s) cut to fit " + std::to_string(kMaxImageLine) +
           " characters in the tag");
  }
  return C;
}

void SetOne(const std::string& File, const Changes& C, const SetOptions& O) {
  Track T;
  T.Load(File, true);
  TTrackTags Before;
  if (O.Also.Any()) {
    T.ReadFront();  // a tag that cannot be read completely is refused by the save
    Before = T.Tags;
  }
  const TStrings BeforeUtf8 = T.Utf8Lyrics;
  if (C.LyricsGiven) {
    T.Tags.Lyrics = C.Lyrics;
    T.Utf8Lyrics = C.Utf8Lyrics;
  }
  if (C.InfoGiven) T.Tags.Info = C.Info;
  if (C.ImagesGiven) T.Tags.Images = C.Images;
  for (const auto& Text : C.Texts) T.Tags.*Text.Field = Text.Value;
  if (C.GenreGiven) T.Tags.Genre = C.Genre;
  SaveWithExtras(T, static_cast<uint8_t>(O.Version), !O.NoSync, O.Also, Before, BeforeUtf8);
}

int RunSet(const SetOptions& O, const CLI::App& Cmd) {
  const Changes C = PrepareSet(O, Cmd);  // a failure here touches no track
  int Failed = 0;
  bool Many = false;
  for (const auto& File : CollectTracks(O.Files, Failed, Many)) {
    try {
      SetOne(File, C, O);
    } catch (const Failure& F) {
      Error(F.Message);
      ++Failed;
    }
  }
  return Failed ? 1 : 0;
}

// ---- LRC files

int RunExportLRC(const std::string& File, const std::string& LRC) {
  Track T;
  T.Load(File, false);
  // The tag store's own name when none is given (an existing file in any case).
  const std::string Name = LRC.empty() ? T.Tag.DerivedLRCName() : LRC;
  if (Name.empty())
    throw Failure{"cannot name the LRC file of " + Quoted(File) + ": the name would be longer than " +
                  std::to_string(kShortStrCap) + " bytes"};
  if (Name.size() > kShortStrCap)
    throw Failure{"cannot use " + Quoted(Name) + ": path longer than " + std::to_string(kShortStrCap) + " bytes"};
  // The export replaces the whole file: never let it be the track.
  if (::FileSameAs(File, Name)) throw Failure{"cannot write " + Quoted(Name) + ": it is the track itself"};
  // The tag holds code-page bytes; the tool's text files are UTF-8. The LRC
  // file is written once, so it may be a pipe such as /dev/stdout.
  const std::string Utf8 =
      Out("LRC file", RenderLRC({T.Tags.Artist, T.Tags.Title, std::move(T.Tags.Info), std::move(T.Tags.Lyrics)}));
  errno = 0;
  std::ofstream OutFile(Name, std::ios::binary | std::ios::trunc);
  if (!OutFile.is_open()) throw Failure{"cannot write " + Quoted(Name) + ": " + SysError(errno)};
  OutFile << Utf8;
  OutFile.close();
  if (!OutFile) throw Failure{"cannot write " + Quoted(Name) + ": " + SysError(errno)};
  return 0;
}

int RunImportLRC(const std::string& File, const std::string& LRC, bool Sync, const Extras& Also) {
  if (LRC.size() > kShortStrCap)
    throw Failure{"cannot use " + Quoted(LRC) + ": path longer than " + std::to_string(kShortStrCap) + " bytes"};
  // Pipes, devices, folders and huge files are refused before anything is read.
  CheckLrcFile(LRC);
  Track T;
  T.Load(File, true);
  TTrackTags Before;
  if (Also.Any()) {
    T.ReadFront();
    Before = T.Tags;
  }
  const TStrings BeforeUtf8 = T.Utf8Lyrics;
  // The file the tag store's import takes: the LRC file, else the text file
  // of its name, read as lyrics line by line.
  bool PlainText = false;
  const std::string Found = T.Tag.LRCFileFor(LRC, PlainText);
  if (Found.empty()) throw Failure{"cannot read " + Quoted(LRC) + ": " + SysError(ENOENT)};
  TTrackTags& Tags = T.Tags;
  if (PlainText) {
    Tags.Lyrics = SplitTextLines(ReadWholeFile(Found, kMaxTextFile));
    Tags.Info.clear();
    const std::size_t Lost = Also.Any() ? DecodeKeepingUtf8(Tags.Lyrics, T.Utf8Lyrics) : DecodeTextLines(Tags.Lyrics);
    BlankZeroBytes("LRC file", Tags.Lyrics);
    if (Also.Any())
      WarnKept("LRC file", Lost, Also.KeptBy());
    else
      WarnLost("LRC file", Lost);
  } else {
    std::string Text = ReadWholeFile(Found, kMaxTextFile);
    std::string Utf8 = Text;
    const std::size_t Lost = DecodeText(Text);
    if (Also.Any()) {
      // The same lines with every character, for the frames and the .lrc file:
      // a file the import did not decode is in the code page.
      if (Utf8 == Text)
        Utf8 = AnsiToUtf8(Utf8);
      else if (Utf8.starts_with("\xEF\xBB\xBF"))
        Utf8.erase(0, 3);
      std::replace(Utf8.begin(), Utf8.end(), '\0', ' ');
      T.Utf8Lyrics = ParseLRC(Utf8).Lyrics;
    }
    BlankZeroBytes("LRC file", Text);
    TLRCText Lrc = ParseLRC(Text);
    if (Lrc.WordStamps > 0) Warn("LRC file: " + std::to_string(Lrc.WordStamps) + " word time stamp(s) removed");
    if (Also.Any())
      WarnKept("LRC file", Lost, Also.KeptBy());
    else
      WarnLost("LRC file", Lost);
    // The track's artist and title where they have a value, else the file's.
    if (Tags.Artist.empty()) Tags.Artist = std::move(Lrc.Artist);
    if (Tags.Title.empty()) Tags.Title = std::move(Lrc.Title);
    Tags.Lyrics = std::move(Lrc.Lyrics);
    Tags.Info = std::move(Lrc.Info);
  }
  CheckLines("lyrics", Tags.Lyrics);
  CheckLines("info", Tags.Info);
  SaveWithExtras(T, 2, Sync, Also, Before, BeforeUtf8);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed output fails a write (EPIPE) instead of ending the program; a
  // write past the file-size limit fails (EFBIG) and the old tag stays.
  std::signal(SIGPIPE, SIG_IGN);
  IgnoreFileSizeLimitSignal();
  std::ios::sync_with_stdio(false);
  SetJournalReporter([](const std::string& Text) { Warn(Text); });

  CLI::App App{
      "Shows and changes the ID3v1 and Lyrics3 tags of MP3 tracks.\n"
      "Text in and out is UTF-8; the tags hold the ANSI code page.",
      kProg};
  App.require_subcommand(1);
  App.fallthrough();
  int CodePage = 0;
  App.add_option("--codepage", CodePage, "ANSI code page of the tags (default: from the locale)")
      ->check(CLI::IsMember({874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}));
  bool Follow = false;
  App.add_flag("--follow", Follow, "Follow symbolic links in folders searched for tracks (default: left out)");

  std::vector<std::string> Files;
  std::string File, LRC;
  bool Json = false;
  auto* Show = App.add_subcommand("show", "Print the tags of tracks");
  Show->add_option("FILE", Files, "MP3 tracks, or folders to search for them")->required();
  Show->add_flag("--json", Json, "Print JSON: one object, or one per line for several tracks");

  SetOptions S;
  auto* Set = App.add_subcommand("set", "Change the tags of tracks (other fields are kept)");
  Set->add_option("FILE", S.Files, "MP3 tracks, or folders to search for them")->required();
  Set->add_option("--title", S.Title, "Title");
  Set->add_option("--artist", S.Artist, "Artist");
  Set->add_option("--album", S.Album, "Album");
  Set->add_option("--year", S.Year, "Year (4 characters)");
  Set->add_option("--comment", S.Comment, "Comment (30 characters)");
  Set->add_option("--genre", S.Genre, "Genre number (0..255) or name")->check(CLI::Validator(GenreError, "N|NAME"));
  Set->add_option("--author", S.Author, "Lyrics author");
  Set->add_option("--lyrics-file", S.LyricsFile, "Text file with the lyrics");
  Set->add_option("--info-file", S.InfoFile, "Text file with the information lines");
  Set->add_option("--image", S.Images,
                  "Image item: file<TAB>description<TAB>[mm:ss]; repeat "
                  "for more; replaces the track's images")
      ->allow_extra_args(false);
  Set->add_option("--lyrics3-version", S.Version, "0 keeps the track's version, 1 or 2 (default)")
      ->check(CLI::IsMember({0, 1, 2}));
  Set->add_flag("--no-sync", S.NoSync,
                "Do not wait for the disk (batch work): a killed program still loses nothing, "
                "a power cut may");
  AddExtrasOptions(*Set, S.Also, true);
  double LockWait = TMP3TagFile::LockTimeout() / 1000.0;
  Set->add_option("--lock-wait", LockWait, "Seconds to wait for another program saving a track (default 2)")
      ->check(CLI::Range(0.0, 600.0));

  auto* Export = App.add_subcommand("export-lrc", "Write the lyrics to an LRC file (UTF-8)");
  Export->add_option("FILE", File, "MP3 track")->required();
  Export->add_option("LRC", LRC,
                     "LRC file (default: the track's name with .lrc, .LRC for an upper-case "
                     "extension; an existing one in any case is reused)");

  bool ImportNoSync = false;
  auto* Import = App.add_subcommand("import-lrc",
                                    "Read lyrics, information, title and artist "
                                    "(where empty) from an LRC file into the tag");
  Import->add_option("FILE", File, "MP3 track")->required();
  Import->add_option("LRC", LRC, "LRC file")->required();
  Import->add_flag("--no-sync", ImportNoSync, "Do not wait for the disk (see set)");
  Extras ImportAlso;
  AddExtrasOptions(*Import, ImportAlso, false);
  Import->add_option("--lock-wait", LockWait, "Seconds to wait for another program saving it (default 2)")
      ->check(CLI::Range(0.0, 600.0));

  double ShiftBy = 0;
  bool ShiftNoSync = false;
  auto* Shift = App.add_subcommand("shift", "Move every time stamp of the lyrics by a number of seconds");
  Shift->add_option("FILE", File, "MP3 track")->required();
  Shift
      ->add_option("--by", ShiftBy,
                   "Seconds, with hundredths: positive is later, negative earlier "
                   "(-3600..3600); a stamp below 00:00 becomes [00:00]")
      ->required()
      ->check(CLI::Validator(
          [](const std::string& V) {
            // Range alone would let "nan" through.
            const double D = std::strtod(V.c_str(), nullptr);
            return std::isfinite(D) ? std::string() : "not a number of seconds";
          },
          "SECONDS"))
      ->check(CLI::Range(-3600.0, 3600.0));
  Shift->add_flag("--no-sync", ShiftNoSync, "Do not wait for the disk (see set)");
  Extras ShiftAlso;
  AddExtrasOptions(*Shift, ShiftAlso, false);
  Shift->add_option("--lock-wait", LockWait, "Seconds to wait for another program saving it (default 2)")
      ->check(CLI::Range(0.0, 600.0));

  FetchOptions Fetch;
  auto* FetchCmd = App.add_subcommand("lyrics-fetch",
                                      "Ask LRCLIB for the lyrics of tracks (report; --write stores "
                                      "them in tracks without lyrics)");
  FetchCmd->add_option("FILE", Fetch.Files, "MP3 tracks, or folders to search for them")->required();
  FetchCmd->add_option("--server", Fetch.Server, "LRCLIB address (default https://lrclib.net)");
  FetchCmd->add_flag("--write", Fetch.Write, "Store the lyrics found (synced preferred) in tracks without lyrics");
  FetchCmd->add_flag("--overwrite", Fetch.Overwrite, "Ask for tracks with lyrics too; with --write, replace them");
  FetchCmd->add_flag("--synced-only", Fetch.SyncedOnly, "Take synced lyrics only");
  FetchCmd->add_option("--jobs", Fetch.Jobs, "Requests at the same time (default 2)")->check(CLI::Range(1, 8));
  FetchCmd->add_flag("--json", Fetch.Json, "One JSON object per line: file, status, synced, id, message");
  FetchCmd->add_option("--lock-wait", LockWait, "Seconds to wait for another program saving a track (default 2)")
      ->check(CLI::Range(0.0, 600.0));

  PublishOptions Publish;
  auto* PublishCmd = App.add_subcommand("lyrics-publish", "Publish a track's lyrics to LRCLIB");
  PublishCmd->add_option("FILE", Publish.File, "MP3 track")->required();
  PublishCmd->add_option("--server", Publish.Server, "LRCLIB address (default https://lrclib.net)");
  PublishCmd->add_flag("--yes", Publish.Yes, "Send without showing the lyrics and asking first");
  PublishCmd->add_flag("--plain-only", Publish.PlainOnly, "Send the plain text alone (no synced lyrics)");

  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& E) {
    return App.exit(E) == 0 ? 0 : 2;
  }
  // The locale's code page is looked up once, not for every field of every track.
  SetAnsiCodePage(CodePage != 0 ? CodePage : AnsiCodePage());
  SetFollowLinks(Follow);
  TMP3TagFile::SetLockTimeout(static_cast<int>(LockWait * 1000));

  const std::string& Named = Set->parsed()          ? (S.Files.empty() ? File : S.Files.front())
                             : Show->parsed()       ? (Files.empty() ? File : Files.front())
                             : FetchCmd->parsed()   ? (Fetch.Files.empty() ? File : Fetch.Files.front())
                             : PublishCmd->parsed() ? Publish.File
                                                    : File;
  try {
    if (Show->parsed()) {
      int Failed = 0;
      bool Many = false;
      const auto Tracks = CollectTracks(Files, Failed, Many);
      Failed += ShowTracks(Tracks, Many, Json);
      return Failed ? 1 : 0;
    }
    if (Set->parsed()) return RunSet(S, *Set);
    if (Export->parsed()) return RunExportLRC(File, LRC);
    if (Import->parsed()) return RunImportLRC(File, LRC, !ImportNoSync, ImportAlso);
    if (Shift->parsed()) return RunShift(File, ShiftBy, !ShiftNoSync, ShiftAlso);
    if (FetchCmd->parsed()) return RunLyricsFetch(Fetch);
    if (PublishCmd->parsed()) return RunLyricsPublish(Publish);
  } catch (const Failure& F) {
    Error(F.Message);
    return 1;
  } catch (const std::exception& E) {  // out of memory and the like: still one line, status 1
    Error("cannot handle " + Quoted(Named) + ": " + E.what());
    return 1;
  }
  return 2;
}
