// Shared layout and behaviour of the artist and title pickers.
#include "lyricsclient/picker.h"

#include "controls/tablist.h"
#include "platform/uiseam.h"
#include "support/codepage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

namespace lyrics {

// Sections become header columns in the order given; the list below uses that header for its
// columns.
TPickerForm::TPickerForm(QWidget* Parent, const QString& Caption, const std::vector<std::pair<QString, int>>& Sections,
                         const QString& OkText)
    : QDialog(Parent) {
  setWindowTitle(Caption);
  setFixedSize(745, 440);

  Panel1 = new QWidget(this);
  BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), OkText, Panel1);
  // As the default button, OK is what Enter presses when the list does not take the key.
  BitBtn2->setDefault(true);
  BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), tr("Cancel"), Panel1);
  auto* PanelLayout = new QHBoxLayout(Panel1);
  PanelLayout->addWidget(BitBtn2);
  PanelLayout->addWidget(BitBtn3);
  PanelLayout->addStretch(1);

  TabLBHeader1 = new TTabLBHeader(this);
  for (const auto& [Text, Width] : Sections) TabLBHeader1->Sections().AddSection(Text, Width);
  TabLBHeader1->setFixedHeight(22);

  FList = new TStringsTabLB(this);
  FList->SetHeader(TabLBHeader1);
  FList->SetBevelInner(bvNone);
  FList->SetBevelOuter(bvNone);
  FList->SetItemHeight(25);
  FList->SetSelItemHeight(25);
  FList->SetSelNoFocItemHeight(25);
  FList->FitItemHeight();  // the height the font needs
  // Key is passed by reference so the handler can consume it.
  FList->OnKeyDown = [this](QObject*, int& Key, TShiftState) { ListKeyDown(Key); };
  FList->OnDblClick = [this](QObject*) { ListDblClick(); };

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(4, 4, 4, 4);
  Layout->setSpacing(0);
  Layout->addWidget(Panel1);
  Layout->addWidget(TabLBHeader1);
  Layout->addWidget(FList, 1);

  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
  // With focus on the list, Enter and Escape reach ListKeyDown at once.
  FList->setFocus();
}

void TPickerForm::ListKeyDown(int& Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    // Setting Key to 0 marks the key as handled so the list does not act on it as well.
    Key = 0;
    done(Accepted);
  } else if (Key == Qt::Key_Escape) {
    Key = 0;
    done(Rejected);
  }
}

void TPickerForm::ListDblClick() { done(Accepted); }

// The list shows each line converted from the code page to UTF-8, but the result is the untouched
// entry from Lines. An empty result cannot be told apart from choosing an empty line.
std::string RunPicker(TPickerForm& Form, const std::vector<std::string>& Lines, const QString& Caption) {
  QStringList Items;
  Items.reserve(static_cast<qsizetype>(Lines.size()));
  for (const std::string& L : Lines) Items << QString::fromStdString(AnsiToUtf8(L));
  Form.List()->SetItems(Items);
  // Setting the caption here overrides the constructor's, so one form serves several runs.
  Form.setWindowTitle(Caption);
  Form.List()->SetItemIndex(0);
  if (ui::Ui().ExecDialog(Form) != QDialog::Accepted) return {};
  const std::int32_t Row = Form.List()->ItemIndex();
  // Any row outside Lines, such as none selected or an empty list, yields an empty result.
  if (Row < 0 || static_cast<std::size_t>(Row) >= Lines.size()) return {};
  return Lines[static_cast<std::size_t>(Row)];
}

}  // namespace lyrics
