// Single-line edit with the desktop edit control's limit: MaxLength bounds
// what the user types or pastes, while text set by the program (SetText) is
// kept whole, so a longer stored value is never cut by showing it.
#pragma once

#include <QLineEdit>

class TEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEdit(QWidget* Parent = nullptr);

  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value) { FMaxLength = Value < 0 ? 0 : Value; }  // 0: no limit

  // Replaces the selection as a paste does: up to the first line break, cut to
  // the room MaxLength leaves; true when all of it went in.
  bool SetSelText(const QString& Value);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  int RoomLeft() const;
  void Edited(const QString& Text);

  int FMaxLength = 0;
  QString FLastText;  // the text before the user's last edit
};
