// The editor's "Get from Internet Server" command: the dialog's pre-fill, the
// search, and the question whether the tags are taken too.
#include "guifixture.h"
#include "searchwait.h"

#include "controls/tablist.h"
#include "lyricsclient/getlyrdlg.h"
#include "lyricsclient/searchcommand.h"
#include "lyricsclient/songsel.h"
#include "support/codepage.h"

#include <QLineEdit>

using namespace lyrics;

namespace {

struct TPrefillRow {
  const char* Name;
  // One row of the pre-fill table: the title, artist, album and file name handed to the command,
  // then the three texts the search dialog's Title, Artist and Album boxes must show.
  QString Title, Artist, Album, FileName;
  QString DialogTitle, DialogArtist, DialogAlbum;
};
// Lets gtest name a failing row by its Name alone rather than dumping its QString members.
void PrintTo(const TPrefillRow& R, std::ostream* Os) { *Os << R.Name; }

class CommandPrefill : public LyricsGui, public ::testing::WithParamInterface<TPrefillRow> {};

TEST_P(CommandPrefill, FillsTheSearchFromTheTrack) {
  const TPrefillRow& R = GetParam();
  int Seen = 0;
  // The handler checks the boxes and then rejects the dialog, so the command ends before any
  // search reaches the server; Seen proves the dialog was shown exactly once.
  Answer<TGetLyrics>([&](TGetLyrics& D) {
    ++Seen;
    EXPECT_EQ(D.Title->text(), R.DialogTitle);
    EXPECT_EQ(D.Artist->text(), R.DialogArtist);
    EXPECT_EQ(D.Album->text(), R.DialogAlbum);
    // Each box must also have its cursor at position 0.
    for (const QLineEdit* Box : {D.Title, D.Artist, D.Album}) EXPECT_EQ(Box->cursorPosition(), 0);
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(GetFromLyricsServer(nullptr, Sources, R.Title, R.Artist, R.Album, R.FileName));
  EXPECT_EQ(Seen, 1);
  EXPECT_TRUE(Fake.Messages.empty()) << "a cancelled search asks nothing";
}

// With all three tag fields empty, the title comes from the file name, with no folder, cut at its
// first dot: "/music/Live.At.Home.mp3" gives "Live", and a 300-character folder changes nothing.
// As soon as any field is set, as the artist "Red River" is, only the fields are used, and the
// file name is ignored even for the empty title.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandPrefill,
    ::testing::Values(TPrefillRow{"NameOfTheTrack", "", "", "", "/music/My Song.mp3", "My Song", "", ""},
                      TPrefillRow{"NameUpToItsFirstDot", "", "", "", "/music/Live.At.Home.mp3", "Live", "", ""},
                      TPrefillRow{"NameOnly", "", "", "", "Plain.mp3", "Plain", "", ""},
                      TPrefillRow{"NonAsciiName", "", "", "", QString::fromUtf8("/m/Caf\xC3\xA9 Song.mp3"),
                                  QString::fromUtf8("Caf\xC3\xA9 Song"), "", ""},
                      TPrefillRow{"LongFolder", "", "", "", "/" + QString(300, 'd') + "/Deep.mp3", "Deep", "", ""},
                      TPrefillRow{"AnyFieldUsesTheFields", "", "Red River", "", "/music/My Song.mp3", "", "Red River",
                                  ""},
                      TPrefillRow{"AllFields", "Blue Sky", "Red River", "First Light", "/m/x.mp3", "Blue Sky",
                                  "Red River", "First Light"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Runs the command over the Blue Sky pages, taking the first title.
class Command : public LyricsGui {
 protected:
  // The dialog runs its real search, the title picker accepts its preselected first row, and the
  // one queued answer goes to the import-tags question, so each test only chooses that answer.
  std::optional<TSearchCommandResult> Run(ui::TMsgResult AnswerToQuestion) {
    ServeBlueSky();
    Answer<TGetLyrics>([](TGetLyrics& D) { return RunSearch(D); });
    Answer<TSongSelect>([](TSongSelect& P) {
      P.accept();
      return P.result();
    });
    Fake.Answers.push_back(AnswerToQuestion);
    return GetFromLyricsServer(nullptr, Sources, "Blue Sky", "", "", "/m/x.mp3");
  }
};

// The text the command returns for the first Blue Sky title, whose page is /lyrics/101, compared
// whole so any change in how the page becomes text shows here.
const QString kLyrics =
    "First line of the song\n\nGreater  and less  gone\nA line with its break below\nNonbreaking\n&gt; keeps one\n"
    "Last line\n";

TEST_F(Command, YesTakesLyricsAndTags) {
  auto R = Run(ui::TMsgResult::Yes);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->Lyrics, kLyrics);
  ASSERT_TRUE(R->Tags);
  EXPECT_EQ(R->Tags->Title, "Blue Sky");
  EXPECT_EQ(R->Tags->Artist, "Red River");
  EXPECT_EQ(R->Tags->Album, "First Light");
  ASSERT_EQ(Fake.Messages.size(), 1u);
  // Artist comes before title and album, and the labels are padded so the colons line up.
  EXPECT_EQ(Fake.Messages[0].Text,
            "Import ID tags as well ?\nArtist :Red River\nTitle  :Blue Sky\nAlbum  :First Light");
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Confirmation);
  EXPECT_EQ(Fake.Messages[0].Buttons, ui::TMsgButtons::YesNoCancel);
}

TEST_F(Command, NoTakesTheLyricsOnly) {
  auto R = Run(ui::TMsgResult::No);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->Lyrics, kLyrics);
  EXPECT_FALSE(R->Tags);
}

// Cancel drops everything, even the lyrics that were already fetched.
TEST_F(Command, CancelTakesNothing) { EXPECT_FALSE(Run(ui::TMsgResult::Cancel)); }

// The first title's page has no lines. The command returns nothing and asks no question; the two
// dialogs counted are the search dialog and the picker.
TEST_F(Command, NoLyricsAsksNothing) {
  ServeBlueSky();
  Server.Page("/lyrics/101", "<HTML>no lines here</HTML>");
  Answer<TGetLyrics>([](TGetLyrics& D) { return RunSearch(D); });
  Answer<TSongSelect>([](TSongSelect& P) {
    P.accept();
    return P.result();
  });
  EXPECT_FALSE(GetFromLyricsServer(nullptr, Sources, "Blue Sky", "", "", ""));
  EXPECT_EQ(Fake.DialogCount, 2);
  EXPECT_TRUE(Fake.Messages.empty());
}

// The full text would be 351 characters: 25 for the question line, 8 + 100 for the artist line, 9
// + 100 for the title line and 9 for the album label make 251, so only 4 characters of the album
// fit in 255.
TEST(ImportTagsQuestion, CutTo255Characters) {
  const std::string Long(100, 'x');
  const QString Q = ImportTagsQuestion(Long, Long, Long);
  EXPECT_EQ(Q.size(), 255);
  EXPECT_TRUE(Q.startsWith("Import ID tags as well ?\nArtist :" + QString(100, 'x') + "\nTitle  :"));
}

TEST_F(LyricsGui, CodePageTextCrossesTheDialogBoundary) {
  // The server's pages are single-byte text in this code page. The title, given as UTF-8, goes out
  // percent-encoded as its code page byte, which is why the query is registered under %E9.
  SetAnsiCodePage(1252);
  Server.Page("/query/normal?song=Caf%E9",
              "<TABLE><TR><TH>x</TH></TR><TR><TD><A HREF=\"/a\">S\xE9verine</A></TD><TD><A HREF=\"/b\">\xC9t\xE9</A>"
              "</TD><TD><A HREF=\"/l\">Caf\xE9</A></TD></TR></TABLE>");
  Server.Page("/l", "Un caf\xE9 noir<BR>\n");
  Answer<TGetLyrics>([](TGetLyrics& D) { return RunSearch(D); });
  Answer<TSongSelect>([](TSongSelect& P) {
    // The picker row shows artist, album, title and link, joined by tabs, already converted to
    // UTF-8.
    EXPECT_EQ(P.SongsLB->Items()[0], QString::fromUtf8("S\xC3\xA9verine\t\xC3\x89t\xC3\xA9\tCaf\xC3\xA9\t/l"));
    P.accept();
    return P.result();
  });
  Fake.Answers.push_back(ui::TMsgResult::Yes);
  auto R = GetFromLyricsServer(nullptr, Sources, QString::fromUtf8("Caf\xC3\xA9"), "", "", "");
  // Resets the code page before any ASSERT below can return early, so a failure here does not
  // leave 1252 set for later tests.
  SetAnsiCodePage(0);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->Lyrics, QString::fromUtf8("Un caf\xC3\xA9 noir\n"));
  ASSERT_TRUE(R->Tags);
  EXPECT_EQ(R->Tags->Title, QString::fromUtf8("Caf\xC3\xA9"));
  EXPECT_EQ(R->Tags->Artist, QString::fromUtf8("S\xC3\xA9verine"));
  EXPECT_EQ(R->Tags->Album, QString::fromUtf8("\xC3\x89t\xC3\xA9"));
}

}  // namespace
