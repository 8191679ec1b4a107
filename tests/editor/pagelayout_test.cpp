// The pages as laid out on screen: at the window's smallest size every page
// is whole, the tag fields stay put when a label turns "Ext.", the image
// rows stand under the header's captions and the list shows its focus.
#include "editortest.h"

#include "controls/edit.h"
#include "controls/enhimage.h"
#include "controls/memo.h"
#include "controls/tablist.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

namespace {

using edtest::EditorTest;

// W's rectangle in Page's coordinates.
QRect In(QWidget* Page, QWidget* W) { return QRect(W->mapTo(Page, QPoint(0, 0)), W->size()); }

class PageLayoutTest : public EditorTest {
 protected:
  void Show(QWidget* Page) {
    Form->NB->setCurrentWidget(Page);
    QApplication::processEvents();
    QTest::qWait(20);
  }
};

// The smallest window keeps the last line, the lower frame and the scroll
// arrow of the lyrics box, the note of the Tag page, the information box and
// the image preview whole; at the default fonts and at larger ones.
TEST_F(PageLayoutTest, AtTheSmallestSizeEveryPageIsWhole) {
  for (const char* Ini :
       {"", "[Versemark]\nFont=16,0, ,DejaVu Sans\nFont2=16,0, ,DejaVu Sans\nFont3=16,0, ,DejaVu Sans\n"}) {
    WriteIni(Ini);
    Start();
    ShowActive();
    Form->resize(100, 100);
    QApplication::processEvents();
    ASSERT_EQ(Form->size(), Form->minimumSize()) << Ini;
    struct {
      QWidget* Page;
      QWidget* Last;  // the lowest part of the page
      int MinHeight;  // it shows at least this much
    } const Rows[] = {
        {Form->LyricsPage, Form->Lyrics, Form->Lyrics->minimumSizeHint().height()},
        {Form->TagPage, Form->Memo1, Form->Memo1->height()},
        {Form->CommentsPage, Form->ExtraInfo, Form->ExtraInfo->minimumSizeHint().height()},
        {Form->ImagesPage, Form->Image, 3 * Form->fontMetrics().height()},
    };
    for (const auto& R : Rows) {
      Show(R.Page);
      const QRect Part = In(R.Page, R.Last);
      EXPECT_LE(Part.bottom(), R.Page->height() - 1) << R.Page->objectName().toStdString() << " " << Ini;
      EXPECT_GE(Part.height(), R.MinHeight) << R.Page->objectName().toStdString() << " " << Ini;
      // The page itself is whole inside the window.
      const QRect Page = QRect(R.Page->mapTo(Form.get(), QPoint(0, 0)), R.Page->size());
      EXPECT_LE(Page.bottom(), Form->height() - 1) << R.Page->objectName().toStdString();
    }
    Stop();
  }
}

TEST_F(PageLayoutTest, TagFieldsStayPutWhenALabelTurnsExtended) {
  const QString Track = Path("song.mp3");
  edtest::MakeTrack(Track);
  Start({Track});
  ShowActive();
  Show(Form->TagPage);
  const int Left = Form->Title->x();
  const QString Long(31, QLatin1Char('m'));
  for (TEdit* E : {Form->Title, Form->Artist, Form->Album}) {
    E->setText(Long);
    QApplication::processEvents();
    EXPECT_EQ(Form->Title->x(), Left) << E->objectName().toStdString();
    EXPECT_EQ(Form->Album->x(), Left) << E->objectName().toStdString();
  }
  EXPECT_EQ(Form->AlbumLabel->text(), "Ext. Album");
  Form->Modified = false;
}

// The first dark pixel from the left in rows [Top, Bottom) of Img, from x From.
int FirstInk(const QImage& Img, int From, int Top, int Bottom) {
  for (int X = From; X < Img.width(); ++X)
    for (int Y = Top; Y < Bottom; ++Y)
      if (qGray(Img.pixel(X, Y)) < 110) return X;
  return -1;
}

TEST_F(PageLayoutTest, ImageRowsStandUnderTheHeaderCaptions) {
  Start();
  ShowActive();
  Form->ImagesSL->Items().Add(QStringLiteral("cover.jpg\tFront\t[00:05]"));
  Show(Form->ImagesPage);
  const QImage Header = Form->ImagesHeader->grab().toImage();
  const QImage List = Form->ImagesSL->grab().toImage();
  // Past the frames: the header's border and the list's frame are dark too.
  const int HeaderInk = FirstInk(Header, 3, 3, Header.height() - 3);
  const int Row = Form->ImagesSL->ItemHeight();
  const int F = Form->ImagesSL->FrameWidth();
  const int RowInk = FirstInk(List, F + 1, F + 2, F + Row - 2);
  ASSERT_GT(HeaderInk, 0);
  ASSERT_GT(RowInk, 0);
  EXPECT_EQ(Form->ImagesSL->x() + RowInk, Form->ImagesHeader->x() + HeaderInk);
  EXPECT_GE(RowInk, F + 2) << "the text keeps off the frame";
}

TEST_F(PageLayoutTest, ImageListShowsTheKeyboardFocus) {
  Start();
  ShowActive();
  Show(Form->ImagesPage);
  TStringsTabLB* L = Form->ImagesSL;
  const QColor Highlight = L->palette().color(QPalette::Highlight);
  auto FrameShown = [&] {
    const QImage Img = L->grab().toImage();
    const int F = L->FrameWidth();
    return Img.pixelColor(F, Img.height() / 2) == Highlight && Img.pixelColor(Img.width() / 3, F) == Highlight;
  };
  Form->AddImgBtn->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(FrameShown());
  L->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(L->hasFocus());
  EXPECT_TRUE(FrameShown()) << "an empty list shows its focus too";
}

}  // namespace
