{ A stand-in of the document API for the units that the "document as code"
  generator writes. The test compiles a generated unit against it, runs it
  and compares what the calls asked for with the source document: every
  call that adds content writes one line to the record file opened by
  FtcRecordOpen (text with the formatting it is given, tabs, breaks,
  pictures, tables, rows, cells, notes, headers and footers). }
unit QELDefs;

{$mode objfpc}{$H+}

interface

uses Classes, SysUtils;

type
  TQELCharRunBreakType = (acrbtLineBreak, acrbtPageBreak, acrbtColumn, acrbMarker, acrbtSeparator,
    acrbtContinuationSeparator);
  TQELPictureType = (aptBMP, aptJPG, aptPNG, aptGIF, aptEMF, aptWMF, aptPIC, aptTIF, aptRAW, aptUnknown);
  TQELTabStopAlignment = (atsaClear, atsaLeft, atsaCenter, atsaRight, atsaDecimal, atsaNum);
  TQELChpUnderline = (zocuNone, zocuSingle, zocuWords, zocuDouble, zocuThick, zocuDotted, zocuDottedHeavy,
    zocuDash, zocuDashedHeavy, zocuDashLong, zocuDashLongHeavy, zocuDotDash, zocuDashDotHeavy, zocuDotDotDash,
    zocuDashDotDotHeavy, zocuWave, zocuWavyHeavy, zocuWavyDouble);
  TQELChpSubSuperscript = (zocssNone, zocssSubscript, zocssSuperscript);
  TQELPapTextAlign = (zoptaLeft, zoptaCenter, zoptaRight, zoptaJustify);
  TQELTAPWidthType = (atwtNone, atwtAuto, atwtPercent, atwtPoints);
  TQELTableCellAlignVert = (atcavTop, atcavCenter, atcavBottom, atcavBoth);
  TQELGrCompoundLineStyle = (agclsSingle, agclsDouble, agclsThickThin, agclsThinThick, agclsTri);
  TQELGrLineDashStyle = (agldsSolid, agldsRoundDot, agldsSquareDot, agldsDash, agldsDashDot, agldsLongDash,
    agldsLongDashDot, agldsLongDashDotDot);
  TQELGrObjHorizAlignmentType = (agohatLeft, agohatCentered, agohatRight);
  TST_Border = (
    stbNil, stbNone, stbSingle, stbThick, stbDouble, stbDotted, stbDashed, stbDotDash,
    stbDotDotDash, stbTriple, stbThinThickSmallGap, stbThickThinSmallGap, stbThinThickThinSmallGap,
    stbThinThickMediumGap, stbThickThinMediumGap, stbThinThickThinMediumGap, stbThinThickLargeGap,
    stbThickThinLargeGap, stbThinThickThinLargeGap, stbWave, stbDoubleWave, stbDashSmallGap,
    stbDashDotStroked, stbThreeDEmboss, stbThreeDEngrave, stbOutset, stbInset, stbApples,
    stbArchedScallops, stbBabyPacifier, stbBabyRattle, stbBalloons3Colors, stbBalloonsHotAir,
    stbBasicBlackDashes, stbBasicBlackDots, stbBasicBlackSquares, stbBasicThinLines,
    stbBasicWhiteDashes, stbBasicWhiteDots, stbBasicWhiteSquares, stbBasicWideInline,
    stbBasicWideMidline, stbBasicWideOutline, stbBats, stbBirds, stbBirdsFlight, stbCabins,
    stbCakeSlice, stbCandyCorn, stbCelticKnotwork, stbCertificateBanner, stbChainLink,
    stbChampagneBottle, stbCheckedBarBlack, stbCheckedBarColor, stbCheckered, stbChristmasTree,
    stbCirclesLines, stbCirclesRectangles, stbClassicalWave, stbClocks, stbCompass, stbConfetti,
    stbConfettiGrays, stbConfettiOutline, stbConfettiStreamers, stbConfettiWhite,
    stbCornerTriangles, stbCouponCutoutDashes, stbCouponCutoutDots, stbCrazyMaze,
    stbCreaturesButterfly, stbCreaturesFish, stbCreaturesInsects, stbCreaturesLadyBug,
    stbCrossStitch, stbCup, stbDecoArch, stbDecoArchColor, stbDecoBlocks, stbDiamondsGray,
    stbDoubleD, stbDoubleDiamonds, stbEarth1, stbEarth2, stbEclipsingSquares1,
    stbEclipsingSquares2, stbEggsBlack, stbFans, stbFilm, stbFirecrackers, stbFlowersBlockPrint,
    stbFlowersDaisies, stbFlowersModern1, stbFlowersModern2, stbFlowersPansy, stbFlowersRedRose,
    stbFlowersRoses, stbFlowersTeacup, stbFlowersTiny, stbGems, stbGingerbreadMan, stbGradient,
    stbHandmade1, stbHandmade2, stbHeartBalloon, stbHeartGray, stbHearts, stbHeebieJeebies,
    stbHolly, stbHouseFunky, stbHypnotic, stbIceCreamCones, stbLightBulb, stbLightning1,
    stbLightning2, stbMapPins, stbMapleLeaf, stbMapleMuffins, stbMarquee, stbMarqueeToothed,
    stbMoons, stbMosaic, stbMusicNotes, stbNorthwest, stbOvals, stbPackages, stbPalmsBlack,
    stbPalmsColor, stbPaperClips, stbPapyrus, stbPartyFavor, stbPartyGlass, stbPencils, stbPeople,
    stbPeopleWaving, stbPeopleHats, stbPoinsettias, stbPostageStamp, stbPumpkin1, stbPushPinNote2,
    stbPushPinNote1, stbPyramids, stbPyramidsAbove, stbQuadrants, stbRings, stbSafari, stbSawtooth,
    stbSawtoothGray, stbScaredCat, stbSeattle, stbShadowedSquares, stbSharksTeeth,
    stbShorebirdTracks, stbSkyrocket, stbSnowflakeFancy, stbSnowflakes, stbSombrero, stbSouthwest,
    stbStars, stbStarsTop, stbStars3d, stbStarsBlack, stbStarsShadowed, stbSun, stbSwirligig,
    stbTornPaper, stbTornPaperBlack, stbTrees, stbTriangleParty, stbTriangles, stbTribal1,
    stbTribal2, stbTribal3, stbTribal4, stbTribal5, stbTribal6, stbTwistedLines1, stbTwistedLines2,
    stbVine, stbWaveline, stbWeavingAngles, stbWeavingBraid, stbWeavingRibbon, stbWeavingStrips,
    stbWhiteFlowers, stbWoodwork, stbXIllusions, stbZanyTriangles, stbZigZag, stbZigZagStitch);

  TQELCHP = class
  end;

  TQELCharRun = class
  end;

  TQELDocPropBorder = class
  public
    procedure SetVals(AWidth: Double; AColor: Cardinal; AStyle: TST_Border; ASpace: Double);
  end;

  TQELCharStyle = class;

  TQELCHPX = class
  public
    Bold, Italic, StrikeTrough, Hidden, Shadow, Outline, Emboss, Engrave, SmallCaps, AllCaps: Boolean;
    Color, FillColor, UnderlineColor: Cardinal;
    Underline: TQELChpUnderline;
    SubSuperscript: TQELChpSubSuperscript;
    Size: Double;
    Style: TQELCharStyle;
    Border: TQELDocPropBorder;
    FontName: UnicodeString;
    constructor Create(ACHP: TQELCHP = nil);
    procedure Clear;
    procedure AddBorder;
  end;

  TQELParaStyle = class;

  TQELPAPX = class
  public
    constructor Create;
  public
    ContextualSpacing: Boolean;
    Alignment: TQELPapTextAlign;
    Color: Cardinal;
    IndentLeft, IndentRight, IndentFirstLine, IndentHanging, LineSpacing, SpaceBefore, SpaceAfter: Double;
    Style: TQELParaStyle;
    BorderLeft, BorderTop, BorderRight, BorderBottom: TQELDocPropBorder;
    procedure AddBorderLeft;
    procedure AddBorderTop;
    procedure AddBorderRight;
    procedure AddBorderBottom;
  end;

  TQELTableStyle = class;

  TQELTAPX = class
  public
    Alignment: TQELPapTextAlign;
    WidthType: TQELTAPWidthType;
    Indent, Width, CellMargLeft, CellMargTop, CellMargRight, CellMargBottom: Double;
    Style: TQELTableStyle;
    function AddBorderLeft: TQELDocPropBorder;
    function AddBorderTop: TQELDocPropBorder;
    function AddBorderRight: TQELDocPropBorder;
    function AddBorderBottom: TQELDocPropBorder;
    function AddBorderInsideVert: TQELDocPropBorder;
    function AddBorderInsideHoriz: TQELDocPropBorder;
  end;

  TQELStyle = class
  public
    BasedOn: TQELStyle;
    constructor Create;
  end;

  TQELCharStyle = class(TQELStyle)
  public
    CHPX: TQELCHPX;
  end;

  TQELParaStyle = class(TQELStyle)
  public
    PAPX: TQELPAPX;
    CHPX: TQELCHPX;
  end;

  TQELTableStyle = class(TQELStyle)
  public
    PAPX: TQELPAPX;
    TAPX: TQELTAPX;
  end;

  TQELStyles = class
  protected
    FAny: TQELTableStyle;
    function GetChars(const AId: string): TQELCharStyle;
    function GetParas(const AId: string): TQELParaStyle;
    function GetTables(const AId: string): TQELTableStyle;
  public
    function AddChar(const AId, AName: string): TQELStyle;
    function AddPara(const AId, AName: string): TQELStyle;
    function AddTable(const AId, AName: string): TQELStyle;
    function Find(const AId: string): TQELStyle;
    property Chars[const AId: string]: TQELCharStyle read GetChars;
    property Paras[const AId: string]: TQELParaStyle read GetParas;
    property Tables[const AId: string]: TQELTableStyle read GetTables;
  end;

  TQELBookmark = class
  end;

  TQELComment = class
  end;

  TQELTabStops = class
  public
    procedure Add(APosition: Double; AAlignment: TQELTabStopAlignment);
  end;

  TQELLogDocEditor = class;

  TQELGraphicObj = class
  public
    TextBox: TQELLogDocEditor;
    Width, Height, OMargLeft, OMargTop, OMargRight, OMargBottom, PosLeft, PosTop: Double;
  end;

  TQELGraphicLine = class(TQELGraphicObj)
  public
    Stroked: Boolean;
    StrokeWeight: Double;
    StrokeColor: Cardinal;
    LineStyle: TQELGrCompoundLineStyle;
    LineDashStyle: TQELGrLineDashStyle;
  end;

  TQELGraphicRotate = class(TQELGraphicLine)
  public
    Filled: Boolean;
    FillColor: Cardinal;
    Angle: Double;
  end;

  TQELGraphicHorizLine = class(TQELGraphicRotate)
  public
    Align: TQELGrObjHorizAlignmentType;
    Percent: Double;
  end;

  TQELGraphicPicture = class(TQELGraphicRotate)
  public
    CropLeft, CropTop, CropRight, CropBottom: Double;
  end;

  TQELGraphicShape = class(TQELGraphicRotate)
  public
    Title, Description: UnicodeString;
  end;

  TQELTable = class;
  TQELLogPara = class;

  TQELLogParas = class
  public
    Items: TList;
    constructor Create;
    function AppendPara: TQELLogPara;
    function Last: TQELLogPara;
    function AddTable: TQELTable;
  end;

  TQELLogPara = class
  public
    Fmt: UnicodeString;  // the formatting the next text without CHPX takes
    TabStops: TQELTabStops;
    constructor Create;
    function AddPAPX: TQELPAPX;
    procedure AddTabStops;
    function AddTextBox: TQELGraphicObj;
    function AddPicture(const AFilename: string): TQELGraphicObj; overload;
    function AddPicture(const AFilename: string; ALeft: Boolean): TQELGraphicObj; overload;
    procedure AppendPlainText(const AText: UnicodeString); overload;
    procedure AppendPlainText(ACHPX: TQELCHPX; const AText: UnicodeString); overload;
    procedure AppendTab;
    procedure AppendBreak(AType: TQELCharRunBreakType);
    function AppendTextBox: TQELGraphicObj;
    function AppendGraphic(AStream: TStream; AType: TQELPictureType): TQELGraphicObj; overload;
    function AppendGraphic(const AFilename: string): TQELGraphicObj; overload;
    procedure AppendGraphic(AGraphic: TQELGraphicObj); overload;
    procedure AppendHyperlink(const AAddress, AText: UnicodeString);
    procedure AppendField(const AText, AInstr: UnicodeString); overload;
    procedure AppendField(ACHPX: TQELCHPX; const AText, AInstr: UnicodeString); overload;
    function AppendBookmark(const AName: string): TQELBookmark; overload;
    function AppendBookmark(ACHPX: TQELCHPX; const AName: string): TQELBookmark; overload;
    procedure EndBookmark(ABookmark: TQELBookmark);
    function AppendComment(const AAuthor, AText: UnicodeString): TQELComment; overload;
    function AppendComment(ACHPX: TQELCHPX; const AAuthor, AText: UnicodeString): TQELComment; overload;
    procedure EndComment(AComment: TQELComment);
  end;

  TQELTableCellProps = class
  public
    function AddBorderLeft: TQELDocPropBorder;
    function AddBorderTop: TQELDocPropBorder;
    function AddBorderRight: TQELDocPropBorder;
    function AddBorderBottom: TQELDocPropBorder;
  end;

  TQELTableCell = class
  public
    constructor Create;
  public
    Width: Double;
    MergedRoot, Merged, MergedLast: Boolean;
    FillColor: Cardinal;
    AlignVert: TQELTableCellAlignVert;
    Props: TQELTableCellProps;
    Paras: TQELLogParas;
    procedure AddProps;
  end;

  TQELTableRow = class
  public
    AHeight: Double;
    function Add: TQELTableCell;
  end;

  TQELTable = class(TQELLogParas)
  public
    TAPX: TQELTAPX;
    function Add: TQELTableRow;
  end;

  TQELHeadersFooters = class
  public
    Kind: string;
    Default_, Even, First: TQELLogDocEditor;
    constructor Create(const AKind: string);
    procedure AddDefault;
    procedure AddEven;
    procedure AddFirst;
  end;

  TQELLogDocEditor = class
  public
    constructor Create;
  public
    Paras: TQELLogParas;
    Styles: TQELStyles;
    MasterCHP: TQELCHP;
    Headers, Footers: TQELHeadersFooters;
    procedure Clear;
    function AppendFootnote: TQELLogPara;
    function AppendEndnote: TQELLogPara;
  end;

