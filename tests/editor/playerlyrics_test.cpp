// The lyrics where other players look, through the real window: what a load
// shows from the ID3v2 tag and the .lrc file, and what a save with the ID3v2
// lyrics writes (the tail as without them, Unicode kept, hundredths kept).
#include "editortest.h"

#include "controls/memo.h"
#include "dialogs/edsetup.h"
#include "tags/id3v2lyrics.h"
#include "tags/lrcsidecar.h"
#include "tags/tracklength.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

// Gives gtest a readable form for QString values in failure output: the text in double quotes,
// converted with toStdString.
inline void PrintTo(const QString& S, std::ostream* Out) { *Out << '"' << S.toStdString() << '"'; }

namespace {

using edtest::EditorTest;
using edtest::TTrackTags;

// Four fixed bytes followed by 4096 zero bytes. Every MakeTrack writes this same body after the
// optional ID3v2 tag, so two tracks made alike differ only in their tags;
// ID3v2SaveKeepsTheTailAsASaveWithout relies on this when it compares tails byte for byte.
const std::string kAudio = std::string("\xFF\xFB\x90\x00", 4) + std::string(4096, '\0');

// A track: an ID3v2 tag with these USLT lines (none: no tag), the audio, and
// a tag area with these Lyrics3 lyrics.
void MakeTrack(const QString& Name, const std::vector<std::string>& Uslt, const TStrings& Lyrics3) {
  // Front stays empty when no USLT lines are given, so the file then starts straight with the
  // audio; Why receives the renderer's reason if it fails.
  std::string Front, Why;
  if (!Uslt.empty()) {
    // A failing ASSERT here returns only from this helper; the calling test goes on with whatever
    // was written so far.
    ASSERT_TRUE(RenderID3v2Lyrics({}, 0, {Uslt, true}, Front, Why)) << Why;
  }
  // The Lyrics3 and ID3v1 tail is added after this, so the order is front tag, audio, tail.
  edtest::WriteAll(Name, Front + kAudio);
  TTrackTags T;
  // Every track is titled "Title"; the Ours lambda in the .lrc test renders with the same title
  // and would no longer match if this changed.
  T.Title = "Title";
  T.Lyrics = Lyrics3;
  TMP3TagWriteFile W;
  W.SetFileName(Name.toStdString());
  ASSERT_TRUE(SaveTrackTags(W, T));
}

// Reads the front ID3v2 tag of a track from its raw bytes, with the file size from fstat.
TID3v2Lyrics ReadFront(const QString& Name) {
  TID3v2Lyrics R;
  const int Fd = ::open(Name.toLocal8Bit().constData(), O_RDONLY);
  struct stat St {};
  // The tag is parsed only when both open and fstat succeed; otherwise R comes back as
  // default-constructed.
  if (Fd >= 0 && ::fstat(Fd, &St) == 0) ReadID3v2Lyrics(Fd, St.st_size, R);
  // The descriptor is closed even when fstat failed.
  if (Fd >= 0) ::close(Fd);
  return R;
}

// Only the first USLT frame is looked at. "(none)" marks a track without one, and tests compare
// against that marker to prove no frame was written.
std::string UsltText(const QString& Name) {
  const TID3v2Lyrics R = ReadFront(Name);
  return R.Uslt.empty() ? std::string("(none)") : R.Uslt.front().Text;
}

class PlayerLyricsTest : public EditorTest {
 protected:
  QString Track() const { return Path(QStringLiteral("song.mp3")); }
  // isVisibleTo checks visibility relative to the lyrics panel, so the result does not depend on
  // whether the window itself is on screen.
  bool NoticeShown() const { return Form->LyricsNotice->isVisibleTo(Form->LyricsPanel); }
  void Save() {
    Form->Lyrics->setFocus();
    Form->Save1->trigger();
  }
};

// Each row builds a track from USLT lines, Lyrics3 lyrics and an optional .lrc file, opens it, and
// checks what the editor shows and how it marks the track.
TEST_F(PlayerLyricsTest, OpenShowsWhereTheLyricsCameFrom) {
  const struct {
    const char* Row;
    std::vector<std::string> Uslt;
    TStrings Lyrics3;
    const char* LrcName;  // a .lrc file beside the track, or null
    const char* LrcText;
    bool Hundredths;
    QStringList Shown;
    const char* Notice;  // a part of it; null: hidden
    bool Modified;
    QStringList Other;  // what the notice's button shows
  } Rows[] = {
      {"USLT only",
       {"[00:05.00]one", "[00:10.50]two"},
       {},
       nullptr,
       nullptr,
       false,
       {"[00:05]one", "[00:11]two"},
       "Lyrics from the ID3v2 tag (USLT)",
       true,
       {}},
      {"Lyrics3 only", {}, {"[00:05]mine"}, nullptr, nullptr, false, {"[00:05]mine"}, nullptr, false, {}},
      {"both, differing",
       {"theirs"},
       {"mine"},
       nullptr,
       nullptr,
       false,
       {"mine"},
       "The ID3v2 tag (USLT) holds other lyrics",
       false,
       {"theirs"}},
      {"both, the same but for the code page",
       {"\xD0\x9F\xD1\x80\xD0\xB8", "x"},
       {"???", "x"},
       nullptr,
       nullptr,
       false,
       {QString::fromUtf8("\xD0\x9F\xD1\x80\xD0\xB8"), "x"},
       nullptr,
       false,
       {}},
      {"both, the same but for stamp rounding",
       {"[00:05.37]one"},
       {"[00:05]one"},
       nullptr,
       nullptr,
       true,
       {"[00:05.37]one"},
       nullptr,
       false,
       {}},
      {".lrc only, upper-case extension",
       {},
       {},
       "song.LRC",
       "[ar:Someone]\r\n[00:01.20]hello\r\n",
       false,
       {"[00:01]hello"},
       "Lyrics from the file song.LRC",
       true,
       {}},
      {"USLT before the .lrc",
       {"[00:02.00]tag"},
       {},
       "song.lrc",
       "[00:01]file\n",
       false,
       {"[00:02]tag"},
       "(USLT)",
       true,
       {}},
      {".lrc differing from Lyrics3",
       {},
       {"mine"},
       "song.lrc",
       "[00:01]file\n",
       false,
       {"mine"},
       "The file song.lrc holds other lyrics",
       false,
       {"[00:01]file"}},
  };
  // Each row starts from an empty folder, so no track, .lrc or settings file is left over from the
  // row before.
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    QDir(Dir.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(ProgDir()));
    MakeTrack(Track(), R.Uslt, R.Lyrics3);
    if (R.LrcName) edtest::WriteAll(Path(R.LrcName), R.LrcText);
    // An empty settings file means seconds precision. In the "USLT only" row, [00:10.50] is shown
    // as [00:11] and [00:05.00] as [00:05].
    WriteIni(R.Hundredths ? "[Versemark]\nStampPrecision=hundredths\n" : "");
    TEditForm& F = Start({Track()});
    EXPECT_EQ(F.Lyrics->Lines(), R.Shown);
    // The notice is visible exactly when the row names a notice text; that text only has to be
    // contained in the label.
    EXPECT_EQ(NoticeShown(), R.Notice != nullptr);
    if (R.Notice) {
      EXPECT_TRUE(F.LyricsNoticeText->text().contains(R.Notice)) << F.LyricsNoticeText->text().toStdString();
    }
    // Lyrics taken from USLT or .lrc are not yet in the Lyrics3 tag, so the track counts as
    // modified and Save is enabled; lyrics read from Lyrics3 leave it unmodified.
    EXPECT_EQ(F.Modified, R.Modified);
    EXPECT_EQ(F.Save1->isEnabled(), R.Modified);
    // The notice's button appears only in rows where another source holds different lyrics.
    EXPECT_EQ(NoticeShown() && F.LyricsNoticeBtn->isVisibleTo(F.LyricsNotice), !R.Other.isEmpty());
    if (!R.Other.isEmpty()) {
      // Offered, never taken: the button shows the other text, and back.
      F.LyricsNoticeBtn->click();
      EXPECT_EQ(F.Lyrics->Lines(), R.Other);
      EXPECT_TRUE(F.Modified);
      EXPECT_TRUE(F.LyricsNoticeText->text().startsWith("Shown: the lyrics of"));
      F.LyricsNoticeBtn->click();
      EXPECT_EQ(F.Lyrics->Lines(), R.Shown);
    }
    EXPECT_TRUE(Fake.Messages.empty());
    // Modified is cleared by hand so that Stop meets an unmodified track whatever the row or the
    // button clicks left behind.
    F.Modified = false;
    Stop();
  }
}

