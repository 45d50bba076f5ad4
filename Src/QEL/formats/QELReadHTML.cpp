/*
 * Reads an HTML page into the paragraphs, runs, tables, pictures and lists of an editor document.
 * DoLoad strips raw script text, builds the node tree and reads the style sheets before BeginBODY
 * walks the tree, since the walk looks its selectors up in them. A handler brackets its element
 * with PushProps and PopProps; between them DoCSS changes the formatting in force, and text passes
 * through FCurrText to AddCharRun. FAddParaOnCR (the next content opens a paragraph) and
 * FPendingSpace (a blank is owed) carry the state of the line between handlers. DestParas picks
 * the target: the innermost open table's last cell, else FParas.
 */
#include "QEL/formats/QELReadHTML.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/StringList.h"
#include "QEL/document/QELDocumentHelpers.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/docx/QELDocxManager.h"
#include "QEL/formats/QELHtmlDOM.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/xml/xpgQELPUtils.h"

namespace {

// The bounds DoTD holds a cell's spans to: a colspan of 5000 is read as 1000. PostProcessTABLE
// cuts a row span further, to the rows the table really has.
constexpr int32_t kRhMaxColSpan = 1000;
constexpr int32_t kRhMaxRowSpan = 65534;
// Column bookkeeping of one table never grows past this many columns.
constexpr int32_t kRhMaxColumns = 65536;

// Folds the ASCII letters alone ("A" plus 32 is "a"); a letter such as "É" stays as it is, so
// names compare the same under any locale.
char16_t RhLowerC(char16_t C) { return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C; }

std::u16string RhLower(std::u16string_view S)
{
  std::u16string r(S);
  for (char16_t& c : r) c = RhLowerC(c);
  return r;
}

bool RhEqNoCase(std::u16string_view A, std::u16string_view B)
{
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (RhLowerC(A[i]) != RhLowerC(B[i])) return false;
  return true;
}

// Cuts everything up to U+0020 at both ends, control characters included; a no-break space stays.
// Text of blanks alone gives an empty string, as the second loop stops where the first one ended.
std::u16string RhTrim(std::u16string_view S)
{
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  return std::u16string(S.substr(b, e - b));
}

// The words between blanks, without empty ones: " a  b " gives "a" and "b", and blank text gives
// an empty list. Class and id attributes are taken apart with it.
std::vector<std::u16string> RhSplitSpaces(std::u16string_view S)
{
  std::vector<std::u16string> r;
  size_t i = 0;
  while (i < S.size()) {
    while (i < S.size() && S[i] <= u' ') ++i;
    size_t j = i;
    while (j < S.size() && S[j] > u' ') ++j;
    if (j > i) r.emplace_back(S.substr(i, j - i));
    i = j;
  }
  return r;
}

// The value of a declaration of an inline style (its name without regard
// to case) as written; false when the style has none.
bool RhMsoStyle(const std::u16string& AStyle, std::u16string_view AName, std::u16string& AValue)
{
  // A style shorter than the name cannot hold it, which also settles the common case of an element
  // without a style attribute.
  if (AStyle.size() < AName.size()) return false;
  size_t start = 0;
  while (start < AStyle.size()) {
    size_t semi = AStyle.find(u';', start);
    // The last declaration may stand without its ";" and then runs to the end of the style.
    // Setting start past the end afterwards ends the loop.
    if (semi == std::u16string::npos) semi = AStyle.size();
    const std::u16string_view decl(AStyle.data() + start, semi - start);
    const size_t colon = decl.find(u':');
    // The first declaration of that name decides. In "color:red; mso-spacerun: yes" the second
    // piece splits at its colon into the trimmed name and the value "yes".
    if (colon != std::u16string_view::npos && RhEqNoCase(RhTrim(decl.substr(0, colon)), AName)) {
      AValue = RhTrim(decl.substr(colon + 1));
      return true;
    }
    start = semi + 1;
  }
  return false;
}

// Elements that belong to a page's head wherever they stand.
bool RhIsHeadElement(int32_t ATag)
{
  return ATag == zotBASE || ATag == zotLINK || ATag == zotMETA || ATag == zotSTYLE || ATag == zotTITLE ||
         ATag == zotSCRIPT;
}

// Line ends are not counted here. Code that wants them as white space tests for them beside this
// call, as RhIsBlank does.
bool RhIsWs(char16_t C) { return C == u'\t' || C == u'\f' || C == u' '; }

// Elements of sectioning content, and the other blocks the tag table has
// no id for, by name.
bool RhIsSectioningName(std::u16string_view AName)
{
  return AName == u"article" || AName == u"aside" || AName == u"nav" || AName == u"section" || AName == u"main";
}

bool RhIsBlockName(std::u16string_view AName)
{
  static constexpr std::u16string_view kNames[] = {u"details", u"dialog",  u"figcaption", u"figure",   u"hgroup",
                                                   u"summary", u"search",  u"listing",    u"xmp",      u"plaintext",
                                                   u"address", u"optgroup"};
  if (RhIsSectioningName(AName)) return true;
  for (std::u16string_view n : kNames)
    if (n == AName) return true;
  return false;
}

// Elements a browser shows as blocks: their start and end break the line.
// Tables and their parts are containers of their own and not counted here.
bool RhIsBlockNode(const TXpgHtmlDOMNode* ANode)
{
  if (ANode->IsText()) return false;
  switch (ANode->FHtmlTag) {
    case zotADDRESS:
    case zotBLOCKQUOTE:
    case zotCENTER:
    case zotDD:
    case zotDIR:
    case zotDIV:
    case zotDL:
    case zotDT:
    case zotFIELDSET:
    case zotFOOTER:
    case zotFORM:
    case zotH1:
    case zotH2:
    case zotH3:
    case zotH4:
    case zotH5:
    case zotH6:
    case zotHEADER:
    case zotLEGEND:
    case zotLI:
    case zotMENU:
    case zotOL:
    case zotOPTION:
    case zotP:
    case zotPRE:
    case zotUL: return true;
    // 255 stands for an element the tag table has no id for, so that its name has to decide. Names
    // are compared in lower case as they stand.
    case 255: return RhIsBlockName(ANode->FQName);
    default: return false;
  }
}

// Elements whose content a browser never shows: a title in the body or in
// a picture, the source annotations of a formula, templates, the options of
// a data list, and what a browser shows only to those without frames or
// plug-ins.
bool RhIsNeverShown(const TXpgHtmlDOMNode* ANode)
{
  if (ANode->FHtmlTag == zotTITLE || ANode->FHtmlTag == zotNOFRAMES) return true;
  if (ANode->FHtmlTag != 255) return false;
  const std::u16string& n = ANode->FQName;
  if (n == u"template" || n == u"annotation" || n == u"annotation-xml" || n == u"datalist" || n == u"noembed")
    return true;
  // A description or metadata of a picture drawn in the page.
  if (n == u"desc" || n == u"metadata")
    for (const TXpgHtmlDOMNode* p = ANode->Parent(); p; p = p->Parent())
      if (p->FQName == u"svg") return true;
  return false;
}

// Elements a browser shows apart from the words around them though they
// stand in a line: a picture drawn in the page, a formula and the tokens of
// its presentation. A blank stands on each side.
bool RhIsSpacedApart(const TXpgHtmlDOMNode* ANode)
{
  if (ANode->FHtmlTag != 255) return false;
  static constexpr std::u16string_view kNames[] = {u"svg", u"math", u"mi", u"mn", u"mo", u"ms", u"mtext"};
  for (std::u16string_view n : kNames)
    if (ANode->FQName == n) return true;
  return false;
}

// A display value given as text ("flex", "grid"): true when it is one of
// ANames.
bool RhDisplayIs(const TZoCSSPropValue* AValue, std::initializer_list<std::u16string_view> ANames)
{
  // A display comes either as an integer with a keyword id or as text; only text is looked at
  // here. A missing value answers false, so the caller need not test for it.
  if (!AValue || AValue->ValType != acvtString) return false;
  const std::u16string v = RhLower(RhTrim(AValue->ValStr));
  for (std::u16string_view n : ANames)
    if (v == n) return true;
  return false;
}

// Displays that make an element a block: its start and end break the line
// as a block element's do.
bool RhIsBlockDisplay(const TZoCSSPropValue* AValue)
{
  // AValue must not be null here, since its type is read at once. Displays with a keyword id are
  // judged by that id, the others by their text.
  if (AValue->ValType == acvtInteger)
    return AValue->ValUnit == zocvBLOCK || AValue->ValUnit == zocvLIST_ITEM || AValue->ValUnit == zocvTABLE ||
           AValue->ValUnit == zocvTABLE_CAPTION;
  return RhDisplayIs(AValue, {u"flex", u"grid", u"flow-root", u"block flow", u"block flex", u"block grid"});
}

// Displays whose element children are each a block (a flex or grid
// container's items).
bool RhIsItemsDisplay(const TZoCSSPropValue* AValue)
{
  return RhDisplayIs(AValue, {u"flex", u"grid", u"inline-flex", u"inline-grid", u"block flex", u"block grid",
                              u"inline flex", u"inline grid"});
}

// Elements a CSS display may make a block: not those that are blocks by
// name, the parts of a table, or elements of no content of their own.
bool RhTakesCssBlock(const TXpgHtmlDOMNode* ANode)
{
  if (ANode->IsText() || RhIsBlockNode(ANode)) return false;
  switch (ANode->FHtmlTag) {
    case zotBODY:
    case zotHTML:
    case zotTABLE:
    case zotTBODY:
    case zotTHEAD:
    case zotTFOOT:
    case zotTR:
    case zotTD:
    case zotTH:
    case zotCAPTION:
    case zotBR:
    case zotHR:
    case zotIMG:
    case zotINPUT: return false;
    default: return true;
  }
}

// The height in points the content of ANode takes at AWidth points, as
// estimated from its text: twelve-point lines of 14 points, a character half
// an em wide (a heading's twice), each block, row and rule starting a line
// and each line break ending one.
double RhEstimateHeight(const TXpgHtmlDOMNode* ANode, double AWidth)
{
  // A character is taken as 6 points wide, so a width of 468 points holds 78 characters a line.
  // The lower bound of 1 keeps a tiny or zero width from dividing by zero.
  const double perLine = std::max(1.0, AWidth / 6.0);
  double lines = 0, cur = 0;
  int32_t headings = 0;
  // Closes the line being counted, rounding up: 79 characters at 78 a line are 2 lines. With
  // nothing counted it adds 0, so blocks nested directly in one another add no empty lines.
  auto flush = [&]() {
    lines += std::ceil(cur / perLine);
    cur = 0;
  };
  // Counts a run of white space as one character and leading white space as none, about as the
  // text will be collapsed later. Inside a heading a character counts double.
  auto count = [&](const std::u16string& AText) {
    bool blank = true;
    for (char16_t c : AText) {
      const bool ws = c <= u' ';
      if (!ws || !blank) cur += headings > 0 ? 2 : 1;
      blank = ws;
    }
  };
  auto breaks = [](const TXpgHtmlDOMNode* N) {
    return RhIsBlockNode(N) || N->FHtmlTag == zotTR || N->FHtmlTag == zotTABLE || N->FHtmlTag == zotCAPTION;
  };
  // One node of the walk: Next is -1 until the node is entered, then the index of the child to
  // visit next. The walk keeps its own stack, so the depth of the page costs no call depth here.
  struct TAt {
    const TXpgHtmlDOMNode* Node;
    int32_t Next;
  };
  std::vector<TAt> stack{{ANode, -1}};
  while (!stack.empty()) {
    TAt& at = stack.back();
    const TXpgHtmlDOMNode* n = at.Node;
    if (at.Next < 0) {
      at.Next = 0;
      if (n->IsText()) {
        count(n->FContent);
        stack.pop_back();
        continue;
      }
      if (RhIsNeverShown(n) || n->FHtmlTag == zotSCRIPT || n->FHtmlTag == zotSTYLE || n->FHtmlTag == zotHEAD) {
        stack.pop_back();
        continue;
      }
      if (n->FHtmlTag >= zotH1 && n->FHtmlTag <= zotH6) ++headings;
      if (n->FHtmlTag == zotBR || n->FHtmlTag == zotHR) {
        // A break after text ends that text's lines; a break on an empty line is a line of its
        // own. "a<br><br>b" therefore counts 3 lines: one for "a", one empty and one for "b".
        lines += cur > 0 ? std::ceil(cur / perLine) : 1;
        cur = 0;
      } else if (breaks(n)) {
        flush();
      }
      if (n->FHtmlTag == zotIMG) count(n->Attr(u"alt"));
      // An element's FContent is the text that stands before its first child, so it is counted on
      // entering, ahead of the children.
      count(n->FContent);
      continue;
    }
    if (at.Next < n->Count()) {
      // The child is fetched and Next moved on before the push: push_back may move the stack's
      // storage, after which the reference "at" no longer holds.
      const TXpgHtmlDOMNode* child = n->GetItems(at.Next++);
      stack.push_back({child, -1});
      continue;
    }
    if (breaks(n)) flush();
    // Undoes the count made on entering. A node popped early (text, or one that shows nothing) has
    // not reached that count, so the two stay in balance.
    if (n->FHtmlTag >= zotH1 && n->FHtmlTag <= zotH6) --headings;
    stack.pop_back();
  }
  flush();
  return lines * 14.0;
}

// True for empty text too. Callers use it to tell text that may be dropped at a line's start from
// text that needs a run.
bool RhIsBlank(std::u16string_view S)
{
  for (char16_t c : S)
    if (!RhIsWs(c) && c != u'\r' && c != u'\n') return false;
  return true;
}

// Control characters other than the white space ones carry no text of a
// page: they are dropped, written or referenced. Pages written by
// LibreOffice carry raw 0x04/0x05 around content controls, which its own
// reading drops as well.
bool RhIsControl(char16_t C)
{
  return (C < 0x20 && C != u'\t' && C != u'\n' && C != u'\r' && C != u'\f') || C == 0x7F;
}

void RhDropControls(std::u16string& S)
{
  S.erase(std::remove_if(S.begin(), S.end(), RhIsControl), S.end());
}

// A leading integer ("12px" gives 12); false when there is no digit.
bool RhLeadingInt(std::u16string_view S, int64_t& AValue)
{
  size_t i = 0;
  while (i < S.size() && S[i] <= u' ') ++i;
  bool neg = false;
  if (i < S.size() && (S[i] == u'+' || S[i] == u'-')) neg = S[i++] == u'-';
  const size_t d0 = i;
  // The number stops growing at 2 to the 40th, so a digit string of any length cannot overflow.
  // AValue is written only on success; callers set their default first and rely on it staying.
  int64_t v = 0;
  while (i < S.size() && S[i] >= u'0' && S[i] <= u'9') {
    v = std::min<int64_t>(v * 10 + (S[i] - u'0'), int64_t(1) << 40);
    ++i;
  }
  if (i == d0) return false;
  AValue = neg ? -v : v;
  return true;
}

// A leading decimal number; false when there is none.
bool RhLeadingFloat(std::u16string_view S, double& AValue)
{
  std::string a;
  size_t i = 0;
  while (i < S.size() && S[i] <= u' ') ++i;
  // Collects at most 40 characters, a sign only in first place. An exponent is not read: "1e5"
  // gives 1. For "1.2.3" strtod stops at the second point and gives 1.2; a lone "." or "-" gives
  // false.
  while (i < S.size() && a.size() < 40 &&
         ((S[i] >= u'0' && S[i] <= u'9') || S[i] == u'.' || ((S[i] == u'-' || S[i] == u'+') && a.empty())))
    a.push_back(char(S[i++]));
  if (a.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(a.c_str(), &end);
  if (end == a.c_str() || !std::isfinite(v)) return false;
  AValue = v;
  return true;
}

void RhAppendCodePoint(std::u16string& S, uint32_t C)
{
  if (C > 0xFFFF) {
    // A character above U+FFFF is split into two halves of ten bits. U+1F600 less 0x10000 is
    // 0xF600, which gives 0xD83D and 0xDE00. The caller has already ruled out numbers beyond
    // 0x10FFFF.
    C -= 0x10000;
    S.push_back(char16_t(0xD800 + (C >> 10)));
    S.push_back(char16_t(0xDC00 + (C & 0x3FF)));
  } else {
    S.push_back(char16_t(C));
  }
}

// Character references decoded left to right. A number gives its character
// (a surrogate pair above U+FFFF; an unreadable one "_"); a known name its
// character; an unknown reference stays as written and decoding goes on; a
// control character's number gives nothing.
std::u16string RhDecodeReferences(const std::u16string& S)
{
  if (S.find(u'&') == std::u16string::npos) return S;
  std::u16string r;
  r.reserve(S.size());
  // The text is passed once and what a reference gave is not looked at again: "&amp;lt;" becomes
  // "&lt;" and not "<".
  size_t i = 0;
  while (i < S.size()) {
    const char16_t c = S[i];
    if (c != u'&') {
      r.push_back(c);
      ++i;
      continue;
    }
    // A name runs up to ";"; names are short, so a far ";" is no reference.
    size_t semi = i + 1;
    while (semi < S.size() && semi - i <= 33 && S[semi] != u';' && S[semi] != u'&' && !RhIsWs(S[semi])) ++semi;
    // No ";" in reach, or nothing before it: the "&" is plain text and reading goes on with the
    // very next character. The "&" in "AT&T" stays, and a reference following closely is still
    // found.
    if (semi >= S.size() || S[semi] != u';' || semi == i + 1) {
      r.push_back(c);
      ++i;
      continue;
    }
    const std::u16string_view name(S.data() + i + 1, semi - i - 1);
    if (name[0] == u'#') {
      const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
      uint32_t v = 0;
      // At least one digit has to follow the "#" or "#x"; without one ("&#;", "&#x;") the
      // reference counts as unreadable and gives "_".
      bool ok = name.size() > (hex ? 2u : 1u);
      for (size_t k = hex ? 2 : 1; ok && k < name.size(); ++k) {
        const char16_t d = name[k];
        uint32_t digit;
        if (d >= u'0' && d <= u'9') digit = d - u'0';
        else if (hex && d >= u'a' && d <= u'f') digit = d - u'a' + 10;
        else if (hex && d >= u'A' && d <= u'F') digit = d - u'A' + 10;
        else {
          ok = false;
          break;
        }
        // Held at one past the last code point, so that a long number cannot wrap around to a
        // valid one. Once there it stays there, and the range test below turns it into "_".
        v = std::min<uint32_t>(v * (hex ? 16 : 10) + digit, 0x110000u);
      }
      if (!ok || v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) r.push_back(u'_');
      else if (v >= 0x80 || !RhIsControl(char16_t(v))) RhAppendCodePoint(r, v);
    } else {
      char16_t ch = 0;
      if (QELHtmlEntityChar(name, ch)) r.push_back(ch);
      else if (name == u"apos") r.push_back(u'\'');
      else {
        // Copies the reference with its "&" and its ";" so that nothing of the page's text is
        // lost.
        r.append(S, i, semi - i + 1);
      }
    }
    i = semi + 1;
  }
  return r;
}

// An unknown or empty value counts as left. The value is compared as it is, so callers trim it
// first.
TQELPapTextAlign RhGetAttrAlign(std::u16string_view A)
{
  if (RhEqNoCase(A, u"right")) return zoptaRight;
  if (RhEqNoCase(A, u"center")) return zoptaCenter;
  if (RhEqNoCase(A, u"justify")) return zoptaJustify;
  return zoptaLeft;
}

// A colour attribute: empty gives ADefault; "rgb(...)"; "#" and hex digits
// (a bad digit keeps ADefault); a colour name; anything else ADefault.
uint32_t RhGetAttrColor(const std::u16string& A, uint32_t ADefault)
{
  const std::u16string v = RhTrim(A);
  if (v.empty()) return ADefault;
  if (v.size() > 4 && RhEqNoCase(std::u16string_view(v).substr(0, 4), u"rgb(")) return RGBStrToColor(v);
  if (v[0] == u'#') {
    // One to eight digits may follow the "#", which fit the 32 bits they are gathered in; the mask
    // at the end keeps the low 24 of them.
    if (v.size() < 2 || v.size() > 9) return ADefault;
    uint32_t c = 0;
    for (size_t i = 1; i < v.size(); ++i) {
      const char16_t d = v[i];
      uint32_t digit;
      if (d >= u'0' && d <= u'9') digit = d - u'0';
      else if (d >= u'a' && d <= u'f') digit = d - u'a' + 10;
      else if (d >= u'A' && d <= u'F') digit = d - u'A' + 10;
      else return ADefault;
      c = c * 16 + digit;
    }
    return c & 0xFFFFFFu;
  }
  return GetHtmlColor(v, ADefault);
}

// 1: automatic (absent or empty); 2: a fraction (percent / 100, limited to
// 0..1); 3: a length in points from pixels (an unreadable number counts as
// 150 pixels).
int32_t RhGetAttrSize(const std::u16string& A, double& ASize)
{
  // The result tells how ASize is to be read: "50%" gives 2 with 0.5, "200" gives 3 with 150
  // points (200 * 72 / 96). With 1 ASize is left untouched, so the caller must not use it.
  const std::u16string v = RhTrim(A);
  if (v.empty()) return 1;
  double n = 0;
  if (v.back() == u'%') {
    if (!RhLeadingFloat(v, n)) n = 0.1;
    ASize = std::clamp(n / 100.0, 0.0, 1.0);
    return 2;
  }
  if (!RhLeadingFloat(v, n)) n = 150;
  ASize = std::clamp(n, 0.0, 1e6) * 72.0 / 96.0;
  return 3;
}

// The styles drawn with a relief effect all become a thick line, as the border has no counterpart
// here. A value not listed gives no border.
TST_Border RhBorderStyleOf(const TZoCSSPropValue* V)
{
  switch (V->ValUnit) {
    case zocvDASHED: return stbDashed;
    case zocvDOTTED: return stbDotted;
    case zocvDOUBLE: return stbDouble;
    case zocvGROOVE:
    case zocvINSET:
    case zocvOUTSET:
    case zocvRIDGE: return stbThick;
    case zocvSOLID: return stbSingle;
    default: return stbNone;
  }
}

bool RhIsColorValue(const TZoCSSPropValue* V) { return V->ValType == acvtInteger && V->ValUnit == zocvCOLOR; }

// Removes every block of raw text a browser does not show: "<script"
// through "</script>" and "<noscript" through "</noscript>" (any case; a
// browser running scripts reads a noscript's content as text it never
// shows). A block without its end tag runs to the end of the page; the
// characters it takes are counted in ADropped.
std::string RhStripRawText(const std::string& ABytes, const char* AName, size_t& ADropped)
{
  // Finds ANeedle from AFrom on without regard to the page's case. The needle has to be in lower
  // case itself, and its first character is searched for exactly, which works because that is "<".
  auto findNoCase = [&](const std::string& ANeedle, size_t AFrom) {
    const size_t n = ANeedle.size();
    for (size_t i = ABytes.find(ANeedle[0], AFrom); i != std::string::npos && i + n <= ABytes.size();
         i = ABytes.find(ANeedle[0], i + 1)) {
      size_t k = 1;
      while (k < n && char(std::tolower(uint8_t(ABytes[i + k]))) == ANeedle[k]) ++k;
      if (k == n) return i;
    }
    return std::string::npos;
  };
  // The start is looked for without its ">", since attributes may follow the name. That is why the
  // character after a match has to be checked for a longer name.
  const std::string open = std::string("<") + AName, close = std::string("</") + AName + ">";
  std::string out;
  size_t from = 0;
  while (true) {
    size_t s = findNoCase(open, from);
    // "<scripts" or "<noscripted" name other elements.
    while (s != std::string::npos && s + open.size() < ABytes.size() &&
           std::isalnum(uint8_t(ABytes[s + open.size()])))
      s = findNoCase(open, s + 1);
    if (s == std::string::npos) break;
    out.append(ABytes, from, s - from);
    const size_t e = findNoCase(close, s);
    if (e == std::string::npos) {
      // Added to, not set: DoLoad runs this function twice, for script and for noscript, with one
      // counter and warns about the sum.
      ADropped += ABytes.size() - s;
      return out;
    }
    // An empty comment stands in its place, so that a "<" before it never
    // makes a tag of the text after it.
    out += "<!---->";
    from = e + close.size();
  }
  // Nothing was taken out, as a removal moves "from" past an end tag and so above 0. The bytes are
  // returned as they came.
  if (from == 0) return ABytes;
  out.append(ABytes, from, std::string::npos);
  return out;
}

std::string RhReadAll(TStream& AStream)
{
  std::string r;
  char chunk[65536];
  while (true) {
    // A read may give fewer bytes than asked for without being the last one, so reading goes on
    // until one gives nothing.
    const int64_t n = AStream.Read(chunk, sizeof chunk);
    if (n <= 0) break;
    r.append(chunk, size_t(n));
  }
  return r;
}

// The extension in lower case with its dot: "a/Pic.PNG" gives ".png". A dot before the last "/"
// belongs to a folder, so "a.b/pic" has none.
std::u16string RhExtOf(const std::u16string& APath)
{
  const size_t dot = APath.rfind(u'.');
  const size_t slash = APath.rfind(u'/');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
  return RhLower(APath.substr(dot));
}

// The bytes of a picture carried in its address
// ("data:image/png;base64,...") and the file extension of its media type;
// false for any other address or a data address that is not Base64.
bool RhDataPicture(const std::u16string& ASrc, std::string& ABytes, std::u16string& AExt)
{
  const size_t comma = ASrc.find(u',');
  if (comma == std::u16string::npos) return false;
  const std::u16string head = RhLower(RhTrim(ASrc.substr(0, comma)));
  // Twelve characters are the least that "data:" (5) and ";base64" (7) need. Testing the length
  // first keeps the position handed to compare within the text.
  if (head.rfind(u"data:", 0) != 0 || head.size() < 12 || head.compare(head.size() - 7, 7, u";base64") != 0)
    return false;
  // The media type runs from after "data:" to the first ";". "data:image/png;base64" gives
  // "image/png", which ends as the extension ".png"; further parameters between the two are passed
  // over.
  std::u16string type = head.substr(5, head.find(u';') - 5);
  if (type.rfind(u"image/", 0) != 0) return false;
  type.erase(0, 6);
  // Some media types are not named like the file extension the picture store is given, so they are
  // mapped before the dot goes in front.
  if (type == u"jpeg" || type == u"pjpeg") type = u"jpg";
  if (type == u"svg+xml") type = u"svg";
  if (type == u"x-emf") type = u"emf";
  if (type == u"x-wmf") type = u"wmf";
  AExt = u"." + type;
  std::string text;
  text.reserve(ASrc.size() - comma - 1);
  // Base64 is pure ASCII: any other character is left out here, before the narrowing to char could
  // make a valid digit of it.
  for (size_t i = comma + 1; i < ASrc.size(); ++i)
    if (ASrc[i] < 0x80) text.push_back(char(ASrc[i]));
  ABytes = XPGDecodeBase64(text);
  return !ABytes.empty();
}

}  // namespace

// ---- Links of the head -----------------------------------------------------------

namespace {
// The position of a name is cast to TQELHtmlLinkRelation, so the order here has to match that
// enumeration. An entry added to one belongs at the same place in the other.
constexpr std::u16string_view kRhRelNames[] = {
    u"alternate", u"archives", u"author",  u"bookmark", u"external", u"first", u"help",
    u"icon",      u"last",     u"license", u"next",     u"nofollow", u"noreferrer", u"pingback",
    u"prefetch",  u"prev",     u"search",  u"sidebar",  u"stylesheet", u"tag",  u"up"};
// In the order of TQELHtmlLinkMediaDevice, since the index is cast to it.
constexpr std::u16string_view kRhMediaNames[] = {u"all",   u"aural", u"braille", u"handheld", u"projection",
                                               u"print", u"screen", u"tty",    u"tv"};
}  // namespace

TQELHtmlLink::TQELHtmlLink(const TXpgDOMAttributes& AAttributes)
{
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const TXpgDOMAttribute* a = AAttributes[i];
    const std::u16string& v = a->FValue;
    if (RhEqNoCase(a->FName, u"href")) FHref = v;
    else if (RhEqNoCase(a->FName, u"hreflang")) FHrefLang = RhLower(v);
    else if (RhEqNoCase(a->FName, u"media")) {
      // The query is kept as written for MakeCSSList; the list of devices below takes just the
      // parts that are a bare name. "screen, print" gives two devices, while a part with
      // conditions gives none.
      FMediaQuery = v;
      const std::u16string m = RhLower(v);
      size_t s = 0;
      while (s <= m.size()) {
        size_t c = m.find(u',', s);
        if (c == std::u16string::npos) c = m.size();
        const std::u16string part = RhTrim(std::u16string_view(m).substr(s, c - s));
        for (size_t k = 0; k < std::size(kRhMediaNames); ++k)
          if (part == kRhMediaNames[k]) FMedia.push_back(TQELHtmlLinkMediaDevice(k));
        s = c + 1;
      }
    } else if (RhEqNoCase(a->FName, u"rel")) {
      // The whole value has to be one known name. A value of two words, such as "alternate
      // stylesheet", stays unknown and is not taken as a style sheet.
      FRelation = ahlrUnknown;
      for (size_t k = 0; k < std::size(kRhRelNames); ++k)
        if (RhEqNoCase(RhTrim(v), kRhRelNames[k])) FRelation = TQELHtmlLinkRelation(k);
    } else if (RhEqNoCase(a->FName, u"type")) FType = RhLower(v);
  }
  // Without a recognised device the link counts as meant for all of them, so HasMediaDevice finds
  // at least one entry.
  if (FMedia.empty()) FMedia.push_back(ahlmdAll);
  FIsCSS = FRelation == ahlrStylesheet;
}

