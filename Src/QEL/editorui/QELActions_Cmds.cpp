// The command, toggle, value and choice-list actions.
#include "QEL/editorui/QELActions.h"

#include "Platform/Linux/Menus_Linux.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELRevision.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELWriterVcl.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// Reads a colour caption: a decimal integer (the platform's integer
// conversion), 0 when it is not one.
uint32_t ColorFromCaption(const std::u16string& AText)
{
  // A negative caption is accepted and its bits are reinterpreted as unsigned, so "-16777216"
  // gives 0xFF000000 and "-1" gives 0xFFFFFFFF. Text that doesn't convert gives 0, which the
  // caller cannot tell from a caption of "0".
  int32_t v = 0;
  if (!TryStrToInt(AText, v)) return 0;
  return uint32_t(v);
}

// The menu item's caption without the accelerator marks menus may add.
std::u16string WithoutAmpersands(const std::u16string& AText)
{
  // Drops each "&", doubled ones included: "&Editor" becomes "Editor", but "R&&D" becomes "RD".
  // Use the result only after a lookup with the unchanged caption has failed.
  std::u16string s;
  s.reserve(AText.size());
  for (char16_t c : AText)
    if (c != u'&') s += c;
  return s;
}

}  // namespace

// ---- Plain command actions ------------------------------------------------

#define QEL_DEFINE_ACTION(AName, ABase, ACaption, ACommand, AAutoCheck) \
  AName::AName(TComponent* AOwner) : ABase(AOwner)                     \
  {                                                                    \
    SetCaption(ACaption);                                              \
    if (AAutoCheck) SetAutoCheck(true);                                \
    FCommand = ACommand;                                               \
  }

// Each line below defines one constructor that sets the starting caption and the command. With
// false as the last argument SetAutoCheck isn't called at all, so the base class's setting stands.
// An action given zocNone here does nothing through the inherited Execute; such actions send their
// commands from their own MenuItemExecuted.
QEL_DEFINE_ACTION(TQELActionEditCopy, TQELActionCmd, u"Copy", zocClipboardCopy, false)
QEL_DEFINE_ACTION(TQELActionEditCut, TQELActionCmd, u"Cut", zocClipboardCut, false)
QEL_DEFINE_ACTION(TQELActionEditPaste, TQELActionCmd, u"Paste", zocClipboardPaste, false)
QEL_DEFINE_ACTION(TQELActionFontSizeInc, TQELActionCmd, u"Increase Font", zocFormatIncFont, false)
QEL_DEFINE_ACTION(TQELActionFontSizeDec, TQELActionCmd, u"Decrease Font", zocFormatDecFont, false)
QEL_DEFINE_ACTION(TQELActionParaIndentInc, TQELActionCmd, u"Increase Indent", zocFormatParaIncIndentLeft, false)
QEL_DEFINE_ACTION(TQELActionParaIndentDec, TQELActionCmd, u"Decrease Indent", zocFormatParaDecIndentLeft, false)
QEL_DEFINE_ACTION(TQELActionTextBox, TQELActionCmd, u"Text box", zocGraphicInsertTextBox, false)
QEL_DEFINE_ACTION(TQELActionRevAccept, TQELActionCmd, u"Accept", zocRevisionAccept, false)
QEL_DEFINE_ACTION(TQELActionRevAcceptAll, TQELActionCmd, u"Accept All", zocRevisionAcceptAll, false)
QEL_DEFINE_ACTION(TQELActionRevReject, TQELActionCmd, u"Reject", zocRevisionReject, false)
QEL_DEFINE_ACTION(TQELActionRevRejectAll, TQELActionCmd, u"Reject All", zocRevisionRejectAll, false)
QEL_DEFINE_ACTION(TQELActionRevNext, TQELActionCmd, u"Next", zocSelectRevisionNext, false)
QEL_DEFINE_ACTION(TQELActionRevPrevious, TQELActionCmd, u"Previous", zocSelectRevisionPrev, false)
QEL_DEFINE_ACTION(TQELActionSpellCheckAll, TQELActionCmd, u"Spell Check All", zocControlSpellSheckAll, false)
QEL_DEFINE_ACTION(TQELActionSpellCheckClear, TQELActionCmd, u"Clear Spell Check", zocControlSpellSheckClear, false)
QEL_DEFINE_ACTION(TQELActionLayoutPrint, TQELActionCmd, u"Print Layout", zocControlLayoutPrint, false)
QEL_DEFINE_ACTION(TQELActionLayoutWeb, TQELActionCmd, u"Web Layout", zocControlLayoutWeb, false)
QEL_DEFINE_ACTION(TQELActionMacroPlay, TQELActionCmd, u"Play", zocControlMacroPlay, false)

