// Multi-line edit with the positions and limits of the desktop's edit control.
//
// Positions count characters from 0, each line break as two (CR LF), as the
// editor's commands expect. MaxLength limits what the user types or pastes;
// text set by the program (SetText, SetLines) may be longer. Each line is one
// block of the document, so Length() needs no scan of the text.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

class TMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TMemo(QWidget* Parent = nullptr);

  // The lines joined by CR LF (no break after the last line).
  QString Text() const;
  void SetText(const QString& Value);  // CR LF, LF and CR all end lines
  QStringList Lines() const;
  void SetLines(const QStringList& Value);
  // Characters of Text(), breaks counting two; constant time.
  int Length() const;
  int LineCount() const;

  // 0 means no limit.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value) { FMaxLength = Value < 0 ? 0 : Value; }

  int SelStart() const;
  void SetSelStart(int Pos);  // collapses the selection there
  int SelLength() const;
  void SetSelLength(int Count);  // from SelStart
  void Select(int Start, int Count);
  QString SelText() const;  // breaks as CR LF
  // Replaces the selection as a paste does: cut to what MaxLength leaves room
  // for; true when all of it went in.
  bool SetSelText(const QString& Value);

  // Delivers one character exactly as a typed key: the typing limit, the undo
  // history and the change signal apply. '\r' or '\n' types Enter.
  void TypeChar(QChar C);

  // Position conversion between the document (one character per break) and
  // the CR LF count; a position between CR and LF counts as the line's end.
  int ToWinPos(int DocPos) const;
  int ToDocPos(int WinPos) const;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void insertFromMimeData(const QMimeData* Source) override;

 private:
  // Characters (CR LF counted as two) the typed Text would add, given the
  // current selection.
  int RoomLeft() const;

  int FMaxLength = 0;
};
