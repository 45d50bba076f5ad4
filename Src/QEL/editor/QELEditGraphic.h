// Mouse responders of the editor engine. The engine hands every mouse
// event of the page view to its current responder: the default responder
// handles what the text itself does not (table handles, dragging table
// row and column borders and the table's size handle, selecting a column
// or a whole table, following hyperlinks, placing a pending shape); a
// graphic editor (TQELGraphicEditor) takes its place while a graphic is
// selected. A border drag shows as a guide line (TQELGrSizeLine).
// Coordinates are device pixels of the view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Types.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELKeys.h"

class TQELClientArea;
class TQELGDI;
class TQELGraphicObj;
class TQELHitArea;
class TQELHyperlink;
class TQELLogDocEditor;
class TQELPhyPage;
class TQELPhyPages;
class TQELTable;

enum TQELMouseSelState : uint8_t {
  amssNone = 0,
  amssSizeRow = 1,
  amssSizeColLeft = 2,
  amssSizeColRight = 3,
  amssSelectCol = 4,
  amssSelectTable = 5,
  amssSizeTable = 6,
  amssHyperlink = 7,
  amssInsertGraphic = 8,
  amssCtrlClick = 9
};

// A mouse event's shift state: the keyboard bits of the key map (ssShift,
// ssAlt, ssCtrl) and the mouse bits below.
using TQELShiftState = uint16_t;
inline constexpr uint16_t ssLeft = 8;
inline constexpr uint16_t ssRight = 16;
inline constexpr uint16_t ssMiddle = 32;
inline constexpr uint16_t ssDouble = 64;

class TQELDefaultMouseResponder;
class TQELGraphicEditor;
class TQELGrSizeLine;

class TQELMouseResponder : public TObject {
 public:
  TQELMouseResponder(TQELLogDocEditor* ALogEditor, TQELGDI* AGDI) : FLogEditor(ALogEditor), FGDI(AGDI) {}
  virtual bool MouseDown(TQELShiftState AShiftState, int32_t AX, int32_t AY);
  virtual bool MouseMove(TQELShiftState AShiftState, int32_t AX, int32_t AY);
  virtual bool MouseUp(TQELShiftState AShiftState, int32_t AX, int32_t AY);
  // The responder wants every mouse event until mouse-up.
  virtual bool MouseCaptured();
  virtual void Update();
  virtual int32_t Cursor();
  virtual TQELDefaultMouseResponder* AsDefault() { return nullptr; }
  virtual TQELGraphicEditor* AsGrEditor() { return nullptr; }
  virtual TQELGrSizeLine* AsGrSizeLine() { return nullptr; }

  TQELLogDocEditor* FLogEditor;  // the focus document; not owned
  TQELGDI* FGDI;                 // not owned
};

// The guide line of a border drag.
class TQELGrSizeLine : public TObject {
 public:
  TQELGrSizeLine(double AOrigX, double AOrigY, double AMin, double AMax);
  // Clamped to FMin..FMax; with a grid and snapping on, within 3.54 pixels
  // of the start it snaps back to the start, else down to the grid.
  void SetX(double AX);
  void SetY(double AY);
  double Width() const { return FX - FOrigX; }
  double Height() const { return FY - FOrigY; }

  TQELMouseSelState FSelState = amssNone;
  double FOrigX, FOrigY;
  double FX, FY;
  double FMin, FMax;
  double FSnap = 0;  // grid step in pixels; 0: none
  uint32_t FColor = 0xFF0000;
  bool FSnapEnabled = true;

 private:
  double Snap(double AValue, double AOrig) const;
};

class TQELDefaultMouseResponder : public TQELMouseResponder {
 public:
  TQELDefaultMouseResponder(TQELClientArea* AArea, TQELPhyPages* APages, TQELLogDocEditor* ALogEditor, TQELGDI* AGDI);
  ~TQELDefaultMouseResponder() override;

