#include "QEL/xml/xpgQELPXMLUtils.h"

#include <algorithm>
#include <cstring>

#include "Platform/Lists.h"
#include "Platform/StringList.h"
#include "QEL/xml/xpgQELPUtils.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The decoders below write through a pointer into room the caller has
// made: the UTF-16 form of UTF-8 text never has more code units than the
// text has bytes (a sequence of n bytes gives one unit, or two for four
// bytes; a reference, a line end pair and every replacement give at most
// one unit per byte they consume), so room for the byte count is enough.

inline char16_t* PutCodePoint(char16_t* D, uint32_t C) {
  if (C < 0x10000) {
    *D++ = char16_t(C);
  } else {
    C -= 0x10000;
    *D++ = char16_t(0xD800 + (C >> 10));
    *D++ = char16_t(0xDC00 + (C & 0x3FF));
  }
  return D;
}

// Decodes one multi-byte UTF-8 sequence at P (P < E, *P >= 0x80) into D
// (advanced past what it writes) and returns the position after it.
const unsigned char* DecodeMultiRest(const unsigned char* P, const unsigned char* E, char16_t*& D);
[[gnu::always_inline]] inline const unsigned char* DecodeMulti(const unsigned char* P, const unsigned char* E,
                                                               char16_t*& D) {
  const unsigned c = P[0];
  // The common case inline: a valid two-byte sequence (Latin, Greek,
  // Cyrillic, Hebrew, Arabic ...).
  if (c >= 0xC2 && c <= 0xDF && P + 1 < E && (P[1] & 0xC0) == 0x80) {
    *D++ = char16_t(((c & 0x1F) << 6) | (P[1] & 0x3F));
    return P + 2;
  }
  return DecodeMultiRest(P, E, D);
}

const unsigned char* DecodeMultiRest(const unsigned char* P, const unsigned char* E, char16_t*& D) {
  const unsigned c = P[0];
  unsigned need = 0;
  uint32_t cp = 0;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) need = 1, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    *D++ = u'\uFFFD';
    return P + 1;
  }
  // An invalid or cut-off sequence gives one U+FFFD for its longest valid
  // beginning (the maximal subpart), as UTF-8 decoders commonly do.
  for (unsigned k = 1; k <= need; ++k) {
    if (P + k >= E) {
      *D++ = u'\uFFFD';
      return P + k;
    }
    const unsigned b = P[k];
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) {
      *D++ = u'\uFFFD';
      return P + k;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  D = PutCodePoint(D, cp);
  return P + need + 1;
}

bool IsXmlChar(uint32_t C) {
  return C == 0x9 || C == 0xA || C == 0xD || (C >= 0x20 && C <= 0xD7FF) || (C >= 0xE000 && C <= 0xFFFD) ||
         (C >= 0x10000 && C <= 0x10FFFF);
}

bool IsRefNameChar(unsigned char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '-' ||
         C == '.' || C == ':' || C >= 0x80;
}

// P at "&". Decodes a reference into D and returns the position after it;
// anything that is not a complete reference leaves "&" as text.
const unsigned char* DecodeRef(const unsigned char* P, const unsigned char* E, char16_t*& D,
                               TXpgDecodeInfo* AInfo) {
  const unsigned char* q = P + 1;
  if (q < E && *q == '#') {
    ++q;
    bool hex = false;
    if (q < E && (*q == 'x')) {
      hex = true;
      ++q;
    }
    uint32_t v = 0;
    bool big = false;
    const unsigned char* d0 = q;
    for (; q < E; ++q) {
      int d;
      const unsigned char c = *q;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      if (!big) {
        v = v * (hex ? 16 : 10) + uint32_t(d);
        if (v > 0x10FFFF) big = true;
      }
    }
    if (q == d0 || q >= E || *q != ';') {
      *D++ = u'&';
      return P + 1;
    }
    if (big || !IsXmlChar(v)) *D++ = u'\uFFFD';
    else D = PutCodePoint(D, v);
    return q + 1;
  }
  while (q < E && IsRefNameChar(*q)) ++q;
  if (q == P + 1 || q >= E || *q != ';') {
    *D++ = u'&';
    return P + 1;
  }
  const std::string_view name(reinterpret_cast<const char*>(P + 1), size_t(q - P - 1));
  char16_t ch = 0;
  if (name == "amp") ch = u'&';
  else if (name == "lt") ch = u'<';
  else if (name == "gt") ch = u'>';
  else if (name == "quot") ch = u'"';
  else if (name == "apos") ch = u'\'';
  if (ch) {
    *D++ = ch;
    return q + 1;
  }
  // Unknown (no DTD is ever read): kept as written so no text is lost.
  if (AInfo) {
    if (AInfo->UnknownEntities++ == 0) AInfo->FirstUnknownEntity.assign(name);
  }
  *D++ = u'&';
  for (const unsigned char* r = P + 1; r <= q;) {
    if (*r < 0x80) *D++ = char16_t(*r++);
    else r = DecodeMulti(r, q + 1, D);
  }
  return q + 1;
}

