// A thin object layer over the DrawingML schema classes of a shape's
// properties: each wrapper borrows one schema object and presents it with
// plain values (0x00RRGGBB colours, transparency as a fraction) instead of
// the raw DrawingML units, creating schema children as values are set.
//
// Colours: every kind of colour element reads back as 0x00RRGGBB (red in
// bits 16-23), scheme colours included, which take the default colour
// scheme of this unit. Transparency is a fraction from 0 (opaque) to 1
// (invisible) and is stored as DrawingML alpha, (1 - t) x 100000; in an
// ARGB value it is bits 24-31, t x 255. Everything is in the namespace
// QELMSODrawing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Types.h"
#include "QEL/xml/xpgQELDrawingCommon.h"

// The unit's names live in this namespace: the scheme colour names
// (cscLt1 ...) are also those of the foundation's theme colours.
namespace QELMSODrawing {

class EXLSDrwError : public QELException {
  using QELException::QELException;
};

enum TXLSDrwFillType : uint8_t { xdftNone, xdftSolid, xdftGradient, xdftPicture };
enum TXLSDrwColorType : uint8_t { xdctRGB, xdctHSL, xdctSystem, xdctScheme, xdctPreset };
enum TXLSDrwXMLColorType : uint8_t { xdxctRGB, xdxctCRGB, xdxctHSL, xdxctSystem, xdxctScheme, xdxctPreset };
enum TXLSDrwGradientFillType : uint8_t { xdgftLinear, xdgftRadial, xdgftRectangular, xdgftPath };
enum TXLSDrwGradientFillDirection : uint8_t {
  xdgfdNone,
  xdgfdCentre,
  xdgfdTopLeft,
  xdgfdTopRight,
  xdgfdBottomLeft,
  xdgfdBottomRight
};
enum TXLSDrwMirrorType : uint8_t { xdmtNone, xdmtHorizontal, xdmtVertical, xdmtBoth };
enum TXLSDrwLineJoinType : uint8_t { xdljtNone, xdljtRound, xdljtBevel, xdljtMiter };
enum TXLSDrwTextAlign : uint8_t { xdtaLeft, xdtaCentre, xdtaRight, xdtaJustify, xdtaJustifyLow, xdtaDistributed };
enum TXc12ClrSchemeColor : uint8_t {
  cscLt1,
  cscDk1,
  cscLt2,
  cscDk2,
  cscAccent1,
  cscAccent2,
  cscAccent3,
  cscAccent4,
  cscAccent5,
  cscAccent6,
  cscHLink,
  cscFolHLink,
  cscExtList
};
// Declared for hosts; nothing here uses it.
enum TDrwOptImagePositioning : uint8_t { doipMoveButDoNotSize, doipMoveAndSize, doipDoNotMoveOrSize };

// The default colour scheme, each value with red in the low byte and blue
// in bits 16-23 (the platform's order). XLSDrwSchemeRGB gives them as
// 0x00RRGGBB.
extern const std::array<uint32_t, 13> Xc12DefColorScheme;
uint32_t XLSDrwSchemeRGB(TXc12ClrSchemeColor AColor);
// A scheme colour value of the schema as 0x00RRGGBB: background and text
// colours and the placeholder colour are white; the others come from
// Xc12DefColorScheme.
uint32_t XLSDrwSchemeValRGB(xpgQELDrawingCommon::TST_SchemeColorVal AVal);

class TXLSDrwShapeProp : public TObject {};

// A colour choice. Borrowed: the choice; a choice without any colour
// element gets scheme colour accent 1 at creation.
class TXLSDrwColor : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwColor(xpgQELDrawingCommon::TEG_ColorChoice* AColorChoice);

