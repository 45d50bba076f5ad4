// Fuzz target of the XML tokenizer (TXpgReadXML, QEL/xml/xpgQELPXML.h).
//
// Contract: whatever the bytes, the tokenizer never does anything worse
// than throwing QELException: no crash, no hang, no unbounded allocation,
// no leak, no sanitizer report. A QELException is the expected outcome for
// bad input; any other exception type escaping is a finding, and so is a
// broken promise checked below.
//
// Every input is tokenized with several option sets, pulling every event
// and asking every accessor a callback may use:
//   1. XML with the defaults (entities and UTF-8 decoded, default depth
//      cap). The start tags read are then written with TXpgWriteXML and
//      read again: names, attribute values and texts must come back as
//      written (after the characters the writer promises to drop or
//      replace, and with a repeated attribute name written once).
//   2. XML with raw text (no entity or UTF-8 decoding), a depth cap of 4
//      (elements beyond it are skipped) and prefixes cleared in callbacks.
//   3. HTML mode (unquoted values, boolean attributes, raw line breaks),
//      tag names lower-cased in place.
//   4. XML aborted after a few events, then Clear and a second load of the
//      same bytes on the same reader object.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/xml/xpgQELPXML.h"
#include "QEL/xml/xpgQELPXMLUtils.h"

namespace {

using qelfuzz::Fail;
using qelfuzz::Printable;

// One start tag as read: qualified name, attributes and the text after it.
struct TTagRecord {
  std::u16string Name;
  std::vector<std::pair<std::u16string, std::u16string>> Attributes;
  std::u16string Text;
};

bool IsSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDFFF; }

bool HasReplacementOrSurrogate(const std::u16string& S) {
  for (char16_t c : S)
    if (c == 0xFFFD || IsSurrogate(c)) return true;
  return false;
}

// A name the writer can take as given: ASCII letters, digits, "_", "-",
// "." (not first) and at most one ":" between two non-empty halves.
bool IsPlainName(const std::u16string& S) {
  if (S.empty()) return false;
  int colons = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    const char16_t c = S[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    const bool more = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    if (c == u':') {
      if (++colons > 1 || i == 0 || i + 1 == S.size()) return false;
      continue;
    }
    if (!letter && !(more && i > 0 && S[i - 1] != u':')) return false;
  }
  return true;
}

// What TXpgWriteXML promises to write for a text or value: C0 controls
// other than TAB/LF/CR and U+FFFE/U+FFFF dropped, a lone surrogate as
// U+FFFD.
std::u16string AsWritten(const std::u16string& S) {
  std::u16string r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    const char16_t c = S[i];
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') continue;
    if (c == 0xFFFE || c == 0xFFFF) continue;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      r += c;
      r += S[++i];
      continue;
    }
    r += IsSurrogate(c) ? char16_t(0xFFFD) : c;
  }
  return r;
}

// A reader that pulls everything a consumer may ask for in each event.
class TFuzzReader : public TXpgReadXML {
 public:
  // Option set 1 records the start tags for the writer round trip.
  bool FRecord = false;
  // Option set 2: prefixes cleared in BeginTag.
  bool FClearPrefixes = false;
  // Option set 3: tag names lower-cased in place.
  bool FLowercase = false;
  // Option set 4: Abort after this many events (0: never).
  int32_t FAbortAfter = 0;

  std::vector<TTagRecord> FTags;
  bool FRecordable = true;  // every name recorded can be written as given
  int32_t FEvents = 0;

  void BeginTag() override {
    Event();
    if (FLowercase) MakeLowercase(FTag);
    if (FClearPrefixes) {
      ClearNamespace();
      FAttrList.ClearNamespace();
    }
    const std::u16string tag = Tag();
    const std::u16string qname = QName();
    const std::u16string prefix = Namespace();
    CheckNames(tag, qname);
    (void)QNameHashA();
    (void)QNameHashB();
    (void)NameHashA(prefix + u":");
    (void)IsEmptyElement();
    (void)Depth();
    TTagRecord rec;
    rec.Name = qname;
    for (int32_t i = 0; i < FAttrList.Count(); ++i) {
      const std::u16string& name = FAttrList.GetAttributes(i);
      const std::u16string& value = FAttrList.GetValues(i);
      (void)FAttrList.GetHashA(i);
      (void)FAttrList.GetHashB(i);
      if (!FAttrList.NameIs(i, name)) Fail("attribute list: NameIs(i, GetAttributes(i)) is false", Printable(name));
      (void)FAttrList.AsXmlText2(i);
      (void)FindAttribute(name);
      if (FRecord) {
        if (!IsPlainName(name)) FRecordable = false;
        rec.Attributes.emplace_back(name, value);
      }
    }
    if (FAttrList.Count() > 0) {
      const std::u16string first = FAttrList.GetAttributes(0);
      std::u16string v;
      (void)FAttrList.Find(first, v);
      (void)FAttrList.AsIntegerDef(first, -1);
      (void)FAttrList.AsBoolDef(first, false);
      (void)FAttrList.AsEnumDef(first, {u"true", u"false", u"auto"}, -1);
      (void)FAttrList.AsXmlText();
    }
    if (!IsEmptyElement()) rec.Text = Text();
    if (FRecord) {
      if (!IsPlainName(qname)) FRecordable = false;
      FTags.push_back(std::move(rec));
    }
  }

  void EndTag() override {
    Event();
    const std::u16string tag = Tag();
    CheckNames(tag, QName());
    if (HasTextAfterEnd()) (void)Text();
    (void)Depth();
  }

