/*
 * Reads a textual form description and builds it onto an existing form. TFdParser turns the text
 * into a tree of TFdObject and TFdProp nodes that remember their source lines; TFdBuilder then
 * walks the tree, creating child components through TFormBuilder, placing them and assigning
 * properties. Small conversion helpers sit between the two and turn a parsed value into the type a
 * setter needs. References to other components are handed to TFormBuilder as links, and property
 * names not handled here are offered to the caller's hook. Class registration has to come before
 * building, because children are created by class name.
 */
#include "Platform/Linux/FormDescription_Linux.h"

#include <algorithm>
#include <memory>

#include "Platform/Actions.h"
#include "Platform/Linux/ComCtrls_Linux.h"
#include "Platform/Linux/Dialogs_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/ImgList_Linux.h"
#include "Platform/Linux/Menus_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/Strings.h"

namespace {

// The text may hold up to 1 << 20, that is 1048576, UTF-16 units; the size is tested before
// parsing starts.
constexpr size_t kFdMaxText = 1 << 20;
// Counted over the whole tree, the root included.
constexpr int32_t kFdMaxObjects = 10000;
// Levels are numbered from 0 at the root, so 0 to 63 are accepted. ParseObject, Apply and the
// destruction of the tree recurse once per level, and this limit bounds their stack use.
constexpr int32_t kFdMaxDepth = 64;
// Limit for one list value. The test comes before a further item is added, so a list of exactly
// 1000 passes.
constexpr size_t kFdMaxList = 1000;

// Declared noreturn, so value-returning callers such as FdInt may end in a call to it without a
// return statement. Source lines count from 1; Build passes 0 when no single line is to blame.
[[noreturn]] void FdFail(int32_t ALine, const std::u16string& AMessage)
{
  throw EQELFormDescriptionError(u"Form description, line " + IntToStr(ALine) + u": " + AMessage);
}

// One "Name = value" entry, kept unconverted, because the type wanted depends on the component and
// that is not known until building. Line is where the name stood, so errors found long after
// parsing still point into the text.
struct TFdProp {
  std::u16string Name;
  TQELFormValue Value;
  int32_t Line = 0;
};

// A node owns its children, so releasing the root releases the tree. The strings are copies and do
// not refer back to the source text. Props and Children each keep text order, but the order
// between a property and a nested object is not recorded.
struct TFdObject {
  std::u16string Name, ClassName;
  int32_t Line = 0;
  std::vector<TFdProp> Props;
  std::vector<std::unique_ptr<TFdObject>> Children;
};

// ---- Reading the text ---------------------------------------------------------------

class TFdParser {
 public:
  // Keeps a reference to the text, not a copy, so the string must outlive the parser.
  explicit TFdParser(const std::u16string& AText) : FText(AText) {}

  // Accepts exactly one top-level object. Blank space and comments may surround it, but a second
  // object or a stray word after its "end" is an error.
  std::unique_ptr<TFdObject> ParseRoot()
  {
    SkipBlank();
    auto root = ParseObject(0);
    SkipBlank();
    if (FPos < FText.size()) FdFail(FLine, u"text after the last \"end\"");
    return root;
  }

 private:
  bool AtEnd() const { return FPos >= FText.size(); }
  // Gives 0 past the end, so character tests simply fail there and need no bounds check of their
  // own. A zero could also stand in the text itself, which is why loops that must stop at the end
  // ask AtEnd().
  char16_t Peek() const { return AtEnd() ? 0 : FText[FPos]; }