  TXLSDrwXMLColorType XMLColorType() const;
  TXLSDrwColorType GetColorType() const;
  // 0 (opaque) .. 1 (invisible). Setting 0 removes the alpha transform.
  double GetTransparency() const;
  void SetTransparency(double AValue);
  uint32_t GetAsRGB() const;
  void SetAsRGB(uint32_t AValue);
  uint32_t GetAsARGB() const;
  void SetAsARGB(uint32_t AValue);
  // Reading a colour of another kind raises "Color is not HSL" (System,
  // Scheme, Preset); setting replaces the colour element.
  uint32_t GetAsHSL() const;
  void SetAsHSL(uint32_t AValue);
  xpgQELDrawingCommon::TST_SystemColorVal GetAsSystem() const;
  void SetAsSystem(xpgQELDrawingCommon::TST_SystemColorVal AValue);
  xpgQELDrawingCommon::TST_SchemeColorVal GetAsScheme() const;
  void SetAsScheme(xpgQELDrawingCommon::TST_SchemeColorVal AValue);
  xpgQELDrawingCommon::TST_PresetColorVal GetAsPreset() const;
  void SetAsPreset(xpgQELDrawingCommon::TST_PresetColorVal AValue);

  xpgQELDrawingCommon::TEG_ColorChoice* GetColorChoice() const { return FColorChoice; }

 private:
  // The transform list of the element present (one always is).
  xpgQELDrawingCommon::TEG_ColorTransform* ColorTransform() const;
  void EnsureElement() const;

  xpgQELDrawingCommon::TEG_ColorChoice* FColorChoice;  // borrowed
};

// ---- Fills ------------------------------------------------------------------

class TXLSDrwFill : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwFill(TXLSDrwFillType AFillType) : FFillType(AFillType) {}
  virtual TXLSDrwFillType GetFillType() const = 0;

 protected:
  TXLSDrwFillType FFillType;
};

class TXLSDrwFillNone : public TXLSDrwFill {
 public:
  explicit TXLSDrwFillNone(xpgQELDrawingCommon::TCT_NoFillProperties*) : TXLSDrwFill(xdftNone) {}
  TXLSDrwFillType GetFillType() const override { return xdftNone; }
};

class TXLSDrwFillSolid : public TXLSDrwFill {
 public:
  explicit TXLSDrwFillSolid(xpgQELDrawingCommon::TCT_SolidColorFillProperties* AFill);
  TXLSDrwFillType GetFillType() const override { return xdftSolid; }
  TXLSDrwColor* GetColor() const { return FColor.get(); }

 private:
  std::unique_ptr<TXLSDrwColor> FColor;
};

class TXLSDrwFillGradientStop : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwFillGradientStop(xpgQELDrawingCommon::TCT_GradientStop* AStop);
  // The stop's position, 0 .. 1.
  double GetStopPosition() const;
  void SetStopPosition(double AValue);
  TXLSDrwColor* GetColor() const { return FColor.get(); }
  double GetTransparency() const { return FColor->GetTransparency(); }
  void SetTransparency(double AValue) { FColor->SetTransparency(AValue); }
  xpgQELDrawingCommon::TCT_GradientStop* GetStop() const { return FStop; }

 private:
  xpgQELDrawingCommon::TCT_GradientStop* FStop;  // borrowed
  std::unique_ptr<TXLSDrwColor> FColor;
};

// The stops of a gradient. With fewer than 2 stops in the schema list it
// is filled with the default stops (0, 0.5 and 1, tinted).
class TXLSDrwFillGradientStops : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwFillGradientStops(xpgQELDrawingCommon::TCT_GradientStopList* AGSList);
  TXLSDrwFillGradientStop* GetItems(int32_t AIndex) const;
  TXLSDrwFillGradientStop* Add();
  void Remove(int32_t AIndex);
  // Empties both lists and adds the default stops.
  void Clear();
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  xpgQELDrawingCommon::TCT_GradientStopXpgList* SchemaList() const;
  std::vector<std::unique_ptr<TXLSDrwFillGradientStop>> FItems;
  xpgQELDrawingCommon::TCT_GradientStopList* FGSList;  // borrowed
};

class TXLSDrwFillGradient : public TXLSDrwFill {
 public:
  explicit TXLSDrwFillGradient(xpgQELDrawingCommon::TCT_GradientFillProperties* AFill);
  TXLSDrwFillType GetFillType() const override { return xdftGradient; }
  TXLSDrwGradientFillType GetGradientType() const;
  void SetGradientType(TXLSDrwGradientFillType AValue);
  TXLSDrwGradientFillDirection GetDirection() const;
  void SetDirection(TXLSDrwGradientFillDirection AValue);
  bool GetRotateWithShape() const;
  void SetRotateWithShape(bool AValue);
  // Degrees; 0 and not written unless the gradient is linear.
  double GetAngle() const;
  void SetAngle(double AValue);
  TXLSDrwFillGradientStops* GetStops() const { return FStops.get(); }