function GetTextboxEditor(AGraphic: TQELGraphicObj): TQELLogDocEditor;

procedure FtcRecordOpen(const AFileName: string);
procedure FtcRecordClose;

implementation

var
  GRecord: Text;
  GRecording: Boolean = False;

procedure FtcRecordOpen(const AFileName: string);
begin
  AssignFile(GRecord, AFileName);
  Rewrite(GRecord);
  GRecording := True;
end;

procedure FtcRecordClose;
begin
  if GRecording then CloseFile(GRecord);
  GRecording := False;
end;

// One line of the record: control characters and the backslash escaped,
// the rest as UTF-8.
procedure Rec(const ALine: UnicodeString);
var
  I: Integer;
  S: UnicodeString;
begin
  S := '';
  for I := 1 to Length(ALine) do
    if ALine[I] = '\' then
      S := S + '\\'
    else if Ord(ALine[I]) < 32 then
      S := S + UnicodeString('\x' + IntToHex(Ord(ALine[I]), 2))
    else
      S := S + ALine[I];
  if GRecording then WriteLn(GRecord, UTF8Encode(S));
end;

function FmtOf(ACHPX: TQELCHPX): UnicodeString;
begin
  Result := UnicodeString(Format('b=%d i=%d u=%d sz=%d f=', [Ord(ACHPX.Bold), Ord(ACHPX.Italic),
    Ord(ACHPX.Underline), Round(ACHPX.Size * 100)])) + ACHPX.FontName;
