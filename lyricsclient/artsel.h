// Artist picker: one row per artist line (the link is not shown).
#pragma once

#include "lyricsclient/picker.h"

namespace lyrics {

class TArtistSelect : public TPickerForm {
 public:
  explicit TArtistSelect(QWidget* Parent = nullptr);
  TStringsTabLB* const ArtistsLB;
};

// Runs the artist picker over artist lines; the chosen line or empty.
std::string SelectArtist(const std::vector<std::string>& Lines, QWidget* Parent = nullptr);

}  // namespace lyrics