const unsigned char* Find(const unsigned char* P, const unsigned char* E, const char* ANeedle) {
  const size_t n = std::strlen(ANeedle);
  while (size_t(E - P) >= n) {
    const void* f = std::memchr(P, ANeedle[0], size_t(E - P) - n + 1);
    if (!f) return nullptr;
    P = static_cast<const unsigned char*>(f);
    if (std::memcmp(P, ANeedle, n) == 0) return P;
    ++P;
  }
  return nullptr;
}

bool StartsWithBytes(const unsigned char* P, const unsigned char* E, const char* S) {
  const size_t n = std::strlen(S);
  return size_t(E - P) >= n && std::memcmp(P, S, n) == 0;
}

#if defined(__SSE2__)
// Widens AP[0..AN) into AD eight bytes a step, from the start, while no
// byte of a step is marked by AStop (a byte mask whose high bits mark the
// bytes that need a closer look). Returns where it stopped.
template <typename TStop>
inline size_t WidenBlocks(const unsigned char* AP, char16_t* AD, size_t AN, TStop AStop) {
  size_t i = 0;
  while (i + 8 <= AN) {
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(AP + i));
    if ((_mm_movemask_epi8(AStop(x)) & 0xFF) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AD + i), _mm_unpacklo_epi8(x, _mm_setzero_si128()));
    i += 8;
  }
  return i;
}
#endif

// Decodes [P, E) into D (room for E - P units); returns the end of what it
// wrote.
char16_t* Decode(const unsigned char* P, const unsigned char* E, uint32_t AFlags, char16_t* D,
                 TXpgDecodeInfo* AInfo) {
  const bool ent = AFlags & xdfEntities;
  const bool attr = AFlags & xdfAttrValue;
  const bool eol = AFlags & xdfLineEnds;
  const bool markup = AFlags & xdfMarkup;
#if defined(__SSE2__)
  // A signed compare with 0x20 finds control bytes and bytes from 0x80 on
  // alike; "&" and "<" stop the block copy as well.
  const __m128i blank = _mm_set1_epi8(0x20);
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i lt = _mm_set1_epi8('<');
  auto stop = [&](__m128i x) {
    return _mm_or_si128(_mm_cmplt_epi8(x, blank), _mm_or_si128(_mm_cmpeq_epi8(x, amp), _mm_cmpeq_epi8(x, lt)));
  };
#endif
  while (P < E) {
    // The bulk: printable ASCII that needs no look.
#if defined(__SSE2__)
    const size_t wide = WidenBlocks(P, D, size_t(E - P), stop);
    P += wide;
    D += wide;
#endif
    while (P < E && *P >= 0x20 && *P < 0x80 && *P != '&' && *P != '<') *D++ = char16_t(*P++);
    if (P >= E) break;
    const unsigned char c = *P;
    if (c >= 0x80) {
      P = DecodeMulti(P, E, D);
      continue;
    }
    switch (c) {
      case '&':
        if (ent) {
          P = DecodeRef(P, E, D, AInfo);
          continue;
        }
        break;
      case '<':
        if (markup) {
          if (StartsWithBytes(P, E, "<![CDATA[")) {
            const unsigned char* b = P + 9;
            const unsigned char* f = Find(b, E, "]]>");
            const unsigned char* stop = f ? f : E;
            D = Decode(b, stop, AFlags & ~uint32_t(xdfEntities | xdfMarkup), D, nullptr);
            P = f ? f + 3 : E;
            continue;
          }
          if (StartsWithBytes(P, E, "<!--")) {
            const unsigned char* f = Find(P + 4, E, "-->");
            P = f ? f + 3 : E;
            continue;
          }
          if (StartsWithBytes(P, E, "<?")) {
            const unsigned char* f = Find(P + 2, E, "?>");
            P = f ? f + 2 : E;
            continue;
          }
        }
        break;
      case '\r':
        if (attr || eol) {
          *D++ = attr ? u' ' : u'\n';
          P += (P + 1 < E && P[1] == '\n') ? 2 : 1;
          continue;
        }
        break;
      case '\n':
      case '\t':
        if (attr) {
          *D++ = u' ';
          ++P;
          continue;
        }
        break;
      default:
        break;
    }
    *D++ = char16_t(c);
    ++P;
  }
  return D;
}

