#include "editor/fonttext.h"

#include "support/strutil.h"

#include <QApplication>
#include <QComboBox>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace {

const char* const kFontColorProperty = "versemarkFontColor";
const char* const kBackColorProperty = "versemarkBackColor";
// The colour groups of an enabled field (focused window or not).
constexpr QPalette::ColorGroup kShownGroups[] = {QPalette::Active, QPalette::Inactive};

int PointSize(const QFont& F) {
  if (F.pointSize() > 0) return F.pointSize();
  if (F.pixelSize() > 0) return static_cast<int>(std::lround(F.pixelSize() * 72.0 / 96.0));
  return static_cast<int>(std::lround(F.pointSizeF()));
}

}  // namespace

std::string FontToText(const TFont& Font) {
  const QFont& F = Font.Font;
  std::string Style;
  if (F.bold()) Style += 'B';
  if (F.italic()) Style += 'I';
  if (F.underline()) Style += 'U';
  if (F.strikeOut()) Style += 'S';
  return ShortStr(LongToStr(PointSize(F)) + "," + LongToStr(Font.Color) + ", " + Style + "," +
                  F.family().toStdString());
}

void TextToFont(TFont& Font, std::string_view Text) {
  if (Text.empty()) return;
  const TCharSet Comma = MakeCharSet(",");
  const std::string T(Text);
  const std::int32_t Size = ValueOf(ExtractWord(1, T, Comma));
  if (Size == 0) return;
  if (Size > 0)
    Font.Font.setPointSize(Size);
  else
    Font.Font.setPixelSize(-Size);
  Font.Color = ValueOf(ExtractWord(2, T, Comma));
  const std::string Style = ExtractWord(3, T, Comma).substr(0, 5);
  Font.Font.setBold(Style.find('B') != std::string::npos);
  Font.Font.setItalic(Style.find('I') != std::string::npos);
  Font.Font.setUnderline(Style.find('U') != std::string::npos);
  Font.Font.setStrikeOut(Style.find('S') != std::string::npos);
  const std::string Name = RestFromWord(4, T, Comma);
  if (!Name.empty()) Font.Font.setFamily(QString::fromStdString(Name));
}

TFont WidgetFont(const QWidget* W) {
  TFont F;
  F.Font = W->font();
  QVariant C = W->property(kFontColorProperty);
  F.Color = C.isValid() ? C.toInt() : clWindowText;
  return F;
}

void SetWidgetFont(QWidget* W, const TFont& Font) {
  W->setFont(Font.Font);
  W->setProperty(kFontColorProperty, Font.Color);
  QPalette P = W->palette();
  QColor C = ToQColor(Font.Color);
  if (C.isValid()) {
    // A disabled field keeps the style's greyed text.
    for (auto Group : kShownGroups) {
      P.setColor(Group, QPalette::Text, C);
      P.setColor(Group, QPalette::ButtonText, C);
    }
    W->setPalette(P);
  }
}

TColor WidgetColor(const QWidget* W) {
  QVariant C = W->property(kBackColorProperty);
  return C.isValid() ? C.toInt() : clWindow;
}

void SetWidgetColor(QWidget* W, TColor Color) {
  W->setProperty(kBackColorProperty, Color);
  QPalette P = W->palette();
  QColor C = ToQColor(Color);
  if (!C.isValid()) return;
  const QPalette Style = QApplication::palette(W);
  for (auto Group : kShownGroups) P.setColor(Group, QPalette::Base, C);
  // Disabled, the field looks it: the style's own disabled face for the
  // window colour, any other colour dimmed towards the disabled face.
  const QColor Off = Style.color(QPalette::Disabled, QPalette::Base);
  P.setColor(QPalette::Disabled, QPalette::Base, Color == clWindow ? Off : DisabledColor(C, Off));
  // A drop-down list may paint parts in the button colour; the window colour
  // leaves them as the style draws them.
  if (qobject_cast<QComboBox*>(W)) {
    for (auto Group : kShownGroups)
      P.setColor(Group, QPalette::Button, Color == clWindow ? Style.color(Group, QPalette::Button) : C);
    P.setColor(QPalette::Disabled, QPalette::Button, Style.color(QPalette::Disabled, QPalette::Button));
  }
  W->setPalette(P);
}

QColor DisabledColor(const QColor& Color, const QColor& DisabledFace) {
  // Half way to the disabled face, so a light colour greys and a dark one lightens.
  auto Mix = [](int A, int B) { return (A + B + 1) / 2; };
  QColor Out(Mix(Color.red(), DisabledFace.red()), Mix(Color.green(), DisabledFace.green()),
             Mix(Color.blue(), DisabledFace.blue()));
  // A colour that is the disabled face already is shaded a little, so it still differs.
  if (Out == Color) Out = Color.value() > 128 ? Color.darker(112) : Color.lighter(140);
  return Out;
}