// ---- Toggle actions -------------------------------------------------------

QEL_DEFINE_ACTION(TQELActionFontBold, TQELActionCmdToggle, u"Font Bold", zocFormatBold, true)
QEL_DEFINE_ACTION(TQELActionFontItalic, TQELActionCmdToggle, u"Italic", zocFormatItalic, true)
QEL_DEFINE_ACTION(TQELActionFontStrikeThrough, TQELActionCmdToggle, u"Strike Through", zocFormatStrikeThrough, false)
QEL_DEFINE_ACTION(TQELActionFontSubscript, TQELActionCmdToggle, u"Subscript", zocFormatSubscript, false)
QEL_DEFINE_ACTION(TQELActionFontSuperscript, TQELActionCmdToggle, u"Superscript", zocFormatSuperscript, false)
QEL_DEFINE_ACTION(TQELActionParaAlignLeft, TQELActionCmdToggle, u"Align Left", zocFormatParaLeft, false)
QEL_DEFINE_ACTION(TQELActionParaAlignCenter, TQELActionCmdToggle, u"Center", zocFormatParaCenter, false)
QEL_DEFINE_ACTION(TQELActionParaAlignRight, TQELActionCmdToggle, u"Align Right", zocFormatParaRight, false)
QEL_DEFINE_ACTION(TQELActionParaAlignJustify, TQELActionCmdToggle, u"Justify", zocFormatParaJustify, false)
QEL_DEFINE_ACTION(TQELActionRevTrackChanges, TQELActionCmdToggle, u"Track Changes", zocRevisionTrackChanges, true)
QEL_DEFINE_ACTION(TQELActionMacroRecord, TQELActionCmdToggle, u"Record", zocControlMacroRecord, false)

// ---- Value actions --------------------------------------------------------

QEL_DEFINE_ACTION(TQELActionFontName, TQELActionCmd, u"Typeface", zocFormatFontName, false)
QEL_DEFINE_ACTION(TQELActionFontSize, TQELActionCmd, u"Font Size", zocFormatFontSize, false)
QEL_DEFINE_ACTION(TQELActionFontColor, TQELActionCmd, u"Font Color", zocFormatColor, false)
QEL_DEFINE_ACTION(TQELActionParaColor, TQELActionCmd, u"Fill Color", zocFormatParaColor, false)

void TQELActionFontName::Loaded()
{
  // Registration needs CanExecute to hold at this moment, so an action that is disabled while
  // loading is left out of the refresh, even if it is enabled later.
  TQELActionCmd::Loaded();
  RegisterIfExecutable();
}

// The caption is the only place the name is kept. The refresh after a command and a host choosing
// a font write the same string, and the last writer before Execute decides which font is sent.
void TQELActionFontName::SetValue(const std::u16string& AValue) { SetCaption(AValue); }

// Replaces the inherited Execute in order to pass the caption along. CanExecute has to come first
// because Editor() may only be called once it has answered true.
bool TQELActionFontName::Execute()
{
  if (!CanExecute() || FCommand == zocNone) return false;
  Editor()->CommandUI(FCommand, Caption());
  return true;
}

// Joins the refresh, which puts the size at the caret into the caption that Execute later parses.
void TQELActionFontSize::Loaded()
{
  TQELActionCmd::Loaded();
  RegisterIfExecutable();
}