// UTF-8 form of a name (for hashes of records that have no raw bytes).
std::string U8Bytes(std::u16string_view S) {
  std::string r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    uint32_t c = S[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) r.push_back(char(c));
    else if (c < 0x800) {
      r.push_back(char(0xC0 | (c >> 6)));
      r.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      r.push_back(char(0xE0 | (c >> 12)));
      r.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      r.push_back(char(0x80 | (c & 0x3F)));
    } else {
      r.push_back(char(0xF0 | (c >> 18)));
      r.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      r.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      r.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return r;
}

}  // namespace

void XpgDecodeText(std::string_view ARaw, uint32_t AFlags, std::u16string& AOut, TXpgDecodeInfo* AInfo) {
  // Room for the longest outcome (see above), then cut to what was written
  // (a string reused for value after value mostly has the room already).
  if (AOut.size() < ARaw.size()) AOut.resize(ARaw.size());
  const auto* p = reinterpret_cast<const unsigned char*>(ARaw.data());
  char16_t* const d0 = AOut.data();
  AOut.resize(size_t(Decode(p, p + ARaw.size(), AFlags, d0, AInfo) - d0));
}

void XpgDecodeUtf8(std::string_view ARaw, std::u16string& AOut) {
  const auto* p = reinterpret_cast<const unsigned char*>(ARaw.data());
  const auto* e = p + ARaw.size();
  if (AOut.size() < ARaw.size()) AOut.resize(ARaw.size());
  char16_t* const d0 = AOut.data();
  char16_t* d = d0;
  while (p < e) {
    // Names and most values are ASCII.
    while (p < e && *p < 0x80) *d++ = char16_t(*p++);
    if (p < e) p = DecodeMulti(p, e, d);
  }
  AOut.resize(size_t(d - d0));
}

// ---- TXpgXMLAttributeList ------------------------------------------------------

void TXpgXMLAttributeList::IndexError(int32_t Index) { ListIndexError(Index); }

TXpgXmlAttribute& TXpgXMLAttributeList::Rec(int32_t Index) const {
  if (Index < 0 || Index >= FCount || !FAttributes) ListIndexError(Index);
  // Only reading names and values works on the view; a list is never
  // const itself (the tokenizer's lists are members of readers).
  if (FView) const_cast<TXpgXMLAttributeList*>(this)->Materialize();
  return (*FAttributes)[size_t(Index)];
}

const TXpgXMLString& TXpgXMLAttributeList::RangeAt(int32_t Index) const {
  if (FView) {
    if (uint32_t(Index) >= uint32_t(FCount)) ListIndexError(Index);
    return FViewEntries[size_t(Index)].Range;
  }
  return Rec(Index).Attribute;
}

