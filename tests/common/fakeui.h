// A scripted desktop for GUI tests: records every message box and dialog and
// answers from queues the test fills, so nothing modal ever opens. It is the
// process seam too (TFakeProcess): starts and addresses are recorded.
//
//   TFakeUi Fake;                 // installs itself, uninstalls when destroyed
//   Fake.Answers.push_back(ui::TMsgResult::Yes);
//   Fake.OpenNames.push_back("/tmp/x.mp3");
//   Fake.OnDialog = [](QDialog& D) { ...; return QDialog::Accepted; };
#pragma once

#include "fakeprocess.h"
#include "platform/uiseam.h"

#include <QDialog>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

struct TFakeUi : ui::TUiSeam, TFakeProcess {
  struct TMessage {
    QString Text;
    ui::TMsgKind Kind;
    ui::TMsgButtons Buttons;
    QString Caption;
  };
  struct TFileDialog {
    bool Save;
    ui::TFileDialogParams Params;
  };

  // Answers, taken from the front; an empty queue answers OK for OK (and OK/Reload) boxes,
  // Cancel (No without Cancel) for questions, "no file" for file dialogs,
  // "cancelled" for font and colour dialogs and Rejected for dialogs.
  std::deque<ui::TMsgResult> Answers;
  std::deque<std::optional<QString>> OpenNames;
  std::deque<std::optional<QString>> SaveNames;
  std::deque<std::optional<QFont>> Fonts;
  std::deque<std::optional<QColor>> Colors;
  std::function<int(QDialog&)> OnDialog;

  // What happened, in order.
  std::vector<TMessage> Messages;
  std::vector<TFileDialog> FileDialogs;
  std::vector<QFont> FontDialogs;  // the font each font dialog started with
  std::vector<QColor> ColorDialogs;
  int DialogCount = 0;
  QString Clipboard;

  TFakeUi() { ui::SetUi(this); }
  ~TFakeUi() override { ui::SetUi(nullptr); }
  TFakeUi(const TFakeUi&) = delete;
  TFakeUi& operator=(const TFakeUi&) = delete;

  ui::TMsgResult MessageBox(QWidget*, const QString& Text, ui::TMsgKind Kind, ui::TMsgButtons Buttons,
                            const QString& Caption = {}) override {
    Messages.push_back({Text, Kind, Buttons, Caption});
    if (!Answers.empty()) {
      ui::TMsgResult R = Answers.front();
      Answers.pop_front();
      return R;
    }
    if (Buttons == ui::TMsgButtons::OK || Buttons == ui::TMsgButtons::OKReload) return ui::TMsgResult::OK;
    return Buttons == ui::TMsgButtons::YesNo ? ui::TMsgResult::No : ui::TMsgResult::Cancel;
  }
  std::optional<QString> OpenFileName(QWidget*, const ui::TFileDialogParams& Params) override {
    FileDialogs.push_back({false, Params});
    return Take(OpenNames);
  }
  std::optional<QString> SaveFileName(QWidget*, const ui::TFileDialogParams& Params) override {
    FileDialogs.push_back({true, Params});
    return Take(SaveNames);
  }
  QString ClipboardText() override { return Clipboard; }
  void SetClipboardText(const QString& Text) override { Clipboard = Text; }
  bool ChooseFont(QWidget*, QFont& Font) override {
    FontDialogs.push_back(Font);
    std::optional<QFont> F = Take(Fonts);
    if (!F) return false;
    Font = *F;
    return true;
  }
  bool ChooseColor(QWidget*, QColor& Color) override {
    ColorDialogs.push_back(Color);
    std::optional<QColor> C = Take(Colors);
    if (!C) return false;
    Color = *C;
    return true;
  }
  int ExecDialog(QDialog& Dialog) override {
    ++DialogCount;
    return OnDialog ? OnDialog(Dialog) : int(QDialog::Rejected);
  }

 private:
  template <class T>
  static std::optional<T> Take(std::deque<std::optional<T>>& Queue) {
    std::optional<T> V;
    if (!Queue.empty()) {
      V.swap(Queue.front());
      Queue.pop_front();
    }
    return V;
  }
};