// Unreadable text and an out-of-range number are treated differently. With FSize at 14, "abc"
// falls back to 10 and sets FSize to 10, while "0" or "1200" fails the range test and leaves 14.
// The upper bound itself, 1000, is accepted.
void TQELActionFontSize::SetValue(const std::u16string& AValue)
{
  // The value may be set before the action has a list, so the default number format stands in for
  // the writer's. The format has to match the one the captions are written with, or a size such as
  // 10.5 may not read back.
  TQELActionList* list = QELList();
  double v = 0;
  if (!TryStrToFloat(AValue, v, list ? list->CaptionFormat() : TFormatSettings::Default())) v = 10.0;
  if (v > 0 && v <= 1000) FSize = v;
}

// Reads the caption again each time, so an FSize assigned directly is overwritten whenever the
// caption holds a valid size or no number at all. The starting caption "Font Size" is no number
// and sends 10. A caption outside the range still sends a command, with the last accepted size,
// and returns true.
bool TQELActionFontSize::Execute()
{
  if (!CanExecute() || FCommand == zocNone) return false;
  SetValue(Caption());
  Editor()->CommandUI(FCommand, FSize);
  return true;
}

// Registers under the same conditions as the other value actions, after the base class has
// finished loading.
void TQELActionFontColor::Loaded()
{
  TQELActionCmd::Loaded();
  RegisterIfExecutable();
}

// Unlike the font size, a bad caption doesn't keep the previous value: FColor becomes 0.
void TQELActionFontColor::SetValue(const std::u16string& AValue) { FColor = ColorFromCaption(AValue); }

// The caption wins over an FColor assigned directly, because it is parsed again just before the
// command. To send a given colour, write it to the caption as a signed decimal integer.
bool TQELActionFontColor::Execute()
{
  if (!CanExecute() || FCommand == zocNone) return false;
  SetValue(Caption());
  Editor()->CommandUI(FCommand, FColor);
  return true;
}

void TQELActionParaColor::Loaded()
{
  TQELActionCmd::Loaded();
  RegisterIfExecutable();
}

void TQELActionParaColor::SetValue(const std::u16string& AValue) { FColor = ColorFromCaption(AValue); }

// Works as the font colour action does, with the same caption format, but sends the paragraph
// colour command held in FCommand.
bool TQELActionParaColor::Execute()
{
  if (!CanExecute() || FCommand == zocNone) return false;
  SetValue(Caption());
  Editor()->CommandUI(FCommand, FColor);
  return true;
}

// ---- Choice-list actions --------------------------------------------------

QEL_DEFINE_ACTION(TQELActionFontUnderline, TQELActionCmdPopup, u"Underline", zocFormatUnderline, false)
QEL_DEFINE_ACTION(TQELActionParaBullet, TQELActionCmdPopup, u"Bullets", zocFormatParaBullet, false)
QEL_DEFINE_ACTION(TQELActionParaNumbering, TQELActionCmdPopup, u"Numbering", zocFormatParaNumbering, false)
QEL_DEFINE_ACTION(TQELActionParaMultilevelList, TQELActionCmdPopup, u"Multilevel List", zocFormatParaMultilevel,
                  false)
QEL_DEFINE_ACTION(TQELActionParaLineSpacing, TQELActionCmdPopup, u"Line Spacing", zocFormatParaLineSpacing, false)
QEL_DEFINE_ACTION(TQELActionRevShowMarkup, TQELActionCmdPopup, u"Show Markup", zocNone, false)
QEL_DEFINE_ACTION(TQELActionPageMargins, TQELActionCmdPopup, u"Margins", zocNone, false)
QEL_DEFINE_ACTION(TQELActionPageOrientation, TQELActionCmdPopup, u"Orientation", zocNone, false)
QEL_DEFINE_ACTION(TQELActionPageSize, TQELActionCmdPopup, u"Size", zocNone, false)
QEL_DEFINE_ACTION(TQELActionZoom, TQELActionCmdPopup, u"Zoom", zocNone, false)

#undef QEL_DEFINE_ACTION