  void Declaration() override {
    Event();
    (void)Tag();
    for (int32_t i = 0; i < FAttrList.Count(); ++i) {
      (void)FAttrList.GetAttributes(i);
      (void)FAttrList.GetValues(i);
    }
    TXpgReadXML::Declaration();  // the encoding check may raise
  }

  void Comment() override {
    Event();
    (void)CommentText();
  }

 private:
  void Event() {
    (void)Row();
    ++FEvents;
    if (FAbortAfter > 0 && FEvents >= FAbortAfter) Abort();
  }

  // The comparisons must agree with the names handed out, whenever the
  // name's bytes were valid UTF-8 (otherwise Tag() holds U+FFFD).
  void CheckNames(const std::u16string& ATag, const std::u16string& AQName) const {
    if (HasReplacementOrSurrogate(AQName)) return;
    if (!CmpTag(ATag)) Fail("CmpTag(Tag()) is false", Printable(ATag));
    if (!CmpQName(AQName)) Fail("CmpQName(QName()) is false", Printable(AQName));
  }
};

// Loads the bytes; a QELException is the expected outcome for bad input.
// Returns false when the load raised.
bool Load(TXpgReadXML& AReader, const uint8_t* AData, size_t ASize, bool AHtml) {
  TReadOnlyMemoryStream s(AData, int64_t(ASize));
  try {
    if (AHtml) AReader.LoadFromStreamHtml(s);
    else AReader.LoadFromStream(s);
    return true;
  } catch (const QELException&) {
    return false;
  }
}

// Writes the recorded start tags flat under one root element and reads them
// back: every name, value and text must survive.
void CheckWriterRoundTrip(const std::vector<TTagRecord>& ATags) {
  TMemoryStream ms;
  {
    TXpgWriteXML w;
    w.SaveToStream(ms);
    w.BeginTag(u"fuzzroot");
    for (const TTagRecord& t : ATags) {
      for (const auto& [name, value] : t.Attributes) w.AddAttribute(name, value);
      w.SimpleTextTag(t.Name, t.Text);
    }
    w.EndTag();
  }
  const std::string written = ms.AsString();
  TFuzzReader again;
  again.FRecord = true;
  // The tags are written flat: a prefix declared on an ancestor is not.
  again.SetCheckNamespaces(false);
  TReadOnlyMemoryStream in(written.data(), int64_t(written.size()));
  try {
    again.LoadFromStream(in);
  } catch (const QELException& e) {
    Fail("what TXpgWriteXML wrote does not read back", e.what());
  }
  if (again.FTags.size() != ATags.size() + 1)
    Fail("written start tags read back in another number",
         std::to_string(ATags.size()) + " written, " + std::to_string(again.FTags.size()) + " read with the root");
  for (size_t i = 0; i < ATags.size(); ++i) {
    const TTagRecord& a = ATags[i];
    const TTagRecord& b = again.FTags[i + 1];
    if (a.Name != b.Name) Fail("element name changed by writing", Printable(a.Name) + " -> " + Printable(b.Name));
    if (AsWritten(a.Text) != b.Text)
      Fail("element text changed by writing", Printable(a.Name) + ": \"" + Printable(a.Text) + "\" -> \"" +
                                                 Printable(b.Text) + "\"");
    // The writer writes a name once per tag (the first value).
    std::vector<std::pair<std::u16string, std::u16string>> expected;
    std::set<std::u16string> names;
    for (const auto& attr : a.Attributes)
      if (names.insert(attr.first).second) expected.push_back(attr);
    if (expected.size() != b.Attributes.size()) Fail("attribute count changed by writing", Printable(a.Name));
    for (size_t k = 0; k < expected.size(); ++k) {
      if (expected[k].first != b.Attributes[k].first)
        Fail("attribute name changed by writing", Printable(expected[k].first));
      if (AsWritten(expected[k].second) != b.Attributes[k].second)
        Fail("attribute value changed by writing", Printable(expected[k].first) + ": \"" +
                                                       Printable(expected[k].second) + "\" -> \"" +
                                                       Printable(b.Attributes[k].second) + "\"");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // 1. Defaults, with the writer round trip of what was read.
  {
    TFuzzReader r;
    r.FRecord = true;
    int32_t warnings = 0;
    r.SetWarningEvent([&warnings](const std::u16string& S) {
      if (S.rfind(u"Row ", 0) != 0) Fail("warning without its row prefix", Printable(S));
      ++warnings;
    });
    Load(r, Data, Size, false);
    if (warnings != r.WarningCount()) Fail("WarningCount differs from the warnings delivered");
    if (r.FRecordable) CheckWriterRoundTrip(r.FTags);
  }
  // 2. Raw text, a small depth cap, prefixes cleared.
  {
    TFuzzReader r;
    r.FDecodeEnteties = false;
    r.FDecodeUTF8 = false;
    r.FClearPrefixes = true;
    r.SetMaxDepth(4);
    Load(r, Data, Size, false);
  }
  // 3. HTML mode.
  {
    TFuzzReader r;
    r.FHtmlRawMode = true;
    r.FLowercase = true;
    r.SetWarningEvent([](const std::u16string&) {});
    Load(r, Data, Size, true);
  }
  // 4. Aborted after a few events, then the same reader once more.
  {
    TFuzzReader r;
    r.FAbortAfter = int32_t(Size % 7) + 1;
    Load(r, Data, Size, false);
    if (r.Aborted()) {
      const int32_t events = r.FEvents;
      if (Load(r, Data, Size, false) && r.FEvents != events) Fail("an aborted reader loaded again before Clear");
      r.Clear();
      r.FAbortAfter = 0;
      Load(r, Data, Size, false);
    }
  }
  return 0;
}