namespace {

// The prefix length of a name as TXpgXmlAttribute::PrefixLength holds it.
uint32_t PrefixLengthOf(const std::u16string& AName) {
  const size_t colon = AName.find(u':');
  return colon == std::u16string::npos ? 0 : uint32_t(colon);
}


// Decodes the raw name of A into A.sAttr and notes its prefix. Names are
// ASCII nearly always: they are widened in place, finding the ":" on the
// way (or taking the one the XML tokenizer found); anything else goes
// through the one decoder.
inline void DecodeName(TXpgXmlAttribute& A) {
  const auto* p = reinterpret_cast<const unsigned char*>(A.Attribute.pStart);
  const size_t n = A.Attribute.Length();
  std::u16string& s = A.sAttr;
  if (s.size() < n) s.resize(n);
  char16_t* const d = s.data();
  size_t i = 0;
  size_t colon = n;
  if (A.RawColon != TXpgXmlAttribute::kRawColonUnknown) {
#if defined(__SSE2__)
    // A byte with its high bit set stops the block copy.
    i = WidenBlocks(p, d, n, [](__m128i x) { return x; });
#endif
    while (i < n && p[i] < 0x80) d[i] = char16_t(p[i]), ++i;
    if (A.RawColon > 0) colon = A.RawColon;
  } else {
    while (i < n && p[i] < 0x80 && p[i] != ':') d[i] = char16_t(p[i]), ++i;
    colon = i;
    if (i < n && p[i] == ':') d[i] = u':', ++i;
    while (i < n && p[i] < 0x80) d[i] = char16_t(p[i]), ++i;
  }
  if (i == n) {
    s.resize(n);
    A.PrefixLength = colon < n ? uint32_t(colon) : 0;
    return;
  }
  XpgDecodeUtf8(A.Attribute.View(), s);
  A.PrefixLength = PrefixLengthOf(s);
}

// Decodes the raw value of A into A.sVal: the printable ASCII most values
// are made of is widened as it is, the decoder takes over from the first
// byte that needs a look (its result is the same for such bytes).
inline void DecodeValue(TXpgXmlAttribute& A, uint32_t AFlags, TXpgDecodeInfo* AInfo) {
  const auto* p = reinterpret_cast<const unsigned char*>(A.Value.pStart);
  const size_t n = A.Value.Length();
  std::u16string& s = A.sVal;
  if (s.size() < n) s.resize(n);
  char16_t* const d = s.data();
  size_t i = 0;
#if defined(__SSE2__)
  // A signed compare with 0x20 finds control bytes and bytes from 0x80 on
  // alike; "&" stops the block copy as well.
  const __m128i blank = _mm_set1_epi8(0x20);
  const __m128i amp = _mm_set1_epi8('&');
  i = WidenBlocks(p, d, n, [&](__m128i x) { return _mm_or_si128(_mm_cmplt_epi8(x, blank), _mm_cmpeq_epi8(x, amp)); });
#endif
  while (i < n && p[i] >= 0x20 && p[i] < 0x80 && p[i] != '&') d[i] = char16_t(p[i]), ++i;
  if (i == n) {
    s.resize(n);
    return;
  }
  s.resize(size_t(Decode(p + i, p + n, AFlags, d + i, AInfo) - d));
}

}  // namespace

void TXpgXMLAttributeList::Add(TXpgXmlAttributeArray& AAttributes, int32_t ACount) {
  Clear();
  if (ACount < 0) ACount = 0;
  if (size_t(ACount) > AAttributes.size()) ACount = int32_t(AAttributes.size());
  FAttributes = &AAttributes;
  FCount = ACount;
  FDecodeInfo.UnknownEntities = 0;
  if (!FDecodeInfo.FirstUnknownEntity.empty()) FDecodeInfo.FirstUnknownEntity.clear();
  const uint32_t flags = xdfEntities | (FHtmlMode ? xdfLineEnds : xdfAttrValue);
  for (int32_t i = 0; i < ACount; ++i) {
    TXpgXmlAttribute& a = AAttributes[size_t(i)];
    DecodeName(a);
    DecodeValue(a, flags, &FDecodeInfo);
  }
}