void TQELActionFontUnderline::Prepare()
{
  // The base call must come first: it takes the shared menu and empties it, and AddMenuItem adds
  // nothing before that.
  TQELActionCmdPopup::Prepare();
  // The order is part of the command's meaning. This action keeps the inherited MenuItemExecuted,
  // which sends the item's position, so "None" sends 0, "Double" sends 3 and "Wavy Double" sends
  // 17. Inserting or moving an entry changes the value sent for those after it.
  static const char16_t* const kItems[] = {
      u"None",         u"Single",         u"Words",         u"Double",         u"Thick",
      u"Dotted",       u"Dotted Heavy",   u"Dash",          u"Dashed Heavy",   u"DashLong",
      u"Dash Long Heavy", u"Dot Dash",    u"Dash Dot Heavy", u"Dot Dot Dash",  u"Dash Dot Dot Heavy",
      u"Wave",         u"Wavy Heavy",     u"Wavy Double"};
  for (const char16_t* s : kItems) AddMenuItem(s, false);
}

void TQELActionParaBullet::Prepare()
{
  TQELActionCmdPopup::Prepare();
  // Positions are sent as the command's value here too: "Default" is 0, "Check Mark" is 4 and
  // "None" is 6, not 0 as in the other lists that offer it.
  for (const char16_t* s : {u"Default", u"Disc", u"Circle", u"Square", u"Check Mark", u"Right Arrow", u"None"})
    AddMenuItem(s, false);
}

void TQELActionParaNumbering::Prepare()
{
  TQELActionCmdPopup::Prepare();
  // These two entries take positions 0 and 1, so the number styles added by the loop start at 2:
  // "1." sends 2 and "A." sends 8.
  AddMenuItem(u"None", false);
  AddMenuItem(u"Bullet", false);
  // Fourteen dashes stand for the text of a sample line after each label. They are only for
  // display, since the click is resolved by position.
  const std::u16string line(14, u'-');
  for (const char16_t* label : {u"1.", u"1)", u"i.", u"I.", u"a.", u"a)", u"A."})
    AddMenuItem(std::u16string(label) + u" " + line, false);
}

void TQELActionParaMultilevelList::Prepare()
{
  // The "-" entry is a separator but still takes position 3, so the level entries are 4 and 5.
  // MenuItemExecuted has its case numbers tied to this order.
  TQELActionCmdPopup::Prepare();
  for (const char16_t* s :
       {u"None", u"1.a.1.a ------------", u"1.1.1.1 ------------", u"-", u"Increase level", u"Decrease level"})
    AddMenuItem(s, false);
}

void TQELActionParaMultilevelList::MenuItemExecuted(TObject* Sender)
{
  // The inherited handler would send the bare position. This one maps it instead: 0 removes the
  // numbering, 1 and 2 choose list style 0 and 1, and 4 and 5 change the level without a value.
  if (!CanExecute()) return;
  TQELEditor* ed = Editor();
  switch (ItemIndex(Sender)) {
    case 0: ed->CommandUI(zocFormatRemoveBulletNumbering); break;
    case 1: ed->CommandUI(zocFormatParaMultilevel, int32_t(0)); break;
    case 2: ed->CommandUI(zocFormatParaMultilevel, int32_t(1)); break;
    case 4: ed->CommandUI(zocFormatParaMultilevelLevelInc); break;
    case 5: ed->CommandUI(zocFormatParaMultilevelLevelDec); break;
    default: break;  // the separator, or not an item of the menu
  }
}

void TQELActionParaLineSpacing::Prepare()
{
  TQELActionCmdPopup::Prepare();
  // The format affects only what the user reads: 1.15 appears as "1,15" if the writer's options
  // use a comma. The captions are never parsed back.
  TQELActionList* list = QELList();
  const TFormatSettings& fs = list ? list->CaptionFormat() : TFormatSettings::Default();
  for (double v : QELALineSpacingValues) AddMenuItem(FloatToStr(v, fs), false);
}

