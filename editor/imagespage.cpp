// The Images page's commands and preview. Not built yet: the list shows the
// track's images and is saved with the track, but it cannot be edited here.
#include "editor/editmain.h"

void TEditForm::ImagesSLChange(QObject*, std::int32_t, std::int32_t) {}
void TEditForm::ImagesSLDblClick() { EditImgBtnClick(); }
bool TEditForm::ImagesSLKeyDown(int) { return false; }
void TEditForm::AddImgBtnClick() {}
void TEditForm::EditImgBtnClick() {}
void TEditForm::DeleteImgBtnClick() {}
void TEditForm::MoveUpImgBtnClick() {}
void TEditForm::MoveDownImgBtnClick() {}
void TEditForm::EditImage(int) {}
bool TEditForm::LoadConverter() { return false; }
