#include "QEL/xml/xpgQELPXML.h"

#include <algorithm>
#include <cstring>

#include "Platform/CodePage.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "QEL/xml/xpgQELPUtils.h"

namespace {

const char16_t kEofMessage[] = u"Unexcpected end of file in XML";

[[noreturn]] void RaiseEof() { throw QELException(kEofMessage); }

inline bool IsWs(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

inline bool IsAsciiLetter(unsigned char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }

// First byte of an element name: XML allows letters, "_", ":" and any
// non-ASCII character; HTML only letters.
inline bool IsNameStart(unsigned char C, bool AHtml) {
  if (AHtml) return IsAsciiLetter(C);
  return IsAsciiLetter(C) || C == '_' || C == ':' || C >= 0x80;
}

// A byte an XML name may hold after its first (non-ASCII bytes are taken
// as name characters without looking closer).
inline bool IsNameByte(unsigned char C) {
  return IsNameStart(C, false) || (C >= '0' && C <= '9') || C == '-' || C == '.';
}

// True when [N0, N1) is an XML name (see IsNameStart, IsNameByte) whose
// part after the last ":" is one too, so it stays a name when a consumer
// drops the prefix.
bool IsXmlName(const char* N0, const char* N1) {
  if (N0 >= N1 || !IsNameStart(uint8_t(*N0), false)) return false;
  if (!std::all_of(N0 + 1, N1, [](char C) { return IsNameByte(uint8_t(C)); })) return false;
  const char* colon = N1;
  while (colon > N0 && colon[-1] != ':') --colon;
  return colon == N0 || (colon < N1 && IsNameStart(uint8_t(*colon), false));
}

char* FindStr(char* P, char* E, const char* ANeedle) {
  const size_t n = std::strlen(ANeedle);
  while (size_t(E - P) >= n) {
    void* f = std::memchr(P, ANeedle[0], size_t(E - P) - n + 1);
    if (!f) return nullptr;
    P = static_cast<char*>(f);
    if (std::memcmp(P, ANeedle, n) == 0) return P;
    ++P;
  }
  return nullptr;
}

inline char* FindChar(char* P, char* E, char C) {
  return P < E ? static_cast<char*>(std::memchr(P, C, size_t(E - P))) : nullptr;
}

inline bool StartsWith(const char* P, const char* E, const char* S) {
  const size_t n = std::strlen(S);
  return size_t(E - P) >= n && std::memcmp(P, S, n) == 0;
}

void AppendUtf8(std::string& AOut, uint32_t C) {
  if (C < 0x80) AOut.push_back(char(C));
  else if (C < 0x800) {
    AOut.push_back(char(0xC0 | (C >> 6)));
    AOut.push_back(char(0x80 | (C & 0x3F)));
  } else if (C < 0x10000) {
    AOut.push_back(char(0xE0 | (C >> 12)));
    AOut.push_back(char(0x80 | ((C >> 6) & 0x3F)));
    AOut.push_back(char(0x80 | (C & 0x3F)));
  } else {
    AOut.push_back(char(0xF0 | (C >> 18)));
    AOut.push_back(char(0x80 | ((C >> 12) & 0x3F)));
    AOut.push_back(char(0x80 | ((C >> 6) & 0x3F)));
    AOut.push_back(char(0x80 | (C & 0x3F)));
  }
}

// UTF-16 text to UTF-8 (lone surrogates become U+FFFD).
std::string Utf16ToUtf8(std::u16string_view S) {
  std::string r;
  r.reserve(S.size() + S.size() / 2);
  for (size_t i = 0; i < S.size(); ++i) {
    uint32_t c = S[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(r, c);
  }
  return r;
}

// UTF-16 bytes (LE or BE) to UTF-8; an odd last byte becomes U+FFFD.
std::string Utf16BytesToUtf8(const char* P, size_t N, bool ABigEndian) {
  std::u16string u;
  u.reserve(N / 2 + 1);
  for (size_t i = 0; i + 1 < N; i += 2) {
    const unsigned a = uint8_t(P[i]), b = uint8_t(P[i + 1]);
    u.push_back(char16_t(ABigEndian ? (a << 8 | b) : (b << 8 | a)));
  }
  if (N % 2) u.push_back(u'\uFFFD');
  return Utf16ToUtf8(u);
}

std::string LowerAscii8(std::string_view S) {
  std::string r(S);
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return r;
}

bool AllDigits(std::string_view S) {
  return !S.empty() && S.size() <= 5 && std::all_of(S.begin(), S.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Code page of an encoding name of an XML declaration (lower case); 0 when
// it names none we read. "utf8" is deliberately not an alias.
int32_t CodePageOfName(const std::string& N) {
  if (N == "utf-8") return CP_UTF8;
  if (N == "utf-16" || N == "utf-16le" || N == "unicode") return CP_UTF16LE;
  if (N == "utf-16be") return CP_UTF16BE;
  if (N == "iso-8859-1" || N == "iso_8859-1" || N == "latin1" || N == "l1") return 28591;
  if (N == "us-ascii" || N == "ascii") return 1252;  // a superset that keeps every byte
  if (N == "shift_jis" || N == "shift-jis" || N == "sjis" || N == "windows-31j") return 932;
  if (N == "gb2312" || N == "gbk") return 936;
  if (N == "euc-kr" || N == "ks_c_5601-1987") return 949;
  if (N == "big5") return 950;
  if (N == "koi8-r") return 20866;
  for (const char* pre : {"windows-", "cp", "x-cp", "ibm"}) {
    const size_t n = std::strlen(pre);
    if (N.compare(0, n, pre) == 0 && AllDigits(std::string_view(N).substr(n))) return std::stoi(N.substr(n));
  }
  if (N.compare(0, 9, "iso-8859-") == 0 && AllDigits(std::string_view(N).substr(9))) {
    const int k = std::stoi(N.substr(9));
    if (k >= 1 && k <= 16) return 28590 + k;
  }
  return 0;
}

bool IsUtf16Page(int32_t ACp) { return ACp == CP_UTF16LE || ACp == CP_UTF16BE; }

bool SupportedPage(int32_t ACp) {
  if (ACp == 0) return false;
  try {
    return IsSupportedCodePage(ACp);
  } catch (...) {
    return false;
  }
}

// The encoding named by an XML declaration at the start of the bytes
// (ASCII-compatible encodings only); empty when there is none.
std::string PeekDeclaredEncoding(const std::string& B) {
  size_t i = 0;
  while (i < B.size() && i < 64 && IsWs(B[i])) ++i;
  if (B.compare(i, 5, "<?xml") != 0 || i + 5 >= B.size() || !IsWs(B[i + 5])) return {};
  const size_t end = B.find("?>", i);
  if (end == std::string::npos || end > i + 1024) return {};
  const std::string decl = B.substr(i, end - i);
  size_t p = decl.find("encoding");
  if (p == std::string::npos) return {};
  p += 8;
  while (p < decl.size() && IsWs(decl[p])) ++p;
  if (p >= decl.size() || decl[p] != '=') return {};
  ++p;
  while (p < decl.size() && IsWs(decl[p])) ++p;
  if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return {};
  const size_t q = decl.find(decl[p], p + 1);
  if (q == std::string::npos) return {};
  return decl.substr(p + 1, q - p - 1);
}

std::u16string Utf8(std::string_view S) {
  std::u16string r;
  XpgDecodeUtf8(S, r);
  return r;
}

// Appends S as UTF-8, escaped for XML content (AAttr: an attribute value in
// double quotes). Characters XML 1.0 does not allow are dropped (C0
// controls, U+FFFE, U+FFFF) or replaced (a lone surrogate: U+FFFD).
void AppendEscaped(std::string& AOut, std::u16string_view S, bool AAttr) {
  AOut.reserve(AOut.size() + S.size() + 16);
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = S[i];
    if (c < 0x80) {
      switch (c) {
        case u'&': AOut += "&amp;"; break;
        case u'<': AOut += "&lt;"; break;
        case u'>': AOut += "&gt;"; break;
        case u'"': AOut += "&quot;"; break;
        case u'\'': AOut += "&apos;"; break;
        case u'\r': AOut += "&#13;"; break;
        case u'\n':
          if (AAttr) AOut += "&#10;";
          else AOut.push_back('\n');
          break;
        case u'\t':
          if (AAttr) AOut += "&#9;";
          else AOut.push_back('\t');
          break;
        default:
          if (c >= 0x20) AOut.push_back(char(c));
          break;  // other C0 controls are not XML characters
      }
      continue;
    }
    uint32_t cp = c;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((c - 0xD800u) << 10) + (S[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      cp = 0xFFFD;
    } else if (c == 0xFFFE || c == 0xFFFF) {
      continue;
    }
    AppendUtf8(AOut, cp);
  }
}

// Appends ready-made markup text as UTF-8, dropping what XML can't hold.
void AppendMarkup(std::string& AOut, std::u16string_view S) {
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = S[i];
    if (c < 0x80) {
      if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') AOut.push_back(char(c));
      continue;
    }
    uint32_t cp = c;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((c - 0xD800u) << 10) + (S[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      cp = 0xFFFD;
    } else if (c == 0xFFFE || c == 0xFFFF) {
      continue;
    }
    AppendUtf8(AOut, cp);
  }
}

// Compares a raw byte range with a name given as UTF-16.
bool RangeEquals(const TXpgXMLString& R, std::u16string_view S) {
  bool ascii = true;
  for (char16_t c : S)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) {
    if (R.Length() != S.size()) return false;
    for (size_t i = 0; i < S.size(); ++i)
      if (uint8_t(R.pStart[i]) != S[i]) return false;
    return true;
  }
  return R.View() == Utf16ToUtf8(S);
}

}  // namespace

// ---- Code pages ------------------------------------------------------------------

std::u16string ZoCodepageCvtText(int32_t ACodePage, std::string_view AText) {
  if (AText.empty()) return {};
  if (!SupportedPage(ACodePage)) ACodePage = CP_ACP;
  try {
    return CodePageToUnicode(AText, ACodePage);
  } catch (const QELException&) {
    return CodePageToUnicode(AText, CP_ACP);
  }
}

// ---- Scanner -----------------------------------------------------------------------

// The tokenizing loop over the reader's buffer. Every scan is bounded by E.
class TXpgXmlScanner {
 public:
  TXpgXmlScanner(TXpgReadXML& AReader, char* B, char* E, bool AHtml)
      : R(AReader), FBegin(B), FEnd(E), FHtml(AHtml) {}

  void Run();

 private:
  bool Skipping() const { return !FHtml && R.FDepth > R.FMaxDepth; }
  char* MarkupDecl(char* P);
  char* Doctype(char* P);
  char* Instruction(char* P);
  char* StartTag(char* P);
  char* EndTagAt(char* P);
  // Scans attributes from P up to ">" (or to ALimit for instructions).
  // Returns the position of ">" (tags) or ALimit; nullptr when the text
  // ends first.
  char* Attributes(char* P, char* ALimit, bool AInstruction, bool& AEmpty);
  void Record(char* N0, char* N1, char* V0, char* V1);
  // Text after position P: sets FText/FHasText; returns where it ends.
  char* TextAfter(char* P);
  void SetName(char* N0, char* N1);
  void Truncated() {
    if (!FHtml) RaiseEof();
  }

  TXpgReadXML& R;
  char* FBegin;
  char* FEnd;
  bool FHtml;
};

void TXpgXmlScanner::Run() {
  char* p = FBegin;
  bool seenMarkup = false;
  while (p < FEnd && !R.FAborted) {
    char* lt = FindChar(p, FEnd, '<');
    if (!lt) {
      if (!seenMarkup && !FHtml) {
        // A text without any markup is no XML at all (blank text is).
        for (char* q = p; q < FEnd; ++q)
          if (!IsWs(*q)) throw QELException(u"Syntax error in XML: can not find \"<\"");
      }
      break;
    }
    seenMarkup = true;
    R.FConstructStart = lt;
    if (lt + 1 >= FEnd) {
      Truncated();
      break;
    }
    switch (lt[1]) {
      case '!': p = MarkupDecl(lt); break;
      case '?': p = Instruction(lt); break;
      case '/': p = EndTagAt(lt); break;
      default:
        if (IsNameStart(uint8_t(lt[1]), FHtml)) p = StartTag(lt);
        else {
          if (!FHtml) R.Warning(u"Invalid character after \"<\"");
          p = lt + 1;
        }
        break;
    }
  }
  if (!R.FAborted && !FHtml && R.FDepth > 0) RaiseEof();
}

char* TXpgXmlScanner::MarkupDecl(char* P) {
  if (StartsWith(P, FEnd, "<!--")) {
    char* f = FindStr(P + 4, FEnd, "-->");
    if (!f) {
      Truncated();
      f = FEnd;
    }
    if (!Skipping()) {
      R.FComment = TXpgXMLString{P + 4, f};
      R.Comment();
    }
    return f < FEnd ? f + 3 : FEnd;
  }
  if (!FHtml) {
    if (StartsWith(P, FEnd, "<![CDATA[")) {
      // Character data outside any element's text: not part of the content.
      char* f = FindStr(P + 9, FEnd, "]]>");
      if (!f) RaiseEof();
      return f + 3;
    }
    if (StartsWith(P, FEnd, "<!DOCTYPE")) return Doctype(P);
    char* f = FindChar(P + 2, FEnd, '>');
    if (!f) RaiseEof();
    return f + 1;
  }
  // HTML: every other markup declaration ("<!DOCTYPE html>") is reported
  // as a comment holding its text.
  char* f = FindChar(P + 2, FEnd, '>');
  char* stop = f ? f : FEnd;
  char* t = stop;
  while (t > P + 2 && t[-1] == '-') --t;
  R.FComment = TXpgXMLString{P + 2, t};
  R.Comment();
  return f ? f + 1 : FEnd;
}

char* TXpgXmlScanner::Doctype(char* P) {
  // Skipped, internal subset included: nothing in it is declared, expanded
  // or fetched.
  char* q = P + 9;
  int subset = 0;
  while (q < FEnd) {
    const char c = *q;
    if (c == '"' || c == '\'') {
      char* f = FindChar(q + 1, FEnd, c);
      if (!f) break;
      q = f + 1;
      continue;
    }
    if (subset > 0 && StartsWith(q, FEnd, "<!--")) {
      char* f = FindStr(q + 4, FEnd, "-->");
      if (!f) break;
      q = f + 3;
      continue;
    }
    if (subset > 0 && StartsWith(q, FEnd, "<?")) {
      char* f = FindStr(q + 2, FEnd, "?>");
      if (!f) break;
      q = f + 2;
      continue;
    }
    if (c == '[') ++subset;
    else if (c == ']' && subset > 0) --subset;
    else if (c == '>' && subset == 0) return q + 1;
    ++q;
  }
  RaiseEof();
}

char* TXpgXmlScanner::Instruction(char* P) {
  char* n0 = P + 2;
  char* n1 = n0;
  while (n1 < FEnd && !IsWs(*n1) && *n1 != '?' && *n1 != '>') ++n1;
  char* close = FindStr(n1, FEnd, "?>");
  char* after;
  if (close) after = close + 2;
  else if (FHtml) {
    close = FindChar(n1, FEnd, '>');
    after = close ? close + 1 : FEnd;
    if (!close) close = FEnd;
  } else {
    RaiseEof();
  }
  if (Skipping() || n1 == n0) return after;
  R.FAttrCount = 0;
  bool empty = false;
  Attributes(n1, close, true, empty);
  SetName(n0, n1);
  R.FHasText = false;
  R.FText = TXpgXMLString{after, after};
  R.FTextHasMarkup = false;
  R.FAttrList.SetHtmlMode(FHtml);
  R.FAttrList.Add(R.FAttributes, R.FAttrCount);
  R.FEmptyElement = false;
  R.FInEndTag = false;
  R.Declaration();
  return after;
}

void TXpgXmlScanner::Record(char* N0, char* N1, char* V0, char* V1) {
  if (size_t(R.FAttrCount) >= R.FAttributes.size()) R.FAttributes.resize(R.FAttributes.size() + 255);
  TXpgXmlAttribute& a = R.FAttributes[size_t(R.FAttrCount++)];
  a.Attribute = TXpgXMLString{N0, N1};
  a.Value = TXpgXMLString{V0, V1};
}

char* TXpgXmlScanner::Attributes(char* P, char* ALimit, bool AInstruction, bool& AEmpty) {
  char* q = P;
  const bool skip = Skipping();
  // The data of an instruction need not be pseudo-attributes: no reports.
  const bool quiet = skip || AInstruction || FHtml;
  while (true) {
    while (q < ALimit && IsWs(*q)) ++q;
    if (q >= ALimit) return AInstruction ? ALimit : nullptr;
    const char c = *q;
    if (!AInstruction && c == '>') return q;
    if (c == '/' && !AInstruction) {
      if (q + 1 < ALimit && q[1] == '>') {
        AEmpty = true;
        return q + 1;
      }
      ++q;
      continue;
    }
    char* n0 = q;
    while (q < ALimit && !IsWs(*q) && *q != '=' && *q != '>' && *q != '/' && *q != '"' && *q != '\'') ++q;
    char* n1 = q;
    if (n1 == n0) {
      // A value without a name ("=x", ="x" or a stray quoted text): skipped.
      if (!quiet) R.Warning(u"Malformed attribute");
      if (*q == '=') {
        ++q;
        while (q < ALimit && IsWs(*q)) ++q;
        if (q >= ALimit) return AInstruction ? ALimit : nullptr;
      }
      if (*q == '"' || *q == '\'') {
        char* f = FindChar(q + 1, ALimit, *q);
        if (!f) return AInstruction ? ALimit : nullptr;
        q = f + 1;
      } else {
        char* s0 = q;
        while (q < ALimit && !IsWs(*q) && *q != '>') ++q;
        // Always move on; a tag's ">" is left for the check at the top.
        if (q == s0 && (AInstruction || *q != '>')) ++q;
      }
      continue;
    }
    while (q < ALimit && IsWs(*q)) ++q;
    if (q < ALimit && *q == '=') {
      ++q;
      while (q < ALimit && IsWs(*q)) ++q;
      if (q >= ALimit) return AInstruction ? ALimit : nullptr;
      if (*q == '"' || *q == '\'') {
        char* f = FindChar(q + 1, ALimit, *q);
        if (!f) return AInstruction ? ALimit : nullptr;
        // A name XML does not allow ("a<b", "x?") is not handed on:
        // consumers write the names they keep back out.
        if (!FHtml && !AInstruction && !IsXmlName(n0, n1)) {
          if (!quiet) R.Warning(u"Malformed attribute");
        } else if (!skip) {
          Record(n0, n1, q + 1, f);
        }
        q = f + 1;
        continue;
      }
      // Unquoted value: HTML takes it, XML has no such thing.
      char* v0 = q;
      while (q < ALimit && !IsWs(*q) && *q != '>') ++q;
      if (FHtml) Record(n0, n1, v0, q);
      else if (!quiet) R.Warning(u"Attribute value without quotes ignored");
      continue;
    }
    // A name without "=": an HTML boolean attribute (empty value).
    if (FHtml) Record(n0, n1, n1, n1);
    else if (!quiet) R.Warning(u"Attribute without value ignored");
  }
}

void TXpgXmlScanner::SetName(char* N0, char* N1) {
  char* colon = nullptr;
  for (char* c = N1; c > N0; --c)
    if (c[-1] == ':') {
      colon = c - 1;
      break;
    }
  // A name whose part after the last ":" is no name ("w:", "a:2") could
  // not stand alone once a consumer drops the prefix: it is read whole,
  // without a prefix.
  if (colon && colon + 1 < N1 && (FHtml || IsNameStart(uint8_t(colon[1]), false))) {
    R.FNamespace = TXpgXMLString{N0, colon};
    R.FTag = TXpgXMLString{colon + 1, N1};
    R.FHasNamespace = true;
  } else {
    R.FNamespace = TXpgXMLString{N0, N0};
    R.FTag = TXpgXMLString{N0, N1};
    R.FHasNamespace = false;
  }
}

char* TXpgXmlScanner::TextAfter(char* P) {
  char* q = P;
  char* end = FEnd;
  bool markup = false;
  while (q < FEnd) {
    char* lt = FindChar(q, FEnd, '<');
    if (!lt) break;
    if (!FHtml) {
      // Comments, instructions and CDATA sections belong to the text run.
      const char* closer = nullptr;
      size_t open = 0;
      if (StartsWith(lt, FEnd, "<!--")) closer = "-->", open = 4;
      else if (StartsWith(lt, FEnd, "<![CDATA[")) closer = "]]>", open = 9;
      else if (StartsWith(lt, FEnd, "<?")) closer = "?>", open = 2;
      if (closer) {
        char* f = FindStr(lt + open, FEnd, closer);
        if (f) {
          markup = true;
          q = f + std::strlen(closer);
          continue;
        }
      }
    }
    end = lt;
    break;
  }
  char* s = P;
  if (FHtml && !R.FHtmlRawMode)
    while (s < end && (*s == '\r' || *s == '\n')) ++s;
  R.FText = TXpgXMLString{s, end};
  R.FHasText = end > s;
  R.FTextHasMarkup = markup;
  R.FLastEntityReport = nullptr;
  return end;
}

char* TXpgXmlScanner::StartTag(char* P) {
  char* n0 = P + 1;
  char* n1 = n0;
  // XML: the name ends at the first byte no name holds; what follows up
  // to ">" is read as attributes (and reported when it is none).
  while (n1 < FEnd && !IsWs(*n1) && *n1 != '>' && *n1 != '/' && (FHtml || IsNameByte(uint8_t(*n1)))) ++n1;
  R.FAttrCount = 0;
  bool empty = false;
  char* gt = Attributes(n1, FEnd, false, empty);
  if (!gt) {
    Truncated();
    return FEnd;  // HTML: a tag cut off by the end gives no event
  }
  char* after = gt + 1;
  if (!FHtml && R.FDepth >= R.FMaxDepth) {
    // Beyond the depth cap: the element and everything in it is skipped.
    if (R.FDepth == R.FMaxDepth) {
      QELLimitHit(TQELLimit::XmlDepth);
      R.Warning(u"Elements nested deeper than " + XmlIntToStr(R.FMaxDepth) + u" levels skipped");
    }
    if (!empty) ++R.FDepth;
    return after;
  }
  SetName(n0, n1);
  char* textEnd = TextAfter(after);
  R.FAttrList.SetHtmlMode(FHtml);
  R.FAttrList.Add(R.FAttributes, R.FAttrCount);
  if (!FHtml && R.FAttrList.DecodeInfo().UnknownEntities > 0)
    R.Warning(u"Unknown entity \"&" + Utf8(R.FAttrList.DecodeInfo().FirstUnknownEntity) + u";\" kept as text");
  R.FEmptyElement = empty;
  R.FInEndTag = false;
  ++R.FDepth;
  R.BeginTag();
  if (R.FAborted) return FEnd;
  if (empty) {
    R.FInEndTag = true;
    R.EndTag();
    R.FInEndTag = false;
    R.FEmptyElement = false;
    --R.FDepth;
  }
  return R.FTextHasMarkup ? after : textEnd;
}

char* TXpgXmlScanner::EndTagAt(char* P) {
  char* n0 = P + 2;
  char* n1 = n0;
  while (n1 < FEnd && !IsWs(*n1) && *n1 != '>' && (FHtml || IsNameByte(uint8_t(*n1)))) ++n1;
  char* gt = FindChar(n1, FEnd, '>');
  if (!gt) {
    Truncated();
    return FEnd;
  }
  char* after = gt + 1;
  if (!FHtml) {
    if (R.FDepth == 0) {
      R.Warning(u"End tag without start tag ignored");
      return after;
    }
    if (R.FDepth > R.FMaxDepth) {
      --R.FDepth;
      return after;
    }
  }
  SetName(n0, n1);
  char* textEnd = TextAfter(after);
  R.FAttrCount = 0;
  R.FEmptyElement = false;
  R.FInEndTag = true;
  R.EndTag();
  R.FInEndTag = false;
  if (R.FDepth > 0) --R.FDepth;
  if (R.FAborted) return FEnd;
  return R.FTextHasMarkup ? after : textEnd;
}

// ---- TXpgReadXML -------------------------------------------------------------------

TXpgReadXML::TXpgReadXML() : FMaxDepth(int32_t(QELLimit(TQELLimit::XmlDepth))) { FAttributes.resize(255); }

void TXpgReadXML::SetMaxDepth(int32_t AValue) {
  FMaxDepth = int32_t(std::clamp<int64_t>(AValue, 1, QELLimitInfo(TQELLimit::XmlDepth).Maximum));
}

TXpgReadXML::~TXpgReadXML() = default;

void TXpgReadXML::Clear() { FAborted = false; }

int64_t TXpgReadXML::LoadFromStream(TStream& AStream) { return Load(AStream, false); }

int64_t TXpgReadXML::LoadFromStreamHtml(TStream& AStream) { return Load(AStream, true); }

int64_t TXpgReadXML::LoadFromFile(const std::u16string& AFilename) {
  TFileStream f(AFilename, fmOpenRead | fmShareDenyWrite);
  return LoadFromStream(f);
}

int64_t TXpgReadXML::Load(TStream& AStream, bool AHtml) {
  if (FAborted) return 0;
  FStream = &AStream;
  FRow = 0;
  FDepth = 0;
  FWarningCount = 0;
  FHtml = AHtml;
  FSourceCodePage = CP_UTF8;

  // The stream from its position to its end, read in pieces so that a
  // stream that misstates its size can't make us allocate for it.
  std::string raw;
  {
    int64_t remaining = 0;
    try {
      remaining = AStream.GetSize() - AStream.GetPosition();
    } catch (const QELException&) {
      remaining = 0;
    }
    if (remaining > 0) raw.reserve(size_t(std::min<int64_t>(remaining, int64_t(1) << 28)));
    char chunk[65536];
    while (true) {
      const int64_t n = AStream.Read(chunk, sizeof chunk);
      if (n <= 0) break;
      raw.append(chunk, size_t(n));
    }
  }
  const int64_t total = int64_t(raw.size());
  if (total < 3) return 0;

  // Everything is tokenized as UTF-8.
  const auto* u = reinterpret_cast<const unsigned char*>(raw.data());
  size_t start = 0;
  if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
    start = 3;
    FBuffer.assign(raw, start, std::string::npos);
  } else if ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF)) {
    const bool be = u[0] == 0xFE;
    FBuffer = Utf16BytesToUtf8(raw.data() + 2, raw.size() - 2, be);
    FSourceCodePage = be ? CP_UTF16BE : CP_UTF16LE;
  } else if (total >= 4 && ((u[0] == '<' && u[1] == 0 && u[2] == '?' && u[3] == 0) ||
                            (u[0] == 0 && u[1] == '<' && u[2] == 0 && u[3] == '?'))) {
    const bool be = u[0] == 0;
    FBuffer = Utf16BytesToUtf8(raw.data(), raw.size(), be);
    FSourceCodePage = be ? CP_UTF16BE : CP_UTF16LE;
  } else {
    if (!AHtml && !FIgnoreDeclaredEncoding) {
      const int32_t cp = CodePageOfName(LowerAscii8(PeekDeclaredEncoding(raw)));
      if (cp != 0 && cp != CP_UTF8 && !IsUtf16Page(cp) && SupportedPage(cp)) {
        FBuffer = Utf16ToUtf8(CodePageToUnicode(raw, cp));
        FSourceCodePage = cp;
      }
    }
    if (FSourceCodePage == CP_UTF8) FBuffer = std::move(raw);
  }
  raw = std::string();

