#include "QEL/xml/xpgQELPXML.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "Platform/CodePage.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "QEL/xml/xpgQELPHtmlText.h"
#include "QEL/xml/xpgQELPUtils.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char16_t kEofMessage[] = u"Unexcpected end of file in XML";

[[noreturn]] void RaiseEof() { throw EXpgXMLError(kEofMessage); }

inline bool IsWs(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

inline bool IsAsciiLetter(unsigned char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }

// Byte classes of the scanner, one table lookup each.
enum : uint8_t {
  bcNameStart = 1,  // first byte of an XML name: letters, "_", ":", any non-ASCII byte
  bcName = 2,       // a byte of an XML name after the first: the above, digits, "-", "."
  bcTextStop = 8,   // in text: "&" and "]" need a look
  bcColon = 16,     // ":"
};
struct TByteClasses {
  uint8_t C[256] = {};
  constexpr TByteClasses() {
    for (int c = 0; c < 256; ++c) {
      const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
      const bool more = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
      C[c] = uint8_t((start ? bcNameStart : 0) | (more ? bcName : 0));
    }
    C[int('&')] |= bcTextStop;
    C[int(']')] |= bcTextStop;
    C[int(':')] |= bcColon;
  }
};
constexpr TByteClasses kByteClass;

// First byte of an element name: XML allows letters, "_", ":" and any
// non-ASCII character; HTML only letters.
inline bool IsNameStart(unsigned char C, bool AHtml) {
  if (AHtml) return IsAsciiLetter(C);
  return kByteClass.C[C] & bcNameStart;
}

// A byte an XML name may hold after its first (non-ASCII bytes are taken
// as name characters without looking closer).
inline bool IsNameByte(unsigned char C) { return kByteClass.C[C] & bcName; }

// True when [N0, N1) is an XML name (see IsNameStart, IsNameByte) whose
// part after the last ":" is one too, so it stays a name when a consumer
// drops the prefix.
bool IsXmlName(const char* N0, const char* N1) {
  if (N0 >= N1 || !IsNameStart(uint8_t(*N0), false)) return false;
  const char* lastColon = *N0 == ':' ? N0 : nullptr;
  for (const char* p = N0 + 1; p < N1; ++p) {
    if (!IsNameByte(uint8_t(*p))) return false;
    if (*p == ':') lastColon = p;
  }
  return !lastColon || lastColon == N0 || (lastColon + 1 < N1 && IsNameStart(uint8_t(lastColon[1]), false));
}

// True when [N0, N1) is a qualified name: an XML name with at most one
// ":", which stands between two non-empty parts.
bool IsQName(const char* N0, const char* N1) {
  if (N0 >= N1 || *N0 == ':' || !IsNameStart(uint8_t(*N0), false)) return false;
  const char* colon = nullptr;
  for (const char* p = N0 + 1; p < N1; ++p) {
    if (!IsNameByte(uint8_t(*p))) return false;
    if (*p == ':') {
      if (colon) return false;
      colon = p;
    }
  }
  return !colon || (colon + 1 < N1 && IsNameStart(uint8_t(colon[1]), false));
}

// Scans the name bytes (IsNameByte) from P up to E and returns where they
// end; AOk tells whether they make a qualified name (IsQName), found in
// the same pass, and AColon where its ":" is (nullptr: none).
inline char* ScanQName(char* P, char* E, bool& AOk, char*& AColon) {
  // A name byte that is no ":" (":" is a name byte too).
  auto plain = [](char C) { return (kByteClass.C[uint8_t(C)] & (bcName | bcColon)) == bcName; };
  char* q = P;
  while (q < E && plain(*q)) ++q;
  char* colon = nullptr;
  bool twoColons = false;
  if (q < E && *q == ':') {
    colon = q++;
    while (q < E && plain(*q)) ++q;
    if (q < E && *q == ':') {
      twoColons = true;
      while (q < E && (kByteClass.C[uint8_t(*q)] & bcName)) ++q;
    }
  }
  AOk = q > P && *P != ':' && (kByteClass.C[uint8_t(*P)] & bcNameStart) && !twoColons &&
        (!colon || (colon + 1 < q && (kByteClass.C[uint8_t(colon[1])] & bcNameStart)));
  AColon = colon;
  return q;
}

// True for the code points XML 1.0 allows as characters.
inline bool IsXmlCharCode(uint32_t V) {
  return V == 0x9 || V == 0xA || V == 0xD || (V >= 0x20 && V <= 0xD7FF) || (V >= 0xE000 && V <= 0xFFFD) ||
         (V >= 0x10000 && V <= 0x10FFFF);
}

// The first byte of [P, E) that is not part of an XML character in UTF-8:
// a control character other than TAB, LF and CR, a byte that is not part
// of well-formed UTF-8 (overlong forms and surrogates included), or the
// start of U+FFFE or U+FFFF. nullptr when there is none. ACut tells that
// the fault is a sequence cut off by the end of the bytes.
const char* FirstBadXmlChar(const char* P, const char* E, bool& ACut) {
  ACut = false;
  while (P < E) {
#if defined(__SSE2__)
    if (E - P >= 16) {
      // Sixteen bytes at once when all are printable ASCII: as signed
      // bytes, those from 0x80 on are below 0x20 as well.
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
      if (_mm_movemask_epi8(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20))) == 0) {
        P += 16;
        continue;
      }
    }
#endif
    if (E - P >= 8) {
      // Eight bytes at once when none has its high bit set or is below
      // 0x20 (a byte below 0x20 sets its high bit in the difference).
      uint64_t w;
      std::memcpy(&w, P, 8);
      if (((w | (w - 0x2020202020202020ull)) & 0x8080808080808080ull) == 0) {
        P += 8;
        continue;
      }
    }
    const uint8_t c = uint8_t(*P);
    if (c < 0x80) {
      if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) return P;
      ++P;
      continue;
    }
    // Two bytes (Latin, Greek, Cyrillic, ...): valid with any continuation
    // byte after the lead.
    if (c >= 0xC2 && c <= 0xDF && E - P >= 2 && (uint8_t(P[1]) & 0xC0) == 0x80) {
      P += 2;
      continue;
    }
    ptrdiff_t n;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1Fu;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0Fu;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07u;
    else return P;
    for (ptrdiff_t k = 1; k < n; ++k) {
      if (P + k >= E) {
        ACut = true;
        return P;
      }
      const uint8_t b = uint8_t(P[k]);
      if ((b & 0xC0) != 0x80) return P;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    if (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)) return P;
    if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return P;
    P += n;
  }
  return nullptr;
}

// True when S is a URI reference (RFC 3986) as namespace names must be:
// an optional scheme, an authority after "//" (host, port of digits),
// path, query and fragment of the characters each may hold, "%" only
// before two hexadecimal digits. An IP-literal host ("[...]") is refused.
bool IsUriReference(std::u16string_view S) {
  auto alpha = [](char16_t C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); };
  auto digit = [](char16_t C) { return C >= u'0' && C <= u'9'; };
  auto hex = [&](char16_t C) { return digit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F'); };
  // Characters of a part: unreserved, sub-delims and the extra ones given.
  auto part = [&](size_t A, size_t B, const char* AExtra) {
    for (size_t i = A; i < B; ++i) {
      const char16_t c = S[i];
      if (alpha(c) || digit(c)) continue;
      if (c == u'%') {
        if (i + 2 >= B || !hex(S[i + 1]) || !hex(S[i + 2])) return false;
        i += 2;
        continue;
      }
      if (c >= 0x80 || c == 0 || (!std::strchr("-._~!$&'()*+,;=", char(c)) && !std::strchr(AExtra, char(c))))
        return false;
    }
    return true;
  };
  const size_t n = S.size();
  const size_t hash = S.find(u'#');
  const size_t end = hash == std::u16string_view::npos ? n : hash;
  if (hash != std::u16string_view::npos && !part(hash + 1, n, ":@/?")) return false;
  const size_t qm = S.substr(0, end).find(u'?');
  const size_t pathEnd = qm == std::u16string_view::npos ? end : qm;
  if (qm != std::u16string_view::npos && !part(qm + 1, end, ":@/?")) return false;
  size_t p = 0;
  // A scheme: the text before the first ":" when no "/" comes before it.
  const size_t colon = S.substr(0, pathEnd).find(u':');
  const size_t slash = S.substr(0, pathEnd).find(u'/');
  if (colon != std::u16string_view::npos && (slash == std::u16string_view::npos || colon < slash)) {
    if (colon == 0 || !alpha(S[0])) return false;
    for (size_t i = 1; i < colon; ++i)
      if (!alpha(S[i]) && !digit(S[i]) && S[i] != u'+' && S[i] != u'-' && S[i] != u'.') return false;
    p = colon + 1;
  }
  if (pathEnd - p >= 2 && S[p] == u'/' && S[p + 1] == u'/') {
    p += 2;
    size_t authEnd = S.substr(0, pathEnd).find(u'/', p);
    if (authEnd == std::u16string_view::npos) authEnd = pathEnd;
    size_t host = p;
    const size_t at = S.substr(0, authEnd).rfind(u'@');
    if (at != std::u16string_view::npos && at >= p) {
      if (!part(p, at, ":")) return false;
      host = at + 1;
    }
    size_t hostEnd = authEnd;
    const size_t portColon = S.substr(0, authEnd).find(u':', host);
    if (portColon != std::u16string_view::npos) {
      for (size_t i = portColon + 1; i < authEnd; ++i)
        if (!digit(S[i])) return false;
      hostEnd = portColon;
    }
    if (!part(host, hostEnd, "")) return false;
    p = authEnd;
  }
  return part(p, pathEnd, ":@/");
}

// "0x1F" for a byte.
std::u16string HexByte(uint8_t C) {
  const char16_t* digits = u"0123456789ABCDEF";
  return std::u16string(u"0x") + digits[C >> 4] + digits[C & 0xF];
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
  if (P >= E) return nullptr;
  // Markup follows markup directly in most parts: the "<" after a tag is
  // mostly the very next byte.
  if (*P == C) return P;
  return static_cast<char*>(std::memchr(P, C, size_t(E - P)));
}

// The first quote AQuote, "<" or "&" in [P, E); E when there is none.
inline char* FindValueStop(char* P, char* E, char AQuote) {
#if defined(__SSE2__)
  // Sixteen bytes a step: most values end within the first.
  const __m128i quote = _mm_set1_epi8(AQuote);
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i amp = _mm_set1_epi8('&');
  while (E - P >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, lt)),
                                     _mm_cmpeq_epi8(x, amp));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return P + __builtin_ctz(unsigned(mask));
    P += 16;
  }
#endif
  while (P < E && *P != AQuote && *P != '<' && *P != '&') ++P;
  return P;
}

// The first "&" or "]" in [P, E) (the bytes of text that need a closer
// look); E when there is none.
inline char* FindTextStop(char* P, char* E) {
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i bracket = _mm_set1_epi8(']');
  while (E - P >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, amp), _mm_cmpeq_epi8(x, bracket)));
    if (mask != 0) return P + __builtin_ctz(unsigned(mask));
    P += 16;
  }
#endif
  while (P < E && !(kByteClass.C[uint8_t(*P)] & bcTextStop)) ++P;
  return P;
}