  // Stays on the current line: a line break is left for SkipBlank, the one place where FLine is
  // advanced.
  void SkipSpaces()
  {
    while (!AtEnd() && (Peek() == u' ' || Peek() == u'\t')) ++FPos;
  }
  // Spaces, line breaks and "//" comments.
  void SkipBlank()
  {
    for (;;) {
      SkipSpaces();
      if (AtEnd()) return;
      if (Peek() == u'\n') {
        ++FLine;
        ++FPos;
      } else if (Peek() == u'\r') {
        // A carriage return is passed over without counting, so a CR LF pair adds one line, not
        // two.
        ++FPos;
      } else if (Peek() == u'/' && FPos + 1 < FText.size() && FText[FPos + 1] == u'/') {
        while (!AtEnd() && Peek() != u'\n') ++FPos;
      } else {
        return;
      }
    }
  }
  static bool IsIdentStart(char16_t C) { return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_'; }
  static bool IsIdentChar(char16_t C) { return IsIdentStart(C) || (C >= u'0' && C <= u'9'); }

  // Skips leading spaces, but not a line break, and returns the name that follows. AAllowDots is
  // set where a qualified name such as Font.Size may stand; for object and class names it is off,
  // and a dot ends the name.
  std::u16string Ident(bool AAllowDots)
  {
    SkipSpaces();
    if (!IsIdentStart(Peek())) FdFail(FLine, u"a name was expected");
    const size_t start = FPos;
    while (!AtEnd() && (IsIdentChar(Peek()) || (AAllowDots && Peek() == u'.'))) ++FPos;
    if (FPos - start > 255) FdFail(FLine, u"name too long");
    return FText.substr(start, FPos - start);
  }

  // Demands that nothing but a comment follows on the line. The line feed itself stays unread so
  // that SkipBlank can count it; consuming it here would make later error messages name too small
  // a line.
  void EndOfLine()
  {
    SkipSpaces();
    if (Peek() == u'/' && FPos + 1 < FText.size() && FText[FPos + 1] == u'/')
      while (!AtEnd() && Peek() != u'\n') ++FPos;
    if (Peek() == u'\r') ++FPos;
    if (!AtEnd() && Peek() != u'\n') FdFail(FLine, u"unexpected text at the end of the line");
  }

  // Reads one object from its keyword to its "end", calling itself for nested ones. The keywords
  // object, inherited and inline are treated alike, and both a name and a class name are required.
  // Inside, a word that is neither "end" nor one of these keywords is taken as a property name.
  std::unique_ptr<TFdObject> ParseObject(int32_t ADepth)
  {
    if (ADepth >= kFdMaxDepth) FdFail(FLine, u"objects nested too deeply");
    if (++FObjects > kFdMaxObjects) FdFail(FLine, u"too many objects");
    const std::u16string word = Ident(false);
    if (CompareText(word, u"object") != 0 && CompareText(word, u"inherited") != 0 && CompareText(word, u"inline") != 0)
      FdFail(FLine, u"\"object\" was expected");
    auto obj = std::make_unique<TFdObject>();
    obj->Line = FLine;
    obj->Name = Ident(false);
    SkipSpaces();
    if (Peek() != u':') FdFail(FLine, u"\":\" and a class name were expected after the object's name");
    ++FPos;
    obj->ClassName = Ident(false);
    EndOfLine();
    for (;;) {
      SkipBlank();
      if (AtEnd()) FdFail(FLine, u"\"end\" is missing for object " + obj->Name);
      // The start of the word is remembered because the recursive call has to read a nested
      // object's keyword again. Restoring FPos alone is enough: Ident does not cross a line break,
      // so FLine has not changed since.
      const size_t save = FPos;
      const std::u16string word2 = Ident(true);
      if (CompareText(word2, u"end") == 0) {
        EndOfLine();
        return obj;
      }
      if (CompareText(word2, u"object") == 0 || CompareText(word2, u"inherited") == 0 ||
          CompareText(word2, u"inline") == 0) {
        FPos = save;
        obj->Children.push_back(ParseObject(ADepth + 1));
        continue;
      }
      TFdProp prop;
      prop.Name = word2;
      // Taken before the value is read, since a list or a string continued with "+" can end
      // several lines further down.
      prop.Line = FLine;
      SkipSpaces();
      if (Peek() != u'=') FdFail(FLine, u"\"=\" was expected after " + word2);
      ++FPos;
      prop.Value = ParseValue();
      EndOfLine();
      obj->Props.push_back(std::move(prop));
    }
  }

  // 'text' pieces and #codes joined directly or with "+".
  std::u16string ParseString()
  {
    // Each round of the loop appends one piece, quoted or coded. For example 'it''s'#33 gives
    // it's! because the doubled quote yields one quote and code 33 is the exclamation mark.
    std::u16string out;
    for (;;) {
      SkipSpaces();
      if (Peek() == u'\'') {
        ++FPos;
        for (;;) {
          // A quoted piece has to close on its own line; longer text is continued with "+".
          if (AtEnd() || Peek() == u'\n') FdFail(FLine, u"unterminated string");
          if (Peek() == u'\'') {
            if (FPos + 1 < FText.size() && FText[FPos + 1] == u'\'') {
              out += u'\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          out += FText[FPos++];
        }
      } else if (Peek() == u'#') {
        ++FPos;
        // Decimal digits follow #, hexadecimal ones follow #$, so #65 and #$41 both give A.
        uint32_t code = 0;
        const bool hex = Peek() == u'$';
        if (hex) ++FPos;
        size_t digits = 0;
        while (!AtEnd()) {
          const char16_t c = Peek();
          int d = -1;
          if (c >= u'0' && c <= u'9') d = c - u'0';
          else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
          else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
          if (d < 0) break;
          code = code * (hex ? 16 : 10) + uint32_t(d);
          // Tested after each digit, before the next multiplication: code is at most 0x10FFFF at
          // that point, so 16 times as much still fits in 32 bits. Leading zeros count towards the
          // eight digits.
          if (++digits > 8 || code > 0x10FFFF) FdFail(FLine, u"character code out of range");
          ++FPos;
        }
        if (digits == 0) FdFail(FLine, u"a character code was expected after #");
        // Code points beyond 16 bits become a surrogate pair. For #$1F600, subtracting 0x10000
        // leaves 0xF600; its upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
        if (code >= 0x10000) {
          code -= 0x10000;
          out += char16_t(0xD800 + (code >> 10));
          out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
          out += char16_t(code);
        }
      } else {
        FdFail(FLine, u"a string was expected");
      }
      // Measured in UTF-16 units after each piece, over everything joined so far.
      if (out.size() > 65536) FdFail(FLine, u"string too long");
      SkipSpaces();
      // After "+" the next piece may stand on a later line, hence SkipBlank. If something other
      // than a string follows, the next round raises the error.
      if (Peek() == u'+') {
        ++FPos;
        SkipBlank();
        continue;
      }
      // Without "+" the next piece has to follow on the same line, since line breaks were not
      // skipped. This matters inside brackets: strings on separate lines stay separate items,
      // while 'a' 'b' on one line become ab.
      if (Peek() == u'\'' || Peek() == u'#') continue;
      return out;
    }
  }

  // Reads an optional minus, an optional $ for hexadecimal, then the digits, and returns a value
  // checked to fit a signed 32-bit integer. The sum is kept in 64 bits so that an overflow can be
  // detected instead of wrapping.
  int32_t ParseInteger()
  {
    SkipSpaces();
    bool negative = false;
    if (Peek() == u'-') {
      negative = true;
      ++FPos;
    }
    const bool hex = Peek() == u'$';
    if (hex) ++FPos;
    int64_t v = 0;
    size_t digits = 0;
    while (!AtEnd()) {
      const char16_t c = Peek();
      int d = -1;
      if (c >= u'0' && c <= u'9') d = c - u'0';
      else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
      else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
      if (d < 0) break;
      v = v * (hex ? 16 : 10) + d;
      // The limit is the unsigned 32-bit maximum rather than INT32_MAX, because hexadecimal values
      // may use the full range. Testing at each digit also keeps the next multiplication well
      // within 64 bits.
      if (v > 0xFFFFFFFFll) FdFail(FLine, u"number out of range");
      ++digits;
      ++FPos;
    }
    if (digits == 0) FdFail(FLine, u"a number was expected");
    if (hex) v = int64_t(int32_t(uint32_t(v)));  // $FFFFFFFF is -1, as a 32-bit value
    // The sign is applied after the 32-bit reading, so -$FFFFFFFF gives 1.
    if (negative) v = -v;
    // Catches what the loop let through: 2147483648 fails and -2147483648 passes. -$80000000 fails
    // too, because $80000000 already reads as -2147483648 and its negation no longer fits.
    if (v < INT32_MIN || v > INT32_MAX) FdFail(FLine, u"number out of range");
    return int32_t(v);
  }

  // Picks the kind of value from its first character and leaves the position just behind the
  // value; the caller checks the rest of the line. The property's name plays no part here, so a
  // kind that does not suit the property is found later, by the conversion helpers.
  TQELFormValue ParseValue()
  {
    SkipSpaces();
    TQELFormValue v;
    const char16_t c = Peek();
    if (c == u'\'' || c == u'#') {
      v.Kind = TQELFormValue::TKind::String;
      v.Str = ParseString();
      SkipSpaces();
      // A comma turns the string already read into the first item of a list. This form has to stay
      // on one line: after a comma the next string is expected before the line break.
      if (Peek() == u',') {
        // 'a', 'b', 'c': a list of strings.
        v.Kind = TQELFormValue::TKind::List;
        v.Items.push_back(std::move(v.Str));
        v.Str.clear();
        while (Peek() == u',') {
          ++FPos;
          if (v.Items.size() >= kFdMaxList) FdFail(FLine, u"list too long");
          v.Items.push_back(ParseString());
          SkipSpaces();
        }
      }
    } else if (c == u'(' || c == u'[') {
      // ( 'a' 'b' ) over several lines, or [fsBold, fsItalic].
      const char16_t close = c == u'(' ? u')' : u']';
      ++FPos;
      // Items are stored as plain text whether quoted or bare, so later code cannot tell 'fsBold'
      // from fsBold. Numbers are not accepted as items, and an empty pair of brackets gives an
      // empty list.
      v.Kind = TQELFormValue::TKind::List;
      for (;;) {
        SkipBlank();
        if (AtEnd()) FdFail(FLine, u"the list is not closed");
        if (Peek() == close) {
          ++FPos;
          break;
        }
        // Commas are passed over wherever they stand, so items may be separated by a comma, a line
        // break or both.
        if (Peek() == u',') {
          ++FPos;
          continue;
        }
        if (v.Items.size() >= kFdMaxList) FdFail(FLine, u"list too long");
        if (Peek() == u'\'' || Peek() == u'#')
          v.Items.push_back(ParseString());
        else
          v.Items.push_back(Ident(true));
      }
    } else if (c == u'-' || c == u'$' || (c >= u'0' && c <= u'9')) {
      v.Kind = TQELFormValue::TKind::Integer;
      v.Int = ParseInteger();
      SkipSpaces();
      // Without this test 1.5 would be read as 1 and then fail at the end of the line with a less
      // telling message.
      if (Peek() == u'.') FdFail(FLine, u"fractions are not supported");
    } else if (IsIdentStart(c)) {
      v.Str = Ident(true);
      // True and False become Booleans here, so they cannot serve as the name of a component or a
      // handler.
      if (CompareText(v.Str, u"True") == 0 || CompareText(v.Str, u"False") == 0) {
        v.Kind = TQELFormValue::TKind::Boolean;
        v.Bool = CompareText(v.Str, u"True") == 0;
      } else {
        v.Kind = TQELFormValue::TKind::Identifier;
      }
    } else {
      FdFail(FLine, u"a value was expected");
    }
    return v;
  }

  const std::u16string& FText;
  size_t FPos = 0;
  int32_t FLine = 1;
  // Running total across the nested ParseObject calls, compared with kFdMaxObjects.
  int32_t FObjects = 0;
};

// ---- Values -----------------------------------------------------------------------

const std::map<std::u16string, int32_t>& FdIdentifiers()
{
  // Built once on first use. It maps the spelling used in a form description to the toolkit's own
  // constant, so the numbers follow the headers if those change.
  static const std::map<std::u16string, int32_t> table = [] {
    std::map<std::u16string, int32_t> t = {
        {u"alNone", alNone}, {u"alTop", alTop}, {u"alBottom", alBottom}, {u"alLeft", alLeft}, {u"alRight", alRight},
        {u"alClient", alClient}, {u"alCustom", alCustom},
        {u"mrNone", mrNone}, {u"mrOk", mrOk}, {u"mrCancel", mrCancel}, {u"mrAbort", mrAbort}, {u"mrRetry", mrRetry},
        {u"mrIgnore", mrIgnore}, {u"mrYes", mrYes}, {u"mrNo", mrNo}, {u"mrClose", mrClose}, {u"mrAll", mrAll},
        {u"mrNoToAll", mrNoToAll}, {u"mrYesToAll", mrYesToAll},
        {u"taLeftJustify", taLeftJustify}, {u"taRightJustify", taRightJustify}, {u"taCenter", taCenter},
        {u"tlTop", tlTop}, {u"tlCenter", tlCenter}, {u"tlBottom", tlBottom},
        {u"cbUnchecked", cbUnchecked}, {u"cbChecked", cbChecked}, {u"cbGrayed", cbGrayed},
        {u"csDropDown", csDropDown}, {u"csSimple", csSimple}, {u"csDropDownList", csDropDownList},
        {u"csOwnerDrawFixed", csOwnerDrawFixed}, {u"csOwnerDrawVariable", csOwnerDrawVariable},
        {u"lbStandard", lbStandard}, {u"lbOwnerDrawFixed", lbOwnerDrawFixed},
        {u"lbOwnerDrawVariable", lbOwnerDrawVariable},
        {u"bvNone", bvNone}, {u"bvLowered", bvLowered}, {u"bvRaised", bvRaised}, {u"bvSpace", bvSpace},
        {u"sbHorizontal", sbHorizontal}, {u"sbVertical", sbVertical},
        {u"bsNone", bsNone}, {u"bsSingle", bsSingle}, {u"bsSizeable", bsSizeable}, {u"bsDialog", bsDialog},
        {u"bsToolWindow", bsToolWindow}, {u"bsSizeToolWin", bsSizeToolWin},
        {u"poDesigned", poDesigned}, {u"poDefault", poDefault}, {u"poScreenCenter", poScreenCenter},
        {u"poMainFormCenter", poMainFormCenter}, {u"poOwnerFormCenter", poOwnerFormCenter},
        {u"crDefault", crDefault}, {u"crNone", crNone}, {u"crArrow", crArrow}, {u"crCross", crCross},
        {u"crIBeam", crIBeam}, {u"crSizeNESW", crSizeNESW}, {u"crSizeNS", crSizeNS}, {u"crSizeNWSE", crSizeNWSE},
        {u"crSizeWE", crSizeWE}, {u"crUpArrow", crUpArrow}, {u"crHourGlass", crHourGlass}, {u"crDrag", crDrag},
        {u"crNoDrop", crNoDrop}, {u"crHSplit", crHSplit}, {u"crVSplit", crVSplit}, {u"crMultiDrag", crMultiDrag},
        {u"crSQLWait", crSQLWait}, {u"crNo", crNo}, {u"crAppStart", crAppStart}, {u"crHelp", crHelp},
        {u"crHandPoint", crHandPoint}, {u"crSizeAll", crSizeAll},
        {u"prAllPages", prAllPages}, {u"prSelection", prSelection}, {u"prPageNums", prPageNums},
    };
    return t;
  }();
  return table;
}

// Takes a literal number or a known name. Colours are tried first, then the constant table: clRed
// yields 0x0000FF, while mrOk is no colour and yields the toolkit's constant of that name.
int32_t FdInt(const TFdProp& AProp)
{
  const TQELFormValue& v = AProp.Value;
  if (v.Kind == TQELFormValue::TKind::Integer) return v.Int;
  if (v.Kind == TQELFormValue::TKind::Identifier) {
    uint32_t color;
    if (QELColorByName(v.Str, color)) return int32_t(color);
    // Walks the map instead of calling find, because a match is what CompareText treats as equal,
    // not an identical key.
    for (const auto& [name, value] : FdIdentifiers())
      if (CompareText(name, v.Str) == 0) return value;
  }
  FdFail(AProp.Line, u"property " + AProp.Name + u": a number or a known name was expected");
}

// Strict about the kind: the numbers 0 and 1 are not taken for False and True.
bool FdBool(const TFdProp& AProp)
{
  if (AProp.Value.Kind != TQELFormValue::TKind::Boolean)
    FdFail(AProp.Line, u"property " + AProp.Name + u": True or False was expected");
  return AProp.Value.Bool;
}

// The quotes are required; a bare word was parsed as an identifier and is rejected.
std::u16string FdStr(const TFdProp& AProp)
{
  if (AProp.Value.Kind != TQELFormValue::TKind::String)
    FdFail(AProp.Line, u"property " + AProp.Name + u": a string was expected");
  return AProp.Value.Str;
}

// A lone string counts as a list of one, because ParseValue makes a list when it sees a comma or
// brackets. Items = 'one' therefore gives a single item.
std::vector<std::u16string> FdList(const TFdProp& AProp)
{
  if (AProp.Value.Kind == TQELFormValue::TKind::String) return {AProp.Value.Str};
  if (AProp.Value.Kind != TQELFormValue::TKind::List)
    FdFail(AProp.Line, u"property " + AProp.Name + u": a list of strings was expected");
  return AProp.Value.Items;
}

// Returns the bare word that names a component or a handler; looking it up is left to the caller.
std::u16string FdLinkName(const TFdProp& AProp)
{
  if (AProp.Value.Kind != TQELFormValue::TKind::Identifier)
    FdFail(AProp.Line, u"property " + AProp.Name + u": a component name was expected");
  return AProp.Value.Str;
}

bool FdIs(const std::u16string& AName, const char16_t* AWanted) { return CompareText(AName, AWanted) == 0; }

// ---- Building -----------------------------------------------------------------------

class TFdBuilder {
 public:
  // The form and the options are held by reference and must outlive the builder.
  TFdBuilder(TForm& AForm, const TQELFormReadOptions& AOptions) : FForm(AForm), FOptions(AOptions), FBuilder(&AForm) {}

  // Applies the root to the form that already exists and creates components for the objects below
  // it; the root's class name is not used. Finish has to come last, after the objects and links
  // have been handed to FBuilder.
  void Build(const TFdObject& ARoot)
  {
    if (!ARoot.Name.empty()) {
      // An EComponentError carries no position in the text, so it is caught here and raised again
      // with the object's line. Apply does the same for children.
      try {
        FForm.SetName(ARoot.Name);
      } catch (const EComponentError& e) {
        FdFail(ARoot.Line, e.Message());
      }
    }
    Apply(&FForm, ARoot);
    try {
      FBuilder.Finish();
    } catch (const EComponentError& e) {
      // Finish concerns the form as a whole, so no source line is at hand and 0 is reported.
      FdFail(0, e.Message());
    }
  }

 private:
  // Handles one object in three steps: its properties in text order, then its children, then the
  // properties that were put off. The recursion completes a child before the parent's deferred
  // properties are set.
  void Apply(TComponent* AComponent, const TFdObject& AObject)
  {
    // Holds pointers into AObject.Props, which stay valid because the tree is not changed while
    // building.
    std::vector<const TFdProp*> deferred;
    for (const TFdProp& p : AObject.Props) {
      // An index chooses among items: it waits for them.
      if (FdIs(p.Name, u"ItemIndex") || FdIs(p.Name, u"ActivePage")) {
        // With ItemIndex = 1 written above Items, setting it at once would address a list that is
        // still empty. ActivePage likewise names a sheet that is created as a child.
        deferred.push_back(&p);
        continue;
      }
      SetProperty(AComponent, p);
    }
    for (const auto& child : AObject.Children) {
      TComponent* made = nullptr;
      try {
        made = FBuilder.AddByClassName(child->ClassName, child->Name);
      } catch (const EComponentError& e) {
        FdFail(child->Line, e.Message());
      }
      // Placing comes before the child's own properties, so these are set on a component that has
      // already been attached to its parent.
      Place(made, AComponent);
      Apply(made, *child);
    }
    for (const TFdProp* p : deferred) SetProperty(AComponent, *p);
  }

  // Puts AChild where its enclosing object says.
  static void Place(TComponent* AChild, TComponent* AParent)
  {
    // A tab sheet inside a page control is attached as a page; under another parent it goes on to
    // the tests below. Menu items and actions return early even when the enclosing object is of an
    // unrelated class, and then stay unattached.
    if (auto* sheet = dynamic_cast<TTabSheet*>(AChild))
      if (auto* pages = dynamic_cast<TPageControl*>(AParent)) {
        sheet->SetPageControl(pages);
        return;
      }
    if (auto* item = dynamic_cast<TMenuItem*>(AChild)) {
      if (auto* menu = dynamic_cast<TMenu*>(AParent)) menu->GetItems()->Add(item);
      if (auto* parentItem = dynamic_cast<TMenuItem*>(AParent)) parentItem->Add(item);
      return;
    }
    if (auto* action = dynamic_cast<TAction*>(AChild)) {
      if (auto* list = dynamic_cast<TActionList*>(AParent)) action->SetActionList(list);
      return;
    }
    // Controls take the enclosing control as their parent. A component matching none of these
    // cases is left as FBuilder made it.
    if (auto* control = dynamic_cast<TQELLinuxControl*>(AChild))
      if (auto* parent = dynamic_cast<TQELLinuxControl*>(AParent)) control->SetParent(parent);
  }

  // Hands FBuilder the target's name and a callback that receives the component itself. The
  // callback checks the class with dynamic_cast and reports a mismatch against the property's
  // line, for instance when PopupMenu names a button. Name, line and setter are captured by value,
  // so the callback does not depend on this call's locals or on AProp.
  template <typename T>
  void LinkTo(const TFdProp& AProp, std::function<void(T*)> ASetter)
  {
    const std::u16string target = FdLinkName(AProp);
    const int32_t line = AProp.Line;
    const std::u16string prop = AProp.Name;
    FBuilder.Link(target, [ASetter, target, line, prop](TComponent* ATarget) {
      T* typed = dynamic_cast<T*>(ATarget);
      if (!typed) FdFail(line, u"property " + prop + u": " + target + u" is not of the right class");
      ASetter(typed);
    });
  }

  // Finds the event by the name written in the text. An unknown name is an error while loading,
  // rather than an event that silently does nothing.
  TNotifyEvent Handler(const TFdProp& AProp)
  {
    const std::u16string name = FdLinkName(AProp);
    const auto it = FOptions.Handlers.find(name);
    if (it == FOptions.Handlers.end()) FdFail(AProp.Line, u"no handler " + name + u" for " + AProp.Name);
    return it->second;
  }

  // Properties handled here come first, then the caller's hook, then the error, so the hook can
  // add properties but is not asked about those already accepted. It also receives FBuilder, which
  // lets it register links of its own.
  void SetProperty(TComponent* C, const TFdProp& P)
  {
    if (TrySetProperty(C, P)) return;
    if (FOptions.PropertyHook && FOptions.PropertyHook(C, P.Name, P.Value, FBuilder)) return;
    FdFail(P.Line, u"unknown property " + P.Name + u" of " + C->Name());
  }

  // Covers the properties that controls share. Returns false when the name is unknown; a known
  // name with an unsuitable value raises an error instead. ShowHint, ParentFont, ParentColor and
  // ParentShowHint are checked to be Boolean and otherwise have no effect.
  bool TrySetControl(TQELLinuxControl* C, const TFdProp& P)
  {
    const std::u16string& n = P.Name;
    // The font properties fetch the current font, change their part and set the whole font back,
    // so they keep what earlier lines set. Font.Size also resets Height to 0, so a Font.Height
    // meant to count has to come after it. Font.Color keeps the low 24 bits: $FF0000FF becomes
    // 0x0000FF.
    if (FdIs(n, u"Left")) C->SetLeft(FdInt(P));
    else if (FdIs(n, u"Top")) C->SetTop(FdInt(P));
    else if (FdIs(n, u"Width")) C->SetWidth(FdInt(P));
    else if (FdIs(n, u"Height")) C->SetHeight(FdInt(P));
    else if (FdIs(n, u"ClientWidth")) C->SetWidth(FdInt(P));
    else if (FdIs(n, u"ClientHeight")) C->SetHeight(FdInt(P));
    else if (FdIs(n, u"Caption") || FdIs(n, u"Text")) C->SetCaption(FdStr(P));
    else if (FdIs(n, u"Visible")) C->SetVisible(FdBool(P));
    else if (FdIs(n, u"Enabled")) C->SetEnabled(FdBool(P));
    else if (FdIs(n, u"Align")) C->SetAlign(TAlign(std::clamp(FdInt(P), 0, int32_t(alCustom))));
    else if (FdIs(n, u"Color")) C->SetColor(uint32_t(FdInt(P)));
    else if (FdIs(n, u"Cursor")) C->SetCursor(FdInt(P));
    else if (FdIs(n, u"Hint")) C->SetHint(FdStr(P));
    else if (FdIs(n, u"Tag")) C->SetTag(FdInt(P));
    else if (FdIs(n, u"TabStop")) C->SetTabStop(FdBool(P));
    else if (FdIs(n, u"TabOrder")) C->SetTabOrder(FdInt(P));
    else if (FdIs(n, u"ShowHint") || FdIs(n, u"ParentFont") || FdIs(n, u"ParentColor") || FdIs(n, u"ParentShowHint"))
      (void)FdBool(P);
    else if (FdIs(n, u"Font.Name")) { TQELLinuxTextFont f = C->GetFont(); f.Name = FdStr(P); C->SetFont(f); }
    else if (FdIs(n, u"Font.Size")) { TQELLinuxTextFont f = C->GetFont(); f.Size = FdInt(P); f.Height = 0; C->SetFont(f); }
    else if (FdIs(n, u"Font.Height")) { TQELLinuxTextFont f = C->GetFont(); f.Height = FdInt(P); C->SetFont(f); }
    else if (FdIs(n, u"Font.Color")) { TQELLinuxTextFont f = C->GetFont(); f.Color = uint32_t(FdInt(P)) & 0xFFFFFF; C->SetFont(f); }
    else if (FdIs(n, u"Font.Style")) {
      // A single style needs its brackets too: a bare fsBold is parsed as an identifier and
      // rejected here.
      if (P.Value.Kind != TQELFormValue::TKind::List) FdFail(P.Line, u"Font.Style: a set [fsBold, ...] was expected");
      TQELLinuxTextFont f = C->GetFont();
      // The list is the complete set, so styles left out are switched off: [] clears the four
      // flags and [fsBold] leaves bold alone on.
      f.Bold = f.Italic = f.Underline = f.StrikeOut = false;
      for (const std::u16string& s : P.Value.Items) {
        if (FdIs(s, u"fsBold")) f.Bold = true;
        else if (FdIs(s, u"fsItalic")) f.Italic = true;
        else if (FdIs(s, u"fsUnderline")) f.Underline = true;
        else if (FdIs(s, u"fsStrikeOut")) f.StrikeOut = true;
        else FdFail(P.Line, u"Font.Style: unknown style " + s);
      }
      C->SetFont(f);
    }
    else if (FdIs(n, u"PopupMenu")) LinkTo<TPopupMenu>(P, [C](TPopupMenu* M) { C->SetPopupMenu(M); });
    else if (FdIs(n, u"OnClick")) C->OnClick = Handler(P);
    else if (FdIs(n, u"OnDblClick")) C->OnDblClick = Handler(P);
    else if (FdIs(n, u"OnEnter")) C->OnEnter = Handler(P);
    else if (FdIs(n, u"OnExit")) C->OnExit = Handler(P);
    else if (FdIs(n, u"OnResize")) C->OnResize = Handler(P);
    else if (FdIs(n, u"OnPaint")) C->OnPaint = Handler(P);
    else if (FdIs(n, u"OnMouseLeave")) C->OnMouseLeave = Handler(P);
    else return false;
    return true;
  }

  // Chooses by the component's class first and by name second, because one name can mean different
  // things: Position is a placement for a form and a number for a scroll bar. The blocks for
  // control classes let an unmatched name fall through to TrySetControl, which knows the shared
  // ones. A result of false sends the property on to the hook.
  bool TrySetProperty(TComponent* C, const TFdProp& P)
  {
    const std::u16string& n = P.Name;
    if (auto* f = dynamic_cast<TForm*>(C)) {
      // Enum values are clamped before the cast, so a number outside the range lands on the
      // nearest end: BorderStyle = 9 becomes 5. The enum properties further down follow the same
      // pattern.
      if (FdIs(n, u"BorderStyle")) { f->SetBorderStyle(TFormBorderStyle(std::clamp(FdInt(P), 0, 5))); return true; }
      if (FdIs(n, u"Position")) { f->SetPosition(TPosition(std::clamp(FdInt(P), 0, 4))); return true; }
      if (FdIs(n, u"KeyPreview")) { f->SetKeyPreview(FdBool(P)); return true; }
      if (FdIs(n, u"ActiveControl")) { LinkTo<TQELLinuxControl>(P, [f](TQELLinuxControl* X) { f->SetActiveControl(X); }); return true; }
      if (FdIs(n, u"Menu")) { LinkTo<TMainMenu>(P, [f](TMainMenu* X) { f->SetMenu(X); }); return true; }
      if (FdIs(n, u"OnShow")) { f->OnShow = Handler(P); return true; }
      if (FdIs(n, u"OnHide")) { f->OnHide = Handler(P); return true; }
      if (FdIs(n, u"OnCreate")) { f->OnCreate = Handler(P); return true; }
      if (FdIs(n, u"OnActivate")) { f->OnActivate = Handler(P); return true; }
    }
    if (auto* l = dynamic_cast<TLabel*>(C)) {
      if (FdIs(n, u"Alignment")) { l->SetAlignment(TAlignment(std::clamp(FdInt(P), 0, 2))); return true; }
      if (FdIs(n, u"Layout")) { l->SetLayout(TTextLayout(std::clamp(FdInt(P), 0, 2))); return true; }
      if (FdIs(n, u"WordWrap")) { l->SetWordWrap(FdBool(P)); return true; }
      if (FdIs(n, u"AutoSize")) { l->SetAutoSize(FdBool(P)); return true; }
      if (FdIs(n, u"Transparent")) { l->SetTransparent(FdBool(P)); return true; }
      if (FdIs(n, u"FocusControl")) { LinkTo<TQELLinuxControl>(P, [l](TQELLinuxControl* X) { l->SetFocusControl(X); }); return true; }
    }
    if (auto* b = dynamic_cast<TButton*>(C)) {
      if (FdIs(n, u"ModalResult")) { b->SetModalResult(FdInt(P)); return true; }
      if (FdIs(n, u"Default")) { b->SetDefault(FdBool(P)); return true; }
      if (FdIs(n, u"Cancel")) { b->SetCancel(FdBool(P)); return true; }
    }
    if (auto* cb = dynamic_cast<TCheckBox*>(C)) {
      if (FdIs(n, u"Checked")) { cb->SetChecked(FdBool(P)); return true; }
      if (FdIs(n, u"State")) { cb->SetState(TCheckBoxState(std::clamp(FdInt(P), 0, 2))); return true; }
      if (FdIs(n, u"AllowGrayed")) { cb->SetAllowGrayed(FdBool(P)); return true; }
    }
    if (auto* rb = dynamic_cast<TRadioButton*>(C))
      if (FdIs(n, u"Checked")) { rb->SetChecked(FdBool(P)); return true; }
    if (auto* co = dynamic_cast<TComboBox*>(C)) {
      // Clearing first makes the given list replace the old contents instead of extending them.
      if (FdIs(n, u"Items")) { co->GetItems().Clear(); for (auto& s : FdList(P)) co->GetItems().Add(s); return true; }
      if (FdIs(n, u"ItemIndex")) { co->SetItemIndex(FdInt(P)); return true; }
      if (FdIs(n, u"Style")) { co->SetStyle(TComboBoxStyle(std::clamp(FdInt(P), 0, 4))); return true; }
      if (FdIs(n, u"DropDownCount")) { co->SetDropDownCount(FdInt(P)); return true; }
      if (FdIs(n, u"OnSelect")) { co->OnSelect = Handler(P); return true; }
      if (FdIs(n, u"OnDropDown")) { co->OnDropDown = Handler(P); return true; }
      if (FdIs(n, u"OnCloseUp")) { co->OnCloseUp = Handler(P); return true; }
    }
    if (auto* m = dynamic_cast<TMemo*>(C)) {
      if (FdIs(n, u"Lines")) { m->GetLines().Clear(); for (auto& s : FdList(P)) m->GetLines().Add(s); return true; }
      if (FdIs(n, u"WordWrap")) { m->SetWordWrap(FdBool(P)); return true; }
      if (FdIs(n, u"WantReturns")) { m->SetWantReturns(FdBool(P)); return true; }
      if (FdIs(n, u"WantTabs")) { m->SetWantTabs(FdBool(P)); return true; }
      if (FdIs(n, u"ScrollBars")) { (void)FdLinkName(P); return true; }
    }
    if (auto* e = dynamic_cast<TEdit*>(C)) {
      if (FdIs(n, u"PasswordChar")) {
        // Accepts a number or a string, of which the first character counts: 42, '*' and #42 all
        // give an asterisk. An empty string gives 0.
        if (P.Value.Kind == TQELFormValue::TKind::Integer) e->SetPasswordChar(char16_t(P.Value.Int));
        else { const std::u16string s = FdStr(P); e->SetPasswordChar(s.empty() ? 0 : s[0]); }
        return true;
      }
      if (FdIs(n, u"MaxLength")) { e->SetMaxLength(FdInt(P)); return true; }
      if (FdIs(n, u"ReadOnly")) { e->SetReadOnly(FdBool(P)); return true; }
      if (FdIs(n, u"OnChange")) { e->OnChange = Handler(P); return true; }
    }
    if (auto* lb = dynamic_cast<TListBox*>(C)) {
      if (FdIs(n, u"Items")) { lb->GetItems().Clear(); for (auto& s : FdList(P)) lb->GetItems().Add(s); return true; }
      if (FdIs(n, u"ItemIndex")) { lb->SetItemIndex(FdInt(P)); return true; }
      if (FdIs(n, u"ItemHeight")) { lb->SetItemHeight(FdInt(P)); return true; }
      if (FdIs(n, u"MultiSelect")) { lb->SetMultiSelect(FdBool(P)); return true; }
      if (FdIs(n, u"Style")) { lb->SetStyle(TListBoxStyle(std::clamp(FdInt(P), 0, 2))); return true; }
    }
    if (auto* pn = dynamic_cast<TPanel*>(C)) {
      if (FdIs(n, u"BevelOuter")) { pn->SetBevelOuter(TBevelCut(std::clamp(FdInt(P), 0, 3))); return true; }
      if (FdIs(n, u"BevelInner")) { pn->SetBevelInner(TBevelCut(std::clamp(FdInt(P), 0, 3))); return true; }
    }
    if (auto* sb = dynamic_cast<TQELLinuxScrollBar*>(C)) {
      if (FdIs(n, u"Kind")) {
        if (auto* s2 = dynamic_cast<TScrollBar*>(C)) s2->SetKindValue(TScrollBarKind(std::clamp(FdInt(P), 0, 1)));
        return true;
      }
      if (FdIs(n, u"Min")) { sb->SetMin(FdInt(P)); return true; }
      if (FdIs(n, u"Max")) { sb->SetMax(FdInt(P)); return true; }
      if (FdIs(n, u"Position")) { sb->SetPosition(FdInt(P)); return true; }
      if (FdIs(n, u"SmallChange")) { sb->SetSmallChange(FdInt(P)); return true; }
      if (FdIs(n, u"LargeChange")) { sb->SetLargeChange(FdInt(P)); return true; }
      if (FdIs(n, u"PageSize")) { sb->SetPageSize(FdInt(P)); return true; }
    }
    if (auto* ud = dynamic_cast<TUpDown*>(C)) {
      if (FdIs(n, u"Min")) { ud->SetMin(FdInt(P)); return true; }
      if (FdIs(n, u"Max")) { ud->SetMax(FdInt(P)); return true; }
      if (FdIs(n, u"Position")) { ud->SetPosition(FdInt(P)); return true; }
      if (FdIs(n, u"Increment")) { ud->SetIncrement(FdInt(P)); return true; }
      if (FdIs(n, u"Wrap")) { ud->SetWrap(FdBool(P)); return true; }
      if (FdIs(n, u"Associate")) { LinkTo<TQELLinuxControl>(P, [ud](TQELLinuxControl* X) { ud->SetAssociate(X); }); return true; }
    }
    if (auto* pc = dynamic_cast<TPageControl*>(C)) {
      if (FdIs(n, u"ActivePage")) { LinkTo<TTabSheet>(P, [pc](TTabSheet* X) { pc->SetActivePage(X); }); return true; }
      if (FdIs(n, u"OnChange")) { pc->OnChange = Handler(P); return true; }
    }
    if (auto* ts = dynamic_cast<TTabSheet*>(C))
      if (FdIs(n, u"TabVisible")) { ts->SetTabVisible(FdBool(P)); return true; }
    if (auto* tv = dynamic_cast<TTreeView*>(C))
      if (FdIs(n, u"Indent")) { tv->SetIndent(FdInt(P)); return true; }
    // A control gets its final answer here, so the blocks below deal with components that are not
    // controls. A new block for a control class has to go above this line.
    if (auto* ctl = dynamic_cast<TQELLinuxControl*>(C)) return TrySetControl(ctl, P);

    if (auto* mi = dynamic_cast<TMenuItem*>(C)) {
      // GroupIndex is clamped to 0..255 before the narrowing cast, so 300 gives 255; the cast
      // alone would give 44.
      if (FdIs(n, u"Caption")) mi->SetCaption(FdStr(P));
      else if (FdIs(n, u"Checked")) mi->SetChecked(FdBool(P));
      else if (FdIs(n, u"Enabled")) mi->SetEnabled(FdBool(P));
      else if (FdIs(n, u"Visible")) mi->SetVisible(FdBool(P));
      else if (FdIs(n, u"RadioItem")) mi->SetRadioItem(FdBool(P));
      else if (FdIs(n, u"AutoCheck")) mi->SetAutoCheck(FdBool(P));
      else if (FdIs(n, u"GroupIndex")) mi->SetGroupIndex(uint8_t(std::clamp(FdInt(P), 0, 255)));
      else if (FdIs(n, u"Default")) mi->SetDefault(FdBool(P));
      else if (FdIs(n, u"ImageIndex")) mi->SetImageIndex(FdInt(P));
      else if (FdIs(n, u"ShortCut")) mi->SetShortCut(TShortCut(FdInt(P)));
      else if (FdIs(n, u"Hint")) mi->SetHint(FdStr(P));
      else if (FdIs(n, u"Tag")) mi->SetTag(FdInt(P));
      else if (FdIs(n, u"Action")) LinkTo<TAction>(P, [mi](TAction* X) { mi->SetAction(X); });
      else if (FdIs(n, u"OnClick")) mi->OnClick = Handler(P);
      else return false;
      return true;
    }
    if (auto* menu = dynamic_cast<TMenu*>(C)) {
      // Images applies to a TMenu of either kind, while AutoPopup and OnPopup need the narrower
      // cast to TPopupMenu.
      if (FdIs(n, u"Images")) { LinkTo<TImageList>(P, [menu](TImageList* X) { menu->SetImages(X); }); return true; }
      if (auto* pm = dynamic_cast<TPopupMenu*>(C)) {
        if (FdIs(n, u"AutoPopup")) { pm->SetAutoPopup(FdBool(P)); return true; }
        if (FdIs(n, u"OnPopup")) { pm->OnPopup = Handler(P); return true; }
      }
      return false;
    }
    if (auto* il = dynamic_cast<TImageList*>(C)) {
      if (FdIs(n, u"Width")) { il->SetWidth(FdInt(P)); return true; }
      if (FdIs(n, u"Height")) { il->SetHeight(FdInt(P)); return true; }
      return false;
    }
    // Neither this block nor the one for print dialogs returns false at its end: an unmatched name
    // goes on to the TCommonDialog test, where Title is handled.
    if (auto* od = dynamic_cast<TOpenDialog*>(C)) {
      if (FdIs(n, u"Filter")) { od->SetFilter(FdStr(P)); return true; }
      if (FdIs(n, u"FilterIndex")) { od->SetFilterIndex(FdInt(P)); return true; }
      if (FdIs(n, u"DefaultExt")) { od->SetDefaultExt(FdStr(P)); return true; }
      if (FdIs(n, u"InitialDir")) { od->SetInitialDir(FdStr(P)); return true; }
      if (FdIs(n, u"FileName")) { od->SetFileName(FdStr(P)); return true; }
    }
    if (auto* pd = dynamic_cast<TPrintDialog*>(C)) {
      if (FdIs(n, u"Copies")) { pd->SetCopies(FdInt(P)); return true; }
      if (FdIs(n, u"MinPage")) { pd->SetMinPage(FdInt(P)); return true; }
      if (FdIs(n, u"MaxPage")) { pd->SetMaxPage(FdInt(P)); return true; }
      if (FdIs(n, u"FromPage")) { pd->SetFromPage(FdInt(P)); return true; }
      if (FdIs(n, u"ToPage")) { pd->SetToPage(FdInt(P)); return true; }
      if (FdIs(n, u"PrintRange")) { pd->SetPrintRange(TPrintRange(std::clamp(FdInt(P), 0, 2))); return true; }
    }
    if (auto* cd = dynamic_cast<TCommonDialog*>(C)) {
      if (FdIs(n, u"Title")) { cd->SetTitle(FdStr(P)); return true; }
      return false;
    }
    if (auto* al = dynamic_cast<TActionList*>(C)) {
      if (FdIs(n, u"Images")) { LinkTo<TImageList>(P, [al](TImageList* X) { al->SetImages(X); }); return true; }
      return false;
    }
    if (auto* a = dynamic_cast<TAction*>(C)) {
      if (FdIs(n, u"Caption")) a->SetCaption(FdStr(P));
      else if (FdIs(n, u"Hint")) a->SetHint(FdStr(P));
      else if (FdIs(n, u"Category")) a->SetCategory(FdStr(P));
      else if (FdIs(n, u"Checked")) a->SetChecked(FdBool(P));
      else if (FdIs(n, u"Enabled")) a->SetEnabled(FdBool(P));
      else if (FdIs(n, u"Visible")) a->SetVisible(FdBool(P));
      else if (FdIs(n, u"ImageIndex")) a->SetImageIndex(FdInt(P));
      else if (FdIs(n, u"ShortCut")) a->SetShortCut(TShortCut(FdInt(P)));
      else if (FdIs(n, u"GroupIndex")) a->SetGroupIndex(FdInt(P));
      else if (FdIs(n, u"AutoCheck")) a->SetAutoCheck(FdBool(P));
      else if (FdIs(n, u"Tag")) a->SetTag(FdInt(P));
      else if (FdIs(n, u"OnExecute")) a->OnExecute = Handler(P);
      else if (FdIs(n, u"OnUpdate")) a->OnUpdate = Handler(P);
      else return false;
      return true;
    }
    // The component's class is not known here, which still leaves the hook in SetProperty to
    // accept the property.
    return false;
  }

  TForm& FForm;
  const TQELFormReadOptions& FOptions;
  // Receives class names and links while Apply runs; Build closes it with Finish.
  TFormBuilder FBuilder;
};

}  // namespace

// Registers the toolkit classes under the names a description uses. The work is done on the first
// call and later calls return at once, so QELReadFormDescription can call it each time.
void QELRegisterToolkitClasses()
{
  static bool done = false;
  if (done) return;
  done = true;
  std::vector<TComponentClassEntry> classes;
  // A name that is already registered is left alone, so a class the program registered earlier as,
  // say, TButton stays in force.
  auto add = [&](TComponentClassEntry AEntry) {
    if (!FindComponentClass(AEntry.ClassName)) classes.push_back(std::move(AEntry));
  };
  add(ComponentClass<TLabel>(u"TLabel"));
  add(ComponentClass<TButton>(u"TButton"));
  add(ComponentClass<TCheckBox>(u"TCheckBox"));
  add(ComponentClass<TRadioButton>(u"TRadioButton"));
  add(ComponentClass<TEdit>(u"TEdit"));
  add(ComponentClass<TMemo>(u"TMemo"));
  add(ComponentClass<TComboBox>(u"TComboBox"));
  add(ComponentClass<TListBox>(u"TListBox"));
  add(ComponentClass<TPanel>(u"TPanel"));
  add(ComponentClass<TGroupBox>(u"TGroupBox"));
  add(ComponentClass<TScrollBar>(u"TScrollBar"));
  add(ComponentClass<TUpDown>(u"TUpDown"));
  add(ComponentClass<TPageControl>(u"TPageControl"));
  add(ComponentClass<TTabSheet>(u"TTabSheet"));
  add(ComponentClass<TTreeView>(u"TTreeView"));
  add(ComponentClass<TMainMenu>(u"TMainMenu"));
  add(ComponentClass<TPopupMenu>(u"TPopupMenu"));
  add(ComponentClass<TMenuItem>(u"TMenuItem"));
  add(ComponentClass<TImageList>(u"TImageList"));
  add(ComponentClass<TOpenDialog>(u"TOpenDialog"));
  add(ComponentClass<TSaveDialog>(u"TSaveDialog"));
  add(ComponentClass<TPrintDialog>(u"TPrintDialog"));
  add(ComponentClass<TPrinterSetupDialog>(u"TPrinterSetupDialog"));
  add(ComponentClass<TActionList>(u"TActionList"));
  add(ComponentClass<TAction>(u"TAction"));
  // The collected entries go out in one call, which is left out when the names were all taken.
  if (!classes.empty()) RegisterComponents(u"Standard", classes);
}

// Parsing finishes before the form is touched, so a syntax error leaves AForm as it was. An error
// while building is different: this function does not undo the properties set and components added
// up to then.
void QELReadFormDescription(TForm& AForm, const std::u16string& AText, const TQELFormReadOptions& AOptions)
{
  if (AText.size() > kFdMaxText) throw EQELFormDescriptionError(u"Form description too large");
  QELRegisterToolkitClasses();
  TFdParser parser(AText);
  std::unique_ptr<TFdObject> root = parser.ParseRoot();
  try {
    TFdBuilder builder(AForm, AOptions);
    builder.Build(*root);
  } catch (...) {
    // Takes the form and the components it holds out of the loading state, so that a build broken
    // off halfway does not leave them marked as loading. The error then goes on to the caller
    // unchanged.
    AForm.SetLoading(false);
    for (int32_t i = 0; i < AForm.ComponentCount(); ++i) AForm.GetComponents(i)->SetLoading(false);
    throw;
  }
}

// Translates a colour name into a number with red in the lowest byte: clRed is 0x0000FF and clBlue
// 0xFF0000. For an unknown name it returns false and leaves AColor unchanged, which lets FdInt go
// on to its other table.
bool QELColorByName(const std::u16string& AName, uint32_t& AColor)
{
  // The colours named after interface parts, such as clBtnFace, are fixed values here and do not
  // follow the desktop theme. Names may share a value, as clWhite and clWindow do, since the
  // search goes by name.
  static const std::pair<const char16_t*, uint32_t> kColors[] = {
      {u"clBlack", 0x000000},     {u"clMaroon", 0x000080},      {u"clGreen", 0x008000},
      {u"clOlive", 0x008080},     {u"clNavy", 0x800000},        {u"clPurple", 0x800080},
      {u"clTeal", 0x808000},      {u"clGray", 0x808080},        {u"clSilver", 0xC0C0C0},
      {u"clRed", 0x0000FF},       {u"clLime", 0x00FF00},        {u"clYellow", 0x00FFFF},
      {u"clBlue", 0xFF0000},      {u"clFuchsia", 0xFF00FF},     {u"clAqua", 0xFFFF00},
      {u"clWhite", 0xFFFFFF},     {u"clBtnFace", 0xF0F0F0},     {u"clWindow", 0xFFFFFF},
      {u"clWindowText", 0x000000}, {u"clHighlight", 0xD77800},  {u"clHighlightText", 0xFFFFFF},
      {u"clGrayText", 0x6D6D6D},  {u"clBtnText", 0x000000},     {u"clBtnShadow", 0xA0A0A0},
      {u"clBtnHighlight", 0xFFFFFF}, {u"clInfoBk", 0xE1FFFF},
  };
  for (const auto& [name, color] : kColors)
    if (CompareText(AName, name) == 0) {
      AColor = color;
      return true;
    }
  return false;
}
