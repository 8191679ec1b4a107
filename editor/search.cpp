// The lyrics search command. Not built yet.
#include "editor/editmain.h"

void TEditForm::GetfromLyricsServer1Click() {}