end;

const
  cPlainFmt = 'b=0 i=0 u=0 sz=0 f=';

function GetTextboxEditor(AGraphic: TQELGraphicObj): TQELLogDocEditor;
begin
  if AGraphic.TextBox = nil then AGraphic.TextBox := TQELLogDocEditor.Create;
  Result := AGraphic.TextBox;
end;

procedure TQELDocPropBorder.SetVals(AWidth: Double; AColor: Cardinal; AStyle: TST_Border; ASpace: Double);
begin
end;

constructor TQELCHPX.Create(ACHP: TQELCHP);
begin
  inherited Create;
end;

procedure TQELCHPX.Clear;
begin
  Bold := False; Italic := False; StrikeTrough := False; Hidden := False; Shadow := False;
  Outline := False; Emboss := False; Engrave := False; SmallCaps := False; AllCaps := False;
  Color := 0; FillColor := 0; UnderlineColor := 0;
  Underline := zocuNone;
  SubSuperscript := zocssNone;
  Size := 0;
  Style := nil;
  FontName := '';
end;

procedure TQELCHPX.AddBorder;
begin
  Border := TQELDocPropBorder.Create;
end;

constructor TQELPAPX.Create;
begin
  inherited Create;
end;

procedure TQELPAPX.AddBorderLeft; begin BorderLeft := TQELDocPropBorder.Create; end;
procedure TQELPAPX.AddBorderTop; begin BorderTop := TQELDocPropBorder.Create; end;
procedure TQELPAPX.AddBorderRight; begin BorderRight := TQELDocPropBorder.Create; end;
procedure TQELPAPX.AddBorderBottom; begin BorderBottom := TQELDocPropBorder.Create; end;

