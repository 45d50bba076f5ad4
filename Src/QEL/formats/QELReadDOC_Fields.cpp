// What a field without a result shows: the text an EQ field draws from its
// instruction (phonetic guides, enclosed and combined characters, arrays,
// brackets, fractions ...).
#include <algorithm>

#include "Platform/QELLimits.h"
#include "QEL/formats/QELReadDOC.h"

namespace {

bool EqIsBlank(char16_t C) { return C == u' ' || C == u'\t'; }
bool EqIsLetter(char16_t C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }
bool EqIsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }
char16_t EqLower(char16_t C) { return (C >= u'A' && C <= u'Z') ? char16_t(C - u'A' + u'a') : C; }
// The element switches: \a array, \b brackets, \d displacement, \f
// fraction, \i integral, \l list, \o overstrike, \r radical, \s shift
// (super- and subscript), \x box. Their options have two letters.
bool EqIsElement(char16_t C) { return std::u16string_view(u"abdfilorsx").find(C) != std::u16string_view::npos; }

// The closing bracket of an opening one (\bc names one character for both).
char16_t EqClosing(char16_t C)
{
  switch (C) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    case u'<': return u'>';
    default: return C;
  }
}

// An EQ instruction read as Word draws it, the drawing reduced to its
// characters in reading order.
class TEqReader {
 public:
  TEqReader(std::u16string_view AText, std::span<const uint32_t> AOpaque)
      : FS(AText), FOpaque(AOpaque), FMaxDepth(QELLimit(TQELLimit::DocEqDepth))
  {
  }

  TDocFieldShown Read()
  {
    // The field's keyword first; any other field shows nothing here.
    while (FPos < FS.size() && EqIsBlank(FS[FPos])) ++FPos;
    std::u16string word;
    while (FPos < FS.size() && EqIsLetter(FS[FPos])) word += EqLower(FS[FPos++]);
    if (word != u"eq") return {};
    TPart all;
    Sequence(0, all);
    Trim(all.Text);
    return {std::move(all.Text), FTooDeep};
  }

 private:
  // What a sequence (the whole instruction or one argument) drew, and, when
  // it holds one element and nothing else, which (a phonetic guide is an
  // argument that is one \s\up element).
  struct TPart {
    std::vector<TDocFieldChar> Text;
    int32_t Items = 0;
    char16_t Only = 0;
    bool OnlyUp = false;
    bool Is(char16_t AKind) const { return Items == 1 && Only == AKind; }
  };
  struct TOptions {
    bool Up = false;
    bool Sum = false, Product = false;
    char16_t Left = 0, Right = 0;
  };

  static void Trim(std::vector<TDocFieldChar>& AText)
  {
    while (!AText.empty() && EqIsBlank(AText.back().Char)) AText.pop_back();
    const auto first =
        std::find_if(AText.begin(), AText.end(), [](const TDocFieldChar& C) { return !EqIsBlank(C.Char); });
    AText.erase(AText.begin(), first);
  }
  static void Append(std::vector<TDocFieldChar>& ATo, const std::vector<TDocFieldChar>& AFrom)
  {
    ATo.insert(ATo.end(), AFrom.begin(), AFrom.end());
  }