bool TQELHtmlLink::HasMediaDevice(TQELHtmlLinkMediaDevice AMedia) const
{
  return std::find(FMedia.begin(), FMedia.end(), AMedia) != FMedia.end();
}

bool TQELHtmlLink::HasMediaDevice(const std::vector<TQELHtmlLinkMediaDevice>& AMedias) const
{
  for (TQELHtmlLinkMediaDevice m : AMedias)
    if (HasMediaDevice(m)) return true;
  return false;
}

void TQELHtmlLinks::Add(const TXpgDOMAttributes& AAttributes)
{
  FItems.push_back(std::make_unique<TQELHtmlLink>(AAttributes));
}

TQELHtmlLink* TQELHtmlLinks::GetItems(int32_t Index) const
{
  if (Index < 0 || Index >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return FItems[size_t(Index)].get();
}

// Gathers the addresses of the style sheet links in the order of the page. The full media query
// decides, not the device list. The result tells whether there is anything to read.
bool TQELHtmlLinks::MakeCSSList()
{
  for (const auto& l : FItems)
    if (l->FIsCSS && ZoCSSMediaMatches(l->FMediaQuery)) FResultList.push_back(l->FHref);
  return !FResultList.empty();
}

// ---- Row spans ---------------------------------------------------------------------

void TQELHtmlRowSpans::Add(TQELTable* ATable, TQELTableCell* ACell, int32_t ARows)
{
  auto s = std::make_unique<TQELHtmlRowSpan>();
  s->FTable = ATable;
  s->FCell = ACell;
  s->FRows = ARows;
  FItems.push_back(std::move(s));
}

TQELHtmlRowSpan* TQELHtmlRowSpans::GetItems(int32_t Index) const
{
  if (Index < 0 || Index >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return FItems[size_t(Index)].get();
}

// Hands out the oldest entry of ATable and removes it, so PostProcessTABLE can loop until false.
// Entries of other tables stay: an inner table is finished while the spans of the one around it
// still wait.
bool TQELHtmlRowSpans::GetAndDelete(TQELTable* ATable, TQELTableCell*& ACell, int32_t& ARows)
{
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->FTable == ATable) {
      ACell = FItems[i]->FCell;
      ARows = FItems[i]->FRows;
      FItems.erase(FItems.begin() + std::ptrdiff_t(i));
      return true;
    }
  return false;
}

// ---- Construction and entry points -------------------------------------------------

TQELReadHTML::TQELReadHTML(TQELLogDocEditor* AEditor) : TQELImportDoc(AEditor)
{
  // An editor without a document is accepted here; DoLoad is where that throws. FCHPX holds the
  // page's default font, which BeginBODY merges into the document's master formatting.
  TQELCHP* chp = FDoc ? FDoc->GetMasterCHP() : nullptr;
  TQELPAP* pap = FDoc ? FDoc->GetMasterPAP() : nullptr;
  FCHPX = std::make_unique<TQELCHPX>(chp);
  FCHPX->SetFontName(u"Times New Roman");
  FCurrCHPX = std::make_unique<TQELCHPX>(chp);
  FCurrPAPX = std::make_unique<TQELPAPX>(pap);
  FCHPXStack = std::make_unique<TQELCHPXStack>();
  FPAPXStack = std::make_unique<TQELPAPXStack>();
  FBrdrsStack = std::make_unique<TQELDocPropBordersStack>();
  FCurrBrdrs = std::make_unique<TQELDocPropBorders>(false, true);
  FCSS = std::make_unique<TZoCSS>();
  FParas = FDoc ? FDoc->GetLogParas() : nullptr;
}

TQELReadHTML::~TQELReadHTML() = default;

void TQELReadHTML::LoadFromFile(const std::u16string& AFilename) { LoadFromFile(AFilename, nullptr); }

void TQELReadHTML::LoadFromFile(const std::u16string& AFilename, TQELLogParas* AParas)
{
  TFileStream fs(AFilename, fmOpenRead | fmShareDenyNone);
  // Set before loading, because FindFile looks for linked style sheets and pictures relative to
  // this name.
  FFilename = AFilename;
  if (AParas) FParas = AParas;
  DoLoad(fs, false);
}

void TQELReadHTML::LoadFromStream(TStream& AStream, bool AAppend) { DoLoad(AStream, AAppend); }

void TQELReadHTML::LoadFromStream(TStream& AStream, TQELLogParas* AParas, bool AAppend)
{
  if (AParas) FParas = AParas;
  DoLoad(AStream, AAppend);
}

void TQELReadHTML::DoLoad(TStream& AStream, bool AAppend)
{
  if (!FDoc || !FParas) throw QELException(u"No document to import into");
  // Headers and footers redirect FParas while they are read. This keeps the real target, to which
  // BeginBODY returns at the end or after an exception.
  FBodyParas = FParas;
  FMissingPictures = 0;
  FHeaderHeight = FFooterHeight = 0;
  FLists.clear();
  FPendingSpace = false;
  FFlatTables = 0;
  FTablesFlatSaid = false;
  // Content a limit skips is said in the document's error collector.
  TQELLimitDropReport dropped([errors = FDoc->GetErrors()](TQELLimit, const std::u16string& AText) {
    if (errors) errors->Message(AText);
  });
  // Script text is no content, and its "<" would make tags of it; a
  // noscript's content is text a browser running scripts never shows.
  size_t rawDropped = 0;
  // Scripts go first and the noscript elements are then looked for in what is left, so a
  // "<noscript" inside a script's text opens nothing.
  const std::string bytes =
      RhStripRawText(RhStripRawText(RhReadAll(AStream), "script", rawDropped), "noscript", rawDropped);
  if (rawDropped > 0)
    if (TQELErrorManager* errors = FDoc->GetErrors())
      errors->Warning(u"A script or noscript element of the page is never closed: the " + IntToStr(int64_t(rawDropped)) +
                          u" bytes from its start to the end of the page are not read (a browser shows none of them)",
                      QELHtmlWarnUnclosedRawText);
  TReadOnlyMemoryStream ms(bytes.data(), int64_t(bytes.size()));
  TQELHtmlDOM dom(FCSS.get());
  dom.LoadFromStreamHtml(ms);

  TNode* root = dom.Root();
  TNode* html = nullptr;
  for (int32_t i = 0; i < root->Count() && !html; ++i)
    if (root->GetItems(i)->FHtmlTag == zotHTML) html = root->GetItems(i);
  // A page without an html element has its head and body directly under the root. Below, the first
  // body counts, while several head elements are all gathered.
  TNode* scope = html ? html : root;
  TNode* body = nullptr;
  std::vector<TNode*> heads;
  for (int32_t i = 0; i < scope->Count(); ++i) {
    TNode* n = scope->GetItems(i);
    if (n->FHtmlTag == zotHEAD) heads.push_back(n);
    if (n->FHtmlTag == zotBODY && !body) body = n;
  }
  // A page whose body element is missing (a fragment, clipboard HTML) is
  // read as its own body, all of it (a stray end tag may have closed the
  // html element early); the head element in it is skipped.
  if (!body) {
    // The style sheets have to be complete before the first element is read. ReadBodyStyles passes
    // over head elements, so their styles are not read a second time.
    for (TNode* h : heads) ReadHead(h);
    ReadBodyStyles(root);
    ReadHeadEnd();
    BeginBODY(root, AAppend, {}, {});
    return;
  }
  // What stands outside the body element (before "<body>", after "</body>"
  // or "</html>") shows in a browser as part of the body: it is read with
  // it, in its place. Elements of the head found there count as the head's.
  std::vector<TNode*> before, after;
  bool seenBody = false;
  // Sorts a node that stands beside the body: elements of the head join the heads, blank text is
  // dropped, and the rest goes before or after the body depending on whether the body has been
  // passed.
  auto place = [&](TNode* ANode) {
    if (ANode == body) {
      seenBody = true;
      return;
    }
    if (ANode == html || ANode->FHtmlTag == zotHEAD) return;
    if (ANode->IsText() ? HtmlIsOnlyWhitespaceOrCRLF(ANode->FContent) : RhIsHeadElement(ANode->FHtmlTag)) {
      if (!ANode->IsText()) heads.push_back(ANode);
      return;
    }
    (seenBody ? after : before).push_back(ANode);
  };
  // The nodes are visited in the order of the page (before the html element, inside it, after it),
  // since seenBody turns true at the body and decides for what follows.
  if (html) {
    int32_t at = 0;
    while (at < root->Count() && root->GetItems(at) != html) place(root->GetItems(at++));
    for (int32_t i = 0; i < html->Count(); ++i) place(html->GetItems(i));
    for (++at; at < root->Count(); ++at) place(root->GetItems(at));
  } else {
    for (int32_t i = 0; i < root->Count(); ++i) place(root->GetItems(i));
  }
  // The heads now include elements found outside the body, even after it, so a late style element
  // still applies to the whole page.
  for (TNode* h : heads) ReadHead(h);
  for (TNode* n : before) ReadBodyStyles(n);
  ReadBodyStyles(body);
  for (TNode* n : after) ReadBodyStyles(n);
  ReadHeadEnd();
  BeginBODY(body, AAppend, before, after);
}

void TQELReadHTML::ReadCSSText(const std::u16string& AText)
{
  TZoCSSParser parser(FCSS.get());
  parser.Parse(AText);
}

void TQELReadHTML::ReadHead(TNode* AHead)
{
  // The head's elements, also those an unclosed element of the head holds.
  std::vector<TNode*> work{AHead};
  while (!work.empty()) {
    // Nodes are taken from the end of the list, so the children are put in last to first; that way
    // they are handled in the order of the page.
    TNode* n = work.back();
    work.pop_back();
    switch (n->FHtmlTag) {
      case zotBASE: FBaseURL.SetAsString(n->Attr(u"href")); break;
      case zotLINK:
        if (!HasOption(arhoIgnoreCSS)) FLinks.Add(n->FAttributes);
        break;
      case zotSTYLE: ReadStyleElement(n); break;
      case zotTITLE:
        // The first title with text wins; a later one is ignored.
        if (FTitle.empty()) FTitle = RhTrim(RhDecodeReferences(n->FContent));
        break;
      default:
        for (int32_t k = n->Count(); k-- > 0;)
          if (!n->GetItems(k)->IsText()) work.push_back(n->GetItems(k));
        break;
    }
  }
}

void TQELReadHTML::ReadStyleElement(TNode* AStyle)
{
  // A style sheet for other media ("print", a narrow screen) is not the
  // screen's.
  if (AStyle->HasAttr(u"media") && !ZoCSSMediaMatches(AStyle->Attr(u"media"))) return;
  // The sheet's text may sit in the element itself, in text children, or in both; each piece is
  // parsed into the same FCSS.
  if (!AStyle->FContent.empty()) ReadCSSText(AStyle->FContent);
  for (int32_t k = 0; k < AStyle->Count(); ++k)
    if (AStyle->GetItems(k)->IsText()) ReadCSSText(AStyle->GetItems(k)->FContent);
}

void TQELReadHTML::ReadBodyStyles(TNode* ANode)
{
  // A browser applies every style element of the page wherever it stands,
  // in the order of the page (not those of a template, whose content is
  // never shown, nor a head's, which are read with the head).
  std::vector<TNode*> work{ANode};
  while (!work.empty()) {
    TNode* n = work.back();
    work.pop_back();
    if (n->IsText() || n->FHtmlTag == zotHEAD || (n->FHtmlTag == 255 && n->FQName == u"template")) continue;
    if (n->FHtmlTag == zotSTYLE) {
      ReadStyleElement(n);
      continue;
    }
    // Added in reverse because the list is emptied from its end; this keeps the style elements in
    // page order.
    for (int32_t k = n->Count(); k-- > 0;) work.push_back(n->GetItems(k));
  }
}

void TQELReadHTML::ReadHeadEnd()
{
  // The default sheets and then the linked files are parsed after the page's own style elements.
  // arhoIgnoreCSS leaves out the linked ones here, and ReadHead does not even record them.
  for (const std::u16string& css : FDefaultCSS) ReadCSSText(css);
  if (!HasOption(arhoIgnoreCSS) && FLinks.MakeCSSList())
    for (const std::u16string& href : FLinks.FResultList) {
      std::u16string path;
      if (!FindFile(href, path)) continue;
      try {
        TZoCSSParser parser(FCSS.get());
        parser.LoadFromFile(path);
      } catch (const QELException&) {
        // An unreadable style sheet is skipped like a missing one.
      }
    }
}

bool TQELReadHTML::FindFile(const std::u16string& ASrc, std::u16string& APath) const
{
  APath.clear();
  // Without leave to read the disk, or without a page file name to start from, nothing is found. A
  // style sheet is then passed over and a picture falls back to its alt text.
  if (!FAllowDiskReads || FFilename.empty()) return false;
  return HtmlFindFileOnDisk(FFilename, ASrc, APath);
}

void TQELReadHTML::BeginBODY(TNode* ABody, bool AAppend, const std::vector<TNode*>& ABefore,
                             const std::vector<TNode*>& AAfter)
{
  // Only when reading into the document's own body may the document be cleared and its master
  // formatting changed. Reading into another paragraph list leaves both alone.
  const bool intoBody = FParas == FDoc->GetLogParas();
  if (!AAppend && intoBody) FDoc->Clear();
  if (intoBody) FDoc->GetMasterCHP()->Merge(FCHPX.get());
  FDoc->BeginUpdate();
  try {
    for (TNode* n : ABefore) DoElement(n);
    // The body's own formatting ends with PopProps, so what stood after the body element is read
    // without it, like what stood before.
    PushProps();
    BeforeElement(ABody, false);
    DoElements(ABody);
    PopProps();
    for (TNode* n : AAfter) DoElement(n);
    // Writes what is still waiting in FCurrText. It has to come before the trailing breaks are
    // dropped, since a late text would make a break no longer the last run.
    AddCharRun();
    if (FMissingPictures > 0)
      if (TQELErrorManager* errors = FDoc->GetErrors())
        errors->Message(IntToStr(FMissingPictures) + (FMissingPictures == 1 ? u" picture" : u" pictures") +
                        u" of the page not read: alt text stands in place");
    FParas = FBodyParas;
    DropTrailingBreaks(FParas);
    FParas->Validate();
  } catch (...) {
    // An exception may come while FParas points into a header or footer. The target is put back
    // and validated, and the update is closed, before the exception goes on.
    FParas = FBodyParas;
    FParas->Validate();
    FDoc->EndUpdate();
    throw;
  }
  FDoc->EndUpdate();
}

// ---- Formatting, text and paragraphs -------------------------------------------------

void TQELReadHTML::PushProps()
{
  // The four stacks grow and shrink together, so each PushProps needs its PopProps on every way
  // out of a handler, early returns included. Waiting text is not saved: it has to be written
  // before the formatting it belongs to is popped.
  FCHPXStack->Push(FCurrCHPX.get());
  FPAPXStack->Push(FCurrPAPX.get());
  FBrdrsStack->Push(FCurrBrdrs.get());
  // One byte holds both: the white space mode in the low seven bits and FSpaceRun in the top one.
  // PopProps takes them apart with the same masks.
  FSpaceStack.push_back(uint8_t(uint8_t(FWhiteSpace) | (FSpaceRun ? 0x80 : 0)));
}

void TQELReadHTML::PopProps()
{
  FCHPXStack->Pop(FCurrCHPX.get());
  FPAPXStack->Pop(FCurrPAPX.get());
  FBrdrsStack->Pop(FCurrBrdrs.get());
  if (!FSpaceStack.empty()) {
    FWhiteSpace = TRhWhiteSpace(FSpaceStack.back() & 0x7F);
    FSpaceRun = (FSpaceStack.back() & 0x80) != 0;
    FSpaceStack.pop_back();
  }
}

double TQELReadHTML::EmSize() const
{
  // The top of the stack is the formatting saved on entering the element, that is its parent's, so
  // "2em" inside 12-point text is 24 points whatever the element has set since. Without a saved
  // state 12 points count.
  if (FCHPXStack->Count() == 0) return 12;
  return FCHPXStack->Peek()->GetSize();
}

// The usual start of an element. Styles come first because a new paragraph copies the formatting
// in force, and the element's own text comes last so that it lands in that paragraph. ANewPara
// forces a paragraph; otherwise one is opened if a block ended before and the element has text of
// its own.
void TQELReadHTML::BeforeElement(TNode* ANode, bool ANewPara)
{
  FNotDispElem = false;
  DoCSS(ANode);
  if (ANewPara || (FAddParaOnCR && !ANode->ContentIsWhitespaceOrCRLF())) AddPara();
  // A div that is hidden or positioned absolutely writes no text. Its children are held back by
  // DoDIV, which tests the same two flags right after this call.
  if (ANode->FHtmlTag == zotDIV && (FNotDispElem || FAbsElement)) return;
  StartContent(ANode);
}

void TQELReadHTML::DoTEXT(TNode* ANode)
{
  // Blank text between two blocks opens no paragraph; FAddParaOnCR stays set and waits for real
  // text.
  if (FAddParaOnCR && !HtmlIsOnlyWhitespaceOrCRLF(ANode->FContent)) AddPara();
  FCurrText += ANode->FContent;
  AddCharRun();
}

void TQELReadHTML::AddCharRun()
{
  if (FWhiteSpace != TRhWhiteSpace::Normal) DoAddCharRunKept();
  else DoAddCharRun();
}

void TQELReadHTML::DoAddCharRun()
{
  if (FCurrText.empty()) return;
  // The blank an earlier text ended with is written now, at the head of the next. "one <b>two</b>"
  // gives the run "one" and the bold run " two".
  if (FPendingSpace) {
    FPendingSpace = false;
    FCurrText.insert(FCurrText.begin(), u' ');
  }
  std::u16string s = FCurrText;
  // A tab is white space like a blank (HtmlCheckText would drop it and glue
  // the words around it: "Heading<TAB>1" of a contents line).
  std::replace(s.begin(), s.end(), u'\t', u' ');
  RhDropControls(s);
  HtmlCheckText(s);
  std::u16string c;
  c.reserve(s.size());
  bool other = false;
  for (char16_t ch : s) {
    if (RhIsWs(ch)) {
      if (c.empty() || c.back() != u' ') c.push_back(u' ');
    } else {
      c.push_back(ch);
      other = true;
    }
  }
  // White space alone makes no run. It stays in FCurrText, collapsed, and goes in front of the
  // next text; BlockBoundary or AddPara drops it if the line ends first.
  if (!other) {
    FCurrText = c;
    return;
  }
  // References are decoded after the collapsing above, so blanks the page wrote as references are
  // not merged with those around them.
  std::u16string text = RhDecodeReferences(c);
  TQELLogPara* para = CurrPara();
  TQELCharRuns* runs = para->GetCharRuns();
  if (!text.empty() && text[0] == u' ') {
    // Blanks at the head of the text go when the paragraph has no run yet, or when the last run
    // already ends in white space. Otherwise two runs would show two blanks where a browser shows
    // one.
    bool strip = runs->Count() == 0;
    if (!strip) {
      const TQELCharRun* last = runs->Last();
      const std::u16string& lastText = last->GetRawText();
      strip = !lastText.empty() && RhIsWs(lastText.back());
    }
    // Only the blanks of the page collapse here: a tab or a blank given as
    // a reference ("&#9;") is text.
    if (strip) {
      size_t k = 0;
      while (k < text.size() && text[k] == u' ') ++k;
      text.erase(0, k);
    }
  }
  FCurrText.clear();
  // A blank that ends the text waits for the next text of the line: at
  // the end of a line it shows nothing.
  if (!FSpaceRun && !text.empty() && text.back() == u' ' && c.back() == u' ') {
    text.pop_back();
    FPendingSpace = true;
  }
  // A line end given as a reference is white space like any other.
  std::replace(text.begin(), text.end(), u'\r', u' ');
  std::replace(text.begin(), text.end(), u'\n', u' ');
  // Inside a Word space run the no-break spaces stand for ordinary blanks that were meant to be
  // kept. They are turned back here, after the collapsing, so their number survives.
  if (FSpaceRun) std::replace(text.begin(), text.end(), u'\u00A0', u' ');
  AddTextRuns(text, false);
}

void TQELReadHTML::AddTextRuns(const std::u16string& AText, bool AKeepLines)
{
  size_t start = 0;
  // Runs one step past the end so that the last piece is written by the same code. "a, tab, b"
  // gives a text run, a tab run and a text run. Without AKeepLines a line end stays part of its
  // piece.
  for (size_t i = 0; i <= AText.size(); ++i) {
    const bool end = i == AText.size();
    if (!end && AText[i] != u'\t' && !(AKeepLines && AText[i] == u'\n')) continue;
    if (i > start) AddTextRun(AText.substr(start, i - start));
    if (end) break;
    TQELCharRuns* runs = CurrPara()->GetCharRuns();
    TQELCharRun* run = nullptr;
    if (AText[i] == u'\t') run = runs->AddTab();
    else run = runs->AddBreak(acrbtLineBreak);
    if (FCurrCHPX->Count() > 0) run->SetCHPX(FCurrCHPX.get());
    start = i + 1;
  }
}

void TQELReadHTML::AddTextRun(const std::u16string& AText)
{
  TQELCharRuns* runs = CurrPara()->GetCharRuns();
  TQELCharRun* run = nullptr;
  if (!FCurrURL.empty()) {
    // The hyperlink is made with the first text of the element and shared by the runs that follow,
    // so a link with bold words inside is still one link. An element without text makes none.
    if (!FCurrLink) {
      if (FCurrURL[0] == u'#') {
        FCurrLink = FDoc->GetHyperlinks()->Add(FCurrURL.substr(1), ahtBookmark);
        FPageHLinks.push_back(FCurrURL.substr(1));
      } else {
        // MakeURL fails for an address that is not valid even with the base; it is then kept as
        // the page wrote it rather than lost.
        std::u16string url;
        if (!MakeURL(FCurrURL, url)) url = FCurrURL;
        FCurrLink = FDoc->GetHyperlinks()->Add(url, ahtURL);
      }
    }
    run = runs->AddHyperlink(nullptr, FCurrLink);
  } else {
    run = runs->Add();
  }
  run->Append(AText);
  if (FCurrCHPX->Count() > 0) run->SetCHPX(FCurrCHPX.get());
}

void TQELReadHTML::DoAddCharRunKept()
{
  if (FCurrText.empty()) return;
  std::u16string text = RhDecodeReferences(FCurrText);
  FCurrText.clear();
  RhDropControls(text);
  std::replace(text.begin(), text.end(), u'\r', u'\n');
  std::replace(text.begin(), text.end(), u'\f', u' ');
  if (FWhiteSpace == TRhWhiteSpace::PreLine) {
    // Spaces and tabs collapse; line ends stay, without the spaces around
    // them.
    std::u16string c;
    c.reserve(text.size());
    for (char16_t ch : text) {
      if (ch == u'\t') ch = u' ';
      // Drops a space at the start, after another space or after a line end; the next line takes
      // back one that stood before a line end. "a", two spaces, line end, two spaces, "b" comes
      // out as "a", line end, "b".
      if (ch == u' ' && (c.empty() || c.back() == u' ' || c.back() == u'\n')) continue;
      if (ch == u'\n' && !c.empty() && c.back() == u' ') c.pop_back();
      c.push_back(ch);
    }
    text = std::move(c);
  }
  if (FSpaceRun) std::replace(text.begin(), text.end(), u'\u00A0', u' ');
  if (text.empty()) return;
  if (FPendingSpace) {
    FPendingSpace = false;
    // The owed blank is settled either way, but written only if the kept text does not itself
    // begin with white space.
    if (text[0] != u' ' && text[0] != u'\n' && text[0] != u'\t') text.insert(text.begin(), u' ');
  }
  AddTextRuns(text, true);
}

void TQELReadHTML::AddLineBreak()
{
  AddCharRun();
  FCurrText.clear();
  FPendingSpace = false;
  // The run is remembered so that DropTrailingBreaks can tell a "br" from the line ends of
  // preformatted text, which AddTextRuns writes as the same kind of break.
  FBreakRuns.insert(CurrPara()->GetCharRuns()->AddBreak(acrbtLineBreak));
}

// A "br" that ends a block shows no further line in a browser, so the last run of a paragraph is
// removed if AddLineBreak made it. One is taken per paragraph: "a<br><br>" keeps one. Cells are
// put on the work list, which reaches nested tables too.
void TQELReadHTML::DropTrailingBreaks(TQELLogParas* AParas)
{
  std::vector<TQELLogParas*> work{AParas};
  while (!work.empty()) {
    TQELLogParas* paras = work.back();
    work.pop_back();
    for (int32_t i = 0; i < paras->Count(); ++i) {
      TQELLogParaItem* item = paras->GetItems(i);
      if (item->Type_() == alptTable) {
        auto* table = static_cast<TQELTable*>(item);
        for (int32_t r = 0; r < table->Count(); ++r)
          for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c)
            if (TQELLogParas* cell = table->GetRows(r)->GetCells(c)->GetParas()) work.push_back(cell);
        continue;
      }
      TQELCharRuns* runs = static_cast<TQELLogPara*>(item)->GetCharRuns();
      if (runs->Count() > 0 && FBreakRuns.count(runs->Last())) runs->Delete(runs->Count() - 1);
    }
  }
  // The set holds pointers to runs of this load, some of them just deleted, so it must not be
  // looked at again.
  FBreakRuns.clear();
}