void TQELActionParaLineSpacing::MenuItemExecuted(TObject* Sender)
{
  if (!CanExecute()) return;
  // The position indexes the same array that Prepare walked, so the third item, index 2, sends
  // 1.5. ItemIndex gives -1 for a sender outside the menu, and the range test drops it.
  const int32_t index = ItemIndex(Sender);
  if (index < 0 || index >= int32_t(QELALineSpacingValues.size())) return;
  Editor()->CommandUI(zocFormatParaLineSpacing, QELALineSpacingValues[size_t(index)]);
}

void TQELActionRevShowMarkup::Prepare()
{
  TQELActionCmdPopup::Prepare();
  // Set before the items are added, and not reset here. The click handler reads an item's Checked
  // as the author's visibility.
  FAutoCheck = true;
  // The base call has already emptied the shared menu, so each early return from here on leaves an
  // empty menu rather than another action's items.
  if (!CanExecute()) return;
  TQELLogDocEditor* doc = Editor()->GetMainDoc();
  TQELRevision* rev = doc ? doc->GetRevision() : nullptr;
  if (!rev) return;
  // Collect runs before the author list is fetched and walked, so the menu is built from the list
  // as it stands after collecting.
  rev->Collect();
  TQELRevisionAuthors* authors = rev->GetAuthors();
  for (int32_t i = 0; i < authors->Count(); ++i)
    AddMenuItem(authors->GetItems(i)->FName, authors->GetItems(i)->FVisible);
}

void TQELActionRevShowMarkup::MenuItemExecuted(TObject* Sender)
{
  if (!CanExecute()) return;
  // The sender must be a menu item and also belong to the shared menu, because its caption is
  // about to be used as an author name.
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || ItemIndex(Sender) < 0) return;
  TQELLogDocEditor* doc = Editor()->GetMainDoc();
  if (TQELRevision* rev = doc ? doc->GetRevision() : nullptr) {
    // Menus may add accelerator marks to a caption; an author whose own
    // name holds "&" is still found by the caption as it was given.
    std::u16string name = item->GetCaption();
    // For an author "R&D" the caption matches as it stands and is kept. For "&Editor" with no such
    // author, the lookup fails and "Editor" is used. The stripped name isn't looked up again
    // before it is passed on.
    if (rev->GetAuthors()->IndexOf(name) < 0) name = WithoutAmpersands(name);
    rev->EnableAuthor(name, item->GetChecked());
  }
  // Visibility is changed on the revision object directly, not by an engine command, so the
  // repaint is requested here. It is requested even when there was no revision object to change.
  GetQELWriter()->Invalidate();
}

void TQELActionPageMargins::Prepare()
{
  TQELActionCmdPopup::Prepare();
  for (const char16_t* s : {u"Normal", u"Narrow", u"Moderate", u"Wide"}) AddMenuItem(s, false);
}

void TQELActionPageMargins::MenuItemExecuted(TObject* Sender)
{
  if (!CanExecute()) return;
  struct TMargins {
    double Left, Top, Right, Bottom;
  };
  // Rows follow the caption order in Prepare, and the fields run left, top, right, bottom.
  // "Moderate", index 2, therefore sets 54 at the sides and 72 at top and bottom. A new caption
  // needs a row here and a higher limit in the test below.
  static constexpr TMargins kMargins[] = {{72, 72, 72, 72}, {36, 36, 36, 36}, {54, 72, 54, 72}, {144, 72, 144, 72}};
  const int32_t index = ItemIndex(Sender);
  // A sender that isn't in the menu gives -1 and gets the "Normal" margins, unlike the line
  // spacing and page size handlers, which ignore it.
  const TMargins m = index >= 0 && index < 4 ? kMargins[index] : kMargins[0];
  TQELEditor* ed = Editor();
  // The four sides go out as separate commands. The ruler is set up and the repaint requested
  // once, after the last of them, when all the margins are in place.
  ed->Command(zocSettingPageMargLeft, m.Left);
  ed->Command(zocSettingPageMargTop, m.Top);
  ed->Command(zocSettingPageMargRight, m.Right);
  ed->Command(zocSettingPageMargBottom, m.Bottom);
  GetQELWriter()->SetupRuler();
  GetQELWriter()->Invalidate();
}