  // Reads until the end, or, inside an element's arguments, until the
  // ")" or argument separator that ends this one (left for the caller).
  void Sequence(int ADepth, TPart& AOut)
  {
    while (FPos < FS.size()) {
      const char16_t c = FS[FPos];
      if (ADepth > 0 && (c == u')' || c == u',' || c == u';')) return;
      const uint32_t at = uint32_t(FPos);
      if (c == u'\\') {
        ++FPos;
        if (FPos >= FS.size()) return;
        const char16_t d = FS[FPos];
        if (d == u'*') {
          ++FPos;
          SkipFormatSwitch();
        } else if (EqIsLetter(d)) {
          std::u16string name;
          while (FPos < FS.size() && EqIsLetter(FS[FPos])) name += EqLower(FS[FPos++]);
          if (name.size() == 1 && EqIsElement(name[0])) {
            TPart drawn;
            const bool up = Element(name[0], at, ADepth, drawn);
            Append(AOut.Text, drawn.Text);
            ++AOut.Items;
            AOut.Only = name[0];
            AOut.OnlyUp = up;
          }
          // An option out of place or an unknown switch draws nothing.
        } else {
          // An escaped character: "\(", "\,", "\\" ...
          AOut.Text.push_back({d, uint32_t(FPos)});
          ++FPos;
          ++AOut.Items;
          AOut.Only = 0;
        }
        continue;
      }
      if (c == u'(') {
        // Brackets that belong to no element are drawn as they are.
        ++FPos;
        AOut.Text.push_back({c, at});
        while (true) {
          TPart inner;
          if (TooDeep(ADepth + 1)) SkipGroup();
          else Sequence(ADepth + 1, inner);
          Append(AOut.Text, inner.Text);
          if (FPos >= FS.size()) break;
          AOut.Text.push_back({FS[FPos], uint32_t(FPos)});
          if (FS[FPos++] == u')') break;
        }
        ++AOut.Items;
        AOut.Only = 0;
        continue;
      }
      AOut.Text.push_back({c, at});
      ++FPos;
      if (!EqIsBlank(c)) {
        ++AOut.Items;
        AOut.Only = 0;
      }
    }
  }

  // \* and the one word or quoted text it takes ("\* jc2", "\* hps10",
  // "\* "Font:MS Mincho"", "\* MERGEFORMAT"): formatting, which draws nothing.
  void SkipFormatSwitch()
  {
    while (FPos < FS.size() && EqIsBlank(FS[FPos])) ++FPos;
    if (FPos < FS.size() && FS[FPos] == u'"') {
      const size_t close = FS.find(u'"', FPos + 1);
      FPos = close == std::u16string_view::npos ? FS.size() : close + 1;
      return;
    }
    while (FPos < FS.size() && !EqIsBlank(FS[FPos]) && FS[FPos] != u'\\' && FS[FPos] != u'(') ++FPos;
  }

  // Whether a group at ADepth is beyond the DocEqDepth limit: its text is
  // then passed over, which the instruction's result says.
  bool TooDeep(int64_t ADepth)
  {
    if (ADepth <= FMaxDepth) return false;
    if (!FTooDeep) QELLimitHit(TQELLimit::DocEqDepth);
    FTooDeep = true;
    return true;
  }

  // Passes over the rest of a bracketed group (too deep to read), to the
  // ")" that ends it, which is left for the caller.
  void SkipGroup()
  {
    size_t open = 0;
    while (FPos < FS.size()) {
      const char16_t c = FS[FPos];
      if (c == u'\\') {
        FPos += 2;
        continue;
      }
      if (c == u'(') ++open;
      if (c == u')') {
        if (open == 0) return;
        --open;
      }
      ++FPos;
    }
    FPos = FS.size();
  }

  // The options after an element's switch: two-letter switches, some with
  // a number (\up 10, \co2) or a bracket character (\lc\{).
  TOptions Options()
  {
    TOptions o;
    while (true) {
      size_t p = FPos;
      while (p < FS.size() && EqIsBlank(FS[p])) ++p;
      if (p + 1 >= FS.size() || FS[p] != u'\\' || !EqIsLetter(FS[p + 1])) return o;
      ++p;
      std::u16string name;
      while (p < FS.size() && EqIsLetter(FS[p])) name += EqLower(FS[p++]);
      // A one-letter switch is the next element, not an option.
      if (name.size() < 2) return o;
      FPos = p;
      if (name == u"lc" || name == u"rc" || name == u"bc") {
        char16_t ch = 0;
        if (FPos < FS.size() && FS[FPos] == u'\\') ++FPos;
        // A nested field's drawing is no bracket character: the bracket
        // stays the default one and the drawing is not shown (never twice).
        if (FPos < FS.size()) ch = Opaque(FPos) ? 0 : FS[FPos];
        if (FPos < FS.size()) ++FPos;
        if (name == u"lc") {
          o.Left = ch;
        } else if (name == u"rc") {
          o.Right = ch;
        } else {
          o.Left = ch;
          o.Right = EqClosing(ch);
        }
        continue;
      }
      if (name == u"up") o.Up = true;
      else if (name == u"su") o.Sum = true;
      else if (name == u"pr") o.Product = true;
      while (FPos < FS.size() && EqIsBlank(FS[FPos])) ++FPos;
      while (FPos < FS.size() && EqIsDigit(FS[FPos])) ++FPos;
    }
  }

