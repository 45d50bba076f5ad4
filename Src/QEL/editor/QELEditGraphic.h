// Mouse responders of the editor engine. The engine hands every mouse
// event of the page view to its current responder: the default responder
// handles what the text itself does not (table handles, dragging table
// row and column borders and the table's size handle, selecting a column
// or a whole table, following hyperlinks, placing a pending shape); a
// graphic editor takes its place while a graphic is selected. A border
// drag shows as a guide line (TQELGrSizeLine). Coordinates are device
// pixels of the view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Types.h"
#include "QEL/foundation/QELKeys.h"

class TQELClientArea;
class TQELGDI;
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
  // The graphic editor comes with the editor control.
  virtual TObject* AsGrEditor() { return nullptr; }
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