function TQELTAPX.AddBorderLeft: TQELDocPropBorder; begin Result := TQELDocPropBorder.Create; end;
function TQELTAPX.AddBorderTop: TQELDocPropBorder; begin Result := TQELDocPropBorder.Create; end;
function TQELTAPX.AddBorderRight: TQELDocPropBorder; begin Result := TQELDocPropBorder.Create; end;
function TQELTAPX.AddBorderBottom: TQELDocPropBorder; begin Result := TQELDocPropBorder.Create; end;
function TQELTAPX.AddBorderInsideVert: TQELDocPropBorder; begin Result := TQELDocPropBorder.Create; end;
function TQELTAPX.AddBorderInsideHoriz: TQELDocPropBorder; begin Result := TQELDocPropBorder.Create; end;

constructor TQELStyle.Create;
begin
  inherited Create;
end;

function TQELStyles.GetChars(const AId: string): TQELCharStyle; begin Result := nil; end;
function TQELStyles.GetParas(const AId: string): TQELParaStyle; begin Result := nil; end;
function TQELStyles.GetTables(const AId: string): TQELTableStyle; begin Result := nil; end;

function TQELStyles.AddChar(const AId, AName: string): TQELStyle;
begin
  Result := TQELCharStyle.Create;
  TQELCharStyle(Result).CHPX := TQELCHPX.Create;
