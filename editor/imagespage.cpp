// The Images page: adding, editing, deleting and moving the track's image
// entries through the image properties dialog, and the preview of the
// selected entry. The page works with or without an open track.
#include "editor/editmain.h"

#include "controls/enhimage.h"
#include "controls/tablist.h"
#include "dialogs/editimg.h"
#include "dialogs/imageentry.h"
#include "platform/uiseam.h"

#include <QLineEdit>

void TEditForm::EditImage(int Index) {
  TTabLBStrings& Items = ImagesSL->Items();
  const bool Adding = Index < 0 || Index >= Items.Count();
  const QString Entry = Adding ? QString() : Items[Index];

  TEditImgForm Dialog(this);
  Dialog.ImageDir = TrackDir;
  const TImageEntryFields Fields = SplitImageEntry(Entry, TrackDir);
  Dialog.FileName->setText(Fields.FileName);
  Dialog.Description->setText(Fields.Description);
  Dialog.SetTimeText(Fields.Time);
  if (ui::Ui().ExecDialog(Dialog) != QDialog::Accepted) return;

  FieldChange();
  const QString Name = StoredImageName(Dialog.FileName->text(), TrackDir);
  const QString NewEntry = BuildImageEntry(Name, Dialog.Description->text(), Dialog.TimeText());
  if (Adding) {
    Items.Add(NewEntry);
    ImagesSL->SetItemIndex(Items.Count() - 1);
  } else {
    Items.Put(Index, NewEntry);
    ShowImage(ImagesSL->ItemIndex());
  }
}

void TEditForm::AddImgBtnClick() { EditImage(-1); }

void TEditForm::EditImgBtnClick() {
  if (ImagesSL->ItemIndex() >= 0) EditImage(ImagesSL->ItemIndex());
}

void TEditForm::ImagesSLDblClick() { EditImgBtnClick(); }

bool TEditForm::ImagesSLKeyDown(int Key) {
  if (Key == Qt::Key_Insert) {
    AddImgBtnClick();
    return true;
  }
  if (Key == Qt::Key_Delete) {
    DeleteImgBtnClick();
    return true;
  }
  return false;
}

void TEditForm::DeleteImgBtnClick() {
  TTabLBStrings& Items = ImagesSL->Items();
  const int I = ImagesSL->ItemIndex();
  if (I < 0 || I >= Items.Count()) return;
  Items.Delete(I);
  const int Next = I < Items.Count() ? I : I - 1;
  ImagesSL->SetItemIndex(Next);
  // The same index now names another entry (no change event), or none.
  if (ImagesSL->ItemIndex() == I || Next < 0) ShowImage(Next);
  FieldChange();
}

void TEditForm::MoveUpImgBtnClick() {
  TTabLBStrings& Items = ImagesSL->Items();
  const int I = ImagesSL->ItemIndex();
  if (I <= 0 || I >= Items.Count()) return;
  const QString Entry = Items[I];
  Items.Delete(I);
  Items.Insert(I - 1, Entry);
  ImagesSL->SetItemIndex(I - 1);
  FieldChange();
}

void TEditForm::MoveDownImgBtnClick() {
  TTabLBStrings& Items = ImagesSL->Items();
  const int I = ImagesSL->ItemIndex();
  if (I < 0 || I >= Items.Count() - 1) return;
  const QString Entry = Items[I];
  Items.Delete(I);
  Items.Insert(I + 1, Entry);
  ImagesSL->SetItemIndex(I + 1);
  FieldChange();
}

void TEditForm::ImagesSLChange(QObject*, std::int32_t, std::int32_t NewItem) {
  if (NewItem >= 0) ShowImage(NewItem);
}

void TEditForm::ShowImage(int Index) {
  QString File;
  if (Index >= 0 && Index < ImagesSL->Items().Count()) {
    File = ExtractTabWord(1, ImagesSL->Items()[Index]);
    // An entry without a name keeps what the preview shows.
    if (File.isEmpty()) return;
    File = ResolveImageName(File, TrackDir);
  }
  // Whatever cannot be shown (missing file, unknown format, a failed
  // conversion, no converter) leaves the preview empty, without a message.
  QImage Picture;
  if (!File.isEmpty()) Picture = LoadPreviewPicture(File, ConvLib);
  Image->SetPicture(new TPicture(std::move(Picture)));
}

bool TEditForm::LoadConverter() { return ConvLib.Load(); }