  // Ranges into the buffer must not outlive it.
  struct TDone {
    TXpgReadXML& R;
    ~TDone() {
      R.FAttrList.Clear();
      R.FAttrCount = 0;
      R.FTag = R.FNamespace = R.FText = R.FComment = TXpgXMLString();
      R.FHasText = R.FHasNamespace = false;
      R.FEmptyElement = R.FInEndTag = false;
      R.FRowPos = R.FConstructStart = R.FLastEntityReport = nullptr;
      R.FBuffer = std::string();
    }
  } done{*this};

  char* b = FBuffer.data();
  FRowPos = b;
  FConstructStart = b;
  TXpgXmlScanner scanner(*this, b, b + FBuffer.size(), AHtml);
  scanner.Run();
  return total;
}

void TXpgReadXML::Declaration() {
  if (FHtml || FIgnoreDeclaredEncoding || !CmpTag(u"xml")) return;
  for (int32_t i = 0; i < FAttrList.Count(); ++i) {
    if (FAttrList.GetAttributes(i) != u"encoding") continue;
    const std::u16string& v = FAttrList.GetValues(i);
    std::string lower;
    for (char16_t c : v) lower.push_back(c < 0x80 ? char(c >= u'A' && c <= u'Z' ? c + 32 : c) : '?');
    const int32_t cp = CodePageOfName(lower);
    // UTF-8, the encoding the text was read in, and "UTF-16" on text that
    // turned out to be 8-bit (read as UTF-8, which keeps ASCII names right).
    if (cp == CP_UTF8 || (cp != 0 && cp == FSourceCodePage) || IsUtf16Page(cp)) return;
    throw QELException(u"Unsupported encoding of xml: \"" + v + u"\". Must be utf-8");
  }
}