inline bool StartsWith(const char* P, const char* E, const char* S) {
  const size_t n = std::strlen(S);
  return size_t(E - P) >= n && std::memcmp(P, S, n) == 0;
}

template <typename TOut>
void AppendUtf8(TOut& AOut, uint32_t C) {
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
std::string PeekDeclaredEncoding(std::string_view B) {
  size_t i = 0;
  while (i < B.size() && i < 64 && IsWs(B[i])) ++i;
  if (B.compare(i, 5, "<?xml") != 0 || i + 5 >= B.size() || !IsWs(B[i + 5])) return {};
  const size_t end = B.find("?>", i);
  if (end == std::string::npos || end > i + 1024) return {};
  const std::string_view decl = B.substr(i, end - i);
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
  return std::string(decl.substr(p + 1, q - p - 1));
}

std::u16string Utf8(std::string_view S) {
  std::u16string r;
  XpgDecodeUtf8(S, r);
  return r;
}

// ASCII characters the writer can't copy as they are: in element text
// (kTextSpecial) and in attribute values (kAttrSpecial) the ones it escapes
// or drops; in markup (kMarkupSpecial) the ones it drops.
struct TAsciiClass {
  bool Text[128] = {};
  bool Attr[128] = {};
  bool Markup[128] = {};
  constexpr TAsciiClass() {
    for (int c = 0; c < 0x20; ++c) Text[c] = Attr[c] = Markup[c] = c != '\t' && c != '\n' && c != '\r';
    for (char c : {'&', '<', '>', '"', '\'', '\r'}) Text[int(c)] = Attr[int(c)] = true;
    Attr[int('\t')] = Attr[int('\n')] = true;
  }
};
constexpr TAsciiClass kAscii;

// Appends the run of plain ASCII characters of S starting at I (up to the
// first one ASpecial marks, or the first non-ASCII one) and returns where
// the run ends. The bulk of every text goes through here.
template <typename TOut>
inline size_t AppendAsciiRun(TOut& AOut, std::u16string_view S, size_t I, const bool (&ASpecial)[128]) {
  const size_t n = S.size();
  char buf[256];
  while (I < n) {
    size_t k = 0;
    while (I < n && k < sizeof buf) {
      const char16_t c = S[I];
      if (c >= 0x80 || ASpecial[c]) break;
      buf[k++] = char(c);
      ++I;
    }
    AOut.append(buf, k);
    if (k < sizeof buf) break;
  }
  return I;
}

// Appends the non-ASCII character at S[I] as UTF-8 and returns the index
// after it: a lone surrogate becomes U+FFFD, U+FFFE and U+FFFF are dropped.
template <typename TOut>
inline size_t AppendNonAscii(TOut& AOut, std::u16string_view S, size_t I) {
  const char16_t c = S[I];
  uint32_t cp = c;
  if (c >= 0xD800 && c <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) {
    cp = 0x10000 + ((c - 0xD800u) << 10) + (S[I + 1] - 0xDC00u);
    ++I;
  } else if (c >= 0xD800 && c <= 0xDFFF) {
    cp = 0xFFFD;
  } else if (c == 0xFFFE || c == 0xFFFF) {
    return I + 1;
  }
  AppendUtf8(AOut, cp);
  return I + 1;
}

}  // namespace

std::u16string XmlWritableText(std::u16string_view S) {
  const size_t n = S.size();
  // Nearly every text comes back as it is: found without building anything.
  size_t i = 0;
  while (i < n) {
    const char16_t c = S[i];
    if (c < 0x80 ? kAscii.Markup[c] : c >= 0xD800 && (c <= 0xDFFF || c >= 0xFFFE)) break;
    ++i;
  }
  std::u16string r(S.substr(0, i));
  if (i == n) return r;
  r.reserve(n);
  for (; i < n; ++i) {
    const char16_t c = S[i];
    if (c < 0x80) {
      if (!kAscii.Markup[c]) r += c;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      r += c;
      r += S[++i];
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      r += char16_t(0xFFFD);
    } else if (c != 0xFFFE && c != 0xFFFF) {
      r += c;
    }
  }
  return r;
}

namespace {

// Appends S as UTF-8, escaped for XML content (AAttr: an attribute value in
// double quotes). Characters XML 1.0 does not allow are dropped (C0
// controls, U+FFFE, U+FFFF) or replaced (a lone surrogate: U+FFFD). Every
// value and text of a writing goes through here: it is written straight
// into room made for the longest outcome of a piece (six bytes a code
// unit, "&quot;"), a long text piece by piece.
void AppendEscaped(TXpgOutBytes& AOut, std::u16string_view S, bool AAttr) {
  const bool(&special)[128] = AAttr ? kAscii.Attr : kAscii.Text;
  // Most values are a few plain ASCII characters ("24", "Arial"): copied
  // in one short loop; from the first other character on (if any) the
  // general way below.
  if (S.size() <= 16) {
    char* d = AOut.Room(S.size());
    size_t k = 0;
    for (; k < S.size(); ++k) {
      const char16_t c = S[k];
      if (c >= 0x80 || special[c]) break;
      d[k] = char(c);
    }
    AOut.Commit(d + k);
    if (k == S.size()) return;
    S.remove_prefix(k);
  }
  constexpr size_t kPiece = 4096;
  const size_t n = S.size();
  size_t i = 0;
  while (i < n) {
    size_t end = std::min(n, i + kPiece);
    // A surrogate pair is never split between two pieces.
    if (end < n && end - i > 1 && S[end - 1] >= 0xD800 && S[end - 1] <= 0xDBFF) --end;
    char* d = AOut.Room((end - i) * 6);
    while (i < end) {
#if defined(__SSE2__)
      // Eight code units at a time while they are plain ASCII (0x20 to
      // 0x7F, none of & < > " '): narrowed to bytes and stored as they are.
      // The room holds six bytes a unit, so the eight-byte store always
      // fits; only the plain ones are kept. Text of other scripts skips
      // the look.
      if (end - i >= 8 && S[i] < 0x80) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S.data() + i));
        const __m128i b = _mm_packus_epi16(x, x);  // a unit above 0xFF gives 0xFF
        __m128i bad = _mm_cmplt_epi8(b, _mm_set1_epi8(0x20));  // controls and 0x80 .. 0xFF (signed)
        bad = _mm_or_si128(bad, _mm_cmpeq_epi8(b, _mm_set1_epi8('&')));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi8(b, _mm_set1_epi8('<')));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi8(b, _mm_set1_epi8('>')));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi8(b, _mm_set1_epi8('"')));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi8(b, _mm_set1_epi8('\'')));
        const unsigned mask = unsigned(_mm_movemask_epi8(bad)) & 0xFFu;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), b);
        if (mask == 0) {
          d += 8;
          i += 8;
          continue;
        }
        const unsigned plain = unsigned(__builtin_ctz(mask));
        d += plain;
        i += plain;
      }
#endif
      const char16_t c = S[i];
      if (c < 0x80) {
        ++i;
        if (!special[c]) {
          *d++ = char(c);
          continue;
        }
        std::string_view rep;
        switch (c) {
          case u'&': rep = "&amp;"; break;
          case u'<': rep = "&lt;"; break;
          case u'>': rep = "&gt;"; break;
          case u'"': rep = "&quot;"; break;
          case u'\'': rep = "&apos;"; break;
          case u'\r': rep = "&#13;"; break;
          case u'\n': rep = "&#10;"; break;  // attribute values only
          case u'\t': rep = "&#9;"; break;   // attribute values only
          default: break;                    // other C0 controls are not XML characters
        }
        if (rep.empty()) continue;
        std::memcpy(d, rep.data(), rep.size());
        d += rep.size();
        continue;
      }
      uint32_t cp = c;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < end && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((c - 0xD800u) << 10) + (S[i + 1] - 0xDC00u);
        i += 2;
      } else {
        ++i;
        if (c >= 0xD800 && c <= 0xDFFF) cp = 0xFFFD;
        else if (c == 0xFFFE || c == 0xFFFF) continue;
      }
      if (cp < 0x800) {
        *d++ = char(0xC0 | (cp >> 6));
        *d++ = char(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        *d++ = char(0xE0 | (cp >> 12));
        *d++ = char(0x80 | ((cp >> 6) & 0x3F));
        *d++ = char(0x80 | (cp & 0x3F));
      } else {
        *d++ = char(0xF0 | (cp >> 18));
        *d++ = char(0x80 | ((cp >> 12) & 0x3F));
        *d++ = char(0x80 | ((cp >> 6) & 0x3F));
        *d++ = char(0x80 | (cp & 0x3F));
      }
    }
    AOut.Commit(d);
  }
}

// Appends ready-made markup text as UTF-8, dropping what XML can't hold.
template <typename TOut>
void AppendMarkup(TOut& AOut, std::u16string_view S) {
  const size_t n = S.size();
  size_t i = 0;
  while (i < n) {
    i = AppendAsciiRun(AOut, S, i, kAscii.Markup);
    if (i >= n) break;
    if (S[i] >= 0x80) i = AppendNonAscii(AOut, S, i);
    else ++i;  // a C0 control
  }
}

// Appends a name (markup): the ASCII names of nearly every tag in one
// loop, anything else through AppendMarkup.
inline void AppendName(std::string& AOut, std::u16string_view S) {
  const size_t n = S.size();
  const size_t old = AOut.size();
  AOut.resize(old + n);
  char* d = AOut.data() + old;
  size_t i = 0;
  for (; i < n; ++i) {
    const char16_t c = S[i];
    if (c >= 0x80 || c < 0x20) break;
    d[i] = char(c);
  }
  if (i == n) return;
  AOut.resize(old + i);
  AppendMarkup(AOut, S.substr(i));
}

