/*
 * Turns a paper name into millimetres through a fixed table and picks the system's paper with it.
 * The choice tries the environment value, then the file, then settles on 210 x 297; a source that
 * is empty or names no known paper passes the turn to the next. Both sources end in the same
 * lookup by name.
 */
#include "Platform/Linux/Paper_Linux.h"

#include <cstdint>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"

namespace {

// Name has to be lower case, since the lookup lowercases only the text it is given.
struct TPaperName {
  const char16_t* Name;
  double Width, Height;  // millimetres
};

// The paper names of libpaper's table that matter for documents.
constexpr TPaperName kPapers[] = {
    {u"a3", 297, 420},          {u"a4", 210, 297},        {u"a5", 148, 210},          {u"a6", 105, 148},
    {u"b4", 250, 353},          {u"b5", 176, 250},        {u"c5", 162, 229},          {u"dl", 110, 220},
    {u"letter", 215.9, 279.4},  {u"legal", 215.9, 355.6}, {u"executive", 184.15, 266.7},
    {u"statement", 139.7, 215.9}, {u"tabloid", 279.4, 431.8}, {u"11x17", 279.4, 431.8},
    {u"ledger", 431.8, 279.4},  {u"halfletter", 139.7, 215.9}, {u"folio", 210, 330},
};

// Only the first meaningful line counts: a file with foo above a4 answers false. A failed read
// answers false too, so the caller can fall back.
bool PaperFromFile(const std::u16string& AFile, double& AWidthMM, double& AHeightMM)
{
  std::string bytes;
  try {
    // A system file of one name: anything larger is not a papersize file.
    bytes = ReadFileBytes(AFile, 64 * 1024);
  } catch (const QELException&) {
    return false;
  }
  // The first line that is neither empty nor a comment names the paper.
  TStringList lines;
  lines.SetText(U16(bytes));
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const std::u16string line = Trim(lines[i]);
    if (line.empty() || line[0] == u'#') continue;
    return QELLinuxPaperSizeByName(line, AWidthMM, AHeightMM);
  }
  return false;
}

}  // namespace

// The sizes are written only on a match: Letter gives 215.9 and 279.4, an unknown name leaves both
// as they were.
bool QELLinuxPaperSizeByName(std::u16string_view AName, double& AWidthMM, double& AHeightMM)
{
  const std::u16string name = LowerCase(Trim(AName));
  for (const TPaperName& p : kPapers) {
    if (name == p.Name) {
      AWidthMM = p.Width;
      AHeightMM = p.Height;
      return true;
    }
  }
  return false;
}

void QELLinuxSystemPaperSize(const std::u16string& APaperEnv, const std::u16string& APaperFile, double& AWidthMM,
                             double& AHeightMM)
{
  if (!APaperEnv.empty() && QELLinuxPaperSizeByName(APaperEnv, AWidthMM, AHeightMM)) return;
  if (!APaperFile.empty() && PaperFromFile(APaperFile, AWidthMM, AHeightMM)) return;
  AWidthMM = 210;
  AHeightMM = 297;
}