std::u16string TXpgReadXML::Tag() const { return Utf8(FTag.View()); }

std::u16string TXpgReadXML::Namespace() const { return Utf8(FNamespace.View()); }

std::u16string TXpgReadXML::QName() const {
  if (!FHasNamespace) return Tag();
  std::u16string r = Utf8(FNamespace.View());
  r += u':';
  r += Utf8(FTag.View());
  return r;
}

std::u16string TXpgReadXML::Text() {
  if (!FHasText) return {};
  if (!FDecodeUTF8) {
    std::u16string r;
    r.reserve(FText.Length());
    for (char c : FText.View()) r.push_back(char16_t(uint8_t(c)));
    return r;
  }
  uint32_t flags = xdfLineEnds;
  if (FDecodeEnteties) flags |= xdfEntities | (FTextHasMarkup ? xdfMarkup : 0u);
  TXpgDecodeInfo info;
  std::u16string r;
  XpgDecodeText(FText.View(), flags, r, &info);
  if (info.UnknownEntities > 0 && !FHtml && FLastEntityReport != FText.pStart) {
    FLastEntityReport = FText.pStart;
    Warning(u"Unknown entity \"&" + Utf8(info.FirstUnknownEntity) + u";\" kept as text");
  }
  return r;
}

std::u16string TXpgReadXML::CommentText() const { return Utf8(FComment.View()); }