namespace {

// Copies a record into one of the list's own (its strings keep their
// buffers: a list reused tag after tag stops allocating).
void CopyRecord(TXpgXmlAttribute& ADest, const TXpgXmlAttribute& ASource) {
  ADest.Attribute = ASource.Attribute;
  ADest.Value = ASource.Value;
  ADest.sAttr.assign(ASource.sAttr);
  ADest.sVal.assign(ASource.sVal);
  ADest.Flag = ASource.Flag;
  ADest.PrefixLength = ASource.PrefixLength;
}

}  // namespace

void TXpgXMLAttributeList::OwnRecords() {
  if (FView) Materialize();
  if (FAttributes == &FOwn) return;
  // Records of the tokenizer are copied before the list changes on its own;
  // the tokenizer's stay as read.
  if (FOwn.size() < size_t(FCount)) FOwn.resize(size_t(FCount));
  for (int32_t i = 0; i < FCount; ++i) CopyRecord(FOwn[size_t(i)], (*FAttributes)[size_t(i)]);
  FAttributes = &FOwn;
}

void TXpgXMLAttributeList::Add(const std::u16string& AName, const std::u16string& AValue) {
  OwnRecords();
  if (size_t(FCount) >= FOwn.size()) FOwn.emplace_back();
  TXpgXmlAttribute& a = FOwn[size_t(FCount)];
  a.Attribute = TXpgXMLString();
  a.Value = TXpgXMLString();
  a.Flag = 0;
  a.sAttr.assign(AName);
  a.sVal.assign(AValue);
  a.PrefixLength = PrefixLengthOf(a.sAttr);
  ++FCount;
  FSorted = false;
}

void TXpgXMLAttributeList::Materialize() {
  FView = false;
  if (FOwn.size() < size_t(FCount)) FOwn.resize(size_t(FCount));
  for (int32_t k = 0; k < FCount; ++k) {
    const TViewEntry& e = FViewEntries[size_t(k)];
    const TXpgXmlAttribute& src = (*FAttributes)[size_t(e.Index)];
    TXpgXmlAttribute& dst = FOwn[size_t(k)];
    dst.Attribute = e.Range;
    dst.Value = src.Value;
    dst.sAttr.assign(src.sAttr, e.LocalStart, std::u16string::npos);
    dst.sVal.assign(src.sVal);
    dst.Flag = src.Flag;
    dst.PrefixLength = PrefixLengthOf(dst.sAttr);
  }
  FAttributes = &FOwn;
}

void TXpgXMLAttributeList::LocalRange(TXpgXMLString& ARange) {
  if (!ARange.Empty())
    if (const void* c = std::memchr(ARange.pStart, ':', ARange.Length()))
      ARange.pStart = static_cast<char*>(const_cast<void*>(c)) + 1;
}

void TXpgXMLAttributeList::GrowView() {
  if (FViewEntries.size() < size_t(FCount)) FViewEntries.resize(size_t(FCount));
  if (FViewNames.size() < size_t(FCount)) FViewNames.resize(size_t(FCount));
}

const std::u16string& TXpgXMLAttributeList::ViewName(int32_t Index) const {
  // Only reading names and values works on the view; a list is never const
  // itself (see Rec).
  auto* self = const_cast<TXpgXMLAttributeList*>(this);
  TViewEntry& e = self->FViewEntries[size_t(Index)];
  std::u16string& name = self->FViewNames[size_t(Index)];
  name.assign((*FAttributes)[size_t(e.Index)].sAttr, e.LocalStart, std::u16string::npos);
  e.Name = &name;
  return name;
}

void TXpgXMLAttributeList::CompactLocalNames() {
  const std::vector<uint8_t>& keep = FKeepScratch;
  int32_t k = 0;
  for (int32_t i = 0; i < FCount; ++i) {
    if (!keep[size_t(i)]) continue;
    if (k != i) std::swap(FOwn[size_t(k)], FOwn[size_t(i)]);
    TXpgXmlAttribute& a = FOwn[size_t(k)];
    if (a.PrefixLength > 0) {
      a.sAttr.erase(0, a.PrefixLength + 1);
      a.PrefixLength = PrefixLengthOf(a.sAttr);
      LocalRange(a.Attribute);
    }
    ++k;
  }
  FCount = k;
  FSorted = false;
}