// Where content goes now. Content that comes before a row or cell of the table is open gets one
// made for it, so the result can be used without a further test.
TQELLogParas* TQELReadHTML::DestParas()
{
  if (FTableStack.empty()) return FParas;
  TQELTable* table = FTableStack.back();
  if (table->Count() == 0) table->Add();
  TQELTableRow* row = table->LastRow();
  if (row->Count() == 0) row->Add();
  return row->Last()->GetParas();
}

TQELLogPara* TQELReadHTML::CurrPara()
{
  TQELLogParas* paras = DestParas();
  TQELLogParaItem* last = paras->_Last();
  // The last paragraph takes further text. If the container is empty or ends in a table, a new
  // paragraph is added after it with the formatting in force.
  if (last && last->Type_() == alptPara) return static_cast<TQELLogPara*>(last);
  TQELLogPara* p = paras->_Add();
  // The numbering a new paragraph comes with is held over the Assign, which copies the current
  // formatting, and is put back after it.
  TQELNumberingBase* numbering = p->GetPAPX()->GetNumbering();
  p->GetPAPX()->Assign(FCurrPAPX.get(), nullptr);
  if (numbering) p->GetPAPX()->SetNumbering(numbering);
  return p;
}

// Starts a line: an unused first paragraph or an empty one is taken over before a new one is
// added, so blocks nested in each other leave no blank lines. FParaUsed holds the paragraphs this
// load has started; DoLI takes an empty item out of it to keep that item from being taken over.
TQELLogPara* TQELReadHTML::AddPara()
{
  TQELLogParas* paras = DestParas();
  TQELLogPara* p = nullptr;
  // The empty paragraph a fresh container (or cell) starts with is used
  // rather than left blank in front of the content.
  if (paras->Count() == 1 && paras->_Last()->Type_() == alptPara && paras->FAutoNumbering == anstNone) {
    auto* only = static_cast<TQELLogPara*>(paras->_Last());
    if (only->Count() == 0 && !FParaUsed.count(only) && !only->GetPAPX()->GetNumbering()) p = only;
  }
  // A paragraph this load started that is still empty (a list item whose
  // text comes in a "p") takes the new one's place; its numbering stays.
  if (!p && paras->Count() > 0 && paras->_Last()->Type_() == alptPara) {
    auto* last = static_cast<TQELLogPara*>(paras->_Last());
    if (last->Count() == 0 && FParaUsed.count(last)) p = last;
  }
  if (p) {
    TQELNumberingBase* numbering = p->GetPAPX()->GetNumbering();
    p->GetPAPX()->Assign(FCurrPAPX.get(), nullptr);
    if (numbering) p->GetPAPX()->SetNumbering(numbering);
  } else {
    p = paras->_Add();
    TQELNumberingBase* numbering = p->GetPAPX()->GetNumbering();
    p->GetPAPX()->Assign(FCurrPAPX.get(), nullptr);
    if (numbering) p->GetPAPX()->SetNumbering(numbering);
  }
  FParaUsed.insert(p);
  p->FPilcrow = true;
  // Inside a table the borders in force are given to the table or the cell by their handlers, so
  // paragraphs there get none.
  if (FTableStack.empty() && FCurrBrdrs->Assigned()) p->GetPAPX()->Assign(FCurrBrdrs.get());
  FAddParaOnCR = false;
  // White space waiting from the line before starts no line.
  FPendingSpace = false;
  if (FWhiteSpace == TRhWhiteSpace::Normal && RhIsBlank(FCurrText)) FCurrText.clear();
  return p;
}

