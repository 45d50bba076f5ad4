// Helpers of the XML layer tests: text conversions, loading a tokenizer from
// bytes, and the event printer whose output form matches Tools/xml_events.py.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/xml/xpgQELPXML.h"
#include "TestSupport.h"

namespace xmltest {

inline std::u16string U(const std::string& AUtf8) {
  std::u16string r;
  XpgDecodeUtf8(AUtf8, r);
  return r;
}

inline std::string U8(const std::u16string& S) {
  std::string r;
  for (size_t i = 0; i < S.size(); ++i) {
    uint32_t c = S[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00u);
      ++i;
    }
    if (c < 0x80) r += char(c);
    else if (c < 0x800) r += char(0xC0 | (c >> 6)), r += char(0x80 | (c & 0x3F));
    else if (c < 0x10000)
      r += char(0xE0 | (c >> 12)), r += char(0x80 | ((c >> 6) & 0x3F)), r += char(0x80 | (c & 0x3F));
    else
      r += char(0xF0 | (c >> 18)), r += char(0x80 | ((c >> 12) & 0x3F)), r += char(0x80 | ((c >> 6) & 0x3F)),
          r += char(0x80 | (c & 0x3F));
  }
  return r;
}

// The escaping of Tools/xml_events.py.
inline std::string Esc(const std::u16string& S) {
  static const char* kHex = "0123456789ABCDEF";
  std::string r;
  for (char16_t c : S) {
    if (c == u'\\') r += "\\\\";
    else if (c == u'\r') r += "\\r";
    else if (c == u'\n') r += "\\n";
    else if (c == u'\t') r += "\\t";
    else if (c < 0x20 || c > 0x7E) {
      r += "\\u";
      for (int s = 12; s >= 0; s -= 4) r += kHex[(c >> s) & 15];
    } else
      r += char(c);
  }
  return r;
}

// Prints the event stream in the form of Tools/xml_events.py; records
// declarations, comments and warnings on the side.
class TEventPrinter : public TXpgReadXML {
 public:
  TEventPrinter() {
    SetWarningEvent([this](const std::u16string& S) { Warnings.push_back(U8(S)); });
  }
  void BeginTag() override {
    Out += "S " + U8(QName()) + "\n";
    for (int32_t i = 0; i < FAttrList.Count(); ++i)
      Out += "A " + Esc(FAttrList.GetAttributes(i)) + "=" + Esc(FAttrList.GetValues(i)) + "\n";
    if (!IsEmptyElement()) PrintText();
  }
  void EndTag() override {
    Out += "E " + U8(QName()) + "\n";
    // Text after the document element is no content.
    if (HasTextAfterEnd() && Depth() > 1) PrintText();
  }
  void Declaration() override {
    TXpgReadXML::Declaration();
    Declarations.push_back(U8(Tag()));
  }
  void Comment() override { Comments.push_back(U8(CommentText())); }

  std::string Out;
  std::vector<std::string> Warnings, Declarations, Comments;

 private:
  void PrintText() {
    const std::u16string t = Text();
    if (!t.empty()) Out += "T " + Esc(t) + "\n";
  }
};

inline int64_t LoadBytes(TXpgReadXML& R, const std::string& ABytes, bool AHtml = false) {
  TReadOnlyMemoryStream s(ABytes.data(), int64_t(ABytes.size()));
  return AHtml ? R.LoadFromStreamHtml(s) : R.LoadFromStream(s);
}

// Events of an XML text (throws what the tokenizer throws).
inline std::string Events(const std::string& AXml) {
  TEventPrinter p;
  LoadBytes(p, AXml);
  return p.Out;
}

// The message of the QELException F throws ("" when none).
template <typename F>
std::string ErrorOf(F&& AFunc) {
  try {
    AFunc();
  } catch (const QELException& e) {
    return e.what();
  }
  return "";
}

}  // namespace xmltest
