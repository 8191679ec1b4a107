// The layout the two result pickers share: buttons on a top panel, a column
// header and a tabbed list box of result lines below it.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class QWidget;
class TStringsTabLB;
class TTabLBHeader;

namespace lyrics {

class TPickerForm : public QDialog {
 public:
  // Caption, header sections (caption, width) and the OK button's text.
  TPickerForm(QWidget* Parent, const QString& Caption, const std::vector<std::pair<QString, int>>& Sections,
              const QString& OkText);

  QWidget* Panel1;
  TTabLBHeader* TabLBHeader1;
  QPushButton* BitBtn2;  // OK, default button
  QPushButton* BitBtn3;  // Cancel

  TStringsTabLB* List() const { return FList; }

  // Enter closes with OK, Escape with Cancel (key down in the list).
  void ListKeyDown(int& Key);
  // A double click on a row closes with OK.
  void ListDblClick();

 private:
  TStringsTabLB* FList;
};

// Fills Form's list with Lines (code-page text) in their order, sets Caption,
// selects the first row and runs the form; the line of the selected row when
// it closed with OK, else empty.
std::string RunPicker(TPickerForm& Form, const std::vector<std::string>& Lines, const QString& Caption);

}  // namespace lyrics