void TXpgXMLAttributeList::Assign(const TXpgXmlAttributeArray& AAttributes, int32_t ACount) {
  const int32_t n = std::min<int32_t>(ACount, int32_t(AAttributes.size()));
  for (int32_t i = 0; i < n; ++i) Add(AAttributes[size_t(i)].sAttr, AAttributes[size_t(i)].sVal);
}

void TXpgXMLAttributeList::Assign(const TXpgXMLAttributeList& ASource) {
  if (&ASource == this) return;
  for (int32_t i = 0; i < ASource.Count(); ++i) Add(ASource.GetAttributes(i), ASource.GetValues(i));
}

void TXpgXMLAttributeList::Clear() {
  FView = false;
  FCount = 0;
  FSorted = false;
  FSortList.clear();
}

void TXpgXMLAttributeList::ClearNamespace() {
  for (int32_t i = 0; i < FCount; ++i) {
    TXpgXmlAttribute& a = Rec(i);
    const size_t p = a.sAttr.find(u':');
    if (p == std::u16string::npos || p == 0) continue;
    a.sAttr.erase(0, p + 1);
    a.PrefixLength = PrefixLengthOf(a.sAttr);
    if (!a.Attribute.Empty()) {
      const void* c = std::memchr(a.Attribute.pStart, ':', a.Attribute.Length());
      if (c) a.Attribute.pStart = static_cast<char*>(const_cast<void*>(c)) + 1;
    }
  }
  FSorted = false;
}

const TXpgXmlAttribute& TXpgXMLAttributeList::GetAttribute(int32_t Index) const { return Rec(Index); }

int32_t TXpgXMLAttributeList::GetHashA(int32_t Index) const {
  const TXpgXMLString& range = RangeAt(Index);
  uint32_t h = 0;
  if (!range.Empty()) {
    for (unsigned char c : range.View()) h += c;
  } else {
    for (unsigned char c : U8Bytes(GetAttributes(Index))) h += c;
  }
  return int32_t(h);
}

int32_t TXpgXMLAttributeList::GetHashB(int32_t Index) const {
  const TXpgXMLString& range = RangeAt(Index);
  uint32_t h = 0, m = 63689u;
  auto step = [&](unsigned char c) {
    h = h * m + c;
    m *= 378551u;
  };
  if (!range.Empty()) {
    for (unsigned char c : range.View()) step(c);
  } else {
    for (unsigned char c : U8Bytes(GetAttributes(Index))) step(c);
  }
  return int32_t(h);
}

bool TXpgXMLAttributeList::NameIs(int32_t Index, std::u16string_view AName) const {
  return GetAttributes(Index) == AName;
}

std::u16string TXpgXMLAttributeList::AsXmlText2(int32_t AIndex) const {
  std::u16string s = GetAttributes(AIndex);
  s += u"=\"";
  for (char16_t c : GetValues(AIndex)) {
    switch (c) {
      case u'&': s += u"&amp;"; break;
      case u'<': s += u"&lt;"; break;
      case u'>': s += u"&gt;"; break;
      case u'"': s += u"&quot;"; break;
      case u'\t': s += u"&#9;"; break;
      case u'\n': s += u"&#10;"; break;
      case u'\r': s += u"&#13;"; break;
      default: s += c;
    }
  }
  s += u'"';
  return s;
}

std::u16string TXpgXMLAttributeList::AsXmlText() const {
  std::u16string s;
  for (int32_t i = 0; i < FCount; ++i) {
    if (i > 0) s += u' ';
    s += AsXmlText2(i);
  }
  return s;
}

void TXpgXMLAttributeList::Sort() {
  FSortList.clear();
  FSortList.reserve(size_t(FCount));
  for (int32_t i = 0; i < FCount; ++i) FSortList.push_back(&Rec(i));
  std::stable_sort(FSortList.begin(), FSortList.end(),
                   [](const TXpgXmlAttribute* a, const TXpgXmlAttribute* b) { return a->sAttr < b->sAttr; });
  FSorted = true;
}