// Compares a raw byte range with a name given as UTF-16.
// Readers dispatch through long chains of such comparisons, so a mismatch
// must cost little: up to the first non-ASCII character of S the UTF-8
// form of S is S itself, and a differing byte there settles it.
bool RangeEquals(const TXpgXMLString& R, std::u16string_view S) {
  const size_t n = R.Length();
  for (size_t i = 0; i < S.size(); ++i) {
    const char16_t c = S[i];
    if (c >= 0x80) return R.View() == Utf16ToUtf8(S);
    if (i >= n || uint8_t(R.pStart[i]) != c) return false;
  }
  return n == S.size();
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

// The tokenizing loop over the reader's buffer. Every scan is bounded by
// FEnd. XML mode checks well-formedness as it goes and raises at the first
// fault; HTML mode takes what it can.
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
  // HTML: reports the comment [C0, C1) with the text after it (from
  // AAfter); returns where that text ends.
  char* HtmlComment(char* C0, char* C1, char* AAfter);
  // HTML: the comment from C0 to the first ">" ("<?...>", "</ ...>").
  char* HtmlBogusComment(char* C0);
  // HTML tags.
  char* StartTag(char* P);
  char* EndTagAt(char* P);
  // Scans HTML attributes (or an instruction's pseudo-attributes) from P up
  // to ">" (or to ALimit for instructions). Returns the position of ">"
  // (tags) or ALimit; nullptr when the text ends first.
  char* Attributes(char* P, char* ALimit, bool AInstruction, bool& AEmpty);
  // The attributes of an HTML start tag; the ">" (or the "/" of "/>") that
  // ends it, nil when the page ends first.
  char* HtmlAttributes(char* P, char* ALimit, bool& AEmpty);
  // XML tags.
  char* XmlStartTag(char* P);
  char* XmlEndTag(char* P);
  // Scans the attributes of an XML start tag from P; returns the position
  // of ">". Raises on anything that is not name="value" or name='value'
  // separated by blanks.
  char* XmlAttributes(char* P, bool& AEmpty);
  void CheckDuplicateAttributes();
  // Namespace declarations of the tag just read (FAttributes), and the
  // check that every prefix of the tag is declared.
  void BindNamespaces(char* ATag);
  // The declaration A (named "xmlns" or "xmlns:..."): its value checked
  // and bound.
  void BindDeclaration(const TXpgXmlAttribute& A);
  // ARawColon: see TXpgXmlAttribute::RawColon.
  void Record(char* N0, char* N1, char* V0, char* V1,
              uint32_t ARawColon = TXpgXmlAttribute::kRawColonUnknown) {
    // The records are reused from tag to tag; the array grows by doubling.
    if (size_t(R.FAttrCount) >= R.FAttributes.size()) [[unlikely]]
      GrowRecords();
    TXpgXmlAttribute& a = R.FAttributes[size_t(R.FAttrCount++)];
    a.Attribute = TXpgXMLString{N0, N1};
    a.Value = TXpgXMLString{V0, V1};
    a.RawColon = ARawColon;
  }
  void GrowRecords();
  // Text after position P: sets FText/FHasText; returns where it ends.
  char* TextAfter(char* P);
  // The first "<" at or after P (nullptr: none before FEnd). TextAfter has
  // mostly searched from the very same place: its result is taken then.
  char* NextLt(char* P) const { return P == FLtFrom ? FLt : FindChar(P, FEnd, '<'); }
  void SetName(char* N0, char* N1);
  // XML: the name [N0, N1) is a qualified name whose ":" is at AColon
  // (nullptr: none), as ScanQName found it.
  void SetQName(char* N0, char* AColon, char* N1);
  // XML: the bytes between two constructs. Outside the document element
  // only blanks; inside, character data: every "&" starts a reference and
  // "]]>" does not occur.
  void CheckCharData(char* P, char* E);
  // Every "&" in the text [P, E) starts an entity or character reference
  // (a character reference names an XML character), and "]]>" does not
  // occur.
  void CheckReferences(char* P, char* E);
  // The reference whose "&" is at A, read no further than E: the position
  // of its ";", or nullptr when it is none. ABadChar: it is a character
  // reference to a character XML does not allow.
  static char* ScanReference(char* A, char* E, bool& ABadChar);
  // The value of an attribute from P (after its opening quote AQuote) up to
  // the closing quote, which is returned; checked as CheckReferences checks
  // it, with an unclosed value reported before any fault inside it.
  char* XmlValue(char* P, char AQuote);
  // Raises the fault of the "<" or the reference at A that ScanReference
  // found to end at AEnd (nullptr: no reference at all).
  [[noreturn]] void ReferenceFault(char* A, char* AEnd);
  [[noreturn]] void Fail(const char* AAt, const std::u16string& AWhat);
  void Truncated() {
    if (!FHtml) RaiseEof();
  }

  TXpgReadXML& R;
  char* FBegin;
  char* FEnd;
  bool FHtml;
  // The first "<" from FLtFrom on, as TextAfter found it (FLtFrom null:
  // nothing known).
  char* FLtFrom = nullptr;
  char* FLt = nullptr;
};

void TXpgXmlScanner::Fail(const char* AAt, const std::u16string& AWhat) {
  R.FConstructStart = AAt;
  const int32_t row = R.Row();
  throw EXpgXMLError(u"Syntax error in XML: " + AWhat + u" (row " + XmlIntToStr(row) + u")");
}

void TXpgXmlScanner::Run() {
  char* p = FBegin;
  bool seenMarkup = false;
  while (p < FEnd && !R.FAborted) {
    char* lt = NextLt(p);
    if (!FHtml) {
      if (!lt && !seenMarkup) {
        // A text without any markup is no XML at all (blank text is).
        for (char* q = p; q < FEnd; ++q)
          if (!IsWs(*q)) throw EXpgXMLError(u"Syntax error in XML: can not find \"<\"");
        break;
      }
      // Text that runs to the end inside an element is cut off: the check
      // below the loop says so.
      if (lt || R.FDepth == 0) CheckCharData(p, lt ? lt : FEnd);
    }
    if (!lt) break;
    seenMarkup = true;
    R.FConstructStart = lt;
    if (lt + 1 >= FEnd) {
      Truncated();
      break;
    }
    switch (lt[1]) {
      case '!': p = MarkupDecl(lt); break;
      // HTML: "<?" starts a comment that ends at the first ">".
      case '?': p = FHtml ? HtmlBogusComment(lt + 1) : Instruction(lt); break;
      case '/': p = FHtml ? EndTagAt(lt) : XmlEndTag(lt); break;
      default:
        if (IsNameStart(uint8_t(lt[1]), FHtml)) p = FHtml ? StartTag(lt) : XmlStartTag(lt);
        else if (!FHtml) Fail(lt, u"invalid character after \"<\"");
        else p = lt + 1;
        break;
    }
  }
  // A document ends with its elements closed, and has one (blank text
  // aside, which reads as nothing).
  if (!R.FAborted && !FHtml && (R.FDepth > 0 || (seenMarkup && !R.FRootSeen))) RaiseEof();
}

void TXpgXmlScanner::CheckCharData(char* P, char* E) {
  if (P >= E) return;
  if (R.FDepth == 0) {
    for (char* q = P; q < E; ++q)
      if (!IsWs(*q)) Fail(q, u"text outside the document element");
    return;
  }
  CheckReferences(P, E);
}

char* TXpgXmlScanner::ScanReference(char* A, char* E, bool& ABadChar) {
  ABadChar = false;
  char* q = A + 1;
  if (q < E && *q == '#') {
    ++q;
    const bool hex = q < E && *q == 'x';
    if (hex) ++q;
    uint32_t v = 0;
    char* d0 = q;
    while (q < E) {
      const char c = *q;
      uint32_t digit;
      if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
      else if (hex && c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
      else if (hex && c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
      else break;
      v = std::min<uint32_t>(v * (hex ? 16 : 10) + digit, 0x110000u);
      ++q;
    }
    if (!(q > d0 && q < E && *q == ';')) return nullptr;
    ABadChar = !IsXmlCharCode(v);
    return q;
  }
  if (q < E && IsNameStart(uint8_t(*q), false)) {
    while (q < E && IsNameByte(uint8_t(*q))) ++q;
    if (q < E && *q == ';') return q;
  }
  return nullptr;
}

void TXpgXmlScanner::CheckReferences(char* P, char* E) {
  // One pass over the bytes, sixteen at a time: "&" and "]" need a closer
  // look.
  for (char* a = FindTextStop(P, E); a < E; a = FindTextStop(a + 1, E)) {
    if (*a == ']') {
      if (StartsWith(a, E, "]]>")) Fail(a, u"\"]]>\" in text");
      continue;
    }
    bool bad = false;
    char* q = ScanReference(a, E, bad);
    if (!q || bad) ReferenceFault(a, q);
    a = q;
  }
}

void TXpgXmlScanner::ReferenceFault(char* A, char* AEnd) {
  if (*A == '<') Fail(A, u"\"<\" in an attribute value");
  if (AEnd) Fail(A, u"character reference to a character XML does not allow");
  Fail(A, u"\"&\" that starts no entity or character reference");
}

char* TXpgXmlScanner::XmlValue(char* P, char AQuote) {
  for (char* a = P;; ++a) {
    a = FindValueStop(a, FEnd, AQuote);
    if (a >= FEnd) RaiseEof();
    if (*a == AQuote) return a;
    // A reference ends before the quote (no quote is a name byte, digit or
    // ";"), so reading it up to FEnd finds what reading it up to the quote
    // would.
    bool bad = false;
    char* q = *a == '&' ? ScanReference(a, FEnd, bad) : nullptr;
    if (q && !bad) {
      a = q;
      continue;
    }
    // A value that is never closed is reported as such first.
    if (!FindChar(a, FEnd, AQuote)) RaiseEof();
    ReferenceFault(a, q);
  }
}

char* TXpgXmlScanner::MarkupDecl(char* P) {
  if (FHtml && StartsWith(P, FEnd, "<!--")) {
    const char* textEnd = nullptr;
    char* after = P + (XpgHtmlCommentEnd(P + 4, FEnd, textEnd) - (P + 4)) + 4;
    return HtmlComment(P + 4, P + (textEnd - P), after);
  }
  if (StartsWith(P, FEnd, "<!--")) {
    char* f = FindStr(P + 4, FEnd, "-->");
    if (!f) {
      Truncated();
      f = FEnd;
    }
    if (!FHtml) {
      // "--" only as the start of the end of the comment.
      char* dd = FindStr(P + 4, f + 2, "--");
      if (dd && dd != f) Fail(dd, u"\"--\" inside a comment");
    }
    char* after = f < FEnd ? f + 3 : FEnd;
    if (FHtml) return HtmlComment(P + 4, f, after);
    if (!Skipping()) {
      R.FComment = TXpgXMLString{P + 4, f};
      R.Comment();
    }
    return after;
  }
  if (!FHtml) {
    if (StartsWith(P, FEnd, "<![CDATA[")) {
      if (R.FDepth == 0) Fail(P, u"CDATA section outside the document element");
      // Part of the text of the element it stands in (TextAfter took it).
      char* f = FindStr(P + 9, FEnd, "]]>");
      if (!f) RaiseEof();
      return f + 3;
    }
    if (StartsWith(P, FEnd, "<!DOCTYPE")) {
      if (R.FDepth > 0 || R.FRootSeen) Fail(P, u"document type declaration after the document element began");
      return Doctype(P);
    }
    // Cut off inside one of the openers above.
    for (const char* opener : {"<!--", "<![CDATA[", "<!DOCTYPE"})
      if (size_t(FEnd - P) < std::strlen(opener) && std::memcmp(P, opener, size_t(FEnd - P)) == 0) RaiseEof();
    Fail(P, u"invalid markup declaration");
  }
  // HTML: every other markup declaration ("<!DOCTYPE html>") is reported
  // as a comment holding its text.
  char* f = FindChar(P + 2, FEnd, '>');
  char* stop = f ? f : FEnd;
  char* t = stop;
  while (t > P + 2 && t[-1] == '-') --t;
  return HtmlComment(P + 2, t, f ? f + 1 : FEnd);
}

char* TXpgXmlScanner::HtmlComment(char* C0, char* C1, char* AAfter) {
  // The text after the comment up to the next tag goes with the event:
  // nothing else would deliver it.
  char* textEnd = TextAfter(AAfter);
  R.FComment = TXpgXMLString{C0, C1};
  R.FInEndTag = false;
  R.Comment();
  return R.FAborted ? FEnd : textEnd;
}

char* TXpgXmlScanner::HtmlBogusComment(char* C0) {
  char* f = FindChar(C0, FEnd, '>');
  return HtmlComment(C0, f ? f : FEnd, f ? f + 1 : FEnd);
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
  if (!FHtml && !IsXmlName(n0, n1)) Fail(P, u"processing instruction without a valid target");
  if (Skipping() || n1 == n0) return after;
  R.FAttrCount = 0;
  bool empty = false;
  Attributes(n1, close, true, empty);
  SetName(n0, n1);
  // HTML: the text after the instruction goes with the event (XML: it
  // belongs to the text run of the element around it).
  char* textEnd = after;
  if (FHtml) {
    textEnd = TextAfter(after);
  } else {
    R.FHasText = false;
    R.FText = TXpgXMLString{after, after};
    R.FTextHasMarkup = false;
  }
  R.FAttrList.SetHtmlMode(FHtml);
  R.FAttrList.Add(R.FAttributes, R.FAttrCount);
  R.FEmptyElement = false;
  R.FInEndTag = false;
  R.Declaration();
  return R.FAborted ? FEnd : textEnd;
}

void TXpgXmlScanner::GrowRecords() { R.FAttributes.resize(R.FAttributes.size() * 2 + 16); }

char* TXpgXmlScanner::HtmlAttributes(char* P, char* ALimit, bool& AEmpty) {
  // As a browser reads a tag: a name is everything up to blank, "/", ">" or
  // "=" (a stray quote or "=" in front included), a quoted value runs to
  // its closing quote. A value whose quote is never closed ends at the
  // next ">": a damaged tag takes no text of the page with it.
  char* q = P;
  while (true) {
    while (q < ALimit && IsWs(*q)) ++q;
    if (q >= ALimit) return nullptr;
    if (*q == '>') return q;
    if (*q == '/') {
      if (q + 1 < ALimit && q[1] == '>') {
        AEmpty = true;
        return q + 1;
      }
      ++q;
      continue;
    }
    char* n0 = q++;
    while (q < ALimit && !IsWs(*q) && *q != '=' && *q != '>' && *q != '/') ++q;
    char* n1 = q;
    while (q < ALimit && IsWs(*q)) ++q;
    if (q >= ALimit || *q != '=') {
      Record(n0, n1, n1, n1);
      continue;
    }
    ++q;
    while (q < ALimit && IsWs(*q)) ++q;
    if (q >= ALimit) return nullptr;
    if (*q == '"' || *q == '\'') {
      char* f = FindChar(q + 1, ALimit, *q);
      if (!f) {
        char* gt = FindChar(q + 1, ALimit, '>');
        if (!gt) return nullptr;
        Record(n0, n1, q + 1, gt);
        q = gt;
        continue;
      }
      Record(n0, n1, q + 1, f);
      q = f + 1;
      continue;
    }
    char* v0 = q;
    while (q < ALimit && !IsWs(*q) && *q != '>') ++q;
    Record(n0, n1, v0, q);
  }
}

char* TXpgXmlScanner::Attributes(char* P, char* ALimit, bool AInstruction, bool& AEmpty) {
  if (!AInstruction) return HtmlAttributes(P, ALimit, AEmpty);
  char* q = P;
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
        Record(n0, n1, q + 1, f);
        q = f + 1;
        continue;
      }
      // Unquoted value: HTML takes it; an instruction has no such thing.
      char* v0 = q;
      while (q < ALimit && !IsWs(*q) && *q != '>') ++q;
      if (FHtml) Record(n0, n1, v0, q);
      continue;
    }
    // A name without "=": an HTML boolean attribute (empty value).
    if (FHtml) Record(n0, n1, n1, n1);
  }
}

