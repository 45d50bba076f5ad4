// Fuzz target of the WordprocessingML part reader (QEL/wordml): the bytes
// are read as a part into the schema classes, written back out, and the
// written output is read once more.
//
// Contract: whatever the bytes, reading, writing and freeing a part never
// do anything worse than throwing QELException: no crash, no hang, no
// unbounded allocation, no leak, no sanitizer report. A QELException while
// reading is the expected outcome for bad input (what was read before it
// stays in the tree and is written all the same); any other exception type
// escaping is a finding. What we write, others and we must read: writing
// must not raise, every writing must be XML that other programs accept as
// far as names go (every element and attribute name an XML name, no
// attribute twice in a tag), and it must read back without an error (and,
// in the strict mode below, give the same writing again).
//
// Input: the first byte chooses the part kind, the rest is the part.
//   'd' document, 'h' header, 'o' footer, 'f' footnotes, 'e' endnotes,
//   'c' comments, 's' styles, 'n' numbering, 't' font table;
//   any other byte: its value modulo 9 in that order.
// The part is always read as a document part (TDocxDocument) and written
// as a main document; a header, footer, notes or comments kind writes the
// same tree as that kind too; the styles, numbering and font-table kinds
// read the bytes with their own part objects.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "FuzzCheck.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/wordml/xpgQELDOCX.h"
#include "QEL/wordml/xpgQELDOCX_Parts.h"

namespace {

using qelfuzz::Fail;
using xpgQELDOCX::strdtComments;
using xpgQELDOCX::strdtEndnotes;
using xpgQELDOCX::strdtFooter;
using xpgQELDOCX::strdtFootnotes;
using xpgQELDOCX::strdtHeader;
using xpgQELDOCX::strdtMain;
using xpgQELDOCX::TCT_Numbering;
using xpgQELDOCX::TCT_Styles;
using xpgQELDOCX::TDocxDocument;
using xpgQELDOCX::TDocxFontTable;
using xpgQELDOCX::TDocxNumbering;
using xpgQELDOCX::TDocxStyles;
using xpgQELDOCX::TDocxWriteClass;
using xpgQELDOCX::TST_RootDocType;

enum class TKind { Document, Header, Footer, Footnotes, Endnotes, Comments, Styles, Numbering, FontTable };

TKind KindOf(uint8_t AByte) {
  switch (AByte) {
    case 'd': return TKind::Document;
    case 'h': return TKind::Header;
    case 'o': return TKind::Footer;
    case 'f': return TKind::Footnotes;
    case 'e': return TKind::Endnotes;
    case 'c': return TKind::Comments;
    case 's': return TKind::Styles;
    case 'n': return TKind::Numbering;
    case 't': return TKind::FontTable;
    default: return TKind(AByte % 9);
  }
}

// Reports are delivered through the part's event; formatting them is part
// of what is exercised, keeping them is not.
void ListenToReports(xpgQELCommon::TXPGDocBase& APart) {
  TXpgPErrors* errors = APart.FErrors;
  errors->SetErrorEvent([errors](TObject*) { (void)errors->GetErrorText().size(); });
}

// Our writings must be XML that other programs read: every element and
// attribute name in them an XML name (ASCII letters, digits, "_", "-",
// "." and ":", not starting with a digit, "-" or "."; any non-ASCII
// character), no attribute twice in a tag. Returns the first name that
// breaks this, or "".
std::string FirstBadName(const std::string& S) {
  auto nameChar = [](unsigned char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80) return true;
    return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
  };
  // The name starting at P; "" when it is one, else the bad name.
  auto check = [&](size_t P, const char* AStops) -> std::string {
    size_t e = P;
    while (e < S.size() && !std::strchr(AStops, S[e])) ++e;
    for (size_t k = P; k < e; ++k)
      if (!nameChar(uint8_t(S[k]), k == P)) return S.substr(P, e - P);
    return e == P ? std::string("(empty name)") : std::string();
  };
  for (size_t i = S.find('<'); i != std::string::npos; i = S.find('<', i + 1)) {
    if (i + 1 < S.size() && S[i + 1] == '?') continue;
    size_t p = i + 1 + (i + 1 < S.size() && S[i + 1] == '/' ? 1 : 0);
    std::string bad = check(p, " \r\n\t/>");
    if (!bad.empty()) return bad;
    const size_t gt = S.find('>', p);
    if (gt == std::string::npos) return "(tag without end)";
    // Attributes: name="value" pieces separated by blanks; values never
    // hold a quote or ">" (the writer escapes them). A name once per tag.
    std::set<std::string> names;
    size_t q = p;
    while (q < gt && !std::strchr(" \r\n\t/>", S[q])) ++q;
    while (q < gt) {
      while (q < gt && std::strchr(" \r\n\t/", S[q])) ++q;
      if (q >= gt) break;
      bad = check(q, "= \r\n\t/>");
      if (!bad.empty()) return bad;
      const std::string name = S.substr(q, S.find('=', q) - q);
      if (!names.insert(name).second) return name + " (twice in one tag)";
      const size_t open = S.find('"', q);
      const size_t close = open == std::string::npos ? std::string::npos : S.find('"', open + 1);
      if (close == std::string::npos || close > gt) return "(attribute without quoted value)";
      q = close + 1;
    }
  }
  return {};
}

