// Resolved formatting and the per-document root: TQELFontData(Doc) resolves
// a run's character formatting layer by layer, TQELParaData a paragraph's
// metrics, and TQELRootData bundles what every paragraph container and run
// of one document reaches (master records, styles, numbering, bookmarks,
// hyperlinks, pictures, shape types, errors, working sets, resolution).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Types.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELPAP.h"

class TQELTAP;
class TQELSEP;
class TQELDOP;
class TQELStyle;
class TQELDocPropBorder;
class TQELDocPropBorders;
class TQELRevisionData;
class TQELErrorManager;
class TQELHyperlinks;
class TQELNumberings;
class TQELBookmarks;
class TQELStyles;
class TQELPictures;
class TQELShapeTypes;

class TQELFontData : public TObject {
 public:
  TQELFontData() { Clear(); }
  // The defaults ("Times New Roman", 12 pt ...); fill colour and
  // FSuperscript stay as they are.
  void Clear();
  // Copies every field except FSuperscript and FRevision.
  void Assign(const TQELFontData* AFontData);
  // The colour, black for automatic.
  uint32_t GetVisibleColor() const { return FColor == 0xFF000000u ? 0 : FColor; }

  std::u16string FName;
  double FSize = 12.0;  // points
  int32_t FRotation = 0;
  bool FBold = false, FItalic = false;
  TQELChpUnderline FUnderline = zocuNone;
  uint32_t FULColor = 0;
  double FULPos = 0, FULSize = 0;
  uint8_t FCharSet = 0;
  bool FStrikeOut = false;
  // Hidden text: kept in the document, left off every page (it takes no
  // room on a row and is not drawn).
  bool FHidden = false;
  // Small capitals and all capitals, resolved like the other flags (the
  // text is stored in its own case; painting shows it transformed).
  bool FSmallCaps = false, FAllCaps = false;
  double FSubSuperOffs = 0;  // points; positive moves the text down
  bool FSuperscript = false;
  TQELChpSubSuperscript FSubSuperscript = zocssNone;
  uint32_t FColor = 0;
  uint32_t FFillColor = 0;
  uint32_t FHighlightColor = 0xFF000000u;
  TQELDocPropBorder* FBorder = nullptr;    // not owned
  TQELRevisionData* FRevision = nullptr;   // not owned
};

class TQELParaData;

// Resolves a run's font. The layers go master record, the table style (in
// a table cell), paragraph style, run set (its character style, then its
// own items); each layer changes only what it sets. Sub- and superscript
// scale the size once, after the last layer (ApplyRun / FinishScript).
class TQELFontDataDoc : public TQELFontData {
 public:
  void Apply(const TQELCHP* ACHP);
  // The based-on chain from its root down, then the style's character set.
  void Apply(const TQELStyle* AStyle);
  // The set's character style, then its items in order, each changing
  // only what it holds; no script scaling.
  void Apply(const TQELCHPX* ACHPX);
  // Scales for sub/superscript: subscript offset +0.2 x size, superscript
  // -0.3 x size, then size x 0.8. Call once when all layers are applied.
  void FinishScript();
  // The whole resolution of a run: master record, the character sets the
  // table style gives the paragraph's cell (ALaid's FTableCHPX, ALaid the
  // paragraph as resolved for layout), the paragraph style of APAPX,
  // ARunCHPX (each may be nil), then FinishScript. The master
  // record's black is the automatic colour (0xFF000000): text no layer
  // colours is automatic. The paragraph mark's own set formats the mark,
  // not the runs (a paragraph's lone empty run carries the mark's
  // formatting itself where a reader gives it).
  void ApplyRun(const TQELCHP* AMasterCHP, const TQELParaData* ALaid, const TQELPAPX* APAPX,
                const TQELCHPX* ARunCHPX);
};

// The fixed font of line numbers ("Helvetica", 8 pt).
const TQELFontData& G_FontDataLineNum();

class TQELParaData : public TObject {
 public:
  TQELParaData();
  ~TQELParaData() override;
  TQELParaData(const TQELParaData&) = delete;
  TQELParaData& operator=(const TQELParaData&) = delete;

  void Reset(const TQELPAP* APAP);
  void Apply(const TQELStyle* AStyle);
  void Apply(const TQELPAPX* APAPX);
  uint32_t GetVisibleColor() const { return FColor == 0xFF000000u ? 0xFFFFFFu : FColor; }
  bool HasBorders() const;
  double MargLeft() const;
  double MargRight() const;
  double MargHoriz() const { return MargLeft() + MargRight(); }

  TQELPapTextAlign FAlignment = zoptaLeft;
  double FIndentLeft = 0, FIndentRight = 0, FIndentFirstLine = 0, FIndentHanging = 0;
  double FLineSpacing = 0;
  TQELPAPLineSpacingType FLineSpacingType{};
  double FSpaceBefore = 0, FSpaceAfter = 0;
  std::unique_ptr<TQELDocPropBorders> FBorders;  // points at borders of the applied sets
  uint32_t FColor = 0xFF000000u;
  // In a table cell, the character sets its table style gives the text, in
  // the order they apply (whole table, then the conditional parts that
  // reach the cell); they belong to the style, like the borders above.
  std::vector<const TQELCHPX*> FTableCHPX;
};

// The per-document root. Only the two working sets are owned; everything
// else belongs to the document and must outlive the root.
class TQELRootData : public TObject {
 public:
  TQELRootData(TQELTAP* AMasterTAP, TQELPAP* AMasterPAP, TQELCHP* AMasterCHP, TQELSEP* AMasterSEP,
               TQELHyperlinks* AHyperlinks, TQELNumberings* ANumberings, TQELBookmarks* ABookmarks,
               TQELStyles* AStyles, TQELPictures* APictures, TQELShapeTypes* AShapeTypes,
               TQELErrorManager* AErrors);
  ~TQELRootData() override;
  TQELRootData(const TQELRootData&) = delete;
  TQELRootData& operator=(const TQELRootData&) = delete;

  // Protection of FDOP is on and enforced (false without document properties).
  bool ProtectionEnforced() const;

  int32_t FPPIX = 96, FPPIY = 96;
  TQELDOP* FDOP = nullptr;
  TQELTAP* FMasterTAP;
  TQELPAP* FMasterPAP;
  TQELCHP* FMasterCHP;
  TQELSEP* FMasterSEP;
  std::unique_ptr<TQELCHPX> FTempCHPX;
  std::unique_ptr<TQELPAPX> FTempPAPX;
  TQELErrorManager* FErrors;
  TQELHyperlinks* FHyperlinks;
  TQELNumberings* FNumberings;
  TQELBookmarks* FBookmarks;
  TQELStyles* FStyles;
  TQELPictures* FPictures;
  TQELShapeTypes* FShapeTypes;
  bool FInheritCHPX = true;
  TNotifyEvent FDeleteCREvent;  // handed to every run list
};