char* TXpgXmlScanner::XmlAttributes(char* P, bool& AEmpty) {
  char* q = P;
  const bool skip = Skipping();
  while (true) {
    // Blanks (required before every attribute), then ">", "/>" or a name.
    char* ws = q;
    while (q < FEnd && IsWs(*q)) ++q;
    if (q >= FEnd) RaiseEof();
    if (*q == '>') return q;
    if (*q == '/') {
      if (q + 1 >= FEnd) RaiseEof();
      if (q[1] != '>') Fail(q, u"\"/\" not followed by \">\" in a tag");
      AEmpty = true;
      return q + 1;
    }
    if (q == ws) Fail(q, u"attributes not separated by blanks");
    char* n0 = q;
    bool qname = false;
    char* colon = nullptr;
    q = ScanQName(q, FEnd, qname, colon);
    char* n1 = q;
    if (q >= FEnd) RaiseEof();
    if (!qname) Fail(n0, u"malformed attribute name");
    while (q < FEnd && IsWs(*q)) ++q;
    if (q >= FEnd) RaiseEof();
    if (*q != '=') Fail(q, u"attribute \"" + Utf8(std::string_view(n0, size_t(n1 - n0))) + u"\" without \"=\"");
    ++q;
    while (q < FEnd && IsWs(*q)) ++q;
    if (q >= FEnd) RaiseEof();
    if (*q != '"' && *q != '\'')
      Fail(q, u"value of attribute \"" + Utf8(std::string_view(n0, size_t(n1 - n0))) + u"\" without quotes");
    char* f = XmlValue(q + 1, *q);
    if (!skip) Record(n0, n1, q + 1, f, colon ? uint32_t(colon - n0) : 0u);
    q = f + 1;
  }
}

void TXpgXmlScanner::CheckDuplicateAttributes() {
  const size_t n = size_t(R.FAttrCount);
  if (n < 2) return;
  auto same = [](const TXpgXmlAttribute& A, const TXpgXmlAttribute& B) {
    return A.Attribute.Length() == B.Attribute.Length() &&
           std::memcmp(A.Attribute.pStart, B.Attribute.pStart, A.Attribute.Length()) == 0;
  };
  const TXpgXmlAttribute* dup = nullptr;
  // Pairs up to the size of a document element with its namespace
  // declarations; more are sorted.
  if (n <= 32) {
    for (size_t i = 1; i < n && !dup; ++i)
      for (size_t k = 0; k < i; ++k)
        if (same(R.FAttributes[i], R.FAttributes[k])) {
          dup = &R.FAttributes[i];
          break;
        }
  } else {
    std::vector<const TXpgXmlAttribute*> v;
    v.reserve(n);
    for (size_t i = 0; i < n; ++i) v.push_back(&R.FAttributes[i]);
    std::sort(v.begin(), v.end(), [](const TXpgXmlAttribute* A, const TXpgXmlAttribute* B) {
      return A->Attribute.View() < B->Attribute.View();
    });
    for (size_t i = 1; i < n && !dup; ++i)
      if (same(*v[i], *v[i - 1])) dup = v[i];
  }
  if (dup) Fail(dup->Attribute.pStart, u"attribute \"" + Utf8(dup->Attribute.View()) + u"\" given twice");
}

namespace {

// Namespace names found to be URIs lately on this thread, as written:
// every part of a package declares the same few dozen, so each is decoded
// and checked once rather than once per part. (The check depends on the
// written value alone.) At most kCount values of at most kLength bytes.
class TKnownUris {
 public:
  bool Contains(std::string_view ARaw) const {
    for (const std::string& s : FUris)
      if (s == ARaw) return true;
    return false;
  }
  void Add(std::string_view ARaw) {
    if (ARaw.size() > kLength) return;
    if (FUris.size() < kCount) FUris.emplace_back(ARaw);
    else FUris[FNext++ % kCount].assign(ARaw);
  }

 private:
  static constexpr size_t kCount = 64;
  static constexpr size_t kLength = 256;
  std::vector<std::string> FUris;
  size_t FNext = 0;
};

thread_local TKnownUris tKnownUris;

}  // namespace

void TXpgXmlScanner::BindDeclaration(const TXpgXmlAttribute& A) {
  const std::string_view name = A.Attribute.View();
  if (!A.Value.Empty() && !tKnownUris.Contains(A.Value.View())) {
    std::u16string uri;
    XpgDecodeText(A.Value.View(), xdfEntities | xdfAttrValue, uri);
    if (!IsUriReference(uri)) Fail(A.Value.pStart, u"namespace name \"" + uri + u"\" is no URI");
    tKnownUris.Add(A.Value.View());
  }
  if (name.size() == 5) {
    R.BindPrefix(std::string_view(), A.Value.View());
  } else {
    const std::string_view prefix = name.substr(6);
    if (A.Value.Empty()) Fail(A.Attribute.pStart, u"namespace prefix \"" + Utf8(prefix) + u"\" declared empty");
    if (prefix == "xmlns") Fail(A.Attribute.pStart, u"the prefix \"xmlns\" declared");
    R.BindPrefix(prefix, A.Value.View());
  }
}

void TXpgXmlScanner::BindNamespaces(char* ATag) {
  // Names are qualified names by now: the ":" the tokenizer noted is a
  // name's only one, and no name begins with it.
  const char* own = R.FNamespace.pStart;
  const size_t ownLength = R.FHasNamespace ? R.FNamespace.Length() : 0;
  auto isOwn = [&](const char* AName, size_t AColon) {
    if (AColon != ownLength) return false;
    size_t k = 0;
    while (k < AColon && AName[k] == own[k]) ++k;
    return k == AColon;
  };
  // Declarations first: they hold for the tag itself. The same pass notes
  // whether an attribute has a prefix other than the element's (nearly all
  // prefixed ones share it: they need no lookup).
  bool others = false;
  for (int32_t i = 0; i < R.FAttrCount; ++i) {
    const TXpgXmlAttribute& a = R.FAttributes[size_t(i)];
    const char* name = a.Attribute.pStart;
    const size_t colon = a.RawColon;
    if (colon == 0) {
      if (a.Attribute.Length() == 5 && std::memcmp(name, "xmlns", 5) == 0) BindDeclaration(a);
      continue;
    }
    if (colon == 5 && std::memcmp(name, "xmlns", 5) == 0) {
      BindDeclaration(a);
      continue;
    }
    if (!isOwn(name, colon)) others = true;
  }
  if (R.FHasNamespace && !R.PrefixBound(R.FNamespace.View()))
    Fail(ATag, u"namespace prefix \"" + Utf8(R.FNamespace.View()) + u"\" is not declared");
  if (!others) return;
  for (int32_t i = 0; i < R.FAttrCount; ++i) {
    const TXpgXmlAttribute& a = R.FAttributes[size_t(i)];
    const size_t colon = a.RawColon;
    if (colon == 0 || isOwn(a.Attribute.pStart, colon)) continue;
    const std::string_view prefix(a.Attribute.pStart, colon);
    if (prefix == "xmlns") continue;
    if (!R.PrefixBound(prefix))
      Fail(a.Attribute.pStart, u"namespace prefix \"" + Utf8(prefix) + u"\" is not declared");
  }
}

void TXpgXmlScanner::SetQName(char* N0, char* AColon, char* N1) {
  if (AColon) {
    R.FNamespace = TXpgXMLString{N0, AColon};
    R.FTag = TXpgXMLString{AColon + 1, N1};
    R.FHasNamespace = true;
  } else {
    R.FNamespace = TXpgXMLString{N0, N0};
    R.FTag = TXpgXMLString{N0, N1};
    R.FHasNamespace = false;
  }
  R.FElementPrefix = R.FNamespace;
}