  // One element: its options, its arguments, and what it draws. Answers
  // whether it was shifted up (\s\up).
  bool Element(char16_t AKind, uint32_t AAt, int ADepth, TPart& AOut)
  {
    const TOptions o = Options();
    size_t p = FPos;
    while (p < FS.size() && EqIsBlank(FS[p])) ++p;
    std::vector<TPart> args;
    if (p < FS.size() && FS[p] == u'(') {
      FPos = p + 1;
      while (true) {
        TPart a;
        if (TooDeep(ADepth + 1)) SkipGroup();
        else Sequence(ADepth + 1, a);
        Trim(a.Text);
        args.push_back(std::move(a));
        if (FPos >= FS.size()) break;
        if (FS[FPos++] == u')') break;
      }
    }
    std::vector<TDocFieldChar>& out = AOut.Text;
    auto joined = [&](size_t AFrom, char16_t ASeparator) {
      for (size_t i = AFrom; i < args.size(); ++i) {
        if (i > AFrom && ASeparator != 0) out.push_back({ASeparator, AAt});
        Append(out, args[i].Text);
      }
    };
    switch (AKind) {
      case u'o':
        // Overstrike draws its arguments on one place. A phonetic guide
        // (ruby) is written as \o with the guide, shifted up, first and
        // the base text after it: the base text is the text; the guide is
        // left out, as LibreOffice's text of such a document leaves it (the
        // document model has no place for it). Anything else (enclosed
        // characters \o\ac(○,1), combined characters \o(\s\up(ab),\s\do(cd)))
        // keeps every argument, in order.
        if (args.size() >= 2 && args[0].Is(u's') && args[0].OnlyUp && !args[1].Is(u's')) joined(1, 0);
        else joined(0, 0);
        break;
      case u'a':  // an array: its cells, apart
        joined(0, u' ');
        break;
      case u'l':
        joined(0, u',');
        break;
      case u'f':  // numerator over denominator
        joined(0, u'/');
        break;
      case u'b':
        out.push_back({o.Left ? o.Left : u'(', AAt});
        joined(0, 0);
        out.push_back({o.Right ? o.Right : u')', AAt});
        break;
      case u'r':  // \r(x) the square root of x, \r(n,x) the n-th root
        if (args.size() >= 2) {
          Append(out, args[0].Text);
          out.push_back({u'\u221A', AAt});
          joined(1, 0);
        } else {
          out.push_back({u'\u221A', AAt});
          joined(0, 0);
        }
        break;
      case u'i':  // integral, sum or product, then limits and integrand
        out.push_back({o.Sum ? u'\u2211' : o.Product ? u'\u220F' : u'\u222B', AAt});
        joined(0, u' ');
        break;
      default:  // \s, \x, \d: their text as it is
        joined(0, 0);
        break;
    }
    return AKind == u's' && o.Up;
  }

  bool Opaque(size_t APos) const { return std::binary_search(FOpaque.begin(), FOpaque.end(), uint32_t(APos)); }

  std::u16string_view FS;
  std::span<const uint32_t> FOpaque;
  const int64_t FMaxDepth;
  bool FTooDeep = false;
  size_t FPos = 0;
};

}  // namespace

TDocFieldShown DocFieldShow(std::u16string_view AInstruction, std::span<const uint32_t> AOpaque)
{
  return TEqReader(AInstruction, AOpaque).Read();
}

std::vector<TDocFieldChar> DocFieldDisplay(std::u16string_view AInstruction)
{
  return DocFieldShow(AInstruction).Chars;
}

std::u16string DocFieldDisplayText(std::u16string_view AInstruction)
{
  std::u16string s;
  for (const TDocFieldChar& c : DocFieldDisplay(AInstruction)) s += c.Char;
  return s;
}