// The USLT line [00:05.00]one goes into Lyrics3 as [00:05]one. After the save the track is
// unmodified and the notice is gone.
TEST_F(PlayerLyricsTest, TakenLyricsAreSavedToLyrics3AndTheNoticeGoes) {
  MakeTrack(Track(), {"[00:05.00]one"}, {});
  TEditForm& F = Start({Track()});
  Save();
  EXPECT_TRUE(Fake.Messages.empty());
  EXPECT_EQ(edtest::ReadTrack(Track()).Lyrics, TStrings{"[00:05]one"});
  EXPECT_FALSE(NoticeShown());
  EXPECT_FALSE(F.Modified);
}

TEST_F(PlayerLyricsTest, ID3v2SaveKeepsTheTailAsASaveWithout) {
  // The same page saved with and without the ID3v2 lyrics.
  const QString Plain = Path("plain.mp3");
  // Both tracks start out identical; only Track() gets ID3v2Lyrics=1 in the loop below.
  MakeTrack(Track(), {}, {"old"});
  MakeTrack(Plain, {}, {"old"});
  const QString Page = "[00:05]one\r\ntwo\r\n[01:00][01:30]three";
  for (const QString& Name : {Plain, Track()}) {
    WriteIni(Name == Track() ? "[Versemark]\nID3v2Lyrics=1\n" : "");
    TEditForm& F = Start({Name});
    F.Lyrics->SetText(Page);
    Save();
    EXPECT_TRUE(Fake.Messages.empty());
    EXPECT_FALSE(F.Modified);
    Stop();
  }
  const std::string Without = edtest::ReadAll(Plain), With = edtest::ReadAll(Track());
  const TID3v2Lyrics Front = ReadFront(Track());
  ASSERT_TRUE(Front.Present && Front.Complete) << Front.Why;
  // The track saved with ID3v2 lyrics is exactly one front tag longer than the one saved without.
  EXPECT_EQ(int64_t(With.size()), Front.Size + int64_t(Without.size()));
  EXPECT_TRUE(With.ends_with(Without)) << "the audio and the tail byte for byte";
  ASSERT_EQ(Front.Uslt.size(), 1u);
  // The CRLF page is stored with LF line ends, and each stamp is widened to hundredths, so [01:00]
  // becomes [01:00.00].
  EXPECT_EQ(Front.Uslt[0].Text, "[00:05.00]one\ntwo\n[01:00.00][01:30.00]three");
  ASSERT_EQ(Front.Sylt.size(), 1u);
  // One SYLT entry per stamp: "three" carries two stamps and so gives 60000 and 90000 ms; "two"
  // has no stamp and gets no entry.
  const std::vector<TSyltEntry> Entries = {{5000, "one"}, {60000, "three"}, {90000, "three"}};
  EXPECT_EQ(Front.Sylt[0].Entries, Entries);

  // The first save wrote the track anew: the next one is no "changed" file.
  TEditForm& F = Start({Track()});
  EXPECT_FALSE(NoticeShown());
  F.Lyrics->SetText("[00:07]again");
  Save();
  EXPECT_TRUE(Fake.Messages.empty());
  F.Lyrics->SetText("[00:08]and again");
  Save();
  EXPECT_TRUE(Fake.Messages.empty());
  EXPECT_EQ(UsltText(Track()), "[00:08.00]and again");
  EXPECT_EQ(edtest::ReadTrack(Track()).Lyrics, TStrings{"[00:08]and again"});
}