// Gives the address a link is stored with: ARef itself if it is valid, else the base with ARef
// appended. If the result is still not valid, AURL is emptied and the answer is false; the caller
// then uses ARef.
bool TQELReadHTML::MakeURL(const std::u16string& ARef, std::u16string& AURL) const
{
  TQELURLParts p;
  p.SetAsString(ARef);
  std::u16string r;
  if (p.FValid) r = ARef;  // as written: query and fragment stay
  else if (FBaseURL.FValid) r = FBaseURL.GetAsString() + ARef;
  else r = ARef;
  TQELURLParts check;
  check.SetAsString(r);
  if (!check.FValid) {
    AURL.clear();
    return false;
  }
  AURL = r;
  return true;
}

void TQELReadHTML::DEBUG_DumpCSS(TStringList& ALines) const
{
  int32_t indent = 0;
  FCSS->DEBUG_Dump(indent, ALines);
}

// ---- Cascade -------------------------------------------------------------------------

void TQELReadHTML::ClearCSSProps()
{
  FCSSProps.fill(nullptr);
  FElemCSSProps.fill(nullptr);
}

// Later values replace earlier ones of the same property, so the order of the calls is the
// cascade. The array holds pointers into the selector's values, and the selector has to live as
// long as the array is used.
void TQELReadHTML::DoCSSProps(const TZoCSSSelector* ASel, TZoCSSPropValueArray& AProps)
{
  if (!ASel || !ASel->FProps) return;
  for (int32_t i = 0; i < ASel->FProps->Count(); ++i) {
    const TZoCSSPropValue* v = ASel->FProps->GetItems(i);
    AProps[v->PropId] = v;
  }
}

// Applies the selectors stored under AName, which hang together through FLinked. Plain ones take
// effect at once; those with a combinator are collected and applied by DoCSS later, over the plain
// ones. The answer says that the name is known, not that a chain matched.
bool TQELReadHTML::DoSelector(std::vector<TZoCSSSelector*>& AMatched, TNode* ANode, const std::u16string& AName)
{
  TZoCSSSelector* sel = FCSS->GetSelector(AName);
  if (!sel) return false;
  for (TZoCSSSelector* s = sel; s; s = s->FLinked.get()) {
    if (!s->FCombinator) {
      if (s->FPseudo != TZoCSSPseudoType::acptNone) FPseudoCSS.push_back(s);
      else DoCSSProps(s, FCSSProps);
    } else if (MatchChain(s, ANode)) {
      AMatched.push_back(s);
    }
  }
  return true;
}

bool TQELReadHTML::MatchChain(const TZoCSSSelector* ASel, TNode* ANode) const
{
  // Follows the chain from the element outwards. Each step has to find a node, from which the next
  // step goes on; for "div > p" the start is the p and the one step looks for a div as its parent.
  // The nearest fitting node is taken and no other is tried.
  TNode* cur = ANode;
  for (const TZoCSSCombinator* c = ASel->FCombinator.get(); c; c = c->FParent.get()) {
    TNode* next = nullptr;
    switch (c->FType) {
      case acctChild: {
        TNode* p = cur->Parent();
        if (p && !p->IsText() && p->FHtmlTag == c->FTag) next = p;
        break;
      }
      case acctAdjSibling: {
        TNode* p = cur->PrevSibling();
        if (p && !p->IsText() && p->FHtmlTag == c->FTag) next = p;
        break;
      }
      case acctSibling:
        for (TNode* p = cur->PrevSibling(); p; p = p->PrevSibling())
          if (!p->IsText() && p->FHtmlTag == c->FTag) {
            next = p;
            break;
          }
        break;
      case acctDescendant:
        switch (c->FSelType) {
          case acstElement: next = cur->FindParent(c->FTag); break;
          case acstId: next = cur->FindParentWithId(c->FName); break;
          case acstClass: next = cur->FindParentWithClass(c->FName); break;
          case acstElementClass:
          case acstElementId: {
            TNode* p = cur->FindParent(c->FTag);
            if (!p) break;
            const bool cls = c->FSelType == acstElementClass;
            // FName holds the tag and the class or id together, in the form "div.note", so each
            // word of the attribute is joined to the tag name before comparing.
            const std::u16string prefix = p->FQName + (cls ? u"." : u"#");
            for (const std::u16string& part : RhSplitSpaces(p->Attr(cls ? u"class" : u"id")))
              if (prefix + RhLower(part) == c->FName) next = p;
            break;
          }
        }
        break;
    }
    if (!next) return false;
    cur = next;
  }
  return true;
}

void TQELReadHTML::DoCSS(TNode* ANode)
{
  FPseudoCSS.clear();
  ClearCSSProps();
  FHasFontSizeCSS = false;
  FFirstLetter = nullptr;
  // Text still waiting belongs to the formatting before this element and has to be written before
  // anything below changes it.
  AddCharRun();
  std::vector<TZoCSSSelector*> matched;
  const std::u16string& tag = ANode->FQName;
  // From here the order is the precedence: the tag, classes, ids, selectors with combinators,
  // pseudo classes and last the style attribute. For one property the last one found wins.
  DoSelector(matched, ANode, tag);
  for (const std::u16string& cls : RhSplitSpaces(ANode->Attr(u"class"))) {
    const std::u16string lc = RhLower(cls);
    if (!DoSelector(matched, ANode, tag + u"." + lc)) DoSelector(matched, ANode, u"." + lc);
  }
  for (const std::u16string& id : RhSplitSpaces(ANode->Attr(u"id"))) {
    const std::u16string lc = RhLower(id);
    if (!DoSelector(matched, ANode, tag + u"#" + lc)) DoSelector(matched, ANode, u"#" + lc);
  }
  for (TZoCSSSelector* s : matched) {
    if (s->FPseudo != TZoCSSPseudoType::acptNone) FPseudoCSS.push_back(s);
    else DoCSSProps(s, FCSSProps);
  }
  if (!FPseudoCSS.empty()) DoPseudoCSS(ANode);
  std::unique_ptr<TZoCSSSelector> inlineSel;
  if (ANode->HasAttr(u"style")) {
    // The parsed style lives until the end of this method, while FCSSProps points into it. That is
    // why the array is emptied again below, and why values needed later are copied.
    inlineSel = ZoCSSParseInline(ANode->Attr(u"style"));
    DoCSSProps(inlineSel.get(), FCSSProps);
  }
  // A CSS display of a block makes the element a line of its own (its end
  // is DoElement's); the items of a flex or grid container are blocks.
  if (const TZoCSSPropValue* d = FCSSProps[zocpDISPLAY]) {
    // The insert answers true the first time alone, so the line is broken once per element.
    // DoElement takes the entry out again and breaks the line at the element's end.
    if (RhIsBlockDisplay(d) && RhTakesCssBlock(ANode) && FCSSBlocks.insert(ANode).second) BlockBoundary();
    if (RhIsItemsDisplay(d)) FItemParents.insert(ANode);
  }
  CollectCSSProps(ANode, FCSSProps);
  FCSSProps.fill(nullptr);
  // Word marks the no-break spaces it writes for spaces HTML would drop.
  std::u16string run;
  if (RhMsoStyle(ANode->Attr(u"style"), u"mso-spacerun", run) && RhEqNoCase(run, u"yes")) FSpaceRun = true;
}