 private:
  xpgQELDrawingCommon::TCT_GradientFillProperties* FFill;  // borrowed
  std::unique_ptr<TXLSDrwFillGradientStops> FStops;
};

class TXLSDrwFillPictStretchOpts : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwFillPictStretchOpts(xpgQELDrawingCommon::TCT_StretchInfoProperties* AStretch) : FStretch(AStretch) {}
  // The fill rectangle's edges as fractions.
  double GetOffsetLeft() const;
  void SetOffsetLeft(double AValue);
  double GetOffsetRight() const;
  void SetOffsetRight(double AValue);
  double GetOffsetTop() const;
  void SetOffsetTop(double AValue);
  double GetOffsetBottom() const;
  void SetOffsetBottom(double AValue);

 private:
  xpgQELDrawingCommon::TCT_StretchInfoProperties* FStretch;  // borrowed
};

class TXLSDrwFillPictTileOpts : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwFillPictTileOpts(xpgQELDrawingCommon::TCT_TileInfoProperties* ATile) : FTile(ATile) {}
  double GetOffsetX() const;  // points
  void SetOffsetX(double AValue);
  double GetOffsetY() const;
  void SetOffsetY(double AValue);
  double GetScaleX() const;  // fractions
  void SetScaleX(double AValue);
  double GetScaleY() const;
  void SetScaleY(double AValue);
  // Sets both scales.
  void SetScale(double AValue);
  xpgQELDrawingCommon::TST_RectAlignment GetAlignment() const;
  void SetAlignment(xpgQELDrawingCommon::TST_RectAlignment AValue);
  TXLSDrwMirrorType GetMirrorType() const;
  void SetMirrorType(TXLSDrwMirrorType AValue);

 private:
  xpgQELDrawingCommon::TCT_TileInfoProperties* FTile;  // borrowed
};

class TXLSDrwFillPicture : public TXLSDrwFill {
 public:
  explicit TXLSDrwFillPicture(xpgQELDrawingCommon::TCT_BlipFillProperties* ABlip);
  TXLSDrwFillType GetFillType() const override { return xdftPicture; }
  bool GetTilePicture() const { return FTile != nullptr; }
  void SetTilePicture(bool AValue);
  bool GetRorateWithShape() const;
  void SetRorateWithShape(bool AValue);
  // 0 (opaque) .. 1 (invisible), stored as the blip's alpha modulation
  // (1 - t) x 100000; 0 removes the modulation.
  double GetTransparency() const;
  void SetTransparency(double AValue);
  double GetBrightness() const;
  void SetBrightness(double AValue);
  double GetContrast() const;
  void SetContrast(double AValue);
  // Does nothing.
  bool LoadPicture() { return false; }
  TXLSDrwFillPictTileOpts* GetTile() const { return FTile.get(); }
  TXLSDrwFillPictStretchOpts* GetStretch() const { return FStretch.get(); }

 private:
  void SetLum(double ABright, double AContrast);
  xpgQELDrawingCommon::TCT_BlipFillProperties* FBlip;  // borrowed
  std::unique_ptr<TXLSDrwFillPictTileOpts> FTile;
  std::unique_ptr<TXLSDrwFillPictStretchOpts> FStretch;
};

class TXLSDrwFillChoice : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwFillChoice(xpgQELDrawingCommon::TEG_FillProperties* AFillChoice);
  TXLSDrwFillType GetFillType() const { return FFill->GetFillType(); }
  void SetFillType(TXLSDrwFillType AValue);
  TXLSDrwFillNone* AsNone() const;
  TXLSDrwFillSolid* AsSolid() const;
  TXLSDrwFillGradient* AsGradient() const;
  TXLSDrwFillPicture* AsPicture() const;

 private:
  void Wrap();
  xpgQELDrawingCommon::TEG_FillProperties* FFillChoice;  // borrowed
  std::unique_ptr<TXLSDrwFill> FFill;
};