  void InsertGraphic() { FSelState = amssInsertGraphic; }
  void Capture() { FSelState = amssCtrlClick; }
  bool MouseCaptured() override { return FSelState != amssNone; }
  TQELMouseSelState MouseHitTest(TQELShiftState AShiftState, int32_t AX, int32_t AY);
  bool MouseDown(TQELShiftState AShiftState, int32_t AX, int32_t AY) override;
  bool MouseMove(TQELShiftState AShiftState, int32_t AX, int32_t AY) override;
  bool MouseUp(TQELShiftState AShiftState, int32_t AX, int32_t AY) override;
  int32_t Cursor() override;
  TQELDefaultMouseResponder* AsDefault() override { return this; }
  TQELGrSizeLine* AsGrSizeLine() override { return FGrSizeLine.get(); }

  // The table handles: a select square above-left and a size square
  // below-right of the table's area, on one page at a time.
  void SetupTableTimer(TQELTable* ATable);
  void TableTimer(TObject* ASender);
  void RemoveTableTimer();

  TQELMouseSelState GetSelState() const { return FSelState; }
  TQELMouseSelState GetCursorState() const { return FCursorState; }

  int32_t FClickX = 0, FClickY = 0;
  TQELClientArea* FArea;  // not owned
  TQELMouseSelState FCursorState = amssNone;
  TQELMouseSelState FSelState = amssNone;
  TQELPhyPages* FPages;  // not owned
  TQELPhyPage* FCurrPage = nullptr;   // not owned
  TQELPhyPage* FTimerPage = nullptr;  // not owned
  TQELHitArea* FCurrHitArea = nullptr;  // not owned
  bool FIsOverText = false;
  std::unique_ptr<TQELGrSizeLine> FGrSizeLine;
  TObject* FObject = nullptr;  // the row, cell or table of the gesture; not owned
  std::function<void(TQELHyperlink*)> FHLinkEvent;
  TNotifyEvent FMouseUpEvent;
  // Asks the host for a repaint (the engine sets it).
  std::function<void()> FRepaintEvent;

 private:
  TQELPhyPage* PageAt(double AX, double AY) const;
  void Repaint();
};

// The mouse responder of a selected graphic. It keeps grips around the
// graphic, follows the mouse while the user moves, resizes, crops,
// rotates or reshapes it (a rectangle that follows the mouse, starting
// from the graphic's geometry at mouse-down), and at mouse-up turns the
// gesture into commands of the focus document (graphics in line with the
// text or wrapped by the paragraph) or into direct changes of the graphic
// (graphics behind or in front of the text). Sizes sent to the document
// are points: pixels x 72 / pixels per inch, widths with the horizontal
// and heights with the vertical resolution. Angles are radians.
//
// The graphic is not owned: the engine ends graphic editing before the
// graphic leaves the document. The graphic's state is agosSelected while
// the editor lives, agosGripHit or agosDrag during a gesture, and
// agosNormal again when the editor is destroyed.
class TQELGraphicEditor : public TQELMouseResponder {
 public:
  // Grips closer to a point than this (in both directions) are hit.
  static constexpr int32_t GripHitDistance = 7;
  // A dragged edge closer than this to a starting edge snaps onto it.
  static constexpr int32_t SnapDistance = 6;
  // Rotation snaps to right angles closer than 4 degrees (radians).
  static constexpr double RotateSnap = 0.0698131700797732;

  TQELGraphicEditor(TQELLogDocEditor* ALogEditor, TQELGDI* AGDI, TQELGraphicObj* AGraphic, bool ACanDrag);
  ~TQELGraphicEditor() override;
  TQELGraphicEditor(const TQELGraphicEditor&) = delete;
  TQELGraphicEditor& operator=(const TQELGraphicEditor&) = delete;

  bool MouseDown(TQELShiftState AShiftState, int32_t AX, int32_t AY) override;
  // Always true.
  bool MouseMove(TQELShiftState AShiftState, int32_t AX, int32_t AY) override;
  bool MouseUp(TQELShiftState AShiftState, int32_t AX, int32_t AY) override;
  // A grip is being dragged or the graphic is being moved.
  bool MouseCaptured() override;
  // Re-reads the graphic's geometry into the starting rectangle (and the
  // current one), then places the grips.
  void Update() override;
  // 2 (arrow) with no grip under the mouse; 7, 9, 8, 6 for the sizing
  // directions; 1000 for the rotation grip; 0 otherwise.
  int32_t Cursor() override;
  TQELGraphicEditor* AsGrEditor() override { return this; }

