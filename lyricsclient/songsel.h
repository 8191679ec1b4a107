// Title picker: one row per title line (artist, album, title; the link is
// not shown).
#pragma once

#include "lyricsclient/picker.h"

namespace lyrics {

class TSongSelect : public TPickerForm {
 public:
  explicit TSongSelect(QWidget* Parent = nullptr);
  TStringsTabLB* const SongsLB;
};

// Runs the title picker over title lines; the chosen line or empty.
std::string SelectTitle(const std::vector<std::string>& Lines, QWidget* Parent = nullptr);

}  // namespace lyrics