// With SyncedFrame=0 only the USLT frame is written, even though the line carries a stamp.
TEST_F(PlayerLyricsTest, SyncedFrameOffWritesNoSylt) {
  MakeTrack(Track(), {}, {});
  WriteIni("[Versemark]\nID3v2Lyrics=1\nSyncedFrame=0\n");
  TEditForm& F = Start({Track()});
  F.Lyrics->SetText("[00:05]one");
  Save();
  const TID3v2Lyrics Front = ReadFront(Track());
  EXPECT_EQ(Front.Uslt.size(), 1u);
  EXPECT_TRUE(Front.Sylt.empty());
}

// Lyrics3 takes one '?' for each character it cannot hold, while USLT keeps the text as given. The
// save goes through with a single information message.
TEST_F(PlayerLyricsTest, UnicodeLyricsKeepTheirScriptInUsltAndQuestionMarksInLyrics3) {
  const struct {
    const char* Row;
    const char* Line;
    const char* Lyrics3;
    const char* Uslt;
  } Rows[] = {
      {"Cyrillic", "[00:05]\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "[00:05]??????",
       "[00:05.00]\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"Japanese", "[00:06]\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF", "[00:06]?????",
       "[00:06.00]\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    MakeTrack(Track(), {}, {});
    WriteIni("[Versemark]\nID3v2Lyrics=1\n");
    TEditForm& F = Start({Track()});
    F.Lyrics->SetText(QString::fromUtf8(R.Line));
    Save();
    ASSERT_EQ(Fake.Messages.size(), 1u) << "said once, not refused";
    EXPECT_TRUE(Fake.Messages[0].Text.contains("\"?\"")) << Fake.Messages[0].Text.toStdString();
    EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Information);
    Fake.Messages.clear();
    EXPECT_FALSE(F.Modified);
    EXPECT_EQ(edtest::ReadTrack(Track()).Lyrics, TStrings{R.Lyrics3});
    EXPECT_EQ(UsltText(Track()), R.Uslt);
    Stop();
    // Read back: the same lyrics, shown in their script.
    TEditForm& Again = Start({Track()});
    EXPECT_EQ(Again.Lyrics->Lines(), QStringList{QString::fromUtf8(R.Line)});
    EXPECT_FALSE(NoticeShown());
    EXPECT_FALSE(Again.Modified);
    Stop();
  }
  // Without the ID3v2 lyrics the save refuses them, as it always did.
  MakeTrack(Track(), {}, {});
  WriteIni("");
  TEditForm& F = Start({Track()});
  F.Lyrics->SetText(QString::fromUtf8(Rows[0].Line));
  Save();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Error);
  EXPECT_TRUE(F.Modified);
  EXPECT_EQ(UsltText(Track()), "(none)");
}