int32_t TXpgXMLAttributeList::Find(const std::u16string& AName) {
  if (!FSorted) Sort();
  auto it = std::lower_bound(FSortList.begin(), FSortList.end(), AName,
                             [](const TXpgXmlAttribute* a, const std::u16string& n) { return a->sAttr < n; });
  if (it == FSortList.end() || (*it)->sAttr != AName) return -1;
  if (FSnatching) (*it)->Flag = 1;
  return int32_t(it - FSortList.begin());
}

int32_t TXpgXMLAttributeList::FindRec(const std::u16string& AName) {
  const int32_t p = Find(AName);
  if (p < 0) return -1;
  return int32_t(FSortList[size_t(p)] - FAttributes->data());
}

bool TXpgXMLAttributeList::Find(const std::u16string& AName, std::u16string& AValue) {
  const int32_t i = FindRec(AName);
  if (i < 0) {
    AValue.clear();
    return false;
  }
  const std::u16string& v = Rec(i).sVal;
  size_t b = 0, e = v.size();
  while (b < e && v[b] <= u' ') ++b;
  while (e > b && v[e - 1] <= u' ') --e;
  AValue.assign(v, b, e - b);
  return true;
}

std::u16string TXpgXMLAttributeList::AsString(const std::u16string& AName) {
  std::u16string v;
  Find(AName, v);
  return v;
}

std::u16string TXpgXMLAttributeList::AsStringDef(const std::u16string& AName, const std::u16string& ADefault) {
  std::u16string v;
  return Find(AName, v) ? v : ADefault;
}

int32_t TXpgXMLAttributeList::AsIntegerDef(const std::u16string& AName, int32_t ADefault) {
  std::u16string v;
  if (!Find(AName, v)) return ADefault;
  if (v == u"unbounded") return 2147483647;
  return XmlStrToIntDef(v, ADefault);
}

bool TXpgXMLAttributeList::AsBoolDef(const std::u16string& AName, bool ADefault) {
  std::u16string v;
  if (!Find(AName, v)) return ADefault;
  bool b = ADefault;
  return XmlTryStrToBool(v, b) ? b : ADefault;
}

int32_t TXpgXMLAttributeList::AsEnumDef(const std::u16string& AName, std::span<const std::u16string_view> AEnums,
                                        int32_t ADefault) {
  std::u16string v;
  if (!Find(AName, v)) return ADefault;
  if (FSnatching) FBadEnumValue.clear();
  for (size_t i = 0; i < AEnums.size(); ++i)
    if (AEnums[i] == v) return int32_t(i);
  if (FSnatching) FBadEnumValue = v;
  return ADefault;
}

int32_t TXpgXMLAttributeList::AsEnumDef(const std::u16string& AName,
                                        std::initializer_list<std::u16string_view> AEnums, int32_t ADefault) {
  return AsEnumDef(AName, std::span<const std::u16string_view>(AEnums.begin(), AEnums.size()), ADefault);
}

void TXpgXMLAttributeList::CollectPrefixed(const std::u16string& APrefix, TStringList& AList) {
  for (int32_t i = 0; i < FCount; ++i) {
    TXpgXmlAttribute& a = Rec(i);
    const size_t c = a.sAttr.find(u':');
    const std::u16string_view prefix =
        std::u16string_view(a.sAttr).substr(0, c == std::u16string::npos ? a.sAttr.size() : c);
    if (prefix.substr(0, APrefix.size()) != APrefix || prefix.size() < APrefix.size()) continue;
    AList.Add(a.sAttr + u"=" + a.sVal);
    if (FSnatching) a.Flag = 1;
  }
}

void TXpgXMLAttributeList::EndSnatch(TStringList& BadAttributes) {
  FSnatching = false;
  BadAttributes.Clear();
  for (int32_t i = 0; i < FCount; ++i) {
    TXpgXmlAttribute& a = Rec(i);
    if (a.Flag == 0) BadAttributes.Add(a.sAttr);
    a.Flag = 0;
  }
}

std::u16string TXpgXMLAttributeList::EnumError() {
  std::u16string r = std::move(FBadEnumValue);
  FBadEnumValue.clear();
  return r;
}