void TQELReadHTML::DoPseudoCSS(TNode* ANode)
{
  const bool isLink = ANode->FHtmlTag == zotA && ANode->HasAttr(u"href");
  for (TZoCSSSelector* s : FPseudoCSS) {
    const TZoCSSPropValue* color = s->FProps ? s->FProps->Find(zocpCOLOR) : nullptr;
    switch (s->FPseudo) {
      case TZoCSSPseudoType::acptHover:
        if (isLink && color) FCurrCHPX->SetColorHLinkHoover(uint32_t(color->ValInt));
        break;
      case TZoCSSPseudoType::acptLink:
        if (isLink) DoCSSProps(s, FCSSProps);
        break;
      case TZoCSSPseudoType::acptNthChild: {
        int64_t n = 0;
        const std::u16string arg = RhTrim(s->FArgument);
        bool digits = !arg.empty();
        for (char16_t ch : arg) digits = digits && ch >= u'0' && ch <= u'9';
        // Only a plain number is understood: "2" fits the node whose FIndex is 1, as FIndex counts
        // from 0. For an argument such as "odd" or "2n" the selector is not applied.
        if (digits && RhLeadingInt(arg, n) && n == int64_t(ANode->FIndex) + 1) DoCSSProps(s, FCSSProps);
        break;
      }
      case TZoCSSPseudoType::acptVisited:
        if (color) FCurrCHPX->SetColorHLinkVisited(uint32_t(color->ValInt));
        break;
      case TZoCSSPseudoType::acptFirstLetter:
        // Only remembered here, as it concerns one character of the text; StartContent writes that
        // character. An element without text of its own leaves it unset.
        if (!ANode->FContent.empty()) FFirstLetter = s;
        break;
      default: break;
    }
  }
  FPseudoCSS.clear();
}

// A length in points, with "em" taken from EmSize and 96 pixels to the inch. A missing value, a
// keyword or a number that is not finite gives 0, so callers need no test of their own.
double TQELReadHTML::GetCSSValueFloat(const TZoCSSPropValue* AValue) const
{
  if (!AValue || AValue->ValType != acvtFloat) return 0;
  const double v = CSSGetPtSizeByUnit(AValue->ValFloat, AValue->SubUnit, EmSize(), 96);
  return std::isfinite(v) ? std::clamp(v, -1e6, 1e6) : 0;
}

// The fixed keywords have fixed sizes in points; "smaller" and "larger" step by 1.2 from the
// parent's size, 12 becoming 10 or 14.4. An unknown keyword gives -1, which the caller drops
// because it takes sizes above 0.
double TQELReadHTML::FontSizeOf(const TZoCSSPropValue* AValue) const
{
  if (AValue->ValType == acvtInteger) {
    switch (AValue->ValUnit) {
      case zocvXX_SMALL: return 6.75;
      case zocvX_SMALL: return 7.5;
      case zocvSMALL: return 9.75;
      case zocvMEDIUM: return 12;
      case zocvLARGE: return 13.5;
      case zocvX_LARGE: return 18;
      case zocvXX_LARGE: return 24;
      case zocvSMALLER: return EmSize() / 1.2;
      case zocvLARGER: return EmSize() * 1.2;
      default: return -1;
    }
  }
  return GetCSSValueFloat(AValue);
}

// Moves the values found into the formatting in force. What a handler has to ask for afterwards
// (width, height, float and the like) is kept for ElemProp instead.
void TQELReadHTML::CollectCSSProps(TNode* ANode, const TZoCSSPropValueArray& AProps)
{
  const int32_t tag = ANode->FHtmlTag;
  // Copies the value and points at the copy, since the original may belong to a style attribute
  // that is gone when DoCSS returns. The copy holds until the next element's DoCSS.
  auto keep = [&](TZoCSSProp AId) {
    if (!AProps[AId]) return;
    FElemValues[AId] = *AProps[AId];
    FElemCSSProps[AId] = &FElemValues[AId];
  };
  if (const TZoCSSPropValue* v = AProps[zocpBACKGROUND_COLOR]; v && RhIsColorValue(v)) {
    if (tag == zotSPAN) FCurrCHPX->SetFillColor(uint32_t(v->ValInt));
    else if (tag == zotTD || tag == zotTH) keep(zocpBACKGROUND_COLOR);
    else FCurrPAPX->SetColor(uint32_t(v->ValInt));
  }
  if (const TZoCSSPropValue* v = AProps[zocpFONT_WEIGHT]) {
    bool bold = v->ValUnit == zocvBOLD || v->ValUnit == zocv600 || v->ValUnit == zocv700 ||
                v->ValUnit == zocv800 || v->ValUnit == zocv900;
    if (v->ValType == acvtFloat) bold = v->ValFloat >= 600;
    FCurrCHPX->SetBold(bold);
  }
  if (const TZoCSSPropValue* v = AProps[zocpFONT_STYLE])
    FCurrCHPX->SetItalic(v->ValUnit == zocvITALIC || v->ValUnit == zocvOBLIQUE);
  if (const TZoCSSPropValue* v = AProps[zocpTEXT_DECORATION]) {
    if (v->ValUnit == zocvLINE_THROUGH) FCurrCHPX->SetStrikeThrough(true);
    else if (v->ValUnit == zocvNONE) {
      FCurrCHPX->SetUnderline(zocuNone);
      FCurrCHPX->SetStrikeThrough(false);
    } else if (v->ValUnit == zocvUNDERLINE) FCurrCHPX->SetUnderline(zocuSingle);
  }
  // A size in percent is passed over. FHasFontSizeCSS then stays false, and a heading still gets
  // the size of its level.
  if (const TZoCSSPropValue* v = AProps[zocpFONT_SIZE]; v && v->ValUnit != zocvPERCENT) {
    const double size = FontSizeOf(v);
    if (size > 0) {
      FCurrCHPX->SetSize(std::min(size, 1638.0));
      FHasFontSizeCSS = true;
    }
  }
  if (const TZoCSSPropValue* v = AProps[zocpFONT_FAMILY];
      v && (v->ValType == acvtString || v->ValType == acvtStrings)) {
    // The first family of a list, without quotes.
    std::u16string name = v->ValStr;
    const size_t comma = name.find(u',');
    if (comma != std::u16string::npos) name.resize(comma);
    name = RhTrim(name);
    if (name.size() >= 2 && (name[0] == u'"' || name[0] == u'\'') && name.back() == name[0])
      name = name.substr(1, name.size() - 2);
    if (!name.empty()) FCurrCHPX->SetFontName(name);
  }
  if (const TZoCSSPropValue* v = AProps[zocpCOLOR]) FCurrCHPX->SetColor(uint32_t(v->ValInt) & 0xFFFFFFu);
  if (const TZoCSSPropValue* v = AProps[zocpTEXT_TRANSFORM]) {
    if (v->ValUnit == zocvUPPERCASE) FCurrCHPX->SetAllCaps(true);
    else if (v->ValUnit == zocvLOWERCASE) FCurrCHPX->SetSmallCaps(true);
  }
  if (const TZoCSSPropValue* v = AProps[zocpTEXT_ALIGN]) {
    TQELPapTextAlign a = zoptaLeft;
    if (v->ValUnit == zocvCENTER) a = zoptaCenter;
    else if (v->ValUnit == zocvJUSTIFY) a = zoptaJustify;
    else if (v->ValUnit == zocvRIGHT) a = zoptaRight;
    FCurrPAPX->SetAlignment(a);
  }
  const TZoCSSProp margins[4] = {zocpMARGIN_LEFT, zocpMARGIN_TOP, zocpMARGIN_RIGHT, zocpMARGIN_BOTTOM};
  // k counts left, top, right, bottom. The body's margins become those of the page, if the layout
  // may be changed and the target is the document's body. Elsewhere they are indents and spacing,
  // of which the spacing cannot fall below 0.
  for (int k = 0; k < 4; ++k) {
    const TZoCSSPropValue* v = AProps[margins[k]];
    if (!v) continue;
    const double pt = GetCSSValueFloat(v);
    if (tag == zotBODY) {
      if (!FModifyLayout || !FDoc->GetSEP() || FParas != FDoc->GetLogParas()) continue;
      const double m = std::clamp(pt, 0.0, 1000.0);
      TQELSEP* sep = FDoc->GetSEP();
      if (k == 0) sep->FMargLeft = m;
      else if (k == 1) sep->FMargTop = m;
      else if (k == 2) sep->FMargRight = m;
      else sep->FMargBottom = m;
    } else if (k == 0) FCurrPAPX->SetIndentLeft(pt);
    else if (k == 1) FCurrPAPX->SetSpaceBefore(std::max(0.0, pt));
    else if (k == 2) FCurrPAPX->SetIndentRight(pt);
    else FCurrPAPX->SetSpaceAfter(std::max(0.0, pt));
  }
  if (const TZoCSSPropValue* v = AProps[zocpTEXT_INDENT]; v && tag != zotBODY) {
    const double pt = GetCSSValueFloat(v);
    // A negative indent pulls the first line out to the left, which the paragraph holds as a
    // positive hanging indent: -18 points become a hanging indent of 18.
    if (pt < 0) FCurrPAPX->SetIndentHanging(-pt);
    else FCurrPAPX->SetIndentFirstLine(pt);
  }
  if (const TZoCSSPropValue* v = AProps[zocpLINE_HEIGHT]; v && v->ValUnit == zocvPERCENT && v->ValType == acvtFloat)
    FCurrPAPX->SetLineSpacing(std::clamp(double(v->ValFloat) / 100.0, 0.0, 100.0));

  // Borders: four-sided values first (widths, colours, styles), then sides.
  TQELDocPropBorders& b = *FCurrBrdrs;
  // Applies a property of one to four values to the sides. The four property ids have to follow
  // one another from AFirst on; the values are counted up to the first one missing, and with none
  // the borders stay untouched.
  auto four = [&](TZoCSSProp AFirst, auto AApply) {
    int n = 0;
    while (n < 4 && AProps[AFirst + n]) ++n;
    if (n == 0) return;
    b.AddAll();
    const TZoCSSPropValue* v[4] = {AProps[AFirst], AProps[AFirst + std::min(n - 1, 1)],
                                   AProps[AFirst + std::min(n - 1, 2)], AProps[AFirst + std::min(n - 1, 3)]};
    // top, right, bottom, left
    const TZoCSSPropValue *top = v[0], *right = v[0], *bottom = v[0], *left = v[0];
    if (n == 2) right = left = v[1];
    if (n == 3) right = left = v[1], bottom = v[2];
    if (n == 4) right = v[1], bottom = v[2], left = v[3];
    AApply(b.FTop, top);
    AApply(b.FRight, right);
    AApply(b.FBottom, bottom);
    AApply(b.FLeft, left);
  };
  // The keyword widths are 1, 3 and 5 pixels in points: 0.75, 2.25 and 3.75. Other keywords give 0
  // and the result is held between 0 and 100 points.
  auto width = [&](TQELDocPropBorder* ABr, const TZoCSSPropValue* V) {
    double w = GetCSSValueFloat(V);
    if (V->ValType == acvtInteger) {
      if (V->ValUnit == zocvTHIN) w = 0.75;
      else if (V->ValUnit == zocvMEDIUM) w = 2.25;
      else if (V->ValUnit == zocvTHICK) w = 3.75;
    }
    ABr->FWidth = std::clamp(w, 0.0, 100.0);
  };
  auto color = [&](TQELDocPropBorder* ABr, const TZoCSSPropValue* V) {
    if (RhIsColorValue(V)) ABr->FColor = uint32_t(V->ValInt);
  };
  auto style = [&](TQELDocPropBorder* ABr, const TZoCSSPropValue* V) { ABr->FStyle = RhBorderStyleOf(V); };
  four(zocpBORDER_ALL_WIDTH_1, width);
  four(zocpBORDER_ALL_COLOR_1, color);
  four(zocpBORDER_ALL_STYLE_1, style);
  struct TSide {
    TZoCSSProp W, C, S;
    TQELDocPropBorder* (TQELDocPropBorders::*Add)();
  };
  const TSide sides[4] = {
      {zocpBORDER_LEFT_WIDTH, zocpBORDER_LEFT_COLOR, zocpBORDER_LEFT_STYLE, &TQELDocPropBorders::AddLeft},
      {zocpBORDER_TOP_WIDTH, zocpBORDER_TOP_COLOR, zocpBORDER_TOP_STYLE, &TQELDocPropBorders::AddTop},
      {zocpBORDER_RIGHT_WIDTH, zocpBORDER_RIGHT_COLOR, zocpBORDER_RIGHT_STYLE, &TQELDocPropBorders::AddRight},
      {zocpBORDER_BOTTOM_WIDTH, zocpBORDER_BOTTOM_COLOR, zocpBORDER_BOTTOM_STYLE, &TQELDocPropBorders::AddBottom}};
  // Values for a single side come after the four-sided ones, so "border-left-width" beats
  // "border-width" whatever their order in the sheet. The Add method supplies the side they are
  // written to.
  for (const TSide& s : sides)
    if (AProps[s.W]) width((b.*s.Add)(), AProps[s.W]);
  for (const TSide& s : sides)
    if (AProps[s.C]) color((b.*s.Add)(), AProps[s.C]);
  for (const TSide& s : sides)
    if (AProps[s.S]) style((b.*s.Add)(), AProps[s.S]);
  auto num = [](const TZoCSSPropValue* V) {
    return V->ValType == acvtFloat && std::isfinite(V->ValFloat) ? std::clamp(double(V->ValFloat), -1e4, 1e4) : 0.0;
  };
  if (const TZoCSSPropValue* v = AProps[zocpPADDING_LEFT]) {
    b.AddAll();
    b.FLeft->_FSpace = num(v);
    FCurrPAPX->SetIndentLeft(FCurrPAPX->GetIndentLeft() + b.FLeft->_FSpace);
  }
  if (const TZoCSSPropValue* v = AProps[zocpPADDING_TOP]) {
    b.AddAll();
    b.FTop->_FSpace = num(v);
  }
  if (const TZoCSSPropValue* v = AProps[zocpPADDING_BOTTOM]) {
    b.AddAll();
    b.FBottom->_FSpace = num(v);
  }
  if (const TZoCSSPropValue* v = AProps[zocpPADDING_RIGHT]) {
    b.AddAll();
    b.FRight->_FSpace = num(v);
    FCurrPAPX->SetIndentRight(FCurrPAPX->GetIndentRight() - b.FRight->_FSpace);
  }
  for (TZoCSSProp id : {zocpWIDTH, zocpHEIGHT, zocpVERTICAL_ALIGN, zocpLIST_STYLE_TYPE, zocpPADDING_LEFT, zocpFLOAT})
    keep(id);
  if (const TZoCSSPropValue* v = AProps[zocpPOSITION]; v && HasOption(arhoIgnoreAbsoluteElements))
    FAbsElement = v->ValUnit == zocvABSOLUTE || v->ValUnit == zocvFIXED;
  if (const TZoCSSPropValue* v = AProps[zocpDISPLAY]) FNotDispElem = v->ValUnit == zocvNONE;
  if (const TZoCSSPropValue* v = AProps[zocpWHITE_SPACE]; v && v->ValType == acvtInteger) {
    // The waiting blank has to be settled while the mode is still Normal; in a mode that keeps
    // white space it would be written as text.
    if (v->ValUnit == zocvPRE || v->ValUnit == zocvPRE_WRAP || v->ValUnit == zocvPRE_LINE) SettlePendingBlank();
    if (v->ValUnit == zocvPRE || v->ValUnit == zocvPRE_WRAP) FWhiteSpace = TRhWhiteSpace::Pre;
    else if (v->ValUnit == zocvPRE_LINE) FWhiteSpace = TRhWhiteSpace::PreLine;
    else if (v->ValUnit == zocvNORMAL || v->ValUnit == zocvNOWRAP) FWhiteSpace = TRhWhiteSpace::Normal;
  }
  b.DeleteNil();
}

// ---- Walk and handlers -------------------------------------------------------------------

void TQELReadHTML::DoElements(TNode* ANode)
{
  for (int32_t i = 0; i < ANode->Count(); ++i) DoElement(ANode->GetItems(i));
}

