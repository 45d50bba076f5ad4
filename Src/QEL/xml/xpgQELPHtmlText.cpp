/*
 * Finds where HTML text that is not markup ends, working on a byte range from P up to but not
 * including E. A caller first maps an element name to a text kind with XpgHtmlTextOf, then passes
 * that kind to XpgHtmlRawTextEnd, which returns the "<" of the matching end tag or E. Script data
 * goes through a small state machine, because "<!--" and a nested "<script" change which end tag
 * counts. Comments have a search of their own that also gives the end of their text. Nothing is
 * copied or kept between calls, so the returned pointers point into the caller's buffer.
 */
#include "QEL/xml/xpgQELPHtmlText.h"

#include <algorithm>
#include <cstring>

namespace {

// Changes ASCII letters alone, whatever the locale, so the bytes of multi-byte characters stay as
// they are.
char HtxLower(char C) { return C >= 'A' && C <= 'Z' ? char(C + 32) : C; }

bool HtxLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }

// What ends a tag name: a blank, "/" or ">".
bool HtxNameEnd(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\f' || C == '\r' || C == '/' || C == '>'; }

bool HtxSameNoCase(std::string_view A, std::string_view B)
{
  // Equal lengths are checked first, so the loop can index both views with the same position.
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (HtxLower(A[i]) != HtxLower(B[i])) return false;
  return true;
}

// "</" at P, then AName in any case, then the end of the name.
bool HtxEndTagOf(const char* P, const char* E, std::string_view AName)
{
  const size_t n = AName.size();
  // The 3 extra bytes are "</" and the byte that ends the name: "</script>" needs 6 + 3 = 9. This
  // keeps P[2 + n] inside the range.
  if (size_t(E - P) < n + 3 || P[0] != '<' || P[1] != '/') return false;
  return HtxSameNoCase(std::string_view(P + 2, n), AName) && HtxNameEnd(P[2 + n]);
}

// The letters from P on make the word "script" (any case) ended by a
// blank, "/" or ">"; AAfter is where the letters end.
bool HtxScriptWord(const char* P, const char* E, const char*& AAfter)
{
  const char* q = P;
  while (q < E && HtxLetter(*q)) ++q;
  // Set on failure too, since the caller goes on from there either way.
  AAfter = q;
  return q < E && HtxNameEnd(*q) && HtxSameNoCase(std::string_view(P, size_t(q - P)), "script");
}

const char* HtxScriptDataEnd(const char* P, const char* E, std::string_view AName)
{
  // Script data, escaped after "<!--", doubly escaped after a "<script"
  // inside that; "-->" ends either escape, with the dashes counted.
  enum { Data, Escaped, Double } state = Data;
  int dashes = 0;
  const char* q = P;
  while (q < E) {
    const char c = *q;
    if (state == Data) {
      if (c == '<') {
        if (HtxEndTagOf(q, E, AName)) return q;
        if (size_t(E - q) >= 4 && std::memcmp(q, "<!--", 4) == 0) {
          state = Escaped;
          // The two dashes of "<!--" already count towards "-->", so "<!-->" goes straight back to
          // Data.
          dashes = 2;
          q += 4;
          continue;
        }
      }
      ++q;
      continue;
    }
    if (c == '-') {
      // Capped at 2, so a longer row of dashes before ">" closes the escape as well.
      dashes = std::min(dashes + 1, 2);
      ++q;
      continue;
    }
    if (c == '>' && dashes == 2) {
      state = Data;
      dashes = 0;
      ++q;
      continue;
    }
    // Any other byte breaks the row of dashes: "- ->" ends nothing.
    dashes = 0;
    const char* after = q + 1;
    if (c == '<' && state == Escaped) {
      // Before a nested "<script" the element's own end tag still ends the script, even with the
      // "<!--" unclosed.
      if (HtxEndTagOf(q, E, AName)) return q;
      // "<script" inside the escaped text: its own "</script>" ends
      // nothing.
      if (after < E && HtxLetter(*after) && HtxScriptWord(after, E, after)) state = Double;
    } else if (c == '<' && after < E && *after == '/') {
      // Reached in the Double state alone. "</script" leads back to Escaped and does not end the
      // data; the next such tag does.
      after = q + 2;
      if (HtxScriptWord(after, E, after)) state = Escaped;
    }
    q = after;
  }
  return E;
}

}  // namespace

TXpgHtmlText XpgHtmlTextOf(std::string_view AName)
{
  static constexpr std::string_view kRaw[] = {"style",   "xmp",      "iframe", "noembed",
                                              "noframes", "noscript", "title",  "textarea"};
  if (HtxSameNoCase(AName, "script")) return TXpgHtmlText::ScriptData;
  if (HtxSameNoCase(AName, "plaintext")) return TXpgHtmlText::PlainText;
  for (std::string_view n : kRaw)
    if (HtxSameNoCase(AName, n)) return TXpgHtmlText::RawText;
  // A name found in none of the lists is read as ordinary markup.
  return TXpgHtmlText::Data;
}

const char* XpgHtmlRawTextEnd(const char* P, const char* E, std::string_view AName, TXpgHtmlText AKind)
{
  switch (AKind) {
    case TXpgHtmlText::Data: return P;
    case TXpgHtmlText::PlainText: return E;
    case TXpgHtmlText::ScriptData: return HtxScriptDataEnd(P, E, AName);
    case TXpgHtmlText::RawText: break;
  }
  for (const char* q = P; q < E;) {
    const void* lt = std::memchr(q, '<', size_t(E - q));
    if (!lt) break;
    q = static_cast<const char*>(lt);
    if (HtxEndTagOf(q, E, AName)) return q;
    // This "<" starts no matching end tag and is plain text; the search goes on one byte later.
    ++q;
  }
  return E;
}

const char* XpgHtmlCommentEnd(const char* P, const char* E, const char*& ATextEnd)
{
  ATextEnd = P;
  // "<!-->" and "<!--->" close at once; ATextEnd is still P, so their text is empty.
  if (P < E && *P == '>') return P + 1;
  if (E - P >= 2 && P[0] == '-' && P[1] == '>') return P + 2;
  for (const char* q = P; E - q >= 3;) {
    const void* dash = std::memchr(q, '-', size_t(E - q));
    if (!dash) break;
    q = static_cast<const char*>(dash);
    // memchr may stop at one of the last two bytes, so the length is tested again before q[2] is
    // read.
    if (E - q >= 3 && q[1] == '-') {
      if (q[2] == '>') {
        ATextEnd = q;
        return q + 3;
      }
      if (E - q >= 4 && q[2] == '!' && q[3] == '>') {
        ATextEnd = q;
        return q + 4;
      }
    }
    // Moves by one dash, not two, so that after "a" the sequence "--->" matches from its second
    // dash and the text is "a-".
    ++q;
  }
  ATextEnd = E;
  return E;
}
