/*
 * Makes the artist picker from the shared picker form, with one "Artist" column and a "Get Titles"
 * button, and runs it over artist lines.
 */
#include "lyricsclient/artsel.h"

namespace lyrics {

TArtistSelect::TArtistSelect(QWidget* Parent)
    : TPickerForm(Parent, QStringLiteral("Select Artist"), {{QStringLiteral("Artist"), 719}},
                  QStringLiteral("Get Titles")),
      ArtistsLB(List()) {}

std::string SelectArtist(const std::vector<std::string>& Lines, QWidget* Parent) {
  TArtistSelect Form(Parent);
  // The picker's title counts every line given.
  return RunPicker(Form, Lines, QStringLiteral("Select Artist (%1 found)").arg(Lines.size()));
}

}  // namespace lyrics