// In hundredths mode Lyrics3 still gets seconds, rounded: [00:05.37] becomes [00:05] and
// [01:59.50] becomes [02:00]. USLT keeps the hundredths and gives the unstamped-precision [00:09]
// a .00, and SYLT holds 5370 ms.
TEST_F(PlayerLyricsTest, HundredthsRoundTripThroughLyrics3AndUslt) {
  MakeTrack(Track(), {}, {});
  WriteIni("[Versemark]\nID3v2Lyrics=1\nStampPrecision=hundredths\n");
  TEditForm& F = Start({Track()});
  F.Lyrics->SetText("[00:05.37]one\r\n[01:59.50]two\r\n[00:09]three");
  Save();
  EXPECT_TRUE(Fake.Messages.empty());
  EXPECT_EQ(edtest::ReadTrack(Track()).Lyrics, (TStrings{"[00:05]one", "[02:00]two", "[00:09]three"}));
  EXPECT_EQ(UsltText(Track()), "[00:05.37]one\n[01:59.50]two\n[00:09.00]three");
  const TID3v2Lyrics Front = ReadFront(Track());
  ASSERT_EQ(Front.Sylt.size(), 1u);
  EXPECT_EQ(Front.Sylt[0].Entries[0], (TSyltEntry{5370, "one"}));
  Stop();
  TEditForm& Again = Start({Track()});
  // With hundredths, reading back shows the USLT form; with seconds, the same track shows the
  // rounded Lyrics3 form.
  EXPECT_EQ(Again.Lyrics->Lines(), (QStringList{"[00:05.37]one", "[01:59.50]two", "[00:09.00]three"}));
  EXPECT_FALSE(NoticeShown());
  Stop();
  // With seconds the same track shows the Lyrics3 form.
  WriteIni("[Versemark]\nID3v2Lyrics=1\n");
  EXPECT_EQ(Start({Track()}).Lyrics->Lines(), (QStringList{"[00:05]one", "[02:00]two", "[00:09]three"}));
}

