#include "QEL/document/QELImportText.h"

#include "Platform/CodePage.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELErrors.h"

#include <algorithm>

namespace {

// How a text without byte-order mark is read: UTF-8 when its bytes are
// UTF-8 but for a few bad sequences (ABad of them, each read as one
// U+FFFD) — no more than the well-formed characters beyond ASCII, so that
// a stray byte or a cut-off last character do not make a UTF-8 text
// Windows-1252 — else Windows-1252.
int TextCodePage(TStream& AStream, size_t& ABad)
{
  ABad = 0;
  {
    // UTF-16 without a mark is told by its NUL bytes (which UTF-8 allows).
    const int64_t pos = AStream.GetPosition();
    std::string head(4096, '\0');
    head.resize(size_t(std::max<int64_t>(0, AStream.Read(head.data(), int64_t(head.size())))));
    AStream.SetPosition(pos);
    const bool mark = head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF");
    if (!mark)
      if (const int order = QELTextUtf16Order(head)) return order;
  }
  if (AStream.RemainingIsValidUtf8()) return CP_UTF8;
  const int64_t pos = AStream.GetPosition();
  const std::string bytes = AStream.ReadRemaining();
  AStream.SetPosition(pos);
  const bool bom = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
                   bytes.starts_with("\xFE\xFF");
  if (bom) return CP_UTF8;  // the mark decides (the code page is not used)
  const std::u16string text = U16(bytes);
  size_t replaced = 0, wide = 0, kept = 0;
  for (const char16_t c : text) {
    if (c == u'\uFFFD') ++replaced;
    else if (c >= 0x80 && (c < 0xDC00 || c > 0xDFFF)) ++wide;  // a pair counts once
  }
  for (size_t at = bytes.find("\xEF\xBF\xBD"); at != std::string::npos; at = bytes.find("\xEF\xBF\xBD", at + 3)) ++kept;
  const size_t bad = replaced - std::min(replaced, kept);
  wide += replaced - bad;
  if (wide == 0 || bad > wide) return CP_ACP;
  ABad = bad;
  return CP_UTF8;
}

// The last line carries no paragraph mark; every other one does. Answers
// the count of bad UTF-8 sequences replaced.
size_t AppendLines(TStream& AStream, TQELLogParas* AParas)
{
  size_t bad = 0;
  const int noMarkCodePage = TextCodePage(AStream, bad);
  TStringList lines;
  lines.LoadFromStream(AStream, noMarkCodePage);
  const int32_t n = lines.Count();
  for (int32_t i = 0; i < n; ++i) {
    TQELLogPara* para = AParas->AppendPara();
    para->AppendTextWithTabs(lines.GetStrings(i));
    para->FPilcrow = i < n - 1;
  }
  return bad;
}

// Says in ADoc's error collector how many bad UTF-8 sequences were
// replaced.
void WarnBadUtf8(const TQELLogDocEditor* ADoc, size_t ABad)
{
  if (ABad == 0 || !ADoc) return;
  if (TQELErrorManager* errors = ADoc->GetErrors())
    errors->Warning(u"The text is UTF-8 but for " + IntToStr(int64_t(ABad)) +
                        (ABad == 1 ? u" bad byte sequence, read" : u" bad byte sequences, each read") +
                        u" as the replacement character U+FFFD",
                    QELTextWarnBadUtf8);
}

}  // namespace

int QELTextUtf16Order(std::string_view ABytes)
{
  const size_t n = std::min<size_t>(ABytes.size(), 4096) & ~size_t(1);
  size_t first = 0, second = 0;
  for (size_t i = 0; i < n; i += 2) {
    const bool a = ABytes[i] == 0, b = ABytes[i + 1] == 0;
    if (a && b) return 0;  // U+0000 is no text
    first += a;
    second += b;
  }
  // One NUL in twenty bytes at least (what makes bytes binary otherwise),
  // nearly all of them on one side.
  const size_t pairs = n / 2;
  if (second >= 2 && second * 10 >= pairs && first * 8 <= second) return CP_UTF16LE;
  if (first >= 2 && first * 10 >= pairs && second * 8 <= first) return CP_UTF16BE;
  return 0;
}

void TQELImportText::LoadFromFile(const std::u16string& AFilename)
{
  TFileStream fs(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(fs, false);
}

void TQELImportText::LoadFromFile(const std::u16string& AFilename, TQELLogParas* AParas)
{
  TFileStream fs(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(fs, AParas, false);
}

void TQELImportText::LoadFromStream(TStream& AStream, bool AAppend)
{
  if (!FDoc) throw QELException(u"No document to import into");
  if (!AAppend) FDoc->Clear();
  TQELLogParas* body = FDoc->GetLogParas();
  WarnBadUtf8(FDoc, AppendLines(AStream, body));
  body->Validate();
  if (TQELLogPara* first = body->_FirstPara()) FDoc->GetCaretPos()->Assign(first);
}

void TQELImportText::LoadFromStream(TStream& AStream, TQELLogParas* AParas, bool /*AAppend*/)
{
  if (!AParas) throw QELException(u"No paragraph container to import into");
  WarnBadUtf8(FDoc, AppendLines(AStream, AParas));
}

std::string QELTextFileBytes(const TQELLogDocument& ADoc)
{
  std::string bytes = "\xEF\xBB\xBF";
  ADoc.GetLogParas()->AppendFileTextUtf8(bytes);
  return bytes;
}