template <typename TPart>
bool LoadBytes(TPart& APart, const std::string& ABytes) {
  TReadOnlyMemoryStream s(ABytes.data(), int64_t(ABytes.size()));
  try {
    APart.LoadFromStream(s);
    return true;
  } catch (const QELException&) {
    return false;
  }
}

template <typename TPart>
std::string SaveBytes(TPart& APart, const std::function<void(TPart&, TStream&)>& ASave, const char* AWhat) {
  TMemoryStream ms;
  try {
    ASave(APart, ms);
  } catch (const QELException& e) {
    Fail(std::string("writing a part that was read raised (") + AWhat + ")", e.what());
  }
  std::string written = ms.AsString();
  const std::string bad = FirstBadName(written);
  if (!bad.empty()) Fail(std::string("a writing holds a name that is no XML name (") + AWhat + ")", bad + "\n" + written);
  return written;
}

// A writing with the writer's line breaks (every literal CR: a CR of
// text is written as "&#13;") and every element that has neither
// attributes nor content left out, recursively, so a chain of empty
// containers vanishes; an element with attributes and no content is
// given in one form. Lists count their items when deciding whether to
// write their element, so a container whose only item is empty is written
// as an empty element, which reads back as no item at all: each writing
// may lose one such level, and nothing else.
std::string WithoutEmptyElements(const std::string& S) {
  struct TOpen {
    size_t OutPos;        // where the start tag begins in the result
    size_t ContentStart;  // where its content begins
    bool Removable;       // no attributes
  };
  std::string out;
  out.reserve(S.size());
  std::vector<TOpen> open;
  size_t i = 0;
  while (i < S.size()) {
    if (S[i] != '<') {
      if (S[i] != '\r') out += S[i];
      ++i;
      continue;
    }
    const size_t gt = S.find('>', i);
    if (gt == std::string::npos) {
      out.append(S, i, std::string::npos);
      break;
    }
    const std::string_view tag(S.data() + i, gt + 1 - i);
    const bool attrs = tag.find('=') != std::string_view::npos;
    i = gt + 1;
    // An empty element with attributes in one form: "<name attrs/>".
    auto closeEmpty = [&out] {
      out.pop_back();  // ">" or "/>"
      if (!out.empty() && out.back() == '/') out.pop_back();
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += "/>";
    };
    if (tag[1] == '?') {
      out += tag;
    } else if (tag[1] == '/') {
      if (!open.empty()) {
        const TOpen o = open.back();
        open.pop_back();
        if (out.size() == o.ContentStart) {
          if (o.Removable) out.resize(o.OutPos);
          else closeEmpty();
          continue;
        }
      }
      out += tag;
    } else if (tag[tag.size() - 2] == '/') {
      if (attrs) {
        out += tag;
        closeEmpty();
      }
    } else {
      open.push_back({out.size(), out.size() + tag.size(), !attrs});
      out += tag;
    }
  }
  return out;
}