// Writes the text an element holds before its first child. The children are left to DoElements,
// which the handlers call next.
void TQELReadHTML::StartContent(TNode* ANode)
{
  if (FFirstLetter) {
    // The first character as a run of its own, with the pseudo element's
    // values on top of the formatting in force.
    const TZoCSSSelector* sel = FFirstLetter;
    FFirstLetter = nullptr;
    std::u16string& content = ANode->FContent;
    size_t k = 0;
    while (k < content.size() && (RhIsWs(content[k]) || content[k] == u'\r' || content[k] == u'\n')) ++k;
    if (k < content.size()) {
      // A character above U+FFFF takes two units, which must not be separated; the blanks in front
      // of it go along into the same run.
      size_t n = (content[k] >= 0xD800 && content[k] <= 0xDBFF && k + 1 < content.size()) ? 2 : 1;
      AddCharRun();
      FCHPXStack->Push(FCurrCHPX.get());
      TZoCSSPropValueArray own{};
      DoCSSProps(sel, own);
      CollectCSSProps(ANode, own);
      FCurrText += content.substr(0, k + n);
      AddCharRun();
      FCHPXStack->Pop(FCurrCHPX.get());
      // Taken out of the node itself, so the text written below goes on right after the first
      // letter.
      content.erase(0, k + n);
    }
  }
  FCurrText += ANode->FContent;
  AddCharRun();
}

void TQELReadHTML::BlockBoundary()
{
  AddCharRun();
  // A blank waiting at the end of a line shows nothing.
  if (FWhiteSpace == TRhWhiteSpace::Normal && RhIsBlank(FCurrText)) FCurrText.clear();
  FPendingSpace = false;
  // Nothing is owed when the container is empty or its last paragraph has no content: a block
  // starting there uses that paragraph. This keeps several nested blocks from each asking for a
  // line.
  const TQELLogParaItem* last = DestParas()->_Last();
  if (!last || (last->Type_() == alptPara && static_cast<const TQELLogPara*>(last)->Count() == 0)) return;
  FAddParaOnCR = true;
}

void TQELReadHTML::SpaceApart()
{
  AddCharRun();
  // A blank before the next text of the line, unless the line is new or
  // already ends in one.
  const TQELLogParaItem* last = DestParas()->_Last();
  if (FAddParaOnCR || !last || last->Type_() != alptPara) return;
  const TQELCharRuns* runs = static_cast<const TQELLogPara*>(last)->GetCharRuns();
  if (runs->Count() == 0) return;
  const std::u16string& t = runs->Last()->GetRawText();
  if (t.empty() || !RhIsWs(t.back())) FPendingSpace = true;
}

// Turns blank text still in FCurrText into an owed blank, for a change to a mode that keeps white
// space. It is dropped where a blank would not show: at the start of a line, after a block, or
// after text already ending in one.
void TQELReadHTML::SettlePendingBlank()
{
  if (FWhiteSpace != TRhWhiteSpace::Normal || FCurrText.empty() || !RhIsBlank(FCurrText)) return;
  FCurrText.clear();
  const TQELLogParaItem* last = DestParas()->_Last();
  if (!last || last->Type_() != alptPara || FAddParaOnCR) return;
  const TQELCharRuns* runs = static_cast<const TQELLogPara*>(last)->GetCharRuns();
  if (runs->Count() == 0) return;
  const std::u16string& t = runs->Last()->GetRawText();
  if (!t.empty() && RhIsWs(t.back())) return;
  FPendingSpace = true;
}

void TQELReadHTML::DoElement(TNode* ANode)
{
  if (ANode->IsText()) {
    DoTEXT(ANode);
    return;
  }
  if (RhIsNeverShown(ANode)) return;
  const TNode* parent = ANode->Parent();
  // A block by its name, or the child of a flex or grid container, which DoCSS entered in
  // FItemParents when the parent was read. The parent's styles are therefore read before its
  // children are asked about.
  const bool block = RhIsBlockNode(ANode) || (parent && FItemParents.count(parent) && RhTakesCssBlock(ANode));
  if (block) BlockBoundary();
  const bool spaced = !block && RhIsSpacedApart(ANode);
  if (spaced) SpaceApart();
  DoElementOf(ANode);
  if (spaced) SpaceApart();
  // One its CSS made a block (DoCSS) ends the line as well.
  if (FCSSBlocks.erase(ANode) > 0 || block) BlockBoundary();
  // The entry is needed while the children are read and no longer; the node is done here.
  FItemParents.erase(ANode);
}

void TQELReadHTML::DoElementOf(TNode* ANode)
{
  switch (ANode->FHtmlTag) {
    case zotA: DoA(ANode); break;
    case zotB:
    case zotSTRONG:
    case zotI:
    case zotDFN:
    case zotCODE:
    case zotTT:
    case zotS:
    case zotSTRIKE:
    case zotU:
    case zotMARK:
    case zotSUB:
    case zotSUP: DoFontStyle(ANode); break;
    case zotBASE: DoBASE(ANode); break;
    case zotBDO: DoBDO(ANode); break;
    case zotBIG: DoBIG(ANode); break;
    case zotSMALL: DoSMALL(ANode); break;
    case zotBLOCKQUOTE: DoBLOCKQUOTE(ANode); break;
    case zotBR: DoBR(ANode); break;
    case zotCENTER: DoCENTER(ANode); break;
    case zotDIV: DoDIV(ANode); break;
    case zotDIR:
    case zotUL: DoUL(ANode); break;
    case zotOL: DoOL(ANode); break;
    case zotLI: DoLI(ANode); break;
    case zotFONT: DoFONT(ANode); break;
    case zotFOOTER: DoHEADERFOOTER(ANode, false); break;
    case zotHEADER: DoHEADERFOOTER(ANode, true); break;
    case zotH1:
    case zotH2:
    case zotH3:
    case zotH4:
    case zotH5:
    case zotH6: DoH1_6(ANode); break;
    case zotHR: DoHR(ANode); break;
    case zotIMG: DoIMG(ANode); break;
    case zotP: DoP(ANode); break;
    case zotPRE: DoPRE(ANode); break;
    case zotQ: DoQ(ANode); break;
    case zotTABLE: DoTABLE(ANode); break;
    case zotTR: DoTR(ANode); break;
    case zotTD:
    case zotTH: DoTD(ANode); break;
    // Content that is no text of the page.
    case zotIFRAME:
    case zotNOSCRIPT:
    case zotSCRIPT:
    case zotSTYLE:
    case zotHEAD: break;
    default: DoUNUSED(ANode); break;
  }
}

void TQELReadHTML::DoUNUSED(TNode* ANode)
{
  std::u16string count;
  int64_t tabs = 0;
  if (ANode->FHtmlTag == zotSPAN && RhMsoStyle(ANode->Attr(u"style"), u"mso-tab-count", count) &&
      RhLeadingInt(count, tabs) && tabs > 0) {
    // Word's tab: blanks that stand in for the tab's width.
    PushProps();
    FNotDispElem = false;
    DoCSS(ANode);
    // AddTextRuns does not look at FAddParaOnCR, so a paragraph owed by a block before has to be
    // opened here.
    if (FAddParaOnCR) AddPara();
    // "mso-tab-count:2" gives two tab characters, which AddTextRuns turns into tab runs. The count
    // comes from the page and is held to 100.
    const std::u16string t(size_t(std::min<int64_t>(tabs, 100)), u'\t');
    AddTextRuns(t, false);
    PopProps();
    return;
  }
  PushProps();
  BeforeElement(ANode, false);
  FFirstLetter = nullptr;
  DoElements(ANode);
  PopProps();
}

void TQELReadHTML::DoFontStyle(TNode* ANode)
{
  // The tag's own look is set before BeforeElement reads the styles, so a style sheet can take it
  // back, for example the bold of a "b".
  PushProps();
  switch (ANode->FHtmlTag) {
    case zotB:
    case zotSTRONG: FCurrCHPX->SetBold(true); break;
    case zotI:
    case zotDFN: FCurrCHPX->SetItalic(true); break;
    case zotCODE:
    case zotTT: FCurrCHPX->SetFontName(u"Courier New"); break;
    case zotS:
    case zotSTRIKE: FCurrCHPX->SetStrikeThrough(true); break;
    case zotU: FCurrCHPX->SetUnderline(zocuSingle); break;
    case zotMARK: FCurrCHPX->SetFillColor(0xFFFF00); break;
    case zotSUB: FCurrCHPX->SetSubSuperscript(zocssSubscript); break;
    case zotSUP: FCurrCHPX->SetSubSuperscript(zocssSuperscript); break;
    default: break;
  }
  BeforeElement(ANode, false);
  DoElements(ANode);
  PopProps();
}

void TQELReadHTML::DoA(TNode* ANode)
{
  // Saved and restored by hand, as PushProps does not cover the link. After the element the text
  // belongs to the link around it again, if there was one.
  const std::u16string savedURL = FCurrURL;
  TQELHyperlink* savedLink = FCurrLink;
  // Outside strict HTML 5 an "a" with a name is a bookmark, and its href is then not looked at.
  // The first bookmark of a name is kept and a second of the same name is not added.
  const bool named = !FStrictHtml5 && ANode->HasAttr(u"name");
  if (named) {
    const std::u16string name = ANode->Attr(u"name");
    AddCharRun();
    if (!name.empty() && !(FDoc->GetBookmarks() && FDoc->GetBookmarks()->Find(name)))
      AppendBookmark(CurrPara(), name);
  } else if (ANode->HasAttr(u"href")) {
    FCurrURL = ANode->Attr(u"href");
    FCurrLink = nullptr;
  }
  PushProps();
  if (!named && !FCurrURL.empty()) {
    // The look of a link is set ahead of the styles, so the page's rules can change its colour and
    // remove the underline.
    FCurrCHPX->SetUnderline(zocuSingle);
    FCurrCHPX->SetColor(0x0000FF);
  }
  BeforeElement(ANode, false);
  DoElements(ANode);
  // What is still waiting has to be written while FCurrURL and FCurrLink are this element's, or it
  // would fall out of the link.
  AddCharRun();
  PopProps();
  FCurrURL = savedURL;
  FCurrLink = savedLink;
}

void TQELReadHTML::DoBASE(TNode* ANode)
{
  FBaseURL.SetAsString(ANode->Attr(u"href"));
  DoUNUSED(ANode);
}

void TQELReadHTML::DoBDO(TNode* ANode)
{
  PushProps();
  if (RhEqNoCase(RhTrim(ANode->Attr(u"dir")), u"rtl")) FCurrCHPX->SetRTL(true);
  BeforeElement(ANode, false);
  DoElements(ANode);
  PopProps();
  FCurrCHPX->SetRTL(false);
}

void TQELReadHTML::DoBIG(TNode* ANode)
{
  PushProps();
  // Relative to the size in force, so nesting multiplies: 12 points become 15 and then 18.75, up
  // to the cap of 1638.
  if (!FStrictHtml5) FCurrCHPX->SetSize(std::min(FCurrCHPX->GetSize() * 1.25, 1638.0));
  BeforeElement(ANode, false);
  DoElements(ANode);
  PopProps();
}

void TQELReadHTML::DoSMALL(TNode* ANode)
{
  PushProps();
  FCurrCHPX->SetSize(FCurrCHPX->GetSize() * 0.75);
  BeforeElement(ANode, false);
  DoElements(ANode);
  PopProps();
}

void TQELReadHTML::DoBLOCKQUOTE(TNode* ANode)
{
  PushProps();
  // 30 points are 40 pixels at 96 per inch. The indent is set and not added to, so a quote inside
  // a quote stands at the same place.
  FCurrPAPX->SetIndentLeft(30);
  FCurrPAPX->SetIndentRight(30);
  BeforeElement(ANode, true);
  DoElements(ANode);
  PopProps();
  FAddParaOnCR = true;
}

void TQELReadHTML::DoBR(TNode* ANode)
{
  // A line break after a block is a line of its own.
  AddCharRun();
  if (FAddParaOnCR) AddPara();
  AddLineBreak();
  PushProps();
  // The text after the line break starts the new line without blanks.
  size_t k = 0;
  // The node's text is what follows the break in the page. It is cut in the tree itself, because
  // BeforeElement writes it from there.
  std::u16string& c = ANode->FContent;
  while (k < c.size() && (RhIsWs(c[k]) || c[k] == u'\r' || c[k] == u'\n')) ++k;
  c.erase(0, k);
  BeforeElement(ANode, false);
  DoElements(ANode);
  PopProps();
}

void TQELReadHTML::DoCENTER(TNode* ANode)
{
  PushProps();
  if (!FStrictHtml5) FCurrPAPX->SetAlignment(zoptaCenter);
  BeforeElement(ANode, false);
  DoElements(ANode);
  PopProps();
}

void TQELReadHTML::DoDIV(TNode* ANode)
{
  PushProps();
  BeforeElement(ANode, false);
  if (!FNotDispElem && !FAbsElement) DoElements(ANode);
  // Both flags are cleared once the div is done, so that hiding it does not hide what follows.
  FNotDispElem = false;
  FAbsElement = false;
  PopProps();
}

void TQELReadHTML::DoDL(TNode* ANode)
{
  // The terms and descriptions are written without space after them; the last paragraph gets back
  // the space in force around the list, which sets the list off from the text below.
  const double after = FCurrPAPX->GetSpaceAfter();
  DoUNUSED(ANode);
  bool hasItem = false;
  for (int32_t i = 0; i < ANode->Count(); ++i)
    hasItem = hasItem || ANode->GetItems(i)->FHtmlTag == zotDT || ANode->GetItems(i)->FHtmlTag == zotDD;
  if (hasItem)
    if (TQELLogPara* last = DestParas()->_LastPara()) last->GetPAPX()->SetSpaceAfter(after);
}

void TQELReadHTML::DoDT(TNode* ANode)
{
  PushProps();
  FCurrPAPX->SetSpaceAfter(0);
  BeforeElement(ANode, true);
  DoElements(ANode);
  PopProps();
}

void TQELReadHTML::DoDD(TNode* ANode)
{
  PushProps();
  FCurrPAPX->SetSpaceAfter(0);
  FCurrPAPX->SetIndentLeft(30);
  BeforeElement(ANode, true);
  DoElements(ANode);
  PopProps();
}

int32_t TQELReadHTML::GetNumberingStyle(TNode* ANode) const
{
  // A list style from CSS wins over the type attribute, and numbers with leading zeros are counted
  // as plain ones. The attribute is judged by its first character, where case matters: "a" and "A"
  // differ. -1 leaves the choice to NumberItem.
  if (const TZoCSSPropValue* v = ElemProp(zocpLIST_STYLE_TYPE))
    return v->ValUnit == zocvDECIMAL_LEADING_ZERO ? zocvDECIMAL : v->ValUnit;
  if (FStrictHtml5) return -1;
  const std::u16string t = RhTrim(ANode->Attr(u"type"));
  if (t.empty()) return -1;
  switch (t[0]) {
    case u'1': return zocvDECIMAL;
    case u'a': return zocvLOWER_LATIN;
    case u'A': return zocvUPPER_LATIN;
    case u'i': return zocvLOWER_ROMAN;
    case u'I': return zocvUPPER_ROMAN;
    default: return -1;
  }
}

void TQELReadHTML::DoUL(TNode* ANode) { DoList(ANode, false); }

void TQELReadHTML::DoOL(TNode* ANode) { DoList(ANode, true); }

// Each list element is one list: its items count on from its start
// ("start", 1 without one), an item's "value" sets its number and the
// items after it count on from there; the label's kind comes from the
// list's style or "type". A list inside an item is a list of its own one
// level deeper (up to the deepest level a list has).
void TQELReadHTML::DoList(TNode* ANode, bool AOrdered)
{
  PushProps();
  BeforeElement(ANode, false);
  TRhList l;
  l.Node = ANode;
  l.Ordered = AOrdered;
  l.Style = GetNumberingStyle(ANode);
  // The number of lists already open is this one's level, so the outermost has 0. Lists nested
  // deeper than the numbering has levels share the last one.
  l.Level = std::min<int32_t>(int32_t(FLists.size()), QELMaxNumberingLevels - 1);
  int64_t start = 1;
  if (AOrdered && ANode->HasAttr(u"start") && RhLeadingInt(ANode->Attr(u"start"), start))
    l.Start = std::clamp<int64_t>(start, 0, INT32_MAX);
  FLists.push_back(l);
  FAddParaOnCR = true;
  DoElements(ANode);
  AddCharRun();
  FLists.pop_back();
  PopProps();
  FAddParaOnCR = true;
}

