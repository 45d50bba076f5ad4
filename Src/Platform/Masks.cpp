/*
 * Tests a text against a wildcard mask regardless of case. Both are upper-cased, the mask is
 * compiled into items, and the items are then walked along the text, which must be used up
 * entirely.
 */
#include "Platform/Masks.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Strings.h"

namespace {

// One position of a compiled mask.
struct TMaskItem {
  enum TKind : uint8_t { mkChar, mkAny, mkStar, mkSet };
  explicit TMaskItem(TKind AKind) : Kind(AKind) {}
  TKind Kind;
  bool Negate = false;
  char16_t Ch = 0;
  // "A-CX" is stored as A, C, X, X.
  std::u16string Set;  // pairs of first and last code unit of each range
};

bool MkCompile(std::u16string_view AMask, std::vector<TMaskItem>& AItems)
{
  for (size_t i = 0; i < AMask.size(); ++i) {
    const char16_t C = AMask[i];
    if (C == u'*') {
      // Adjacent stars collapse into one item.
      if (AItems.empty() || AItems.back().Kind != TMaskItem::mkStar) AItems.emplace_back(TMaskItem::mkStar);
    } else if (C == u'?') {
      AItems.emplace_back(TMaskItem::mkAny);
    } else if (C == u'[') {
      TMaskItem Item(TMaskItem::mkSet);
      size_t j = i + 1;
      if (j < AMask.size() && AMask[j] == u'!') {
        Item.Negate = true;
        ++j;
      }
      bool Closed = false;
      while (j < AMask.size()) {
        char16_t First = AMask[j];
        // A bracket closes even in first place: "[]" fits no character, "[!]" fits any single one.
        if (First == u']') {
          Closed = true;
          break;
        }
        char16_t Last = First;
        // A dash makes a range only with an end before the bracket; "[A-]" holds A and the dash
        // itself.
        if (j + 2 < AMask.size() && AMask[j + 1] == u'-' && AMask[j + 2] != u']') {
          Last = AMask[j + 2];
          j += 2;
        }
        Item.Set.push_back(First);
        Item.Set.push_back(Last);
        ++j;
      }
      // An unclosed set makes MatchesMask answer false for every text.
      if (!Closed) return false;
      AItems.push_back(std::move(Item));
      // Leaves i on the closing bracket; the loop's own step moves past it.
      i = j;
    } else {
      TMaskItem Item(TMaskItem::mkChar);
      Item.Ch = C;
      AItems.push_back(std::move(Item));
    }
  }
  return true;
}

bool MkFits(const TMaskItem& AItem, char16_t C)
{
  switch (AItem.Kind) {
    case TMaskItem::mkAny: return true;
    case TMaskItem::mkChar: return AItem.Ch == C;
    case TMaskItem::mkSet: {
      bool In = false;
      for (size_t k = 0; k + 1 < AItem.Set.size() && !In; k += 2) In = AItem.Set[k] <= C && C <= AItem.Set[k + 1];
      return In != AItem.Negate;
    }
    default: return false;
  }
}

}  // namespace

bool MatchesMask(std::u16string_view AText, std::u16string_view AMask)
{
  const std::u16string Text = AnsiUpperCase(AText);
  const std::u16string Mask = AnsiUpperCase(AMask);
  std::vector<TMaskItem> Items;
  if (!MkCompile(Mask, Items)) return false;
  // Greedy matching with one back-track point: the last "*" seen. Every
  // item but "*" takes exactly one character, so retrying from the last
  // star with one more character swallowed is enough.
  size_t t = 0, m = 0;
  size_t StarItem = SIZE_MAX, StarText = 0;
  while (t < Text.size()) {
    if (m < Items.size() && Items[m].Kind == TMaskItem::mkStar) {
      StarItem = m++;
      StarText = t;
    } else if (m < Items.size() && MkFits(Items[m], Text[t])) {
      ++m;
      ++t;
    } else if (StarItem != SIZE_MAX) {
      // With "*AB" on "AAB", B fails at the second A; the star swallows one character and matching
      // resumes there with A, then B.
      m = StarItem + 1;
      t = ++StarText;
    } else {
      return false;
    }
  }
  while (m < Items.size() && Items[m].Kind == TMaskItem::mkStar) ++m;
  // Items left over here need characters the text no longer has; an empty text fits only an empty
  // or all-star mask.
  return m == Items.size();
}