// With QEL_FUZZ_STRICT_ROUNDTRIP=1 in the environment the second writing
// must equal the first (see RoundTrip). Off by default: the part classes
// knowingly normalise some content when read (a "t" after other run
// content is written first in its run; a "br" without attributes counts
// as nothing to write), so a strict run finds those again and again.
bool StrictRoundTrip() {
  static const bool strict = [] {
    const char* v = std::getenv("QEL_FUZZ_STRICT_ROUNDTRIP");
    return v && v[0] == '1';
  }();
  return strict;
}

// Reads ABytes into a fresh part and writes it, then reads that writing
// into another fresh part, which must succeed, and writes it again. The
// first reading may lose what the schema classes can't hold (unknown
// elements, values out of range); in strict mode what was written must
// come back whole: the second writing equals the first but for the loss
// of empty elements (see WithoutEmptyElements).
template <typename TPart>
std::string ReadWritten(const std::string& AWritten, const std::function<void(TPart&, TStream&)>& ASave,
                        const char* AWhat) {
  TPart part;
  ListenToReports(part);
  TReadOnlyMemoryStream in(AWritten.data(), int64_t(AWritten.size()));
  try {
    part.LoadFromStream(in);
  } catch (const QELException& e) {
    Fail(std::string("the written part does not read back (") + AWhat + ")", std::string(e.what()) + "\n" + AWritten);
  }
  return SaveBytes(part, ASave, AWhat);
}

template <typename TPart>
void RoundTrip(const std::string& ABytes, const std::function<void(TPart&, TStream&)>& ASave, const char* AWhat) {
  std::string first;
  {
    TPart part;
    ListenToReports(part);
    LoadBytes(part, ABytes);
    first = SaveBytes(part, ASave, AWhat);
  }
  const std::string second = ReadWritten<TPart>(first, ASave, AWhat);
  if (StrictRoundTrip() && WithoutEmptyElements(second) != WithoutEmptyElements(first))
    Fail(std::string("a written part read and written again changes (") + AWhat + ")",
         "written:\n" + first + "\nread and written again:\n" + second);
}

void DocumentRoundTrip(const std::string& ABytes, TST_RootDocType AType, const char* AWhat) {
  RoundTrip<TDocxDocument>(
      ABytes,
      [AType](TDocxDocument& D, TStream& S) {
        D.FRoot->FType = AType;
        D.SaveToStream(S, TDocxWriteClass::Document);
      },
      AWhat);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const TKind kind = KindOf(Data[0]);
  const std::string part(reinterpret_cast<const char*>(Data) + 1, Size - 1);

  DocumentRoundTrip(part, strdtMain, "document");
  switch (kind) {
    case TKind::Document: break;
    case TKind::Header: DocumentRoundTrip(part, strdtHeader, "header"); break;
    case TKind::Footer: DocumentRoundTrip(part, strdtFooter, "footer"); break;
    case TKind::Footnotes: DocumentRoundTrip(part, strdtFootnotes, "footnotes"); break;
    case TKind::Endnotes: DocumentRoundTrip(part, strdtEndnotes, "endnotes"); break;
    case TKind::Comments: DocumentRoundTrip(part, strdtComments, "comments"); break;
    case TKind::Styles:
      RoundTrip<TDocxStyles>(
          part, [](TDocxStyles& D, TStream& S) { D.SaveToStream(S, typeid(TCT_Styles)); }, "styles");
      break;
    case TKind::Numbering:
      RoundTrip<TDocxNumbering>(
          part, [](TDocxNumbering& D, TStream& S) { D.SaveToStream(S, typeid(TCT_Numbering)); }, "numbering");
      break;
    case TKind::FontTable:
      RoundTrip<TDocxFontTable>(part, [](TDocxFontTable& D, TStream& S) { D.SaveToStream(S); }, "font table");
      break;
  }
  return 0;
}
