{ Interface-only declarations of the document API that generated
  "document as code" units call. They let the test compile such a unit;
  nothing here is meant to run, so every method is abstract and the one
  function is external. }
unit QELDefs;

{$mode objfpc}{$H+}

interface

uses Classes;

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
    procedure SetVals(AWidth: Double; AColor: Cardinal; AStyle: TST_Border; ASpace: Double); virtual; abstract;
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
    FontName: string;
    constructor Create(ACHP: TQELCHP); virtual; abstract;
    procedure Clear; virtual; abstract;
    procedure AddBorder; virtual; abstract;
  end;

  TQELParaStyle = class;

  TQELPAPX = class
  public
    ContextualSpacing: Boolean;
    Alignment: TQELPapTextAlign;
    Color: Cardinal;
    IndentLeft, IndentRight, IndentFirstLine, IndentHanging, LineSpacing, SpaceBefore, SpaceAfter: Double;
    Style: TQELParaStyle;
    BorderLeft, BorderTop, BorderRight, BorderBottom: TQELDocPropBorder;
    procedure AddBorderLeft; virtual; abstract;
    procedure AddBorderTop; virtual; abstract;
    procedure AddBorderRight; virtual; abstract;
    procedure AddBorderBottom; virtual; abstract;
  end;

  TQELTableStyle = class;

  TQELTAPX = class
  public
    Alignment: TQELPapTextAlign;
    WidthType: TQELTAPWidthType;
    Indent, Width, CellMargLeft, CellMargTop, CellMargRight, CellMargBottom: Double;
    Style: TQELTableStyle;
    function AddBorderLeft: TQELDocPropBorder; virtual; abstract;
    function AddBorderTop: TQELDocPropBorder; virtual; abstract;
    function AddBorderRight: TQELDocPropBorder; virtual; abstract;
    function AddBorderBottom: TQELDocPropBorder; virtual; abstract;
    function AddBorderInsideVert: TQELDocPropBorder; virtual; abstract;
    function AddBorderInsideHoriz: TQELDocPropBorder; virtual; abstract;
  end;

  TQELStyle = class
  public
    BasedOn: TQELStyle;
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
    function GetChars(const AId: string): TQELCharStyle; virtual; abstract;
    function GetParas(const AId: string): TQELParaStyle; virtual; abstract;
    function GetTables(const AId: string): TQELTableStyle; virtual; abstract;
  public
    function AddChar(const AId, AName: string): TQELStyle; virtual; abstract;
    function AddPara(const AId, AName: string): TQELStyle; virtual; abstract;
    function AddTable(const AId, AName: string): TQELStyle; virtual; abstract;
    function Find(const AId: string): TQELStyle; virtual; abstract;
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
    procedure Add(APosition: Double; AAlignment: TQELTabStopAlignment); virtual; abstract;
  end;

  TQELGraphicObj = class
  public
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
    Title, Description: string;
  end;

  TQELTable = class;
  TQELLogPara = class;

  TQELLogParas = class
  public
    function AppendPara: TQELLogPara; virtual; abstract;
    function Last: TQELLogPara; virtual; abstract;
    function AddTable: TQELTable; virtual; abstract;
  end;

  TQELLogPara = class
  public
    TabStops: TQELTabStops;
    function AddPAPX: TQELPAPX; virtual; abstract;
    procedure AddTabStops; virtual; abstract;
    function AddTextBox: TQELGraphicObj; virtual; abstract;
    function AddPicture(const AFilename: string): TQELGraphicObj; overload; virtual; abstract;
    function AddPicture(const AFilename: string; ALeft: Boolean): TQELGraphicObj; overload; virtual; abstract;
    procedure AppendPlainText(const AText: string); overload; virtual; abstract;
    procedure AppendPlainText(ACHPX: TQELCHPX; const AText: string); overload; virtual; abstract;
    procedure AppendTab; virtual; abstract;
    procedure AppendBreak(AType: TQELCharRunBreakType); virtual; abstract;
    function AppendTextBox: TQELGraphicObj; virtual; abstract;
    function AppendGraphic(AStream: TStream; AType: TQELPictureType): TQELGraphicObj; overload; virtual; abstract;
    function AppendGraphic(const AFilename: string): TQELGraphicObj; overload; virtual; abstract;
    procedure AppendGraphic(AGraphic: TQELGraphicObj); overload; virtual; abstract;
    procedure AppendHyperlink(const AAddress, AText: string); virtual; abstract;
    procedure AppendField(const AText, AInstr: string); overload; virtual; abstract;
    procedure AppendField(ACHPX: TQELCHPX; const AText, AInstr: string); overload; virtual; abstract;
    function AppendBookmark(const AName: string): TQELBookmark; overload; virtual; abstract;
    function AppendBookmark(ACHPX: TQELCHPX; const AName: string): TQELBookmark; overload; virtual; abstract;
    procedure EndBookmark(ABookmark: TQELBookmark); virtual; abstract;
    function AppendComment(const AAuthor, AText: string): TQELComment; overload; virtual; abstract;
    function AppendComment(ACHPX: TQELCHPX; const AAuthor, AText: string): TQELComment; overload; virtual; abstract;
    procedure EndComment(AComment: TQELComment); virtual; abstract;
  end;

  TQELTableCellProps = class
  public
    function AddBorderLeft: TQELDocPropBorder; virtual; abstract;
    function AddBorderTop: TQELDocPropBorder; virtual; abstract;
    function AddBorderRight: TQELDocPropBorder; virtual; abstract;
    function AddBorderBottom: TQELDocPropBorder; virtual; abstract;
  end;

  TQELTableCell = class
  public
    Width: Double;
    MergedRoot, Merged, MergedLast: Boolean;
    FillColor: Cardinal;
    AlignVert: TQELTableCellAlignVert;
    Props: TQELTableCellProps;
    Paras: TQELLogParas;
    procedure AddProps; virtual; abstract;
  end;

  TQELTableRow = class
  public
    AHeight: Double;
    function Add: TQELTableCell; virtual; abstract;
  end;

  TQELTable = class(TQELLogParas)
  public
    TAPX: TQELTAPX;
    function Add: TQELTableRow; virtual; abstract;
  end;

  TQELLogDocEditor = class;

  TQELHeadersFooters = class
  public
    Default_, Even, First: TQELLogDocEditor;
    procedure AddDefault; virtual; abstract;
    procedure AddEven; virtual; abstract;
    procedure AddFirst; virtual; abstract;
  end;

  TQELLogDocEditor = class
  public
    Paras: TQELLogParas;
    Styles: TQELStyles;
    MasterCHP: TQELCHP;
    Headers, Footers: TQELHeadersFooters;
    procedure Clear; virtual; abstract;
    function AppendFootnote: TQELLogPara; virtual; abstract;
    function AppendEndnote: TQELLogPara; virtual; abstract;
  end;

function GetTextboxEditor(AGraphic: TQELGraphicObj): TQELLogDocEditor; external name 'QELStubGetTextboxEditor';

implementation

end.