end;

function TQELStyles.AddPara(const AId, AName: string): TQELStyle;
begin
  Result := TQELParaStyle.Create;
  TQELParaStyle(Result).CHPX := TQELCHPX.Create;
  TQELParaStyle(Result).PAPX := TQELPAPX.Create;
end;

function TQELStyles.AddTable(const AId, AName: string): TQELStyle;
begin
  Result := TQELTableStyle.Create;
  TQELTableStyle(Result).PAPX := TQELPAPX.Create;
  TQELTableStyle(Result).TAPX := TQELTAPX.Create;
end;

function TQELStyles.Find(const AId: string): TQELStyle; begin Result := nil; end;

procedure TQELTabStops.Add(APosition: Double; AAlignment: TQELTabStopAlignment); begin end;

constructor TQELLogParas.Create;
begin
  inherited Create;
  Items := TList.Create;
end;

function TQELLogParas.AppendPara: TQELLogPara;
begin
  Rec('P');
  Result := TQELLogPara.Create;
  Items.Add(Result);
end;

function TQELLogParas.Last: TQELLogPara;
begin
  if Items.Count = 0 then Result := AppendPara else Result := TQELLogPara(Items[Items.Count - 1]);
end;

function TQELLogParas.AddTable: TQELTable;
begin
  Rec('TABLE');
  Result := TQELTable.Create;
  Result.TAPX := TQELTAPX.Create;
end;

constructor TQELLogPara.Create;
begin
  inherited Create;
  Fmt := cPlainFmt;
end;

function TQELLogPara.AddPAPX: TQELPAPX; begin Result := TQELPAPX.Create; end;
procedure TQELLogPara.AddTabStops; begin TabStops := TQELTabStops.Create; end;

function TQELLogPara.AddTextBox: TQELGraphicObj;
begin
  Rec('TEXTBOX');
  Result := TQELGraphicShape.Create;
end;

function TQELLogPara.AddPicture(const AFilename: string): TQELGraphicObj;
begin
  Rec('PICTURE file');
  Result := TQELGraphicPicture.Create;
end;

function TQELLogPara.AddPicture(const AFilename: string; ALeft: Boolean): TQELGraphicObj;
begin
  Result := AddPicture(AFilename);
end;

procedure TQELLogPara.AppendPlainText(const AText: UnicodeString);
begin
  Rec('T ' + Fmt + '|' + AText);
end;

procedure TQELLogPara.AppendPlainText(ACHPX: TQELCHPX; const AText: UnicodeString);
begin
  Fmt := FmtOf(ACHPX);
  AppendPlainText(AText);
end;

procedure TQELLogPara.AppendTab; begin Rec('TAB'); end;

procedure TQELLogPara.AppendBreak(AType: TQELCharRunBreakType);
begin
  Rec(UnicodeString('BREAK ' + IntToStr(Ord(AType))));
end;