void TQELReadHTML::NumberItem(TNode* AItem, TQELLogPara* APara)
{
  if (FLists.empty() || !APara) return;
  TQELNumberings* numberings = qeldoc::NumberingsOf(APara);
  if (!numberings) return;
  // A reference, not a copy: the list and instance made for the first item have to be found again
  // by the items after it.
  TRhList& l = FLists.back();
  // The label's kind: the list's style, else numbers for "ol" and discs for
  // "ul".
  TQELNumberingStyleType style = l.Ordered ? anstDecimal : anstBullet;
  std::u16string bullet = u"\uF06C";
  switch (l.Style) {
    case zocvDECIMAL: style = anstDecimal; break;
    case zocvLOWER_ALPHA:
    case zocvLOWER_LATIN: style = anstLowerLetter; break;
    case zocvLOWER_ROMAN: style = anstLowerRoman; break;
    case zocvUPPER_ALPHA:
    case zocvUPPER_LATIN: style = anstUpperLetter; break;
    case zocvUPPER_ROMAN: style = anstUpperRoman; break;
    case zocvCIRCLE:
      style = anstBullet;
      bullet = u"\uF0A1";
      break;
    case zocvSQUARE:
      style = anstBullet;
      bullet = u"\uF070";
      break;
    case zocvDISC: style = anstBullet; break;
    case zocvNONE:
      style = anstBullet;
      bullet.clear();
      break;
    default: break;
  }
  auto make = [&]() {
    TQELNumbering* first = style == anstBullet ? numberings->AddNewBullet(bullet) : numberings->AddNewNumbering(style);
    return first ? first->FNumList : nullptr;
  };
  // The numbering is made with the first item, so an element without items leaves none behind. If
  // it cannot be made, the item stays an unnumbered paragraph.
  if (!l.List) {
    l.List = l.Instance = make();
    if (!l.List) return;
    TQELNumbering* level = l.List->GetItems(l.Level);
    level->FStartVal = int32_t(l.Start);
    level->FHasStart = true;
  }
  int64_t value = 0;
  if (l.Ordered && style != anstBullet && AItem->HasAttr(u"value") && RhLeadingInt(AItem->Attr(u"value"), value)) {
    // The list's numbers go on from this item's: a list that counts with
    // the first and starts its level afresh at the value.
    if (TQELNumberingsList* instance = make()) {
      // Later items use this instance as well: 1, 2, then an item of value 10, then 11.
      // FRestartLevels is a bit per level, so for level 2 it is 4, and the other levels are not
      // restarted.
      instance->FContinues = l.List;
      instance->FRestartLevels = uint16_t(1u << l.Level);
      TQELNumbering* level = instance->GetItems(l.Level);
      level->FStartVal = int32_t(std::clamp<int64_t>(value, 0, INT32_MAX));
      level->FHasStart = true;
      l.Instance = instance;
    }
  }
  MakeNumbering(APara, l.Instance->GetItems(l.Level));
}

void TQELReadHTML::DoLI(TNode* ANode)
{
  PushProps();
  // An empty item before this one keeps its own line and number.
  AddCharRun();
  if (TQELLogPara* last = DestParas()->_LastPara(); last && last->Count() == 0 && last->GetPAPX()->GetNumbering())
    FParaUsed.erase(last);
  // With this option an item is left-aligned whatever its surroundings or styles say, which is why
  // the alignment is set both before the paragraph is made and after the styles are read.
  if (HasOption(arhoIgnoreAlignOnLI)) {
    FCurrPAPX->SetAlignment(zoptaLeft);
    AddCharRun();
    AddPara();
    FNotDispElem = false;
    DoCSS(ANode);
    FCurrPAPX->SetAlignment(zoptaLeft);
  } else {
    FNotDispElem = false;
    DoCSS(ANode);
    AddPara();
  }
  NumberItem(ANode, DestParas()->_LastPara());
  StartContent(ANode);
  const TZoCSSPropValue* pad = ElemProp(zocpPADDING_LEFT);
  // Worked out before the children are read: their DoCSS clears and refills the values ElemProp
  // points at. Afterwards "pad" is tested only for having been there.
  const double padding = pad ? GetCSSValueFloat(pad) : 0;
  DoElements(ANode);
  // The padding is measured from where the item's text starts behind its label: a hanging indent
  // of 18 and a padding of 10 give an indent of 28. It is applied to the last paragraph, after the
  // children.
  if (pad)
    if (TQELLogPara* p = DestParas()->_LastPara())
      if (TQELNumberingBase* nb = p->GetPAPX()->GetNumbering())
        if (TQELPAPX* lvl = nb->GetLevelPAPX()) p->GetPAPX()->SetIndentLeft(lvl->GetIndentHanging() + padding);
  AddCharRun();
  PopProps();
  FAddParaOnCR = true;
}

void TQELReadHTML::DoFONT(TNode* ANode)
{
  PushProps();
  if (!FStrictHtml5) {
    if (ANode->HasAttr(u"color")) FCurrCHPX->SetColor(RhGetAttrColor(ANode->Attr(u"color"), FCurrCHPX->GetColor()));
    if (ANode->HasAttr(u"face")) {
      std::u16string face = RhLower(RhTrim(ANode->Attr(u"face")));
      const size_t comma = face.find(u',');
      if (comma != std::u16string::npos) face = RhTrim(face.substr(0, comma));
      if (!face.empty()) FCurrCHPX->SetFontName(face);
    }
    if (ANode->HasAttr(u"size")) {
      static constexpr double kSizes[7] = {8, 10, 12, 13.5, 18, 24, 36};
      int64_t n = 3;
      if (!RhLeadingInt(ANode->Attr(u"size"), n)) n = 3;
      // Held to the seven sizes of the table; an unreadable value counts as 3, which is 12 points.
      n = std::clamp<int64_t>(n < 0 ? -n : n, 1, 7);
      FCurrCHPX->SetSize(kSizes[n - 1]);
    }
  }
  BeforeElement(ANode, false);
  DoElements(ANode);
  PopProps();
}

void TQELReadHTML::DoHEADERFOOTER(TNode* ANode, bool AHeader)
{
  TQELHeadersFooters* hf = AHeader ? FDoc->GetHeaders() : FDoc->GetFooters();
  // Inside a table, in a paste or an editor without page headers, it is
  // plain content.
  // One inside sectioning content (an article's header) belongs to that
  // content and is read in its place.
  bool sectioned = false;
  // So does one inside a header or footer read in the body.
  for (TNode* n = ANode->Parent(); n && !sectioned; n = n->Parent())
    sectioned = RhIsSectioningName(n->FQName) || n->FHtmlTag == zotHEADER || n->FHtmlTag == zotFOOTER;
  if (!hf || sectioned || !FTableStack.empty() || FParas != FDoc->GetLogParas()) {
    DoUNUSED(ANode);
    return;
  }
  // A page's header or footer may take half the room the layout lets the
  // two grow into (all of the body's height but a fifth of the page between
  // the header's and footer's distances); lines past its room would be
  // lost on every page. One that would not fit (its height estimated from
  // its text at the page's width) is read in its place in the body.
  if (const TQELSEP* sep = FDoc->GetSEP()) {
    const double pageH = sep->GetPageHeight();
    // On a page 792 points high with margins of 72 and header and footer distances of 36, the body
    // is 648 and the least that must remain is 144. The room is half of 504, that is 252 points or
    // 18 estimated lines.
    const double body = pageH - sep->GetMargTop() - sep->GetMargBottom();
    const double least = 0.2 * (pageH - sep->GetMargHeader() - sep->GetMargFooter());
    const double room = std::max(body - std::max(least, 0.0), 0.0) / 2;
    const double width = std::max(72.0, sep->GetPageWidth() - sep->GetMargLeft() - sep->GetMargRight());
    // The height adds up over the page's header elements (or footer elements), since they all go
    // into the same one. One that no longer fits is read in the body and does not count.
    double& used = AHeader ? FHeaderHeight : FFooterHeight;
    const double height = RhEstimateHeight(ANode, width);
    if (used + height > room) {
      DoUNUSED(ANode);
      return;
    }
    used += height;
  }
  // Text waiting belongs to the body and has to be written before FParas is turned to the header
  // or footer.
  AddCharRun();
  TQELLogDocEditor* ed = hf->AddDefault();
  TQELLogParas* saved = FParas;
  const bool savedCR = FAddParaOnCR;
  FParas = ed->GetLogParas();
  // A header that already has content, from an earlier header element, gets the new text in a
  // paragraph of its own.
  FAddParaOnCR = FParas->Count() > 0 && FParas->_Last()->Type_() == alptPara &&
                 static_cast<TQELLogPara*>(FParas->_Last())->Count() > 0;
  PushProps();
  BeforeElement(ANode, false);
  DoElements(ANode);
  AddCharRun();
  // A blank left over at the end must not travel into the body's next text.
  FCurrText.clear();
  PopProps();
  FParas = saved;
  FAddParaOnCR = savedCR;
}

void TQELReadHTML::DoH1_6(TNode* ANode)
{
  // The level's size is set after the styles and only if they gave none, while bold is set before
  // them and can be overruled. The paragraph comes after both, so that it takes the heading's
  // paragraph formatting.
  PushProps();
  FAddParaOnCR = false;
  FCurrCHPX->SetBold(true);
  FNotDispElem = false;
  DoCSS(ANode);
  if (!FHasFontSizeCSS) {
    // Indexed by the distance from zotH1, which needs the six heading tags to have consecutive ids
    // in ascending order.
    static constexpr double kSizes[6] = {24, 18, 13.5, 12, 10, 8};
    FCurrCHPX->SetSize(kSizes[ANode->FHtmlTag - zotH1]);
  }
  AddPara();
  StartContent(ANode);
  DoElements(ANode);
  AddCharRun();
  PopProps();
  FAddParaOnCR = true;
}

void TQELReadHTML::DoHR(TNode* ANode)
{
  // A rule is a line of its own: the text after it starts the next.
  BlockBoundary();
  if (FAddParaOnCR) AddPara();
  _AppendHorizontalLine(CurrPara(), agohatCentered, 1.5);
  FAddParaOnCR = true;
  PushProps();
  BeforeElement(ANode, false);
  DoElements(ANode);
  PopProps();
}

void TQELReadHTML::DoIMG(TNode* ANode)
{
  if (!ANode->HasAttr(u"src")) return;
  const std::u16string src = ANode->Attr(u"src");
  PushProps();
  FNotDispElem = false;
  DoCSS(ANode);
  TQELPictures* store = FDoc->GetPictures();
  // A picture read from a file is stored under its src, so a page showing it several times reads
  // the file once.
  TQELPicture* pict = store ? store->FindByIdName(src) : nullptr;
  bool skip = false;
  std::string inlineBytes;
  std::u16string inlineExt;
  // Why a picture whose bytes were there was left out.
  std::u16string lost;
  // A picture beyond the picture or image limits is left out (or kept
  // without pixels, showing nothing) with a warning naming it.
  const TQELLimitWatch limits({TQELLimit::PictureBytes, TQELLimit::ImageSide, TQELLimit::ImagePixels});
  if (!pict && store && RhDataPicture(src, inlineBytes, inlineExt)) {
    // The picture is in the page itself: no file is read.
    try {
      TReadOnlyMemoryStream ms(inlineBytes.data(), int64_t(inlineBytes.size()));
      // The extension is tried first. If the store makes nothing of it, the stream is rewound and
      // handed over without one, as a media type may not match the bytes.
      pict = store->AddPicture(ms, inlineExt);
      if (!pict) {
        ms.SetPosition(0);
        pict = store->AddPicture(ms);
      }
      if (!pict) lost = QELPictureOfNoKnownKind;
    } catch (const QELException& e) {
      pict = nullptr;
      lost = e.Message();
    }
  } else if (!pict && store) {
    std::u16string path;
    bool found = false;
    // With a handler set it alone names the file and no search on disk is made. If it gives no
    // existing file the element is left out altogether: no alt text, and no count as missing.
    if (FGetFileEvent) {
      FGetFileEvent(this, src, path);
      found = !path.empty() && FileExists(path);
      skip = !found;
    } else {
      found = FindFile(src, path);
    }
    if (found) {
      try {
        TFileStream fs(path, fmOpenRead | fmShareDenyNone);
        pict = store->AddPicture(fs, RhExtOf(path), src);
        if (!pict) {
          fs.SetPosition(0);
          pict = store->AddPicture(fs);
        }
        if (!pict) lost = QELPictureOfNoKnownKind;
      } catch (const QELException& e) {
        pict = nullptr;
        lost = e.Message();
      }
    }
  }
  // A refusal by a limit is reported ahead of the general reason, so one picture gives one
  // warning. The address is cut at its first comma or at 200 characters, which keeps the data of
  // an embedded picture out of the message.
  if (TQELLimit refused{}; limits.Hit(refused)) {
    if (TQELErrorManager* errors = FDoc->GetErrors())
      errors->Warning({src.substr(0, std::min<size_t>(src.find(u','), 200)), QELLimitInfo(refused).Key},
                      QELDocxWarnPictureRefused);
  } else if (!pict && !lost.empty()) {
    // Bytes were there, but they are no picture the store reads.
    if (TQELErrorManager* errors = FDoc->GetErrors())
      errors->Warning({src.substr(0, std::min<size_t>(src.find(u','), 200)), lost}, QELWarnPictureLeftOut);
  }
  if (skip) {
    PopProps();
    return;
  }
  if (pict) {
    if (FAddParaOnCR) AddPara();
    TQELLogPara* para = CurrPara();
    TQELGraphicPicture* g = nullptr;
    // A floating picture is placed beside the text, to the left or right; any other stands in the
    // line like a character.
    const TZoCSSPropValue* fl = ElemProp(zocpFLOAT);
    if (fl && (fl->ValUnit == zocvLEFT || fl->ValUnit == zocvRIGHT))
      g = ::AddPicture(para, pict, fl->ValUnit == zocvLEFT);
    else
      g = AppendPicture(para, pict);
    if (g) {
      // An attribute in pixels as points: "200" gives 150. A missing, unreadable or negative value
      // gives 0, which below means not given.
      auto px = [&](std::u16string_view AName) {
        int64_t n = 0;
        if (!RhLeadingInt(ANode->Attr(AName), n)) n = 0;
        return double(std::clamp<int64_t>(n, 0, 100000)) * 72.0 / 96.0;
      };
      // The picture's own size: its pixels at 96 per inch (a new graphic
      // counts them as points, which would make a page's picture a third
      // larger than a browser shows it).
      if (pict->GetWidth() > 0 && pict->GetHeight() > 0) {
        g->SetWidth(double(pict->GetWidth()) * 72.0 / 96.0);
        g->SetHeight(double(pict->GetHeight()) * 72.0 / 96.0);
      }
      // With one side given the other keeps the proportion. A picture of 400 by 200 pixels is 300
      // by 150 points; width 200 makes it 150 wide and 150 * 150 / 300 = 75 high.
      const double w0 = g->GetWidth(), h0 = g->GetHeight();
      const double w = px(u"width"), h = px(u"height");
      if (w > 0 && h > 0) {
        g->SetWidth(w);
        g->SetHeight(h);
      } else if (w > 0) {
        g->SetWidth(w);
        if (w0 > 0) g->SetHeight(h0 * w / w0);
      } else if (h > 0) {
        g->SetHeight(h);
        if (h0 > 0) g->SetWidth(w0 * h / h0);
      }
      const double hs = px(u"hspace"), vs = px(u"vspace");
      // The space beside the picture is made by widening the frame and cropping by a negative
      // share, which leaves an empty edge. At a width of 150 points and a space of 7.5 the frame
      // is 165 wide and the crop -0.05 on each side.
      if (hs > 0 && g->GetWidth() > 0) {
        const double width = g->GetWidth();
        g->SetWidth((2 * hs / width + 1) * width);
        g->FCropLeft = g->FCropRight = -(hs / width);
      }
      if (vs > 0 && g->GetHeight() > 0) {
        const double height = g->GetHeight();
        g->SetHeight((2 * vs / height + 1) * height);
        g->FCropTop = g->FCropBottom = -(vs / height);
      }
    }
  } else {
    // A picture that is not read is shown by its alt text, as text of the
    // page in the formatting in force (nothing without one).
    ++FMissingPictures;
    const std::u16string alt = ANode->Attr(u"alt");
    if (!RhIsBlank(alt)) {
      // It stands apart from the words around it, as the picture does.
      if (FAddParaOnCR) AddPara();
      // The blank in front is collapsed by AddCharRun if the line is new or already ends in one.
      // The alt text goes the way of page text, so references in it are decoded too.
      FCurrText += u" " + alt;
      AddCharRun();
      FPendingSpace = true;
    }
  }
  // The text after the picture (its content) after a block starts a line.
  if (FAddParaOnCR && !ANode->ContentIsWhitespaceOrCRLF()) AddPara();
  StartContent(ANode);
  DoElements(ANode);
  PopProps();
}