bool TXpgReadXML::CmpTag(std::u16string_view S) const { return RangeEquals(FTag, S); }

bool TXpgReadXML::CmpQName(std::u16string_view S) const {
  if (!FHasNamespace) return RangeEquals(FTag, S);
  const size_t p = S.rfind(u':');
  if (p == std::u16string_view::npos) return false;
  return RangeEquals(FNamespace, S.substr(0, p)) && RangeEquals(FTag, S.substr(p + 1));
}

std::u16string TXpgReadXML::FindAttribute(std::u16string_view Attr) const {
  const int32_t n = std::min<int32_t>(FAttrCount, int32_t(FAttributes.size()));
  for (int32_t i = 0; i < n; ++i) {
    const TXpgXmlAttribute& a = FAttributes[size_t(i)];
    if (RangeEquals(a.Attribute, Attr)) return Utf8(a.Value.View());
  }
  return {};
}

int32_t TXpgReadXML::Row() {
  if (FRowPos && FConstructStart && FConstructStart > FRowPos) {
    FRow += int32_t(std::count(FRowPos, static_cast<const char*>(FConstructStart), '\n'));
    FRowPos = FConstructStart;
  }
  return FRow;
}

void TXpgReadXML::ClearNamespace() {
  FNamespace = TXpgXMLString{FTag.pStart, FTag.pStart};
  FHasNamespace = false;
}