class TXLSDrwLineFillChoice : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwLineFillChoice(xpgQELDrawingCommon::TEG_LineFillProperties* AFillChoice);
  TXLSDrwFillType GetFillType() const { return FFill->GetFillType(); }
  // A picture fill raises "Lines can not have picture fill".
  void SetFillType(TXLSDrwFillType AValue);
  TXLSDrwFillNone* AsNone() const;
  TXLSDrwFillSolid* AsSolid() const;
  TXLSDrwFillGradient* AsGradient() const;

 private:
  void Wrap();
  xpgQELDrawingCommon::TEG_LineFillProperties* FFillChoice;  // borrowed
  std::unique_ptr<TXLSDrwFill> FFill;
};

// ---- Lines ------------------------------------------------------------------

class TXLSDrwLineEndStyle : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwLineEndStyle(xpgQELDrawingCommon::TCT_LineEndProperties* AStyle) : FStyle(AStyle) {}
  xpgQELDrawingCommon::TST_LineEndType GetEndType() const { return FStyle->GetType(); }
  void SetEndType(xpgQELDrawingCommon::TST_LineEndType AValue) { FStyle->SetType(AValue); }
  xpgQELDrawingCommon::TST_LineEndWidth GetSize() const { return FStyle->GetW(); }
  void SetSize(xpgQELDrawingCommon::TST_LineEndWidth AValue) { FStyle->SetW(AValue); }
  xpgQELDrawingCommon::TST_LineEndLength GetLen() const { return FStyle->GetLen(); }
  void SetLen(xpgQELDrawingCommon::TST_LineEndLength AValue) { FStyle->SetLen(AValue); }

 private:
  xpgQELDrawingCommon::TCT_LineEndProperties* FStyle;  // borrowed
};

class TXLSDrwLineStyle : public TXLSDrwShapeProp {
 public:
  TXLSDrwLineStyle(xpgQELDrawingCommon::TCT_LineProperties* ALineStyle, bool AIsOpenLine);
  double GetWidth() const;  // points
  void SetWidth(double AValue);
  xpgQELDrawingCommon::TST_CompoundLine GetCompoundType() const { return FLineStyle->GetCmpd(); }
  void SetCompoundType(xpgQELDrawingCommon::TST_CompoundLine AValue) { FLineStyle->SetCmpd(AValue); }
  // The preset dash; 0 without one.
  xpgQELDrawingCommon::TST_PresetLineDashVal GetDashType() const;
  void SetDashType(xpgQELDrawingCommon::TST_PresetLineDashVal AValue);
  xpgQELDrawingCommon::TST_LineCap GetCapType() const { return FLineStyle->GetCap(); }
  void SetCapType(xpgQELDrawingCommon::TST_LineCap AValue) { FLineStyle->SetCap(AValue); }
  TXLSDrwLineJoinType GetJoinType() const;
  void SetJoinType(TXLSDrwLineJoinType AValue);
  bool CanHaveArrows() const { return FIsOpenLine; }
  // On a closed line: "This line can not have arrows".
  bool GetHasBeginArrow() const { return FBeginArrow != nullptr; }
  void SetHasBeginArrow(bool AValue);
  bool GetHasEndArrow() const { return FEndArrow != nullptr; }
  void SetHasEndArrow(bool AValue);
  TXLSDrwLineEndStyle* GetBeginArrow() const { return FBeginArrow.get(); }
  TXLSDrwLineEndStyle* GetEndArrow() const { return FEndArrow.get(); }
  TXLSDrwLineFillChoice* GetFill() const { return FFill.get(); }

 private:
  xpgQELDrawingCommon::TCT_LineProperties* FLineStyle;  // borrowed
  bool FIsOpenLine;
  std::unique_ptr<TXLSDrwLineEndStyle> FBeginArrow;
  std::unique_ptr<TXLSDrwLineEndStyle> FEndArrow;
  std::unique_ptr<TXLSDrwLineFillChoice> FFill;
};

class TXLSDrwShapeProperies : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwShapeProperies(xpgQELDrawingCommon::TCT_ShapeProperties* ASpPr);
  bool GetHasLine() const { return FLine != nullptr; }
  void SetHasLine(bool AValue);
  // nil without an outline.
  TXLSDrwLineStyle* GetLine() const { return FLine.get(); }
  TXLSDrwFillChoice* GetFill() const { return FFill.get(); }

 private:
  xpgQELDrawingCommon::TCT_ShapeProperties* FSpPr;  // borrowed
  std::unique_ptr<TXLSDrwLineStyle> FLine;
  std::unique_ptr<TXLSDrwFillChoice> FFill;
};