  // The grip under a point: the first grip in array order within
  // GripHitDistance of its screen place, else the first adjust handle
  // within that distance (its grip record is FHandleGrip); nil when none.
  // Clears the current grip.
  const TQELGraphicGrip* GripHit(int32_t AX, int32_t AY);
  // Resizes or crops the current rectangle by the current grip; with
  // ASizeAtCenter (Ctrl) about the starting centre.
  void GripDrag(int32_t AX, int32_t AY, bool ASizeAtCenter);
  // The current angle from a point: 0 straight above the centre, -pi/2
  // straight right of it; a point on the centre keeps the angle.
  void Rotate(int32_t AX, int32_t AY);
  // Grip offsets from the current rectangle's top-left corner (and adjust
  // handle places); unless AisDragging they also become the starting
  // offsets.
  void CalcGrips(bool AisDragging);
  // The grips' screen places: the starting offsets turned about the
  // current rectangle's centre by the current angle.
  void CalcRealGrips();
  // Any current crop value is not 0.
  bool Cropped() const;
  bool GetFlipX() const;
  bool GetFlipY() const;
  std::vector<TQELGraphicGrip> Get_Grips() const { return FGrips; }
  // Pictures keep the starting aspect: the larger of the two distances
  // (measured against the aspect) decides, the other follows; other
  // graphics take both as they are. Results are not negative.
  void CalcWidthHeighKeepAspect(int32_t ADX, int32_t ADY, int32_t& AW, int32_t& AH) const;

  TQELGraphicObj* GetGraphic() const { return FGraphic; }
  TQELGrEditCoords* GetOrigCoords() const { return FOrigCoords.get(); }
  TQELGrEditCoords* GetCurrCoords() const { return FCurrCoords.get(); }
  TQELGraphicHandles* GetHandles() const { return FHandles; }
  // The grip being dragged, or the grip under the mouse; nil when none.
  const TQELGraphicGrip* GetCurrGrip() const { return GripAt(FCurrGrip); }
  const TQELGraphicGrip* GetCursorGrip() const { return GripAt(FCursorGrip); }
  bool GetGrDrag() const { return FGrDrag; }
  double GetUnCroppedW() const { return FUnCroppedW; }
  double GetUnCroppedH() const { return FUnCroppedH; }

  TQELGraphicObj* FGraphic;  // not owned
  bool FCanDrag;
  std::vector<TQELGraphicGrip> FGrips;
  int32_t FGripX = 0, FGripY = 0;  // last point given to GripDrag
  bool FGrDrag = false;            // a move of the whole graphic is in progress
  int32_t FClickX = 0, FClickY = 0;
  bool FGrDragged = false;  // the last gesture was a move
  int32_t FNewTopY = 0, FNewLeftX = 0;  // top-left pixel after the last move
  TQELGraphicHandles* FHandles = nullptr;  // the shape type's; not owned
  int32_t FYOffset = 0;  // small-grip graphics: edge grips stand this far outside
  double FUnCroppedW = 0, FUnCroppedH = 0;
  std::unique_ptr<TQELGrEditCoords> FOrigCoords;
  std::unique_ptr<TQELGrEditCoords> FCurrCoords;  // linked to FOrigCoords
  TQELGraphicGrip FHandleGrip;  // the grip record of a hit adjust handle

 private:
  // Grips are kept by index (FGrips may be resized): -1 none, -2 the
  // adjust handle's grip record.
  static constexpr int32_t kNoGrip = -1;
  static constexpr int32_t kHandleGrip = -2;
  const TQELGraphicGrip* GripAt(int32_t AIndex) const;
  int32_t HitIndex(int32_t AX, int32_t AY);
  void DragAdjust(int32_t AX, int32_t AY);
  void CommitGrip(const TQELGraphicGrip& AGrip);
  void CommitDirect(const TQELGraphicGrip& AGrip);
  void CommitCommands(const TQELGraphicGrip& AGrip);
  double PixToPtX(double APixels) const;
  double PixToPtY(double APixels) const;

  int32_t FCursorGrip = kNoGrip;
  int32_t FCurrGrip = kNoGrip;
};