void TXpgXmlScanner::SetName(char* N0, char* N1) {
  char* colon = nullptr;
  for (char* c = N1; c > N0; --c)
    if (c[-1] == ':') {
      colon = c - 1;
      break;
    }
  // HTML: a name whose part after the last ":" is no name ("w:", "a:2") is
  // read whole, without a prefix. (XML names are QNames by now.)
  const bool prefixed = colon && colon + 1 < N1 && (FHtml || IsNameStart(uint8_t(colon[1]), false));
  SetQName(N0, prefixed ? colon : nullptr, N1);
}

char* TXpgXmlScanner::TextAfter(char* P) {
  char* q = P;
  char* end = FEnd;
  bool markup = false;
  while (q < FEnd) {
    char* lt = FindChar(q, FEnd, '<');
    if (q == P) {
      FLtFrom = P;
      FLt = lt;
    }
    if (!lt) break;
    // HTML: a "<" that starts no tag (not followed by a letter, "/", "!"
    // or "?": "a < b", "x <= 5", a "<" at the end) is text.
    if (FHtml && (lt + 1 >= FEnd || !(IsNameStart(uint8_t(lt[1]), true) || lt[1] == '/' || lt[1] == '!' || lt[1] == '?'))) {
      q = lt + 1;
      continue;
    }
    // A tag ends the text: nearly every "<" starts one.
    if (lt + 1 < FEnd && lt[1] != '!' && lt[1] != '?') {
      end = lt;
      break;
    }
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

char* TXpgXmlScanner::XmlStartTag(char* P) {
  char* n0 = P + 1;
  bool qname = false;
  char* colon = nullptr;
  char* n1 = ScanQName(n0, FEnd, qname, colon);
  if (n1 >= FEnd) RaiseEof();
  if (!IsWs(*n1) && *n1 != '>' && *n1 != '/') Fail(n1, u"invalid character in an element name");
  if (!qname) Fail(P, u"malformed element name \"" + Utf8(std::string_view(n0, size_t(n1 - n0))) + u"\"");
  R.FAttrCount = 0;
  bool empty = false;
  char* gt = XmlAttributes(n1, empty);
  char* after = gt + 1;
  R.FRootSeen = true;
  if (R.FDepth >= R.FMaxDepth) {
    // Beyond the depth cap: the element and everything in it is skipped
    // (its end tag is still matched).
    if (R.FDepth == R.FMaxDepth) {
      R.DepthLimitSkips();
      R.Warning(u"Elements nested deeper than " + XmlIntToStr(R.FMaxDepth) + u" levels skipped");
    }
    if (!empty) {
      R.FOpenNames.push_back({n0, uint32_t(n1 - n0), colon ? uint32_t(colon - n0) : 0u});
      ++R.FDepth;
    }
    return after;
  }
  CheckDuplicateAttributes();
  SetQName(n0, colon, n1);
  if (R.FCheckNamespaces) {
    R.FNsMark.push_back(R.FNsBindings.size());
    BindNamespaces(P);
  }
  if (R.FQuietDepth > 0) {
    // Inside content the reader skips: checked above, not reported.
    if (empty) {
      if (R.FCheckNamespaces) R.UnbindPrefixes();
    } else {
      R.FOpenNames.push_back({n0, uint32_t(n1 - n0), colon ? uint32_t(colon - n0) : 0u});
      ++R.FDepth;
    }
    return after;
  }
  TextAfter(after);
  R.FAttrList.SetHtmlMode(false);
  R.FAttrList.Add(R.FAttributes, R.FAttrCount);
  if (R.FAttrList.DecodeInfo().UnknownEntities > 0)
    R.Warning(u"Unknown entity \"&" + Utf8(R.FAttrList.DecodeInfo().FirstUnknownEntity) + u";\" kept as text");
  R.FEmptyElement = empty;
  R.FInEndTag = false;
  R.FOpenNames.push_back({n0, uint32_t(n1 - n0), colon ? uint32_t(colon - n0) : 0u});
  ++R.FDepth;
  R.BeginTag();
  if (R.FAborted) return FEnd;
  if (empty) {
    R.FInEndTag = true;
    R.EndTag();
    R.FInEndTag = false;
    R.FEmptyElement = false;
    R.FOpenNames.pop_back();
    --R.FDepth;
    if (R.FCheckNamespaces) R.UnbindPrefixes();
  }
  // The text after the tag is checked by the main loop on its way to the
  // next construct.
  return after;
}

char* TXpgXmlScanner::XmlEndTag(char* P) {
  char* n0 = P + 2;
  char* n1;
  char* after;
  if (!R.FOpenNames.empty() && size_t(FEnd - n0) > R.FOpenNames.back().Length &&
      n0[R.FOpenNames.back().Length] == '>' &&
      std::memcmp(n0, R.FOpenNames.back().Name, R.FOpenNames.back().Length) == 0) {
    // Nearly always the open element's name right before ">": what the
    // checks below would come to.
    n1 = n0 + R.FOpenNames.back().Length;
    after = n1 + 1;
  } else {
    n1 = n0;
    while (n1 < FEnd && IsNameByte(uint8_t(*n1))) ++n1;
    char* q = n1;
    while (q < FEnd && IsWs(*q)) ++q;
    if (q >= FEnd) RaiseEof();
    if (*q != '>') Fail(q, u"invalid character in an end tag");
    after = q + 1;
    const std::string_view name(n0, size_t(n1 - n0));
    if (R.FOpenNames.empty()) Fail(P, u"end tag \"" + Utf8(name) + u"\" without a start tag");
    const TXpgReadXML::TOpenName& open = R.FOpenNames.back();
    if (std::string_view(open.Name, open.Length) != name)
      Fail(P, u"end tag \"" + Utf8(name) + u"\" does not match start tag \"" +
                  Utf8(std::string_view(open.Name, open.Length)) + u"\"");
  }
  const TXpgReadXML::TOpenName open = R.FOpenNames.back();
  R.FOpenNames.pop_back();
  if (R.FDepth > R.FMaxDepth) {
    --R.FDepth;
    return after;
  }
  if (R.FQuietDepth > 0) {
    if (R.FDepth > R.FQuietDepth) {
      // An element of content the reader skips.
      --R.FDepth;
      if (R.FCheckNamespaces) R.UnbindPrefixes();
      return after;
    }
    R.FQuietDepth = 0;  // the skipped element itself ends, reported
  }
  // The name is the start tag's: so is its ":".
  SetQName(n0, open.Colon ? n0 + open.Colon : nullptr, n1);
  TextAfter(after);
  R.FAttrCount = 0;
  R.FEmptyElement = false;
  R.FInEndTag = true;
  R.EndTag();
  R.FInEndTag = false;
  --R.FDepth;
  if (R.FCheckNamespaces) R.UnbindPrefixes();
  if (R.FAborted) return FEnd;
  return after;
}

char* TXpgXmlScanner::StartTag(char* P) {
  char* n0 = P + 1;
  char* n1 = n0;
  while (n1 < FEnd && !IsWs(*n1) && *n1 != '>' && *n1 != '/') ++n1;
  R.FAttrCount = 0;
  bool empty = false;
  char* gt = Attributes(n1, FEnd, false, empty);
  if (!gt) return FEnd;  // a tag cut off by the end gives no event
  char* after = gt + 1;
  SetName(n0, n1);
  // The content of "script", "style", "textarea" ... is text up to the
  // element's own end tag ("/>" does not close such an element).
  const std::string_view name(n0, size_t(n1 - n0));
  const TXpgHtmlText kind = XpgHtmlTextOf(name);
  char* textEnd;
  if (kind == TXpgHtmlText::Data) {
    textEnd = TextAfter(after);
  } else {
    empty = false;
    textEnd = after + (XpgHtmlRawTextEnd(after, FEnd, name, kind) - after);
    FLtFrom = nullptr;
    R.FText = TXpgXMLString{after, textEnd};
    R.FHasText = textEnd > after;
    R.FTextHasMarkup = false;
    R.FLastEntityReport = nullptr;
  }
  R.FAttrList.SetHtmlMode(true);
  R.FAttrList.Add(R.FAttributes, R.FAttrCount);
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
  return textEnd;
}

char* TXpgXmlScanner::EndTagAt(char* P) {
  // "</" without a letter: "</>" is nothing, anything else a comment up
  // to the first ">".
  if (P + 2 < FEnd && !IsAsciiLetter(uint8_t(P[2]))) return HtmlBogusComment(P + 2);
  char* n0 = P + 2;
  char* n1 = n0;
  while (n1 < FEnd && !IsWs(*n1) && *n1 != '>') ++n1;
  char* gt = FindChar(n1, FEnd, '>');
  if (!gt) return FEnd;
  char* after = gt + 1;
  SetName(n0, n1);
  char* textEnd = TextAfter(after);
  R.FAttrCount = 0;
  R.FEmptyElement = false;
  R.FInEndTag = true;
  R.EndTag();
  R.FInEndTag = false;
  if (R.FDepth > 0) --R.FDepth;
  if (R.FAborted) return FEnd;
  return textEnd;
}

// ---- TXpgReadXML -------------------------------------------------------------------

// A few attribute records to start with: a reader of a small part should
// not cost more than the part.
namespace {

// The attribute records of the last reader that went, kept for the next
// one made on the thread: a reader is made for every part read, and the
// records' strings keep their room from part to part instead of being
// allocated anew for the same names and namespace URIs. Only a short array
// of short strings is kept, so no part can make a thread hold much.
constexpr size_t kSpareRecords = 64;
constexpr size_t kSpareUnits = 128;  // capacity of a kept string
// Set once the thread's spare records are gone (thread exit): a reader
// destroyed after that keeps its records to itself. Trivial, so it is
// never destroyed.
thread_local bool tSpareRecordsGone = false;
struct TSpareRecords {
  TXpgXmlAttributeArray Records;
  ~TSpareRecords() { tSpareRecordsGone = true; }
};
thread_local TSpareRecords tSpareRecords;

}  // namespace

TXpgReadXML::TXpgReadXML() : FMaxDepth(int32_t(QELLimit(TQELLimit::XmlDepth))) {
  if (!tSpareRecordsGone) FAttributes.swap(tSpareRecords.Records);
  if (FAttributes.size() < 16) FAttributes.resize(16);
}

void TXpgReadXML::SetMaxDepth(int32_t AValue) {
  FMaxDepth = int32_t(std::clamp<int64_t>(AValue, 1, QELLimitInfo(TQELLimit::XmlDepth).Maximum));
}

TXpgReadXML::~TXpgReadXML() {
  if (tSpareRecordsGone || FAttributes.size() > kSpareRecords || !tSpareRecords.Records.empty()) return;
  for (TXpgXmlAttribute& a : FAttributes) {
    if (a.sAttr.capacity() > kSpareUnits || a.sVal.capacity() > kSpareUnits) return;
    // As a new record: only the strings' room is handed on.
    a.Attribute = a.Value = TXpgXMLString();
    a.sAttr.clear();
    a.sVal.clear();
    a.Flag = a.PrefixLength = 0;
    a.RawColon = TXpgXmlAttribute::kRawColonUnknown;
  }
  FAttributes.swap(tSpareRecords.Records);
}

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
  FQuietDepth = 0;
  FWarningCount = 0;
  FHtml = AHtml;
  FSourceCodePage = CP_UTF8;
  FRootSeen = false;
  FOpenNames.clear();
  FNsBindings.clear();
  FNsMark.clear();
  // Room for what a usual part needs, so that a new reader does not grow
  // these step by step.
  if (FNsBindings.capacity() < 32) FNsBindings.reserve(32);
  if (FNsMark.capacity() < 32) FNsMark.reserve(32);
  if (FOpenNames.capacity() < 32) FOpenNames.reserve(32);
  ++FNsGeneration;

  // The stream from its position to its end: in XML mode, where the stream
  // holds it in memory, it is tokenized there (the scanner only reads it;
  // HTML readers lowercase names in place, so they get a copy), else read
  // straight into the buffer in pieces that double with what came: room
  // is reserved for the size the stream states (capped), but only filled
  // as bytes arrive, so a stream that misstates its size can't make us
  // allocate for it, nor touch the room.
  std::string raw;
  std::string_view bytes;
  const void* held = nullptr;
  const int64_t heldCount = AHtml ? -1 : AStream.ReadInPlace(held);
  if (heldCount > 0) {
    bytes = std::string_view(static_cast<const char*>(held), size_t(heldCount));
  } else {
    int64_t remaining = 0;
    try {
      remaining = AStream.GetSize() - AStream.GetPosition();
    } catch (const QELException&) {
      remaining = 0;
    }
    if (remaining > 0) raw.reserve(size_t(std::min<int64_t>(remaining, int64_t(1) << 28)));
    constexpr size_t kPiece = 65536;
    const size_t stated = remaining > 0 ? size_t(remaining) : 0;
    size_t used = 0;
    while (true) {
      if (used >= stated && stated > 0) {
        // The stated size is read: the end is asked with a small read, so
        // the buffer is not regrown for the answer that nearly always comes.
        char more[4096];
        const int64_t n = AStream.Read(more, sizeof more);
        if (n <= 0) break;
        raw.resize(used);
        raw.append(more, size_t(n));
        used += size_t(n);
        continue;
      }
      size_t room = std::max(kPiece, used);
      if (stated > used) room = std::min(room, stated - used);
      raw.resize(used + room);
      const int64_t n = AStream.Read(raw.data() + used, int64_t(room));
      if (n <= 0) break;
      used += size_t(n);
    }
    raw.resize(used);
    bytes = raw;
  }
  const int64_t total = int64_t(bytes.size());
  if (total < 3) return 0;

  // Everything is tokenized as UTF-8: the bytes as they are, or FBuffer.
  std::string_view utf8;
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
    utf8 = bytes.substr(3);
  } else if ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF)) {
    const bool be = u[0] == 0xFE;
    FBuffer = Utf16BytesToUtf8(bytes.data() + 2, bytes.size() - 2, be);
    FSourceCodePage = be ? CP_UTF16BE : CP_UTF16LE;
  } else if (total >= 4 && ((u[0] == '<' && u[1] == 0 && u[2] == '?' && u[3] == 0) ||
                            (u[0] == 0 && u[1] == '<' && u[2] == 0 && u[3] == '?'))) {
    const bool be = u[0] == 0;
    FBuffer = Utf16BytesToUtf8(bytes.data(), bytes.size(), be);
    FSourceCodePage = be ? CP_UTF16BE : CP_UTF16LE;
  } else {
    if (!AHtml && !FIgnoreDeclaredEncoding) {
      const int32_t cp = CodePageOfName(LowerAscii8(PeekDeclaredEncoding(bytes)));
      if (cp != 0 && cp != CP_UTF8 && !IsUtf16Page(cp) && SupportedPage(cp)) {
        FBuffer = Utf16ToUtf8(CodePageToUnicode(bytes, cp));
        FSourceCodePage = cp;
      }
    }
    if (FSourceCodePage == CP_UTF8) utf8 = bytes;
  }
  // Bytes read into our own buffer are kept there (the stream's own stay
  // where they are).
  if (utf8.data() && heldCount <= 0) {
    raw.erase(0, size_t(utf8.data() - raw.data()));
    FBuffer = std::move(raw);
    utf8 = FBuffer;
  }
  if (!utf8.data()) utf8 = FBuffer;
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
      R.FElementPrefix = TXpgXMLString();
      R.FOpenNames.clear();
      R.FNsBindings.clear();
      R.FNsMark.clear();
      ++R.FNsGeneration;
      // Assigning an empty string would keep the allocation: the part's
      // bytes would stay alive as long as the reader does.
      std::string().swap(R.FBuffer);
    }
  } done{*this};

  // The scanner reads the bytes and never writes them (MakeLowercase,
  // which HTML readers call, works on a copy of their own).
  char* b = const_cast<char*>(utf8.data());
  char* e = b + utf8.size();
  FRowPos = b;
  FConstructStart = b;
  // XML: the bytes are tokenized up to the first one that is no XML
  // character, so the events before it are delivered; that the text ends
  // there is no fault of its own.
  bool cut = false;
  const char* bad = AHtml ? nullptr : FirstBadXmlChar(b, e, cut);
  TXpgXmlScanner scanner(*this, b, bad ? b + (bad - b) : e, AHtml);
  try {
    scanner.Run();
  } catch (const QELException& ex) {
    if (!bad || ex.Message() != kEofMessage) throw;
  }
  if (bad && !FAborted) {
    if (cut) RaiseEof();
    FConstructStart = bad;
    const uint8_t c = uint8_t(*bad);
    throw EXpgXMLError(u"Syntax error in XML: " +
                       (c < 0x80 ? u"character " + HexByte(c) + u" is not allowed in XML"
                                 : u"invalid UTF-8 (byte " + HexByte(c) + u")") +
                       u" (row " + XmlIntToStr(Row()) + u")");
  }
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
    throw EXpgXMLError(u"Unsupported encoding of xml: \"" + v + u"\". Must be utf-8");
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
  std::u16string r;
  TextInto(r);
  return r;
}