// ---- Text -------------------------------------------------------------------

// Character properties of text: typeface, size in points, bold, italic,
// underline and colour (0x00RRGGBB). Borrowed: the properties; created
// without any, the font owns properties of its own (a body's default font).
class TXLSDrwTextFont : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwTextFont(xpgQELDrawingCommon::TCT_TextCharacterProperties* AProps);
  ~TXLSDrwTextFont() override;
  TXLSDrwTextFont(const TXLSDrwTextFont&) = delete;
  TXLSDrwTextFont& operator=(const TXLSDrwTextFont&) = delete;

  // The latin typeface; empty without one, setting creates it.
  std::u16string GetName() const;
  void SetName(const std::u16string& AValue);
  // Points; 0 when not set. Set values are kept in DrawingML's range,
  // 1 to 4000 points.
  double GetSize() const;
  void SetSize(double AValue);
  bool GetBold() const;
  void SetBold(bool AValue);
  bool GetItalic() const;
  void SetItalic(bool AValue);
  // The not-set value of the schema when there is none.
  xpgQELDrawingCommon::TST_TextUnderlineType GetUnderline() const;
  void SetUnderline(xpgQELDrawingCommon::TST_TextUnderlineType AValue);
  // The colour of the properties' solid fill as 0x00RRGGBB; without a
  // solid fill, the value last set (0 at first). Setting gives the
  // properties a solid sRGB fill of that colour.
  uint32_t GetColor() const;
  void SetColor(uint32_t AValue);
  // True when any of the attributes above is set.
  bool Assigned() const;
  // Copies the attributes above from AFont (not-set values included).
  void AssignFont(const TXLSDrwTextFont* AFont);

  xpgQELDrawingCommon::TCT_TextCharacterProperties* GetProps() const { return FProps; }
  bool OwnsProps() const { return FOwnedProps != nullptr; }

 private:
  std::unique_ptr<xpgQELDrawingCommon::TCT_TextCharacterProperties> FOwnedProps;  // set when the font owns them
  xpgQELDrawingCommon::TCT_TextCharacterProperties* FProps;                       // borrowed or FOwnedProps
  uint32_t FColor = 0;
};

// One run choice of a paragraph: a regular run, a line break or a field.
// Regular runs and breaks get run properties and a font at once; a field
// has a font when it has properties; an empty choice (an element the
// schema does not know) has none.
class TXLSDrwTextRun : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwTextRun(xpgQELDrawingCommon::TEG_TextRun* ARun);
  // A regular run's or field's text; "\r" for a line break.
  std::u16string GetText() const;
  // A text starting with a carriage return makes the run a line break;
  // any other text a regular run with that text. The font follows.
  void SetText(const std::u16string& AValue);
  bool IsLineBreak() const { return FRun->GetA_Br() != nullptr; }
  // nil when the run has no properties (see above).
  TXLSDrwTextFont* GetFont() const { return FFont.get(); }
  // The font, creating run properties when the run has none; nil for an
  // empty choice.
  TXLSDrwTextFont* AddFont();
  xpgQELDrawingCommon::TEG_TextRun* GetRun() const { return FRun; }

 private:
  void Wrap();
  xpgQELDrawingCommon::TEG_TextRun* FRun;  // borrowed
  std::unique_ptr<TXLSDrwTextFont> FFont;
};

class TXLSDrwTextPara;
class TXLSDrwTextParas;
class TXLSDrwTextBody;

