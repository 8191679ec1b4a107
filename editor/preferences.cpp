// The preferences command. Not built yet.
#include "editor/editmain.h"

void TEditForm::Setup1Click() { RunPreferences(); }
void TEditForm::RunPreferences() {}