function TQELLogPara.AppendTextBox: TQELGraphicObj;
begin
  Rec('TEXTBOX');
  Result := TQELGraphicShape.Create;
end;

function TQELLogPara.AppendGraphic(AStream: TStream; AType: TQELPictureType): TQELGraphicObj;
begin
  Rec(UnicodeString(Format('PICTURE %d %d', [Ord(AType), AStream.Size])));
  Result := TQELGraphicPicture.Create;
end;

function TQELLogPara.AppendGraphic(const AFilename: string): TQELGraphicObj;
begin
  Rec('PICTURE file');
  Result := TQELGraphicPicture.Create;
end;

procedure TQELLogPara.AppendGraphic(AGraphic: TQELGraphicObj); begin Rec('HLINE'); end;

procedure TQELLogPara.AppendHyperlink(const AAddress, AText: UnicodeString);
begin
  Rec('LINK ' + AAddress + '|' + AText);
end;

procedure TQELLogPara.AppendField(const AText, AInstr: UnicodeString);
begin
  Rec('FIELD ' + AText);
end;

procedure TQELLogPara.AppendField(ACHPX: TQELCHPX; const AText, AInstr: UnicodeString);
begin
  Fmt := FmtOf(ACHPX);
  AppendField(AText, AInstr);
end;

function TQELLogPara.AppendBookmark(const AName: string): TQELBookmark; begin Result := TQELBookmark.Create; end;

function TQELLogPara.AppendBookmark(ACHPX: TQELCHPX; const AName: string): TQELBookmark;
begin
  Fmt := FmtOf(ACHPX);
  Result := TQELBookmark.Create;
end;

procedure TQELLogPara.EndBookmark(ABookmark: TQELBookmark); begin end;

function TQELLogPara.AppendComment(const AAuthor, AText: UnicodeString): TQELComment;
begin
  Result := TQELComment.Create;
end;

function TQELLogPara.AppendComment(ACHPX: TQELCHPX; const AAuthor, AText: UnicodeString): TQELComment;
begin
  Fmt := FmtOf(ACHPX);
  Result := TQELComment.Create;
end;

procedure TQELLogPara.EndComment(AComment: TQELComment); begin end;

function TQELTableCellProps.AddBorderLeft: TQELDocPropBorder; begin Result := TQELDocPropBorder.Create; end;
function TQELTableCellProps.AddBorderTop: TQELDocPropBorder; begin Result := TQELDocPropBorder.Create; end;
function TQELTableCellProps.AddBorderRight: TQELDocPropBorder; begin Result := TQELDocPropBorder.Create; end;
function TQELTableCellProps.AddBorderBottom: TQELDocPropBorder; begin Result := TQELDocPropBorder.Create; end;

constructor TQELTableCell.Create;
begin
  inherited Create;
  Paras := TQELLogParas.Create;
end;

procedure TQELTableCell.AddProps; begin Props := TQELTableCellProps.Create; end;

function TQELTableRow.Add: TQELTableCell;
begin
  Rec('CELL');
  Result := TQELTableCell.Create;
end;

function TQELTable.Add: TQELTableRow;
begin
  Rec('ROW');
  Result := TQELTableRow.Create;
end;

constructor TQELHeadersFooters.Create(const AKind: string);
begin
  inherited Create;
  Kind := AKind;
end;

procedure TQELHeadersFooters.AddDefault;
begin
  Rec(UnicodeString(Kind + ' default'));
  Default_ := TQELLogDocEditor.Create;
end;

procedure TQELHeadersFooters.AddEven;
begin
  Rec(UnicodeString(Kind + ' even'));
  Even := TQELLogDocEditor.Create;
end;

procedure TQELHeadersFooters.AddFirst;
begin
  Rec(UnicodeString(Kind + ' first'));
  First := TQELLogDocEditor.Create;
end;

constructor TQELLogDocEditor.Create;
begin
  inherited Create;
  Paras := TQELLogParas.Create;
  Styles := TQELStyles.Create;
  Headers := TQELHeadersFooters.Create('HEADER');
  Footers := TQELHeadersFooters.Create('FOOTER');
end;

procedure TQELLogDocEditor.Clear; begin end;

function TQELLogDocEditor.AppendFootnote: TQELLogPara;
begin
  Rec('NOTE');
  Result := TQELLogPara.Create;
end;

function TQELLogDocEditor.AppendEndnote: TQELLogPara;
begin
  Rec('NOTE');
  Result := TQELLogPara.Create;
end;

end.
