// Reading one WordprocessingML part through the part classes and writing it
// back, by part kind: the work shared by the corpus round-trip program
// (Tests/Tools/WordmlRoundTrip.cpp, driven by Tools/wordml_roundtrip.py), the
// corpus round-trip test and the read/write benchmarks.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/wordml/xpgQELDOCX.h"
#include "QEL/wordml/xpgQELDOCX_Parts.h"

namespace wordmlrt {

// The kinds of part the round trip knows, by the names the driver uses.
enum class TPartKind { Document, Header, Footer, Footnotes, Endnotes, Comments, Styles, Numbering, Unknown };

inline TPartKind PartKindOf(std::string_view AName) {
  if (AName == "document") return TPartKind::Document;
  if (AName == "header") return TPartKind::Header;
  if (AName == "footer") return TPartKind::Footer;
  if (AName == "footnotes") return TPartKind::Footnotes;
  if (AName == "endnotes") return TPartKind::Endnotes;
  if (AName == "comments") return TPartKind::Comments;
  if (AName == "styles") return TPartKind::Styles;
  if (AName == "numbering") return TPartKind::Numbering;
  return TPartKind::Unknown;
}

inline xpgQELDOCX::TST_RootDocType RootTypeOf(TPartKind AKind) {
  switch (AKind) {
    case TPartKind::Header: return xpgQELDOCX::strdtHeader;
    case TPartKind::Footer: return xpgQELDOCX::strdtFooter;
    case TPartKind::Footnotes: return xpgQELDOCX::strdtFootnotes;
    case TPartKind::Endnotes: return xpgQELDOCX::strdtEndnotes;
    case TPartKind::Comments: return xpgQELDOCX::strdtComments;
    default: return xpgQELDOCX::strdtMain;
  }
}

// Reads ABytes as a part of kind AKind and writes it back. Returns the
// writing; a read error is thrown as the part classes raise it (what was
// read before it is not written). A writing error is thrown too.
inline std::string ReadWrite(TPartKind AKind, const std::string& ABytes) {
  using namespace xpgQELDOCX;
  TReadOnlyMemoryStream in(ABytes.data(), int64_t(ABytes.size()));
  TMemoryStream out;
  switch (AKind) {
    case TPartKind::Styles: {
      TDocxStyles part;
      part.LoadFromStream(in);
      part.SaveToStream(out, typeid(TCT_Styles));
      break;
    }
    case TPartKind::Numbering: {
      TDocxNumbering part;
      part.LoadFromStream(in);
      part.SaveToStream(out, typeid(TCT_Numbering));
      break;
    }
    case TPartKind::Unknown: throw QELException(u"Unknown part kind");
    default: {
      TDocxDocument part;
      part.LoadFromStream(in);
      part.FRoot->FType = RootTypeOf(AKind);
      part.SaveToStream(out, TDocxWriteClass::Document);
      break;
    }
  }
  return out.AsString();
}

// The outcome of one part's round trip: the first writing, the writing of
// that writing read back, and the errors met (empty when none).
struct TRoundTrip {
  std::string ReadError;    // reading the part raised
  std::string Written;      // first writing
  std::string ReReadError;  // reading the first writing raised
  std::string Written2;     // second writing
};

inline TRoundTrip RoundTrip(TPartKind AKind, const std::string& ABytes) {
  TRoundTrip r;
  try {
    r.Written = ReadWrite(AKind, ABytes);
  } catch (const std::exception& e) {
    r.ReadError = e.what();
    return r;
  }
  try {
    r.Written2 = ReadWrite(AKind, r.Written);
  } catch (const std::exception& e) {
    r.ReReadError = e.what();
  }
  return r;
}

}  // namespace wordmlrt