void TXpgReadXML::TextInto(std::u16string& AOut) {
  if (!FHasText) {
    AOut.clear();
    return;
  }
  if (!FDecodeUTF8) {
    AOut.clear();
    AOut.reserve(FText.Length());
    for (char c : FText.View()) AOut.push_back(char16_t(uint8_t(c)));
    return;
  }
  uint32_t flags = xdfLineEnds;
  if (FDecodeEnteties) flags |= xdfEntities | (FTextHasMarkup ? xdfMarkup : 0u);
  TXpgDecodeInfo info;
  XpgDecodeText(FText.View(), flags, AOut, &info);
  if (info.UnknownEntities > 0 && !FHtml && FLastEntityReport != FText.pStart) {
    FLastEntityReport = FText.pStart;
    Warning(u"Unknown entity \"&" + Utf8(info.FirstUnknownEntity) + u";\" kept as text");
  }
}

void TXpgReadXML::BindPrefix(std::string_view APrefix, std::string_view AUri) {
  FNsBindings.push_back(TNsBinding{APrefix, AUri});
  ++FNsGeneration;
}

void TXpgReadXML::UnbindPrefixes() {
  if (FNsMark.empty()) return;
  const size_t mark = FNsMark.back();
  FNsMark.pop_back();
  if (FNsBindings.size() != mark) {
    FNsBindings.resize(mark);
    ++FNsGeneration;
  }
}

int32_t TXpgReadXML::FindBindingSlow(std::string_view APrefix) const {
  int32_t found = -1;
  for (size_t i = FNsBindings.size(); i-- > 0;)
    if (FNsBindings[i].Prefix == APrefix) {
      found = int32_t(i);
      break;
    }
  // An undeclared default namespace ("xmlns=''") is none.
  if (found >= 0 && APrefix.empty() && FNsBindings[size_t(found)].Uri.empty()) found = -1;
  if (APrefix.size() <= sizeof FNsCachePrefix) {
    if (!APrefix.empty()) std::memcpy(FNsCachePrefix, APrefix.data(), APrefix.size());
    FNsCacheLength = APrefix.size();
    FNsCacheIndex = found;
    FNsCacheGeneration = FNsGeneration;
  }
  return found;
}

std::u16string TXpgReadXML::UriOfPrefix(std::string_view APrefix) const {
  if (APrefix == "xml") return u"http://www.w3.org/XML/1998/namespace";
  if (APrefix == "xmlns") return u"http://www.w3.org/2000/xmlns/";
  const int32_t i = FindBinding(APrefix);
  if (i < 0) return {};
  std::u16string r;
  XpgDecodeText(FNsBindings[size_t(i)].Uri, xdfEntities | xdfAttrValue, r);
  return r;
}

std::u16string TXpgReadXML::NamespaceURI() const {
  if (FHtml || !FCheckNamespaces) return {};
  return UriOfPrefix(FElementPrefix.View());
}

std::u16string TXpgReadXML::AttributeNamespaceURI(int32_t AIndex) const {
  if (FHtml || !FCheckNamespaces || AIndex < 0 || AIndex >= FAttrCount) return {};
  const std::string_view name = FAttributes[size_t(AIndex)].Attribute.View();
  if (name == "xmlns") return u"http://www.w3.org/2000/xmlns/";
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos) return {};
  return UriOfPrefix(name.substr(0, colon));
}

std::u16string TXpgReadXML::CommentText() const { return Utf8(FComment.View()); }

bool TXpgReadXML::CmpTagLonger(std::u16string_view S) const { return RangeEquals(FTag, S); }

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