TEST_F(PlayerLyricsTest, AnID3v2TagThatCannotBeWrittenOffersTheTailAlone) {
  const struct {
    const char* Row;
    ui::TMsgResult Answer;
    bool TailSaved;
  } Rows[] = {{"yes: the tail alone", ui::TMsgResult::Yes, true}, {"no: nothing", ui::TMsgResult::No, false}};
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    MakeTrack(Track(), {}, {"old"});
    // A second name: a track written anew would leave it behind.
    const QString Link = Path("link.mp3");
    QFile::remove(Link);
    // The hard link gives the file a link count of two before the save.
    ASSERT_EQ(::link(Track().toLocal8Bit().constData(), Link.toLocal8Bit().constData()), 0);
    WriteIni("[Versemark]\nID3v2Lyrics=1\n");
    TEditForm& F = Start({Track()});
    F.Lyrics->SetText("new");
    Fake.Answers.push_back(R.Answer);
    Save();
    ASSERT_GE(Fake.Messages.size(), 1u);
    EXPECT_TRUE(Fake.Messages[0].Text.startsWith("The lyrics cannot be written to the ID3v2 tag: "))
        << Fake.Messages[0].Text.toStdString();
    EXPECT_TRUE(Fake.Messages[0].Text.endsWith("Save the Lyrics3 and ID3v1 tags alone ?"));
    EXPECT_EQ(Fake.Messages.size(), 1u);
    Fake.Messages.clear();
    // Yes saves only the tail, with "new"; No keeps "old". In both cases no front tag is ever
    // written.
    EXPECT_EQ(edtest::ReadTrack(Track()).Lyrics, TStrings{R.TailSaved ? "new" : "old"});
    EXPECT_FALSE(ReadFront(Track()).Present);
    // When the user answers No, the track stays modified because nothing was saved.
    EXPECT_EQ(F.Modified, !R.TailSaved);
    F.Modified = false;
    Stop();
  }
}

TEST_F(PlayerLyricsTest, LrcFileFollowsTheSaveAndAForeignOneIsReplacedOnlyWhenAsked) {
  const std::string Lrc = Path("song.lrc").toStdString();
  // What the editor renders for the page's lines of the track "Title".
  auto Ours = [this](const char* Line) {
    TLrcSidecar S;
    S.Title = "Title";
    if (TTrackLength L; MP3TrackLength(Track().toStdString(), L) && L.Ms > 0) S.LengthMs = L.Ms;
    S.Lines = {Line};
    return RenderLrcSidecar(S);
  };
  const struct {
    const char* Row;
    const char* Before;  // the file there before the save; null: none
    ui::TMsgResult Answer;
    bool Asked, Replaced;
  } Rows[] = {
      {"no file yet", nullptr, ui::TMsgResult::No, false, true},
      {"a file of ours", "ours", ui::TMsgResult::No, false, true},
      {"someone else's, kept", "[00:01]theirs\r\n", ui::TMsgResult::No, true, false},
      {"someone else's, replaced", "[00:01]theirs\r\n", ui::TMsgResult::Yes, true, true},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    QFile::remove(QString::fromStdString(Lrc));
    MakeTrack(Track(), {}, {"[00:01]old"});
    WriteIni("[Versemark]\nLrcFile=1\nStampPrecision=hundredths\n");
    // "ours" stands for a file rendered from the old Lyrics3 line, so it reads as one the editor
    // wrote; any other text counts as foreign.
    const std::string Before = R.Before == nullptr               ? std::string()
                               : std::string(R.Before) == "ours" ? Ours("[00:01]old")
                                                                 : std::string(R.Before);
    if (R.Before) edtest::WriteAll(QString::fromStdString(Lrc), Before);
    TEditForm& F = Start({Track()});
    F.Lyrics->SetText("[00:05.37]one");
    Fake.Answers.push_back(R.Answer);
    Save();
    // Only a foreign file triggers the question; no file, or a file of ours, is written without
    // asking.
    EXPECT_EQ(Fake.Messages.size(), R.Asked ? 1u : 0u);
    if (R.Asked) {
      EXPECT_TRUE(Fake.Messages[0].Text.endsWith("holds lyrics Versemark did not write. Replace it ?"));
    }
    Fake.Messages.clear();
    Fake.Answers.clear();
    EXPECT_EQ(edtest::ReadAll(QString::fromStdString(Lrc)), R.Replaced ? Ours("[00:05.37]one") : Before);
    EXPECT_EQ(edtest::ReadTrack(Track()).Lyrics, TStrings{"[00:05]one"}) << "the tags are saved either way";
    if (R.Replaced) {
      // The file written last is ours: the next save replaces it unasked.
      F.Lyrics->SetText("[00:06.10]two");
      Save();
      EXPECT_TRUE(Fake.Messages.empty());
      EXPECT_EQ(edtest::ReadAll(QString::fromStdString(Lrc)), Ours("[00:06.10]two"));
    }
    F.Modified = false;
    Stop();
  }
}

