#include "controls/droplist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QProxyStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// The application's style, except that a list opens as a list view.
class TListPopupStyle : public QProxyStyle {
 public:
  TListPopupStyle() : QProxyStyle(QApplication::style()->name()) {}
  int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                QStyleHintReturn* Return) const override {
    if (Hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }
};

}  // namespace

TDropDownList::TDropDownList(QWidget* Parent) : QComboBox(Parent) {
  setEditable(false);
  // A widget does not own the style it is given: this one lives with the box.
  auto* Style = new TListPopupStyle;
  Style->setParent(this);
  setStyle(Style);
}

void TDropDownList::showPopup() {
  QComboBox::showPopup();
  // The chosen item in the middle of the list, with its neighbours around it.
  if (view()->currentIndex().isValid()) view()->scrollTo(view()->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void TDropDownList::paintEvent(QPaintEvent*) {
  QStylePainter P(this);
  QStyleOptionComboBox Opt;
  initStyleOption(&Opt);
  // The field: the Base colour inside an edit's frame.
  QStyleOptionFrame Field;
  Field.initFrom(this);
  Field.rect = rect();
  Field.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &Field, this);
  Field.midLineWidth = 0;
  Field.state |= QStyle::State_Sunken;
  P.drawPrimitive(QStyle::PE_PanelLineEdit, Field);
  // The style's arrow where it puts the list's button.
  QStyleOption Arrow;
  Arrow.initFrom(this);
  Arrow.rect = style()->subControlRect(QStyle::CC_ComboBox, &Opt, QStyle::SC_ComboBoxArrow, this);
  P.drawPrimitive(QStyle::PE_IndicatorArrowDown, Arrow);
  // The chosen item in the field's text colour.
  P.setPen(palette().color(QPalette::Text));
  P.drawControl(QStyle::CE_ComboBoxLabel, Opt);
}