void TQELActionPageOrientation::Prepare()
{
  // The handler relies on Portrait being item 0 and Landscape item 1.
  TQELActionCmdPopup::Prepare();
  AddMenuItem(u"Portrait", false);
  AddMenuItem(u"Landscape", false);
}

void TQELActionPageOrientation::MenuItemExecuted(TObject* Sender)
{
  if (!CanExecute()) return;
  const int32_t index = ItemIndex(Sender);
  // The command takes a flag, not the position: false for Portrait, true for Landscape. Any other
  // index sends no command, though the repaint is still requested.
  if (index == 0 || index == 1) Editor()->CommandUI(zocSettingPageLandscape, index == 1);
  GetQELWriter()->Invalidate();
}

void TQELActionPageSize::Prepare()
{
  TQELActionCmdPopup::Prepare();
  TQELWriter* writer = GetQELWriter();
  // Stands in when there is no writer or it has no options, so the sizes can still be formatted.
  // It must live as long as the loop, because options may point to it.
  TQELSysOptions defaults;
  const TQELSysOptions* options = writer && writer->GetSysOptions() ? writer->GetSysOptions() : &defaults;
  // Starting at row 1 shifts the menu against the table: item 0 shows row 1. The click handler
  // adds the 1 back, so the two must change together.
  for (size_t row = 1; row < QELDefPaperSizes.size(); ++row) {
    const TQELPaperSizeData& p = QELDefPaperSizes[row];
    AddMenuItem(std::u16string(p.Name) + u" " + options->ValToUnitStr(p.Width, true) + u" x " +
                    options->ValToUnitStr(p.Height, true),
                false);
  }
}

void TQELActionPageSize::MenuItemExecuted(TObject* Sender)
{
  if (!CanExecute()) return;
  const int32_t index = ItemIndex(Sender);
  // Row 0 (custom size) is not offered; a click outside the rows does nothing.
  if (index < 0 || index + 1 >= int32_t(QELDefPaperSizes.size())) return;
  // Item 0 gives row 1. In a table of n rows the last item is n - 2 and gives row n - 1, which is
  // why the test above compares index + 1 with the size.
  const TQELPaperSizeData& p = QELDefPaperSizes[size_t(index) + 1];
  TQELEditor* ed = Editor();
  // Width and height are two commands, so the ruler is set up only after both have been sent.
  ed->CommandUI(zocSettingPaperWidth, p.Width);
  ed->CommandUI(zocSettingPaperHeight, p.Height);
  GetQELWriter()->SetupRuler();
  GetQELWriter()->Invalidate();
}

void TQELActionZoom::Prepare()
{
  TQELActionCmdPopup::Prepare();
  // The captions are plain labels that pair by position with kFactors in the handler; changing a
  // text here doesn't change the zoom applied.
  for (const char16_t* s : {u"25%", u"50%", u"75%", u"100%", u"150%", u"200%"}) AddMenuItem(s, false);
}

void TQELActionZoom::MenuItemExecuted(TObject* Sender)
{
  if (!CanExecute()) return;
  static constexpr double kFactors[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0};
  const int32_t index = ItemIndex(Sender);
  // Index 4, "150%", gives 1.5. An index outside the table, including -1, still sends a command
  // and sets the zoom to 100%.
  const double factor = index >= 0 && index < 6 ? kFactors[index] : 1.0;
  Editor()->CommandUI(zocControlZoom, factor);
}

// ---- Factories ------------------------------------------------------------