// The runs of a paragraph, kept in step with the schema list.
class TXLSDrwTextRuns : public TXLSDrwShapeProp {
 public:
  // AParent may be nil (a paragraph on its own); it gives the font new
  // runs copy.
  TXLSDrwTextRuns(TXLSDrwTextPara* AParent, xpgQELDrawingCommon::TEG_TextRunXpgList* ARuns);
  TXLSDrwTextRun* GetItems(int32_t AIndex) const;
  // Appends a regular run with AText; it copies the font of the last run
  // that has one (over all paragraphs of the body), else the body's
  // default font when that has any attribute set.
  TXLSDrwTextRun* AddText(const std::u16string& AText);
  // Appends a line break; it copies ARun's font when ARun is a regular
  // run or a line break.
  TXLSDrwTextRun* AddLineBreak(const TXLSDrwTextRun* ARun);
  void Delete(int32_t AIndex);
  void Clear();
  int32_t Count() const { return int32_t(FItems.size()); }
  // The font of the last run of this list that has one; nil when none has.
  TXLSDrwTextFont* LastFont() const;

 private:
  TXLSDrwTextPara* FParent;                        // not owned; may be nil
  std::vector<std::unique_ptr<TXLSDrwTextRun>> FItems;
  xpgQELDrawingCommon::TEG_TextRunXpgList* FRuns;  // borrowed
};

class TXLSDrwTextPara : public TXLSDrwShapeProp {
 public:
  // AParent may be nil (a paragraph on its own).
  TXLSDrwTextPara(TXLSDrwTextParas* AParent, xpgQELDrawingCommon::TCT_TextParagraph* APara);
  // The runs' texts joined; setting clears the paragraph and adds the
  // text as one regular run.
  std::u16string GetPlainText() const;
  void SetPlainText(const std::u16string& AValue);
  TXLSDrwTextRuns* GetRuns() const { return FRuns.get(); }
  // The paragraph properties' alignment; xdtaLeft without them, setting
  // creates them.
  TXLSDrwTextAlign GetAlign() const;
  void SetAlign(TXLSDrwTextAlign AValue);
  TXLSDrwTextRun* AddText(const std::u16string& AText) { return FRuns->AddText(AText); }
  // Does nothing: breaks are added through the runs, which know the font.
  void AddLineBreak() {}
  void Clear() { FRuns->Clear(); }
  // The font new runs copy: the body's (see TXLSDrwTextParas::LastFont),
  // or for a paragraph on its own the last font of its runs.
  TXLSDrwTextFont* LastFont() const;
  xpgQELDrawingCommon::TCT_TextParagraph* GetPara() const { return FPara; }

 private:
  TXLSDrwTextParas* FParent;                      // not owned; may be nil
  xpgQELDrawingCommon::TCT_TextParagraph* FPara;  // borrowed
  std::unique_ptr<TXLSDrwTextRuns> FRuns;
};

class TXLSDrwTextParas : public TXLSDrwShapeProp {
 public:
  // AParent may be nil; it gives the default font.
  TXLSDrwTextParas(TXLSDrwTextBody* AParent, xpgQELDrawingCommon::TCT_TextParagraphXpgList* AParas);
  TXLSDrwTextPara* GetItems(int32_t AIndex) const;
  TXLSDrwTextPara* Add();
  // The font of the last run, over all paragraphs, that has one; when
  // none has, the body's default font if it has any attribute set; else
  // nil.
  TXLSDrwTextFont* LastFont() const;
  void Clear();
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  TXLSDrwTextBody* FParent;  // not owned; may be nil
  std::vector<std::unique_ptr<TXLSDrwTextPara>> FItems;
  xpgQELDrawingCommon::TCT_TextParagraphXpgList* FParas;  // borrowed
};

class TXLSDrwTextBody : public TXLSDrwShapeProp {
 public:
  explicit TXLSDrwTextBody(xpgQELDrawingCommon::TCT_TextBody* ABody);
  TXLSDrwTextParas* GetParas() const { return FParas.get(); }
  // A font of the body's own (not written to the schema): the font runs
  // copy while no run has one.
  TXLSDrwTextFont* GetDefaultFont() const { return FDefaultFont.get(); }
  // The paragraphs' texts joined by "\r"; setting clears the paragraphs
  // and adds one paragraph with the text.
  std::u16string GetPlainText() const;
  void SetPlainText(const std::u16string& AValue);

 private:
  xpgQELDrawingCommon::TCT_TextBody* FBody;  // borrowed
  std::unique_ptr<TXLSDrwTextParas> FParas;
  std::unique_ptr<TXLSDrwTextFont> FDefaultFont;
};

}  // namespace QELMSODrawing
