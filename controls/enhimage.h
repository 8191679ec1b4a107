// Picture control that shows a bitmap inside a panel-like frame, fitted to its
// size in one of five ways, with an optional caption at the bottom.
#pragma once

#include "platform/canvas.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

// Picture object: owns its bitmap; a new bitmap replaces (and frees) the old one.
class TPicture {
 public:
  TPicture() = default;
  explicit TPicture(QImage Bitmap) : FBitmap(std::move(Bitmap)) {}
  virtual ~TPicture() = default;
  TPicture(const TPicture&) = default;
  TPicture& operator=(const TPicture&) = default;
  const QImage& Bitmap() const { return FBitmap; }
  void SetBitmap(QImage Bitmap) { FBitmap = std::move(Bitmap); }
  int Width() const { return FBitmap.width(); }
  int Height() const { return FBitmap.height(); }

 private:
  QImage FBitmap;
};

enum TScaleStyle : std::uint8_t { ssNormal, ssScale, ssStretchXY, ssStretchX, ssStretchY };

class TScaleImage : public QWidget {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(TScaleImage* Sender)>;
  using TMouseEvent =
      std::function<void(TScaleImage* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
  using TMouseMoveEvent = std::function<void(TScaleImage* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

  explicit TScaleImage(QWidget* Parent = nullptr);
  ~TScaleImage() override;

  // The control owns the assigned picture: it is freed when the control is
  // destroyed or another picture is assigned. Assigning always repaints.
  TPicture* Picture() const { return FPicture; }
  void SetPicture(TPicture* Value);

  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);  // 1 or more
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);  // 0 or more
  TScaleStyle ScaleStyle() const { return FScaleStyle; }
  void SetScaleStyle(TScaleStyle Value);  // repaints only when it changes
  bool Center() const { return FCenter; }
  void SetCenter(bool Value);  // repaints only when it changes
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);

  // Area the last paint gave the picture (right/bottom exclusive, see canvas.h).
  QRect PicRect() const { return WinRect(FPicRect[0], FPicRect[1], FPicRect[2], FPicRect[3]); }
  int PicWidth() const { return FPicWidth; }
  int PicHeight() const { return FPicHeight; }
  TPanelBevel LastBevel() const { return FLastBevel; }

  // After streaming: refreshes the cached picture size.
  virtual void Loaded();
  void UpdatePicSize();
  // Paints the whole control into P (0,0 = the control's top-left).
  virtual void Paint(QPainter& P);
  // Schedules a repaint.
  virtual void Invalidate();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

 protected:
  void DrawFrame(QPainter& P, QRect& R);
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

  // Field changes without a repaint.
  void StoreFrame(TPanelBevel Outer, int BevelWidth, int BorderWidth);
  void StoreFont(const TFont& Value) { FFont = Value; }

  // Colour of the canvas font when painting starts; the caption is drawn in it.
  TColor FCanvasFontColor = clWindowText;

 private:
  void DrawPicture(QPainter& P);

  TPanelBevel FBevelInner = bvNone;
  TPanelBevel FBevelOuter = bvNone;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TScaleStyle FScaleStyle = ssNormal;
  bool FCenter = true;
  TPicture* FPicture = nullptr;
  std::uint8_t FExtraFrame = 0;
  TPanelBevel FLastBevel = bvNone;
  int FOffsetX = 0;
  int FOffsetY = 0;
  TColor FBackColor = clBtnFace;
  int FPicWidth = 0;
  int FPicHeight = 0;
  std::array<int, 4> FPicRect{};  // left, top, right, bottom (Windows rectangle)
  TColor FColor = clBtnFace;
  QString FCaption;
  TFont FFont;
  bool FPressed = false;
};

class TFrameImage : public TScaleImage {
  Q_OBJECT
 public:
  explicit TFrameImage(QWidget* Parent = nullptr);
  ~TFrameImage() override;

  // Bevel width of a new control on a screen of that width: 1 up to 640 pixels, else 2.
  static int BevelWidthForScreen(int ScreenWidth);

  std::uint8_t Side() const { return FSide; }
  // The side lock, when set, replaces the value; a new side sets the mouse
  // cursor (number 5 for side 1, 6 for side 2, default otherwise) and repaints.
  virtual void SetSide(std::uint8_t Value);
  // Cursor number chosen by the last side change (0 = default).
  int CursorNumber() const { return FCursorNumber; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value) { FAutoSize = Value; }
  QString ImgID() const { return FImgID; }
  void SetImgID(const QString& Value) { FImgID = Value.left(20); }
  bool Win95Style() const { return FWin95Style; }
  // True: no outer bevel and no border; False: raised outer bevel, border 1. No repaint.
  void SetWin95Style(bool Value);

  void Paint(QPainter& P) override;

 protected:
  // Hook for descendants, called by nothing here.
  virtual void SideChanged() {}

 private:
  std::uint8_t FSide = 0;
  bool FAutoSize = false;
  QString FImgID;
  std::uint8_t FSideLock = 0;
  // Side marker colours; the first is the caption colour.
  std::array<TColor, 3> FMarkerColors{clBlack, clBlack, clBlack};
  bool FWin95Style = true;
  int FCursorNumber = 0;
};