const std::vector<TComponentClassEntry>& QELCommandActionClasses()
{
  // Built once, on the first call, and kept until the program ends, so callers may hold on to the
  // returned reference. The order is plain commands, toggles, value actions, then choice lists. A
  // new action needs a row here to be created by name through this table, and the string must
  // match the class name used in the stored forms.
  static const std::vector<TComponentClassEntry> kClasses = {
      ComponentClass<TQELActionEditCopy>(u"TQELActionEditCopy"),
      ComponentClass<TQELActionEditCut>(u"TQELActionEditCut"),
      ComponentClass<TQELActionEditPaste>(u"TQELActionEditPaste"),
      ComponentClass<TQELActionFontSizeInc>(u"TQELActionFontSizeInc"),
      ComponentClass<TQELActionFontSizeDec>(u"TQELActionFontSizeDec"),
      ComponentClass<TQELActionParaIndentInc>(u"TQELActionParaIndentInc"),
      ComponentClass<TQELActionParaIndentDec>(u"TQELActionParaIndentDec"),
      ComponentClass<TQELActionTextBox>(u"TQELActionTextBox"),
      ComponentClass<TQELActionRevAccept>(u"TQELActionRevAccept"),
      ComponentClass<TQELActionRevAcceptAll>(u"TQELActionRevAcceptAll"),
      ComponentClass<TQELActionRevReject>(u"TQELActionRevReject"),
      ComponentClass<TQELActionRevRejectAll>(u"TQELActionRevRejectAll"),
      ComponentClass<TQELActionRevNext>(u"TQELActionRevNext"),
      ComponentClass<TQELActionRevPrevious>(u"TQELActionRevPrevious"),
      ComponentClass<TQELActionSpellCheckAll>(u"TQELActionSpellCheckAll"),
      ComponentClass<TQELActionSpellCheckClear>(u"TQELActionSpellCheckClear"),
      ComponentClass<TQELActionLayoutPrint>(u"TQELActionLayoutPrint"),
      ComponentClass<TQELActionLayoutWeb>(u"TQELActionLayoutWeb"),
      ComponentClass<TQELActionMacroPlay>(u"TQELActionMacroPlay"),
      ComponentClass<TQELActionFontBold>(u"TQELActionFontBold"),
      ComponentClass<TQELActionFontItalic>(u"TQELActionFontItalic"),
      ComponentClass<TQELActionFontStrikeThrough>(u"TQELActionFontStrikeThrough"),
      ComponentClass<TQELActionFontSubscript>(u"TQELActionFontSubscript"),
      ComponentClass<TQELActionFontSuperscript>(u"TQELActionFontSuperscript"),
      ComponentClass<TQELActionParaAlignLeft>(u"TQELActionParaAlignLeft"),
      ComponentClass<TQELActionParaAlignCenter>(u"TQELActionParaAlignCenter"),
      ComponentClass<TQELActionParaAlignRight>(u"TQELActionParaAlignRight"),
      ComponentClass<TQELActionParaAlignJustify>(u"TQELActionParaAlignJustify"),
      ComponentClass<TQELActionRevTrackChanges>(u"TQELActionRevTrackChanges"),
      ComponentClass<TQELActionMacroRecord>(u"TQELActionMacroRecord"),
      ComponentClass<TQELActionFontName>(u"TQELActionFontName"),
      ComponentClass<TQELActionFontSize>(u"TQELActionFontSize"),
      ComponentClass<TQELActionFontColor>(u"TQELActionFontColor"),
      ComponentClass<TQELActionParaColor>(u"TQELActionParaColor"),
      ComponentClass<TQELActionFontUnderline>(u"TQELActionFontUnderline"),
      ComponentClass<TQELActionParaBullet>(u"TQELActionParaBullet"),
      ComponentClass<TQELActionParaNumbering>(u"TQELActionParaNumbering"),
      ComponentClass<TQELActionParaMultilevelList>(u"TQELActionParaMultilevelList"),
      ComponentClass<TQELActionParaLineSpacing>(u"TQELActionParaLineSpacing"),
      ComponentClass<TQELActionRevShowMarkup>(u"TQELActionRevShowMarkup"),
      ComponentClass<TQELActionPageMargins>(u"TQELActionPageMargins"),
      ComponentClass<TQELActionPageOrientation>(u"TQELActionPageOrientation"),
      ComponentClass<TQELActionPageSize>(u"TQELActionPageSize"),
      ComponentClass<TQELActionZoom>(u"TQELActionZoom"),
  };
  return kClasses;
}
