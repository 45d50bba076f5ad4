// Character positions in one laid-out row. A laid-out row knows where it
// stands and how wide it is, not where each character is: the row editor
// measures a row character by character, so that the editor can find the
// character under an x and the x at which the caret stands. The caret row
// editor is the one the engine keeps for the caret's row; it also keeps
// the x that moves by line or page aim for.
//
// X values are device pixels relative to the page's client area, placed
// the way the painter places the row (alignment included).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Types.h"

class TQELCHP;
class TQELCharRun;
class TQELClientArea;
class TQELFontDataDoc;
class TQELGDI;
class TQELLogPhyPosition;
class TQELLogPos;
class TQELLogPara;
class TQELCaretLogPhyPosition;
class TQELPhyRow;

// One measured character. C is 0 for the leading dummy and the end-of-row
// entry, 9 for a tab and 8 for an inline graphic or picture.
struct TQELPhyCharData {
  char16_t C = 0;
  double X = 0;
  double Width = 0;
};

class TQELRowEditor : public TObject {
 public:
  // The three are borrowed and must outlive the editor.
  TQELRowEditor(TQELGDI* AGDI, TQELCHP* AMasterCHP, TQELClientArea* AArea);
  ~TQELRowEditor() override;
  TQELRowEditor(const TQELRowEditor&) = delete;
  TQELRowEditor& operator=(const TQELRowEditor&) = delete;

  // Only the dummy entry is left; no position is measured.
  void Clear();
  // Measures the row of APos (borrowed until the next RowChanged). A
  // position without a paragraph or row leaves the dummy entry and an
  // end-of-row entry.
  void RowChanged(TQELLogPhyPosition* APos);
  // The 1-based offset in the row of the character at pixel AX: an x in
  // a character's left half (its midpoint included) gives that character,
  // the right half the next one, a graphic always itself. An x of 0 or
  // less, and any x left of the first character, gives 1; an x past the
  // row's characters gives the end of the row.
  int32_t XToRelCharPos(double AX) const;

  const std::vector<TQELPhyCharData>& GetChars() const { return FChars; }
  TQELLogPhyPosition* GetPos() const { return FPos; }

 protected:
  // Appends one entry per character of ACR from its (1-based) AIndex on,
  // ACount characters.
  void DoCharRun(double& AX, TQELCharRun* ACR, int32_t ACount, int32_t AIndex);

  TQELClientArea* FArea;  // borrowed
  TQELCHP* FMasterCHP;    // borrowed
  TQELGDI* FGDI;          // borrowed
  TQELLogPhyPosition* FPos = nullptr;  // not owned
  std::unique_ptr<TQELFontDataDoc> FFontData;
  std::vector<TQELPhyCharData> FChars;
  double FBreakCharWidth = 0;
  int32_t FTabCount = 0;

 private:
  TQELPhyRow* FRow = nullptr;    // the measured row (while FPos is)
  TQELLogPara* FPara = nullptr;  // its paragraph
};

class TQELCaretRowEditor : public TQELRowEditor {
 public:
  using TQELRowEditor::TQELRowEditor;

  TQELCaretLogPhyPosition* GetCaretPos() const;
  // The entry at the caret's offset in its row.
  TQELPhyCharData CaretChar() const;
  // The entry at AIndex; entry 0 when AIndex lies outside the array.
  TQELPhyCharData GetChar(int32_t AIndex) const;
  double CaretX() const { return CaretChar().X; }
  // The caret row's baseline plus its descent; its ascent plus descent.
  double CaretY() const;
  double CaretH() const;
  // Remembers the caret's x, rounded to a whole pixel.
  void SaveX();
  void SaveX(double AX) { FPrevCaretX = AX; }
  // The place of the caret's row nearest the remembered x (a line move
  // aims there; a picture is passed when its far side is nearer).
  int32_t MatchPrevCP() const;
  // Moves the caret within its row to the remembered x.
  void RestoreX();
  bool Equal(const TQELLogPos* APos) const;
  bool Equal(const TQELLogPara* APara, int32_t ARowIndex) const;

  double FPrevCaretX = 0;
};
