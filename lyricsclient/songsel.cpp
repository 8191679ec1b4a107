/*
 * Builds the title picker, a picker form with Artist, Album and Title columns of fixed widths and
 * a Get Lyrics button, and runs it over title lines with their count in the caption.
 */
#include "lyricsclient/songsel.h"

namespace lyrics {

TSongSelect::TSongSelect(QWidget* Parent)
    : TPickerForm(Parent, QStringLiteral("Select song"),
                  {{QStringLiteral("Artist"), 166}, {QStringLiteral("Album"), 218}, {QStringLiteral("Title"), 335}},
                  QStringLiteral("Get Lyrics")),
      SongsLB(List()) {}

std::string SelectTitle(const std::vector<std::string>& Lines, QWidget* Parent) {
  TSongSelect Form(Parent);
  return RunPicker(Form, Lines, QStringLiteral("Select Title (%1 titles(s) found)").arg(Lines.size()));
}

}  // namespace lyrics