void TXpgReadXML::DepthLimitSkips(bool AWithText) const {
  QELLimitHit(TQELLimit::XmlDepth);
  QELLimitDropped(TQELLimit::XmlDepth, u"Elements nested deeper than " + XmlIntToStr(FMaxDepth) + u" levels were " +
                                           (AWithText ? u"skipped with their text" : u"dropped, their text kept") +
                                           u" (limit XmlDepth)");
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

namespace {

[[noreturn]] void RaiseBadName(std::string_view AName) {
  throw QELException(u"Invalid XML name \"" + Utf8(AName) + u"\"");
}

// True when the "&" at P (in [P, E)) starts an entity or character
// reference.
bool StartsReference(const char* P, const char* E) {
  const char* q = P + 1;
  if (q < E && *q == '#') {
    ++q;
    const bool hex = q < E && *q == 'x';
    if (hex) ++q;
    const char* d0 = q;
    while (q < E && ((*q >= '0' && *q <= '9') || (hex && ((*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F')))))
      ++q;
    return q > d0 && q < E && *q == ';';
  }
  if (q >= E || !IsNameStart(uint8_t(*q), false)) return false;
  while (q < E && IsNameByte(uint8_t(*q))) ++q;
  return q < E && *q == ';';
}

// What a name is, as AppendCheckedName tells: a qualified name (kNameQ),
// and one without ":" (kNameNC), which may follow a prefix.
constexpr uint8_t kNameQ = 1;
constexpr uint8_t kNameNC = 2;

uint8_t NameKinds(const char* N0, const char* N1) {
  if (!IsQName(N0, N1)) return 0;
  return std::memchr(N0, ':', size_t(N1 - N0)) ? kNameQ : uint8_t(kNameQ | kNameNC);
}

// Appends a name as UTF-8 (as AppendName) and returns its kinds. The ASCII
// names of nearly every tag and attribute are converted and checked in one
// loop straight into the buffer; anything else goes through AppendMarkup
// and NameKinds.
inline uint8_t AppendCheckedName(TXpgOutBytes& AOut, std::u16string_view S) {
  const size_t n = S.size();
  const size_t old = AOut.size();
  char* d = AOut.Room(n);
  uint8_t all = bcName;  // every byte a name byte
  uint8_t any = 0;       // bcColon: a ":" among them
  size_t i = 0;
  for (; i < n; ++i) {
    const char16_t c = S[i];
    if (char16_t(c - 0x20) >= 0x60) break;  // a control or non-ASCII character
    d[i] = char(c);
    all &= kByteClass.C[c];
    any |= kByteClass.C[c];
  }
  AOut.Commit(d + i);
  if (i < n) {
    AppendMarkup(AOut, S.substr(i));
    return NameKinds(AOut.data() + old, AOut.data() + AOut.size());
  }
  if (n == 0 || !all || d[0] == ':' || !(kByteClass.C[uint8_t(d[0])] & bcNameStart)) return 0;
  if (!(any & bcColon)) return kNameQ | kNameNC;
  return NameKinds(d, d + n);
}

}  // namespace

void TXpgOutBytes::Grow(size_t AMore) {
  size_t capacity = std::max<size_t>(FCapacity * 2, 256);
  if (capacity - FSize < AMore) capacity = FSize + AMore;
  char* bytes = static_cast<char*>(std::realloc(FData.get(), capacity));
  if (!bytes) throw std::bad_alloc();
  (void)FData.release();
  FData.reset(bytes);
  FCapacity = capacity;
}

// Room for the names of a document element's declarations from the start,
// so a new writer does not regrow the list tag by tag.
TXpgWriteXML::TXpgWriteXML() { FAttributeNames.reserve(64); }

// Pending output is not flushed here: the stream may be gone already (a
// writer often outlives the stream of its last save), and output with
// elements still open is no document anyway.
TXpgWriteXML::~TXpgWriteXML() = default;

void TXpgWriteXML::SaveToStream(TStream& AStream) { Start(&AStream, false); }

void TXpgWriteXML::SaveToMemory() { Start(nullptr, true); }

void TXpgWriteXML::Start(TStream* AStream, bool AHold) {
  // What a previous save left pending (it ended with open elements, by an
  // exception) belongs to a stream that may be gone: dropped.
  FOut.clear();
  FStream = AStream;
  FHold = AHold;
  FFlushAt = kFlushAt;
  FOpen.clear();
  FOpenBytes.clear();
  FUsedPrefixes.clear();
  FPrefixNoted = false;
  FLastPrefix.clear();
  FOtherPrefix.clear();
  FAttributes.clear();
  ClearAttributeNames();
  FText.clear();
  Declaration();
}

void TXpgWriteXML::EndHold() {
  FOut.Release();
  FHold = false;
}

void TXpgWriteXML::Reserve(size_t ABytes) {
  FOut.Reserve(std::min(ABytes, size_t(QELLimit(TQELLimit::MemoryStreamBytes))));
}

void TXpgWriteXML::SaveToFile(const std::u16string& AFilename) {
  if (FStream) return;
  // Gathered in memory, the file is written when the root element closes.
  FOwnedStream = std::make_unique<TMemoryStream>();
  FOwnedFileName = AFilename;
  SaveToStream(*FOwnedStream);
}

void TXpgWriteXML::FinishOwnedFile() {
  if (!FOpen.empty() || !FOwnedStream || FOwnedFileName.empty() || FStream != FOwnedStream.get()) return;
  Flush();
  TMemoryStream& bytes = static_cast<TMemoryStream&>(*FOwnedStream);
  const std::u16string name = std::move(FOwnedFileName);
  FOwnedFileName.clear();
  WriteFileAtomic(name, std::string_view(reinterpret_cast<const char*>(bytes.Memory()), size_t(bytes.GetSize())));
}

void TXpgWriteXML::Flush() {
  if (FHold) {
    // Checked as often as output would have gone to a memory stream.
    if (FOut.size() > size_t(QELLimit(TQELLimit::MemoryStreamBytes))) {
      QELLimitHit(TQELLimit::MemoryStreamBytes);
      throw EStreamError(u"Out of memory while expanding memory stream");
    }
    FFlushAt = FOut.size() + kFlushAt;
    return;
  }
  if (FOut.empty()) return;
  if (!FStream) throw QELException(u"No output stream set for XML writer");
  // Emptied also when the stream fails: it does not get the same bytes
  // twice. The buffer keeps its capacity for the next piece.
  struct TEmpty {
    TXpgOutBytes& S;
    ~TEmpty() { S.clear(); }
  } empty{FOut};
  FStream->WriteBuffer(FOut.data(), int64_t(FOut.size()));
}

void TXpgWriteXML::RaiseNoStream() { throw QELException(u"No output stream set for XML writer"); }

void TXpgWriteXML::Declaration() {
  NeedStream();
  FOut += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";
  Written();
}

void TXpgWriteXML::NoteOtherPrefix(const char* AName, size_t ALength) {
  const void* colon = std::memchr(AName, ':', ALength);
  if (!colon) return;
  const std::string_view prefix(AName, size_t(static_cast<const char*>(colon) - AName));
  if (prefix == FLastPrefix && !FUsedPrefixes.empty()) return;
  // Names of two prefixes often alternate ("xml:space" on "w:t"): the
  // prefix counted before the last one is kept too.
  FLastPrefix.swap(FOtherPrefix);
  if (prefix == FLastPrefix && !FUsedPrefixes.empty()) return;
  FLastPrefix.assign(prefix);
  if (FUsedPrefixes.find(FLastPrefix) == FUsedPrefixes.end()) FUsedPrefixes.emplace(prefix);
}

void TXpgWriteXML::UpdatePrefix() {
  FPrefix16 = FNamespace;
  FPrefix8.clear();
  AppendName(FPrefix8, FNamespace);
  FPrefixNC = (NameKinds(FPrefix8.data(), FPrefix8.data() + FPrefix8.size()) & kNameNC) != 0;
  FPrefixNoted = false;
}

void TXpgWriteXML::AppendQName(TXpgOutBytes& ADest, std::u16string_view AName, bool AWithPrefix, uint8_t& AKinds) {
  const size_t start = ADest.size();
  const bool prefixed = AWithPrefix && !FNamespace.empty();
  if (prefixed) {
    SyncPrefix();
    const size_t p = FPrefix8.size();
    char* d = ADest.Room(p + 1);
    std::memcpy(d, FPrefix8.data(), p);
    d[p] = ':';
    ADest.Commit(d + p + 1);
  }
  AKinds = AppendCheckedName(ADest, AName);
  // prefix ":" name is a qualified name exactly when both parts are names
  // without ":" (an empty prefix, its UTF-8 form emptied, included).
  const bool ok = prefixed ? FPrefixNC && (AKinds & kNameNC) : (AKinds & kNameQ) != 0;
  if (!ok) RaiseBadName(std::string_view(ADest.data() + start, ADest.size() - start));
}

inline void TXpgWriteXML::AppendQName(TXpgOutBytes& ADest, TXpgName AName, bool AWithPrefix, uint8_t& AKinds) {
  const size_t start = ADest.size();
  const bool prefixed = AWithPrefix && !FNamespace.empty();
  const size_t n = AName.size();
  char* d;
  if (prefixed) {
    SyncPrefix();
    const size_t p = FPrefix8.size();
    d = ADest.Room(p + 1 + n);
    if (p == 1) *d++ = FPrefix8[0];  // nearly every prefix ("w")
    else {
      std::memcpy(d, FPrefix8.data(), p);
      d += p;
    }
    *d++ = ':';
  } else {
    d = ADest.Room(n);
  }
  TXpgOutBytes::CopySmall(d, AName.data(), n);
  ADest.Commit(d + n);
  AKinds = AName.NoColon() ? uint8_t(kNameQ | kNameNC) : kNameQ;
  if (prefixed && !(FPrefixNC && AName.NoColon()))
    RaiseBadName(std::string_view(ADest.data() + start, ADest.size() - start));
}

bool TXpgWriteXML::NewAttributeName(size_t AStart, size_t AEnd) {
  // Every written tag empties FAttributes: an empty one starts a new tag.
  const char* data = FAttributes.data();
  const size_t length = AEnd - AStart;
  // A document element with its namespace declarations has a few dozen:
  // compared one by one, which costs less than building a set. Names of
  // one length mostly differ in their last bytes (xmlns:w14, xmlns:w15):
  // the last byte is looked at before the rest, and in a longer list
  // those bytes pick a bit that tells most new names without a comparison.
  const size_t count = FAttributeNames.size();
  if (count < 64) {
    const uint8_t last = length > 0 ? uint8_t(data[AEnd - 1]) : 0;
    auto pending = [&] {
      for (const auto& [start, n] : FAttributeNames)
        if (n == length && (n == 0 || (uint8_t(data[start + n - 1]) == last && std::memcmp(data + start, data + AStart, n) == 0)))
          return true;
      return false;
    };
    if (count < 8) {
      if (count > 0 && pending()) return false;
    } else {
      auto bitOf = [&](size_t AStartOf, size_t ALength) {
        const uint8_t l = ALength > 0 ? uint8_t(data[AStartOf + ALength - 1]) : 0;
        const uint8_t p = ALength > 1 ? uint8_t(data[AStartOf + ALength - 2]) : 0;
        return uint64_t(1) << ((ALength * 7 + l * 3 + p) & 63);
      };
      // Built when the list first gets long.
      if (FNameBits == 0)
        for (const auto& [start, n] : FAttributeNames) FNameBits |= bitOf(start, n);
      const uint64_t bit = bitOf(AStart, length);
      if ((FNameBits & bit) && pending()) return false;
      FNameBits |= bit;
    }
    FAttributeNames.emplace_back(AStart, length);
    return true;
  }
  // Many attributes (verbatim markup can hold any number): a set of the
  // names, built once the list grows long.
  if (FManyNames.empty())
    for (const auto& [start, n] : FAttributeNames) FManyNames.emplace(data + start, n);
  if (!FManyNames.emplace(data + AStart, length).second) return false;
  FAttributeNames.emplace_back(AStart, length);
  return true;
}

void TXpgWriteXML::AddAttribute(std::u16string_view AName, std::u16string_view AValue) { DoAddAttribute(AName, AValue); }
void TXpgWriteXML::AddAttribute(TXpgName AName, std::u16string_view AValue) { DoAddAttribute(AName, AValue); }
void TXpgWriteXML::AddAttribute(TXpgName AName, const TXpgNumber& AValue) { DoAddAttribute(AName, AValue); }
void TXpgWriteXML::AddAttribute(TXpgName AName, TXpgText AValue) { DoAddAttribute(AName, AValue); }

template <typename TName, typename TValue>
void TXpgWriteXML::DoAddAttribute(TName AName, const TValue& AValue) {
  const bool first = FAttributes.empty();
  if (first) ClearAttributeNames();
  const size_t start = FAttributes.size();
  uint8_t kinds = 0;
  try {
    AppendQName(FAttributes, AName, FUseAttrNS, kinds);
  } catch (...) {
    FAttributes.resize(start);
    throw;
  }
  const size_t end = FAttributes.size();
  // The first name of a tag (nearly every tag has one attribute) is new
  // without a look.
  if (first) {
    FAttributeNames.emplace_back(start, end - start);
  } else if (!NewAttributeName(start, end)) {
    // XML allows a name once per tag: the first value stays.
    FAttributes.resize(start);
    return;
  }
  // Counted when the tag is written, unless its prefix is counted already
  // (or it has none).
  if (!(kinds & kNameNC) || (FUseAttrNS && !FNamespace.empty() && !FPrefixNoted)) FAttributesToNote = true;
  FAttributes += "=\"";
  if constexpr (std::is_same_v<TValue, TXpgNumber> || std::is_same_v<TValue, TXpgText>)
    FAttributes.append(AValue.View());
  else
    AppendEscaped(FAttributes, AValue, true);
  FAttributes += "\" ";
}

namespace {

// What AddNamedAttributes made of the list it wrote last on this thread
// (from no pending attribute on): the list as given, the attribute bytes
// and the spans of their names in them, and whether a name's prefix is to
// be counted. Lists whose bytes are longer than kKeptBytes are not kept.
struct TWrittenAttributes {
  static constexpr size_t kKeptBytes = 16 * 1024;
  std::vector<std::pair<std::u16string, std::u16string>> List;
  std::string Bytes;
  std::vector<std::pair<size_t, size_t>> Names;
  bool ToNote = false;
  bool Valid = false;

  static bool Same(const std::u16string& A, const std::u16string& B) {
    return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(char16_t)) == 0;
  }
  bool Matches(const std::vector<std::pair<std::u16string, std::u16string>>& AList) const {
    if (!Valid || List.size() != AList.size()) return false;
    for (size_t i = 0; i < AList.size(); ++i)
      if (!Same(List[i].first, AList[i].first) || !Same(List[i].second, AList[i].second)) return false;
    return true;
  }
};

thread_local TWrittenAttributes tWrittenAttributes;

}  // namespace

void TXpgWriteXML::AddNamedAttributes(const std::vector<std::pair<std::u16string, std::u16string>>& AList) {
  if (AList.empty()) return;
  TWrittenAttributes& last = tWrittenAttributes;
  const bool fresh = FAttributes.empty();
  if (fresh && last.Matches(AList)) {
    // Exactly the state the additions below leave from no pending
    // attribute on (the name bits are rebuilt when next needed).
    ClearAttributeNames();
    FAttributes.append(last.Bytes);
    FAttributeNames.assign(last.Names.begin(), last.Names.end());
    FAttributesToNote = last.ToNote;
    return;
  }
  const bool prefixed = FUseAttrNS;
  FUseAttrNS = false;
  struct TRestore {
    bool& Flag;
    bool Value;
    ~TRestore() { Flag = Value; }
  } restore{FUseAttrNS, prefixed};
  for (const auto& [name, value] : AList) DoAddAttribute(std::u16string_view(name), std::u16string_view(value));
  if (!fresh || FAttributes.size() > TWrittenAttributes::kKeptBytes) return;
  last.Valid = false;
  last.List = AList;
  last.Bytes.assign(FAttributes.data(), FAttributes.size());
  last.Names = FAttributeNames;
  last.ToNote = FAttributesToNote;
  last.Valid = true;
}

void TXpgWriteXML::SetAttributes(std::u16string_view AText) {
  if (FAttributes.empty()) ClearAttributeNames();
  FAttributesToNote = true;
  std::string text;
  AppendMarkup(text, AText);
  const char* p = text.data();
  const char* e = p + text.size();
  auto malformed = [&] { throw QELException(u"Malformed attribute text \"" + std::u16string(AText) + u"\""); };
  while (p < e) {
    // Blanks and line breaks between the pieces stay as given.
    const char* ws = p;
    while (p < e && IsWs(*p)) ++p;
    if (!FAttributes.empty() && !IsWs(FAttributes.back())) FAttributes.append(ws, size_t(p - ws));
    if (p >= e) break;
    const char* n0 = p;
    while (p < e && IsNameByte(uint8_t(*p))) ++p;
    const char* n1 = p;
    while (p < e && IsWs(*p)) ++p;
    if (p >= e || *p != '=') malformed();
    ++p;
    while (p < e && IsWs(*p)) ++p;
    if (p >= e || (*p != '"' && *p != '\'')) malformed();
    const char quote = *p;
    const char* v0 = ++p;
    while (p < e && *p != quote) ++p;
    if (p >= e) malformed();
    const char* v1 = p++;
    if (!IsQName(n0, n1)) RaiseBadName(std::string_view(n0, size_t(n1 - n0)));
    if (!FAttributes.empty() && !IsWs(FAttributes.back())) FAttributes.push_back(' ');
    const size_t start = FAttributes.size();
    FAttributes.append(n0, size_t(n1 - n0));
    if (!NewAttributeName(start, FAttributes.size())) {
      FAttributes.resize(start);
      // The blanks before a dropped piece go with it.
      while (!FAttributes.empty() && IsWs(FAttributes.back())) FAttributes.pop_back();
      if (!FAttributes.empty()) FAttributes.push_back(' ');
      continue;
    }
    // The value is meant to be escaped already; what would still break the
    // markup is escaped now.
    FAttributes += "=\"";
    for (const char* c = v0; c < v1; ++c) {
      if (*c == '<') FAttributes += "&lt;";
      else if (*c == '"') FAttributes += "&quot;";
      else if (*c == '&' && !StartsReference(c, v1)) FAttributes += "&amp;";
      else FAttributes.push_back(*c);
    }
    FAttributes.push_back('"');
  }
  // Whatever follows needs a blank before it.
  if (!FAttributes.empty() && !IsWs(FAttributes.back())) FAttributes.push_back(' ');
}

template <typename TName>
size_t TXpgWriteXML::OpenTag(TName AName, size_t& AStart, uint8_t& AKinds) {
  NeedStream();
  FOut.push_back('<');
  const size_t mark = FOut.size() - 1;
  AStart = FOut.size();
  try {
    AppendQName(FOut, AName, true, AKinds);
  } catch (...) {
    FOut.resize(mark);
    throw;
  }
  const size_t nameEnd = FOut.size();
  if (AKinds & kNameNC) NoteOwnPrefix(FOut.data() + AStart, nameEnd - AStart, !FNamespace.empty());
  else NotePrefix(FOut.data() + AStart, nameEnd - AStart);
  if (!FAttributes.empty()) {
    if (FAttributesToNote)
      for (const auto& [start, length] : FAttributeNames) NotePrefix(FAttributes.data() + start, length);
    FOut.push_back(' ');
    FOut.append(FAttributes.View());
    FAttributes.clear();
  }
  return nameEnd;
}

void TXpgWriteXML::BeginTag(std::u16string_view AName) { DoBeginTag(AName); }
void TXpgWriteXML::BeginTag(TXpgName AName) { DoBeginTag(AName); }

template <typename TName>
void TXpgWriteXML::DoBeginTag(TName AName) {
  uint8_t kinds = 0;
  size_t qstart = 0;
  const size_t nameEnd = OpenTag(AName, qstart, kinds);
  // The local name as written is the end of the qualified name.
  size_t local = qstart;
  if (!FNamespace.empty()) local += FPrefix8.size() + 1;
  FOpen.push_back({uint32_t(FOpenBytes.size()), uint32_t(nameEnd - local), kinds});
  FOpenBytes.append(FOut.data() + local, nameEnd - local);
  FOut += ">\r";
  Written();
}

void TXpgWriteXML::EndTag() {
  NeedStream();
  if (FOpen.empty()) throw QELException(u"Empty stack");
  const TOpenName open = FOpen.back();
  FOpen.pop_back();
  if (!FText.empty()) {
    AppendEscaped(FOut, FText, false);
    FText.clear();
  }
  // Attributes gathered for no tag can't be written anywhere valid.
  FAttributes.clear();
  FOut += "</";
  const size_t start = FOut.size();
  const bool prefixed = !FNamespace.empty();
  if (prefixed) {
    SyncPrefix();
    FOut += FPrefix8;
    FOut.push_back(':');
  }
  FOut.append(FOpenBytes.data() + open.Start, open.Length);
  FOpenBytes.resize(open.Start);
  const bool ok = prefixed ? FPrefixNC && (open.Kinds & kNameNC) : (open.Kinds & kNameQ) != 0;
  if (!ok) RaiseBadName(std::string_view(FOut.data() + start, FOut.size() - start));
  if (open.Kinds & kNameNC) NoteOwnPrefix(FOut.data() + start, FOut.size() - start, prefixed);
  else NotePrefix(FOut.data() + start, FOut.size() - start);
  FOut += ">\r";
  Written();
  FinishOwnedFile();
}

void TXpgWriteXML::SimpleTag(std::u16string_view AName) { DoSimpleTag(AName); }
void TXpgWriteXML::SimpleTag(TXpgName AName) { DoSimpleTag(AName); }

template <typename TName>
void TXpgWriteXML::DoSimpleTag(TName AName) {
  if (!FText.empty()) {
    const std::u16string t = std::move(FText);
    FText.clear();
    DoSimpleTextTag(AName, t);
    return;
  }
  uint8_t kinds = 0;
  size_t qstart = 0;
  OpenTag(AName, qstart, kinds);
  FOut += "/>\r";
  Written();
  FinishOwnedFile();
}

void TXpgWriteXML::SimpleTextTag(std::u16string_view AName, std::u16string_view AText) {
  DoSimpleTextTag(AName, AText);
}
void TXpgWriteXML::SimpleTextTag(TXpgName AName, std::u16string_view AText) { DoSimpleTextTag(AName, AText); }

template <typename TName>
void TXpgWriteXML::DoSimpleTextTag(TName AName, std::u16string_view AText) {
  uint8_t kinds = 0;
  size_t qstart = 0;
  const size_t nameEnd = OpenTag(AName, qstart, kinds);
  const size_t qlength = nameEnd - qstart;
  FOut.push_back('>');
  AppendEscaped(FOut, AText, false);
  FOut += "</";
  // The same qualified name again (the prefix has not changed since).
  FOut.AppendOwn(qstart, qlength);
  FOut += ">\r";
  Written();
  FinishOwnedFile();
}

void TXpgWriteXML::EmptyTag(std::u16string_view AName) { DoEmptyTag(AName); }
void TXpgWriteXML::EmptyTag(TXpgName AName) { DoEmptyTag(AName); }

template <typename TName>
void TXpgWriteXML::DoEmptyTag(TName AName) {
  NeedStream();
  FOut.push_back('<');
  uint8_t kinds = 0;
  const size_t start = FOut.size();
  AppendQName(FOut, AName, true, kinds);
  NotePrefix(FOut.data() + start, FOut.size() - start);
  FOut += "/>\r";
  Written();
  FinishOwnedFile();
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