// Defaults are checked first: no ID3v2 lyrics, SYLT on, no .lrc file, seconds.
TEST_F(PlayerLyricsTest, PreferencesAndTheSettingsFile) {
  Start();
  EXPECT_FALSE(Form->Settings.ID3v2Lyrics);
  EXPECT_TRUE(Form->Settings.SyncedFrame);
  EXPECT_FALSE(Form->Settings.LrcFile);
  EXPECT_EQ(Form->Settings.Precision, TStampPrecision::Seconds);
  Fake.OnDialog = [](QDialog& D) {
    auto& S = dynamic_cast<TSetupForm&>(D);
    EXPECT_FALSE(S.ID3v2LyricsBox->isChecked());
    // The SYLT box is enabled only while the ID3v2 lyrics box is checked.
    EXPECT_FALSE(S.SyncedFrameBox->isEnabled()) << "SYLT goes with USLT";
    EXPECT_EQ(S.RewriteNote->text(), "A first ID3v2 save rewrites the whole file.");
    S.ID3v2LyricsBox->setChecked(true);
    EXPECT_TRUE(S.SyncedFrameBox->isEnabled());
    S.SyncedFrameBox->setChecked(false);
    S.LrcFileBox->setChecked(true);
    // Index 1 of the precision box is hundredths, as the check after the dialog shows.
    S.StampPrecisionBox->setCurrentIndex(1);
    return int(QDialog::Accepted);
  };
  Form->Setup1->trigger();
  EXPECT_TRUE(Form->Settings.ID3v2Lyrics);
  EXPECT_FALSE(Form->Settings.SyncedFrame);
  EXPECT_TRUE(Form->Settings.LrcFile);
  EXPECT_EQ(Form->Settings.Precision, TStampPrecision::Hundredths);
  const struct {
    const char* Key;
    const char* Value;
  } Keys[] = {{"ID3v2Lyrics", "1"}, {"SyncedFrame", "0"}, {"LrcFile", "1"}, {"StampPrecision", "hundredths"}};
  // "?" is the value returned when a key is absent, so each key here must have been written.
  for (const auto& K : Keys) EXPECT_EQ(Ini().Read("Versemark", K.Key, "?"), K.Value) << K.Key;
  // Back to the defaults: the keys go, as if never set.
  Fake.OnDialog = [](QDialog& D) {
    auto& S = dynamic_cast<TSetupForm&>(D);
    EXPECT_TRUE(S.ID3v2LyricsBox->isChecked());
    EXPECT_EQ(S.StampPrecisionBox->currentIndex(), 1);
    // Resetting the player lyrics and turning hundredths off restores the defaults, and the save
    // then removes every key instead of writing default values.
    S.SetPlayerLyrics({});
    S.SetHundredths(false);
    return int(QDialog::Accepted);
  };
  Form->Setup1->trigger();
  for (const auto& K : Keys) EXPECT_EQ(Ini().Read("Versemark", K.Key, "?"), "?") << K.Key;
}

}  // namespace
