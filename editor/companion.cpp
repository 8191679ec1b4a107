// The companion program beside the editor. Not built yet: found at start
// (which enables its button), but not started.
#include "editor/editmain.h"

void TEditForm::LyricsBtnClick() {}
void TEditForm::StartPlugin1Click() { LyricsBtnClick(); }