void TQELReadHTML::DoP(TNode* ANode)
{
  PushProps();
  FAddParaOnCR = false;
  // The attribute is applied ahead of the styles, which can therefore overrule it. An unknown
  // value means left.
  if (!FStrictHtml5 && ANode->HasAttr(u"align")) FCurrPAPX->SetAlignment(RhGetAttrAlign(RhTrim(ANode->Attr(u"align"))));
  BeforeElement(ANode, true);
  DoElements(ANode);
  AddCharRun();
  PopProps();
  FAddParaOnCR = true;
}

void TQELReadHTML::DoPRE(TNode* ANode)
{
  // What came before is still collapsed in the old mode; the blank it may leave is settled before
  // the mode changes. PushProps saves that old mode and PopProps brings it back.
  AddCharRun();
  SettlePendingBlank();
  PushProps();
  FWhiteSpace = TRhWhiteSpace::Pre;
  // A line break right after the start tag belongs to the markup.
  std::u16string& c = ANode->FContent;
  // One line end is removed, in whichever form it is written (CR, LF or both). A second one is an
  // empty line of the text and stays.
  if (!c.empty() && c[0] == u'\r') c.erase(0, 1);
  if (!c.empty() && c[0] == u'\n') c.erase(0, 1);
  BeforeElement(ANode, true);
  DoElements(ANode);
  AddCharRun();
  PopProps();
  FAddParaOnCR = true;
}

void TQELReadHTML::DoQ(TNode* ANode)
{
  // The quotation marks travel through FCurrText. The closing one waits there and is written with
  // the text that follows, or when the text is next flushed.
  FCurrText = u"\"" + FCurrText;
  DoUNUSED(ANode);
  FCurrText += u"\"";
}

// ---- Tables --------------------------------------------------------------------------

void TQELReadHTML::DoTABLE(TNode* ANode)
{
  // FFlatTables counts the flattened tables open around this point. While it is above 0, tables
  // inside are read flat as well, and DoTR and DoTD treat their elements as plain blocks.
  if (FFlatTables > 0 || int64_t(FTableStack.size()) >= QELLimit(TQELLimit::TableDepth)) {
    // Nested deeper than the TableDepth limit: the table is read flat, its
    // cells' content as paragraphs of the cell around it.
    QELSayTablesFlattened(FDoc->GetErrors(), TQELLimit::TableDepth, FTablesFlatSaid);
    ++FFlatTables;
    AddCharRun();
    FAddParaOnCR = true;
    DoDIV(ANode);
    FAddParaOnCR = true;
    --FFlatTables;
    return;
  }
  int32_t first = 0;
  AddCharRun();
  // A caption is recognised as the table's first child. It is read before the table is added and
  // the stack grows, so it becomes a centred paragraph above the table; "first" then makes the
  // loop over the rows skip it.
  if (ANode->Count() > 0 && ANode->GetItems(0)->FHtmlTag == zotCAPTION && !ANode->GetItems(0)->IsText()) {
    TNode* caption = ANode->GetItems(0);
    PushProps();
    FCurrPAPX->SetAlignment(zoptaCenter);
    FCurrPAPX->SetSpaceAfter(0);
    BeforeElement(caption, true);
    DoElements(caption);
    AddCharRun();
    PopProps();
    first = 1;
  }
  PushProps();
  TQELTable* table = DestParas()->AddTable();
  TQELTAPX* tapx = table->GetTAPX();
  tapx->ZeroMargs();
  tapx->SetWidthType(atwtPercent);
  tapx->SetWidth(1);
  FTableStack.push_back(table);
  FAddParaOnCR = false;
  FNotDispElem = false;
  DoCSS(ANode);
  if (!ElemProp(zocpWIDTH) && !FStrictHtml5) {
    double size = 0;
    // "50%" sets a width of 0.5 as a share, "200" one of 150 points. Without a readable attribute
    // the full width set above stays.
    switch (RhGetAttrSize(ANode->Attr(u"width"), size)) {
      case 2:
        tapx->SetWidthType(atwtPercent);
        tapx->SetWidth(size);
        break;
      case 3:
        tapx->SetWidthType(atwtPoints);
        tapx->SetWidth(size);
        break;
      default: break;
    }
  }
  if (FCurrBrdrs->Assigned()) tapx->Assign(FCurrBrdrs.get());
  else tapx->SetDefaultBorders();
  // Blank text between the tags is markup, not a cell's content.
  if (!ANode->ContentIsWhitespaceOrCRLF()) StartContent(ANode);
  for (int32_t i = first; i < ANode->Count(); ++i) DoElement(ANode->GetItems(i));
  AddCharRun();
  // What is left are blanks between the tags, which must not reach the text after the table.
  FCurrText.clear();
  FTableStack.pop_back();
  PopProps();
  // Done when all rows are there, since row spans reach into later rows and the widths depend on
  // the whole table. The table is off the stack by then.
  PostProcessTABLE(table);
  FAddParaOnCR = true;
}

void TQELReadHTML::DoTR(TNode* ANode)
{
  if (FFlatTables > 0) {
    DoDIV(ANode);
    return;
  }
  if (FTableStack.empty()) {
    // A row outside any table is read as ordinary content.
    DoUNUSED(ANode);
    return;
  }
  PushProps();
  FNotDispElem = false;
  DoCSS(ANode);
  TQELTable* table = FTableStack.back();
  TQELTableRow* row = table->Add();
  if (const TZoCSSPropValue* h = ElemProp(zocpHEIGHT)) row->FAHeight = std::max(0.0, GetCSSValueFloat(h));
  else if (FTableStack.size() > 1 && FTableStack[FTableStack.size() - 2]->LastRow())
    row->FAHeight = FTableStack[FTableStack.size() - 2]->LastRow()->FAHeight;
  if (!ANode->ContentIsWhitespaceOrCRLF()) StartContent(ANode);
  DoElements(ANode);
  AddCharRun();
  FCurrText.clear();
  PopProps();
}

void TQELReadHTML::DoTD(TNode* ANode)
{
  if (FFlatTables > 0) {
    // A cell of a table read flat: its content starts a paragraph.
    AddCharRun();
    FAddParaOnCR = true;
    DoDIV(ANode);
    FAddParaOnCR = true;
    return;
  }
  if (FTableStack.empty()) {
    DoUNUSED(ANode);
    return;
  }
  PushProps();
  // A cell does not take over the alignment of the text around the table; its own styles and
  // attributes may set another one below.
  FCurrPAPX->SetAlignment(zoptaLeft);
  TQELTable* table = FTableStack.back();
  // A cell that stands directly in the table gets a row made for it.
  if (table->Count() == 0) table->Add();
  TQELTableRow* row = table->LastRow();
  TQELTableCell* cell = row->Add();
  int64_t n = 0;
  // Only noted here: the rows the span reaches into do not exist yet. PostProcessTABLE carries it
  // out.
  if (RhLeadingInt(ANode->Attr(u"rowspan"), n) && n > 1)
    FTblRowSpans.Add(table, cell, int32_t(std::min<int64_t>(n, kRhMaxRowSpan)));
  n = 0;
  if (RhLeadingInt(ANode->Attr(u"colspan"), n)) cell->SetGridSpan(int32_t(std::clamp<int64_t>(n, 0, kRhMaxColSpan)));
  FAddParaOnCR = false;
  FNotDispElem = false;
  DoCSS(ANode);
  TQELTableCellProps* props = cell->GetProps();
  double height = 0;
  if (FCurrBrdrs->Assigned()) {
    if (!props->FBorders) props->FBorders = std::make_unique<TQELDocPropBorders>(false, true);
    props->FBorders->Assign(FCurrBrdrs.get());
    // The space above and below the content adds to the height from CSS, and the row grows to the
    // tallest of its cells: 5 + 5 + 30 asks for 40 points.
    if (FCurrBrdrs->FTop) height += FCurrBrdrs->FTop->_FSpace;
    if (FCurrBrdrs->FBottom) height += FCurrBrdrs->FBottom->_FSpace;
  }
  const TZoCSSPropValue* cssHeight = ElemProp(zocpHEIGHT);
  if (cssHeight) height += GetCSSValueFloat(cssHeight);
  if (height > 0) row->FAHeight = std::max(row->FAHeight, std::min(height, 1e5));
  // A width of 0 marks the cell as not sized; PostProcessTABLE gives such a cell its share of what
  // the others leave.
  cell->SetWidth(0);
  const TZoCSSPropValue* cssWidth = ElemProp(zocpWIDTH);
  if (cssWidth && cssWidth->ValType == acvtFloat) {
    if (cssWidth->ValUnit == zocvPERCENT) cell->SetPcWidth(std::clamp(double(cssWidth->ValFloat) / 100.0, 0.0, 1.0));
    else cell->SetWidth(std::clamp(GetCSSValueFloat(cssWidth), 0.0, 1e5));
  }
  if (const TZoCSSPropValue* bg = ElemProp(zocpBACKGROUND_COLOR)) cell->SetFillColor(uint32_t(bg->ValInt));
  cell->FAlignVert = atcavCenter;
  const TZoCSSPropValue* va = ElemProp(zocpVERTICAL_ALIGN);
  if (va) {
    if (va->ValUnit == zocvBOTTOM || va->ValUnit == zocvTEXT_BOTTOM) cell->FAlignVert = atcavBottom;
    else if (va->ValUnit == zocvMIDDLE) cell->FAlignVert = atcavCenter;
    else if (va->ValUnit == zocvTOP || va->ValUnit == zocvTEXT_TOP) cell->FAlignVert = atcavTop;
  }
  if (!FStrictHtml5)
    for (int32_t i = 0; i < ANode->FAttributes.Count(); ++i) {
      const TXpgDOMAttribute* a = ANode->FAttributes[i];
      const std::u16string name = RhLower(a->FName);
      const std::u16string v = RhTrim(a->FValue);
      if (name == u"align") FCurrPAPX->SetAlignment(RhGetAttrAlign(v));
      else if (name == u"bgcolor") cell->SetFillColor(RhGetAttrColor(v, 0xFF000000));
      else if (name == u"height" && !cssHeight) {
        double size = 0;
        if (RhGetAttrSize(v, size) == 3) row->FAHeight = std::max(row->FAHeight, size);
      } else if (name == u"nowrap") FCurrPAPX->SetNoWrap(true);
      else if (name == u"valign" && !va) {
        if (RhEqNoCase(v, u"top")) cell->FAlignVert = atcavTop;
        else if (RhEqNoCase(v, u"middle")) cell->FAlignVert = atcavCenter;
        else if (RhEqNoCase(v, u"bottom") || RhEqNoCase(v, u"baseline")) cell->FAlignVert = atcavBottom;
      } else if (name == u"width" && !cssWidth) {
        double size = 0;
        switch (RhGetAttrSize(v, size)) {
          case 1: cell->SetWidth(0); break;
          case 2: cell->SetPcWidth(size); break;
          default: cell->SetWidth(size); break;
        }
      }
    }
  // The cell's paragraphs take the formatting just set.
  TQELLogParas* paras = cell->GetParas();
  // A new cell may come with paragraphs made before its styles were read. They get the cell's
  // formatting now, since AddPara and CurrPara may use them for its text.
  for (int32_t i = 0; i < paras->Count(); ++i)
    if (paras->GetItems(i)->Type_() == alptPara)
      static_cast<TQELLogPara*>(paras->GetItems(i))->GetPAPX()->Assign(FCurrPAPX.get(), nullptr);
  StartContent(ANode);
  DoElements(ANode);
  AddCharRun();
  FCurrText.clear();
  PopProps();
  // The next cell starts in a paragraph of its own; a line still owed from a block at the end of
  // this one must not put a second paragraph there.
  FAddParaOnCR = false;
}

void TQELReadHTML::PostProcessTABLE(TQELTable* ATable)
{
  // Row spans: cells inserted below the spanning one, then merged.
  TQELTableCell* cell = nullptr;
  int32_t rows = 0;
  while (FTblRowSpans.GetAndDelete(ATable, cell, rows)) {
    TQELTableRow* row0 = cell->GetRow();
    const int32_t r0 = row0->FIndex;
    // The column is looked up now and not when the span was noted, because cells inserted for an
    // earlier span may have moved this one to the right.
    int32_t col = -1;
    for (int32_t i = 0; i < row0->Count(); ++i)
      if (row0->GetCells(i) == cell) col = i;
    if (col < 0) continue;
    // A span past the last row, or into a row too short to hold the cell,
    // is cut there.
    rows = std::min(rows, ATable->Count() - r0);
    // Counts the rows covered, the cell's own included. A span of 3 starting in the first of two
    // rows is first cut to 2; after one inserted cell done is 2 and rows 0 to 1 are merged.
    int32_t done = 1;
    for (; done < rows; ++done) {
      TQELTableRow* row = ATable->GetRows(r0 + done);
      if (col > row->Count()) break;
      // The inserted cell pushes the row's later cells one place on, so they line up beside the
      // span. It copies the spanning cell's properties before the two are merged.
      TQELTableCell* c = row->Insert(col);
      c->Assign(cell, false);
    }
    if (done > 1) ATable->MergeCells(col, r0, col, r0 + done - 1);
  }

  // Column widths.
  const double W = ATable->CalculatedWidth();
  // The width and the "is set" mark of each grid column, not of each cell: a cell spanning three
  // columns moves pos on by three.
  std::vector<double> colW(32, 0.0);
  std::vector<bool> colSet(32, false);
  bool anyAuto = false;
  for (int32_t r = 0; r < ATable->Count(); ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    int32_t pos = 0;
    double sum = 0;
    for (int32_t i = 0; i < row->Count(); ++i) {
      TQELTableCell* c = row->GetCells(i);
      const int32_t span = std::max(1, c->GetGridSpan());
      const int32_t lastCol = std::min(pos + span - 1, kRhMaxColumns - 1);
      if (size_t(lastCol) >= colW.size()) {
        // Grows to the next multiple of 32: column 40 makes room for 64. lastCol is held below
        // kRhMaxColumns, which bounds the memory a page's spans can ask for.
        const size_t n = (size_t(lastCol) / 32 + 1) * 32;
        colW.resize(n, 0.0);
        colSet.resize(n, false);
      }
      double w = c->CalculatedWidth();
      if (w > 0) {
        // The cells of a row may not be wider together than the table. With 450 points in all and
        // 400 used, a cell of 100 is cut to 50; its share is set to 0 so that the width in points
        // counts.
        if (sum + w > W) {
          c->SetPcWidth(0);
          w = std::max(0.0, W - sum);
          c->SetWidth(w);
        }
        sum += w;
        colW[size_t(lastCol)] = w;
        colSet[size_t(lastCol)] = true;
      } else {
        anyAuto = true;
      }
      pos = std::min(pos + span, kRhMaxColumns - 1);
    }
  }
  // All cells have a width, so there is nothing to share out.
  if (!anyAuto) return;
  int32_t cols = 0;
  for (int32_t r = 0; r < ATable->Count(); ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    int32_t pos = 0;
    // The widest row gives the number of columns, each cell counting with its span.
    for (int32_t i = 0; i < row->Count(); ++i) pos = std::min(pos + std::max(1, row->GetCells(i)->GetGridSpan()), kRhMaxColumns);
    cols = std::max(cols, pos);
  }
  if (size_t(cols) > colW.size()) {
    colW.resize(size_t(cols), 0.0);
    colSet.resize(size_t(cols), false);
  }
  double stored = 0;
  int32_t open = 0;
  for (int32_t k = 0; k < cols; ++k) {
    if (colSet[size_t(k)]) stored += colW[size_t(k)];
    else ++open;
  }
  if (open > 0) {
    // Columns without a width share what is left evenly: of 450 points with one column of 90 set,
    // two open ones get 180 each. If nothing is left they get 0.
    const double share = std::max(0.0, W - stored) / open;
    for (int32_t k = 0; k < cols; ++k)
      if (!colSet[size_t(k)]) colW[size_t(k)] = share;
  }
  for (int32_t r = 0; r < ATable->Count(); ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    int32_t pos = 0;
    for (int32_t i = 0; i < row->Count(); ++i) {
      TQELTableCell* c = row->GetCells(i);
      const int32_t span = std::max(1, c->GetGridSpan());
      // Only cells still without a width are filled in, each with the sum of the columns it spans.
      // pos follows the spans as in the passes above, so that it names the same columns.
      if (c->CalculatedWidth() <= 0) {
        double w = 0;
        for (int32_t k = pos; k < std::min(pos + span, cols); ++k) w += colW[size_t(k)];
        c->SetPcWidth(0);
        c->SetWidth(w);
      }
      pos = std::min(pos + span, kRhMaxColumns);
    }
  }
}
