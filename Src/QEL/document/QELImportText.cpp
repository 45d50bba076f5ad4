#include "QEL/document/QELImportText.h"

#include "Platform/CodePage.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"

namespace {

// The last line carries no paragraph mark; every other one does. Without
// a byte-order mark the text is UTF-8 when its bytes are well-formed UTF-8
// (the system's own code page here), else Windows-1252.
void AppendLines(TStream& AStream, TQELLogParas* AParas)
{
  const int noMarkCodePage = AStream.RemainingIsValidUtf8() ? CP_UTF8 : CP_ACP;
  TStringList lines;
  lines.LoadFromStream(AStream, noMarkCodePage);
  const int32_t n = lines.Count();
  for (int32_t i = 0; i < n; ++i) {
    TQELLogPara* para = AParas->AppendPara();
    para->AppendTextWithTabs(lines.GetStrings(i));
    para->FPilcrow = i < n - 1;
  }
}

}  // namespace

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
  AppendLines(AStream, body);
  body->Validate();
  if (TQELLogPara* first = body->_FirstPara()) FDoc->GetCaretPos()->Assign(first);
}

void TQELImportText::LoadFromStream(TStream& AStream, TQELLogParas* AParas, bool /*AAppend*/)
{
  if (!AParas) throw QELException(u"No paragraph container to import into");
  AppendLines(AStream, AParas);
}

std::string QELTextFileBytes(const TQELLogDocument& ADoc)
{
  return "\xEF\xBB\xBF" + U8(ADoc.GetFileText());
}
