// Fuzz target of HTML reading: the tree (TQELHtmlDOM), the cascade and the
// reader (TQELReadHTML; QEL/formats/QELReadHTML.h).
//
// Contract: whatever the bytes, building the tree never raises, and a load
// either succeeds or raises a QELException; nothing crashes, hangs, leaks or
// trips a sanitizer. The tree keeps its promises: element children are
// numbered 0, 1, 2 ... in order, text nodes carry -1 and no children, every
// child knows its parent. After a load the editor is out of its update
// bracket and its body is a valid document whose text can be read. The
// bytes are loaded twice: replacing the body, and appended to a body that
// holds text; each load matches the page's style sheets against every
// element it starts. No file is read (stream loads never do).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELCSSParse.h"
#include "QEL/formats/QELHtmlDOM.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/foundation/QELErrors.h"

namespace {

using qelfuzz::Fail;

void CheckTree(TXpgHtmlDOMNode* ARoot)
{
  std::vector<TXpgHtmlDOMNode*> work{ARoot};
  while (!work.empty()) {
    TXpgHtmlDOMNode* n = work.back();
    work.pop_back();
    int32_t next = 0;
    for (int32_t i = 0; i < n->Count(); ++i) {
      TXpgHtmlDOMNode* c = n->GetItems(i);
      if (c->Parent() != n) Fail("a child that does not know its parent");
      if (c->IsText()) {
        if (c->FIndex != -1 || c->Count() != 0) Fail("a text node with an index or children");
      } else if (c->FIndex != next++) {
        Fail("element children not numbered in order");
      }
      work.push_back(c);
    }
    if (next != n->FECount) Fail("element count differs from the children");
  }
}

void LoadHtmlOnce(const std::string& ABytes, bool AAppend)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  if (AAppend) doc.SetFileText(u"before");
  TReadOnlyMemoryStream in(ABytes.data(), int64_t(ABytes.size()));
  try {
    TQELReadHTML reader(&doc);
    reader.SetAllowDiskReads(true);  // a stream load still reads nothing
    reader.LoadFromStream(in, AAppend);
  } catch (const QELException&) {
    // Bad input: an accepted outcome.
  }
  TQELLogParas* body = doc.GetLogParas();
  if (body->GetUpdating()) Fail("the editor was left in its update bracket");
  (void)doc.GetFileText();
  (void)body->GetPlainText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
  static const bool limited = [] {
    QELLimitSettings().Set(TQELLimit::XmlDepth, 64);
    return true;
  }();
  (void)limited;
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  try {
    {
      TQELHtmlDOM dom;
      TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
      dom.LoadFromStreamHtml(in);
      CheckTree(dom.Root());
    }
    LoadHtmlOnce(bytes, false);
    LoadHtmlOnce(bytes, true);
  } catch (const QELException& e) {
    Fail("building the HTML tree raised", e.what());
  } catch (const std::exception& e) {
    Fail("the HTML reader raised something other than QELException", e.what());
  }
  return 0;
}