int32_t TXpgReadXML::QNameHashA() const {
  uint32_t h = 0;
  if (FHasNamespace) {
    for (unsigned char c : FNamespace.View()) h += c;
    h += 58;
  }
  for (unsigned char c : FTag.View()) h += c;
  return int32_t(h);
}

int32_t TXpgReadXML::QNameHashB() const {
  uint32_t h = 0, a = 63689u;
  auto step = [&](unsigned char c) {
    h = h * a + c;
    a *= 378551u;
  };
  if (FHasNamespace) {
    for (unsigned char c : FNamespace.View()) step(c);
    step(':');
  }
  for (unsigned char c : FTag.View()) step(c);
  return int32_t(h);
}

int32_t TXpgReadXML::NameHashA(std::u16string_view NS) const {
  uint32_t h = 0;
  for (char16_t c : NS) h += c;
  for (unsigned char c : FTag.View()) h += c;
  return int32_t(h);
}

void TXpgReadXML::MakeLowercase(TXpgXMLString& ARange) {
  for (char* p = ARange.pStart; p < ARange.pEnd; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = char(*p + 32);
}

void TXpgReadXML::Warning(const std::u16string& AText) {
  ++FWarningCount;
  if (FWarningEvent) FWarningEvent(u"Row " + XmlIntToStr(Row()) + u": " + AText);
}

// ---- TXpgStrStack ------------------------------------------------------------------

std::u16string TXpgStrStack::Pop() {
  if (FValues.empty()) throw QELException(u"Empty stack");
  std::u16string v = std::move(FValues.back());
  FValues.pop_back();
  return v;
}

// ---- TXpgWriteXML ------------------------------------------------------------------

TXpgWriteXML::TXpgWriteXML() { FAttributes.reserve(1024); }

TXpgWriteXML::~TXpgWriteXML() = default;

void TXpgWriteXML::SaveToStream(TStream& AStream) {
  FStream = &AStream;
  Declaration();
}

void TXpgWriteXML::SaveToFile(const std::u16string& AFilename) {
  if (FStream) return;
  FOwnedStream = std::make_unique<TFileStream>(AFilename, fmCreate);
  SaveToStream(*FOwnedStream);
}

void TXpgWriteXML::Out(std::string_view ABytes) {
  if (!FStream) throw QELException(u"No output stream set for XML writer");
  FStream->WriteBuffer(ABytes.data(), int64_t(ABytes.size()));
}

void TXpgWriteXML::Declaration() { Out("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r"); }

void TXpgWriteXML::AppendQName(std::string& ADest, std::u16string_view AName) const {
  if (!FNamespace.empty()) {
    AppendMarkup(ADest, FNamespace);
    ADest.push_back(':');
  }
  AppendMarkup(ADest, AName);
}

void TXpgWriteXML::AddAttribute(std::u16string_view AName, std::u16string_view AValue) {
  // Every written tag empties FAttributes: an empty one starts a new tag.
  if (FAttributes.empty()) FAttributeNames.clear();
  std::string name;
  if (FUseAttrNS && !FNamespace.empty()) {
    AppendMarkup(name, FNamespace);
    name.push_back(':');
  }
  AppendMarkup(name, AName);
  if (!FAttributeNames.insert(name).second) return;
  FAttributes += name;
  FAttributes += "=\"";
  AppendEscaped(FAttributes, AValue, true);
  FAttributes += "\" ";
}

void TXpgWriteXML::SetAttributes(std::u16string_view AText) { AppendMarkup(FAttributes, AText); }

void TXpgWriteXML::BeginTag(std::u16string_view AName) {
  FLine.assign(1, '<');
  AppendQName(FLine, AName);
  if (!FAttributes.empty()) {
    FLine.push_back(' ');
    FLine += FAttributes;
    FAttributes.clear();
  }
  FLine += ">\r";
  Out(FLine);
  FStack.Push(std::u16string(AName));
}

void TXpgWriteXML::EndTag() {
  const std::u16string name = FStack.Pop();
  FLine.clear();
  if (!FText.empty()) {
    AppendEscaped(FLine, FText, false);
    FText.clear();
  }
  // Attributes gathered for no tag can't be written anywhere valid.
  FAttributes.clear();
  FLine += "</";
  AppendQName(FLine, name);
  FLine += ">\r";
  Out(FLine);
}

void TXpgWriteXML::SimpleTag(std::u16string_view AName) {
  if (!FText.empty()) {
    const std::u16string t = std::move(FText);
    FText.clear();
    SimpleTextTag(AName, t);
    return;
  }
  FLine.assign(1, '<');
  AppendQName(FLine, AName);
  if (!FAttributes.empty()) {
    FLine.push_back(' ');
    FLine += FAttributes;
    FAttributes.clear();
  }
  FLine += "/>\r";
  Out(FLine);
}

void TXpgWriteXML::SimpleTextTag(std::u16string_view AName, std::u16string_view AText) {
  FLine.assign(1, '<');
  AppendQName(FLine, AName);
  if (!FAttributes.empty()) {
    FLine.push_back(' ');
    FLine += FAttributes;
    FAttributes.clear();
  }
  FLine.push_back('>');
  AppendEscaped(FLine, AText, false);
  FLine += "</";
  AppendQName(FLine, AName);
  FLine += ">\r";
  Out(FLine);
}

void TXpgWriteXML::EmptyTag(std::u16string_view AName) {
  FLine.assign(1, '<');
  AppendQName(FLine, AName);
  FLine += "/>\r";
  Out(FLine);
}

void TXpgWriteXML::SetNamespace(const std::u16string& ANS) {
  FNamespace = ANS;
  FUseAttrNS = true;
}

void TXpgWriteXML::PushNS(const std::u16string& ANS) {
  FNSStack.push_back(FNamespace);
  FNamespace = ANS;
}

void TXpgWriteXML::PopNS() {
  if (FNSStack.empty()) throw QELException(u"Empty stack");
  FNamespace = std::move(FNSStack.back());
  FNSStack.pop_back();
}
