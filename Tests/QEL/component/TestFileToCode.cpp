// The document-as-code generator: golden lines for the shapes of output the
// generator promises, escaping of every literal, picture files, and Free
// Pascal as the judge that the generated unit compiles and that a literal
// spells its text.
#include "QEL/component/QELFileToCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Files.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELStyles.h"
#include "TestSupport.h"

namespace {

// Each test gets a fresh main document and reads the generator's output as single lines, since one
// list item may hold several lines.
class FileToCodeFixture : public ::testing::Test {
 protected:
  // Declared before Doc because the editor is given its address: members are destroyed in reverse
  // order, so the editor goes first.
  TQELErrorManager Errors;
  std::unique_ptr<TQELLogDocEditor> Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);

  // The generated items, each split at its line breaks.
  std::vector<std::u16string> Generate(TQELFileToCode& AGen)
  {
    TStringList list;
    AGen.Execute(&list);
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
      std::u16string item = list.GetStrings(i);
      size_t start = 0;
      // Cuts the item at each CR LF and skips both characters. "ab\r\ncd" has its break at 2,
      // gives "ab", goes on at 4 and gives "cd". An item without a break gives one line, an empty
      // item one empty line, and a break at the very end an empty last line.
      for (;;) {
        const size_t br = item.find(u"\r\n", start);
        out.push_back(item.substr(start, br == std::u16string::npos ? std::u16string::npos : br - start));
        if (br == std::u16string::npos) break;
        start = br + 2;
      }
    }
    return out;
  }
  std::vector<std::u16string> Generate()
  {
    // A new generator for each call, so settings that a test changes on its own generator do not
    // carry over to this form.
    TQELFileToCode gen(Doc.get());
    return Generate(gen);
  }
};

// Compares whole lines, so the two leading blanks and the closing semicolon belong to what is
// expected.
bool FtcHas(const std::vector<std::u16string>& ALines, const std::u16string& ALine)
{
  return std::find(ALines.begin(), ALines.end(), ALine) != ALines.end();
}

// The first equal line's index, or -1. Tests that look at neighbouring lines assert a lower bound
// first, because -1 cast to size_t would become a huge index.
int FtcIndex(const std::vector<std::u16string>& ALines, const std::u16string& ALine)
{
  const auto it = std::find(ALines.begin(), ALines.end(), ALine);
  return it == ALines.end() ? -1 : int(it - ALines.begin());
}

// Only for failure messages: the whole generated text in UTF-8, one line each.
std::string FtcJoin(const std::vector<std::u16string>& ALines)
{
  std::string out;
  for (const auto& l : ALines) out += U8(l) + "\n";
  return out;
}

TEST_F(FileToCodeFixture, EmptyDocumentGivesTheBareUnitAfterExistingLines)
{
  TQELFileToCode gen(Doc.get());
  TStringList list;
  list.Add(u"// kept");
  gen.Execute(&list);
  // The list starts with one line of its own, which must stay in front: Execute appends and does
  // not clear.
  const std::vector<std::u16string> expected = {
      u"// kept",
      u"unit FileToCodeDoc;",
      u"",
      u"interface",
      u"",
      u"uses Classes, SysUtils,",
      u"     QELDefs, QELUtils, QELDocProps, QELCharRun, QELLogParas, QELLogEditor, QELFields,",
      u"     QELGraphicTypes, QELGraphics;",
      u"",
      u"procedure FTCCreateDocument(ADoc: TQELLogDocEditor);",
      u"",
      u"implementation",
      u"",
      u"procedure AddStyles(ADoc: TQELLogDocEditor);",
      u"var",
      u"  Style: TQELStyle;",
      u"begin",
      u"end;",
      u"",
      u"procedure FTCCreateDocument(ADoc: TQELLogDocEditor);",
      u"var",
      u"  Para: TQELLogPara;",
      u"begin",
      u"  AddStyles(ADoc);",
      u"  // Main document",
      u"  ADoc.Clear;",
      u"end;",
      u"",
      u"end.",
  };
  EXPECT_EQ(qeltest::StringsOf(list), expected);
  // A second run appends the same unit again.
  gen.Execute(&list);
  // The 29 expected lines are the kept one and 28 of the unit, so two runs give 1 + 2 * 28 = 57 =
  // 29 * 2 - 1. Items are counted here, not split lines, so each line of this unit is an item of
  // its own.
  EXPECT_EQ(list.Count(), int32_t(expected.size() * 2 - 1));
}

TEST(FileToCodeWriters, LiteralsAreEscapedAscii)
{
  struct TLitCase {
    std::u16string Text;
    std::u16string Literal;
  };
  // A quote is doubled inside the quotes; control and non-ASCII characters stand outside them as
  // decimal UTF-16 codes. A character beyond U+FFFF takes two: U+1F600 is the surrogate pair D83D
  // DE00, written #55357#56832.
  const TLitCase cases[] = {
      {u"", u"''"},
      {u"plain", u"'plain'"},
      {u"O'Neil", u"'O''Neil'"},
      {u"'", u"''''"},
      {u"a\tb", u"'a'#9'b'"},
      {u"\u00e9t\u00e9", u"#233't'#233"},
      {u"\u4e2d\U0001F600", u"#20013#55357#56832"},
      {u"x\r\ny", u"'x'#13#10'y'"},
  };
  for (const TLitCase& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    // Both writers must agree on these texts, so either spelling can stand in a generated
    // statement.
    EXPECT_EQ(TQELFileToCode::WText(c.Text), c.Literal);
    EXPECT_EQ(TQELFileToCode::Lit(c.Text), c.Literal);
  }
  // Comment texts and descriptions spell line ends in hexadecimal.
  EXPECT_EQ(TQELFileToCode::MakeCRString(u"a\nb\r"), u"'a'#$A'b'#$D");

  // 600 characters: pieces of 255, 255 and 90 joined by " +", a line break
  // and two blanks.
  const std::u16string text(600, u'x');
  const std::u16string lit = TQELFileToCode::WText(text);
  // The joint itself contains a CR LF, so a statement with a long literal covers several lines of
  // the unit.
  const std::u16string joint = u" +\r\n  ";
  const std::u16string p255 = u"'" + std::u16string(255, u'x') + u"'";
  EXPECT_EQ(lit, p255 + joint + p255 + joint + u"'" + std::u16string(90, u'x') + u"'");
}

TEST(FileToCodeWriters, SymbolsAndByteArrays)
{
  struct TSymCase {
    std::u16string In;
    std::u16string Out;
  };
  // Each character that is not an ASCII letter, digit or underscore turns into one underscore. A
  // digit in first place is replaced too, not prefixed: "1st" gives "_st", not "_1st".
  const TSymCase cases[] = {{u"my pic.png", u"my_pic_png"},
                            {u"1st", u"_st"},
                            {u"a\u00e9b", u"a_b"},
                            {u"media/image1.jpeg", u"media_image1_jpeg"},
                            {u"_x9", u"_x9"}};
  for (const TSymCase& c : cases) {
    // MakeSymbolname changes its argument in place, so it works on a copy and the case stays
    // intact for the message.
    std::u16string s = c.In;
    TQELFileToCode::MakeSymbolname(s);
    EXPECT_EQ(s, c.Out);
  }
  std::u16string empty;
  TQELFileToCode::MakeSymbolname(empty);
  // An empty name gets "Name_" and a number that the test does not pin down. More than five
  // characters means at least one digit, and it keeps the substr and the begin() + 5 below in
  // range.
  ASSERT_GT(empty.size(), 5u);
  EXPECT_EQ(empty.substr(0, 5), u"Name_");
  EXPECT_TRUE(std::all_of(empty.begin() + 5, empty.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }));

  // 64 bytes: two rows of 32, no comma after the last byte, ");" right
  // after it.
  std::string bytes;
  // The values run from 0 to 63 * 4 = 252 ($FC). From i = 32 on they are 128 or more, negative
  // where char is signed, so the later rows also show that bytes are written as unsigned. Byte 31
  // is 124, the $7C that must end the first row.
  for (int i = 0; i < 64; ++i) bytes.push_back(char(i * 4));
  const std::u16string item = TQELFileToCode::ByteArrayConst(u"my pic.png", bytes);
  const std::u16string head = u"const Data_my_pic_png: array[0..63] of byte = (\r\n";
  // Fatal on purpose: the offsets into the body below mean nothing if the head differs. The upper
  // bound in the head is the byte count less one, 63.
  ASSERT_EQ(item.substr(0, head.size()), head);
  const std::u16string body = item.substr(head.size());
  const size_t br = body.find(u"\r\n");
  ASSERT_NE(br, std::u16string::npos);
  EXPECT_EQ(body.substr(0, 8), u"$00,$04,");
  // Each byte is written with one "$", so counting them up to the break counts the bytes of the
  // first row.
  EXPECT_EQ(std::count(body.begin(), body.begin() + std::ptrdiff_t(br), u'$'), 32);
  EXPECT_EQ(body.substr(br - 4, 4), u"$7C,");
  EXPECT_EQ(body.substr(body.size() - 5), u"$FC);");
  // The search starts behind the first break; finding no other means exactly two rows.
  EXPECT_EQ(body.find(u"\r\n", br + 2), std::u16string::npos);
}

TEST_F(FileToCodeFixture, RunsWriteFormattingOnlyWhenItChanges)
{
  TQELLogPara* para = Doc->GetLogParas()->AppendPara();
  TQELCHPX bold(Doc->GetMasterCHP());
  bold.SetBold(true);
  // Two separate runs with equal formatting: the second must come out as its own call, but without
  // CHPX.
  para->AppendTextUncond(&bold, u"a");
  para->AppendTextUncond(&bold, u"b");
  TQELCHPX big(Doc->GetMasterCHP());
  big.SetSize(12.5);
  para->AppendTextUncond(&big, u"c");
  const auto lines = Generate();
  const int first = FtcIndex(lines, u"  Para.AppendPlainText(CHPX,'a');");
  // Catches both a missing line (-1) and one too near the top for the two lines read before it.
  ASSERT_GE(first, 2) << FtcJoin(lines);
  EXPECT_EQ(lines[size_t(first) - 2], u"  CHPX.Clear;");
  EXPECT_EQ(lines[size_t(first) - 1], u"  CHPX.Bold := True;");
  EXPECT_EQ(lines[size_t(first) + 1], u"  Para.AppendPlainText('b');");
  EXPECT_EQ(lines[size_t(first) + 2], u"  CHPX.Clear;");
  EXPECT_EQ(lines[size_t(first) + 3], u"  CHPX.Size := 12.50;");
  // One Clear for the bold text and one for the large text; a third would mean that "b" had set
  // its formatting again.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), u"  CHPX.Clear;"), 2);
  // The formatting variable is declared, made and freed.
  EXPECT_TRUE(FtcHas(lines, u"  CHPX: TQELCHPX;"));
  EXPECT_TRUE(FtcHas(lines, u"  CHPX := TQELCHPX.Create(ADoc.MasterCHP);"));
  EXPECT_TRUE(FtcHas(lines, u"  CHPX.Free;"));
}

// Formatting goes only with calls that take it, and plain text after
// formatted text says it is plain: the rebuilt text keeps its formatting.
TEST_F(FileToCodeFixture, FormattingFollowsTheTextItBelongsTo)
{
  TQELLogPara* para = Doc->GetLogParas()->AppendPara();
  TQELCHPX bold(Doc->GetMasterCHP());
  bold.SetBold(true);
  para->AppendTextUncond(&bold, u"d");
  para->AppendTab(1);
  // The tab is the last run at this point, so Count() - 1 reaches it. Its size has nowhere to go,
  // because the generated AppendTab call takes no formatting.
  para->GetItems(para->Count() - 1)->AddCHPX()->SetSize(20);
  para->AppendTextUncond(&bold, u"e");
  para->AppendTextUncond(nullptr, u"f");
  const auto lines = Generate();
  const int first = FtcIndex(lines, u"  Para.AppendPlainText(CHPX,'d');");
  ASSERT_GE(first, 2) << FtcJoin(lines);
  // "e" needs no CHPX because the last formatting passed was bold and the tab did not change it.
  // "f" has none of its own, so it must pass a cleared CHPX; a bare call would carry the bold on.
  const std::vector<std::u16string> expected = {u"  Para.AppendTab;", u"  Para.AppendPlainText('e');",
                                                u"  CHPX.Clear;", u"  Para.AppendPlainText(CHPX,'f');"};
  // The four expected lines follow directly after "d", so the list must reach at least that far
  // before it is indexed.
  ASSERT_GE(lines.size(), size_t(first) + 1 + expected.size()) << FtcJoin(lines);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[size_t(first) + 1 + i], expected[i]) << FtcJoin(lines);
  EXPECT_FALSE(FtcHas(lines, u"  CHPX.Size := 20.00;"));
}

TEST_F(FileToCodeFixture, CommentsEscapedAndOffWhenAsked)
{
  TQELLogPara* para = Doc->GetLogParas()->AppendPara(u"text");
  // The comment covers the runs appended between AppendComment and EndComment, here "more".
  TQELComment* comment = AppendComment(para, u"O'Neil", u"line1\nline2 \u00e9");
  para->AppendPlainText(u"more");
  EndComment(para, comment);
  const auto lines = Generate();
  // The comment's lines come back joined by CR LF.
  EXPECT_TRUE(FtcHas(lines, u"  Comment := Para.AppendComment('O''Neil','line1'#$D#$A'line2 '#233);"))
      << FtcJoin(lines);
  EXPECT_TRUE(FtcHas(lines, u"  Para.EndComment(Comment);"));
  EXPECT_TRUE(FtcHas(lines, u"  Comment: TQELComment;"));

  TQELFileToCode quiet(Doc.get());
  quiet.SetComments(false);
  // Looks for "//" anywhere in a line, which works only while the document's own texts contain
  // none.
  for (const auto& l : Generate(quiet)) EXPECT_EQ(l.find(u"//"), std::u16string::npos) << U8(l);
}

TEST_F(FileToCodeFixture, ContainersGiveTheirPrefixes)
{
  TQELTable* table = Doc->GetLogParas()->AddTable(1, 1);
  ASSERT_NE(table, nullptr);
  TQELTableCell* cell = table->GetRows(0)->GetCells(0);
  // The cell gets a table and then a paragraph, so the generator has to return from the inner
  // level to the outer one. The variable names carry the level: Table, Row and Cell outside,
  // Table1, Row1 and Cell1 inside, while Para is shared.
  TQELTable* inner = cell->GetParas()->AddTable(1, 1);
  ASSERT_NE(inner, nullptr);
  cell->GetParas()->AppendPara(u"after inner");
  TQELLogDocEditor* header = Doc->GetHeaders()->AddDefault();
  header->GetLogParas()->AppendPara(u"head");
  const auto lines = Generate();
  EXPECT_TRUE(FtcHas(lines, u"  Table := ADoc.Paras.AddTable;")) << FtcJoin(lines);
  EXPECT_TRUE(FtcHas(lines, u"  Table1 := Cell.Paras.AddTable;"));
  EXPECT_TRUE(FtcHas(lines, u"  Para := Cell1.Paras.AppendPara;"));
  // After the inner table the outer cell carries on under its own name.
  const int innerAt = FtcIndex(lines, u"  Table1 := Cell.Paras.AddTable;");
  // Searches only from the inner table onwards; the line before the hit shows which cell the
  // paragraph was appended to.
  const auto afterInner = std::find(lines.begin() + innerAt, lines.end(), u"  Para.AppendPlainText('after inner');");
  ASSERT_NE(afterInner, lines.end());
  EXPECT_EQ(*(afterInner - 1), u"  Para := Cell.Paras.AppendPara;");
  for (const char16_t* decl : {u"  Table: TQELTable;", u"  Row: TQELTableRow;", u"  Cell: TQELTableCell;",
                               u"  Table1: TQELTable;", u"  Row1: TQELTableRow;", u"  Cell1: TQELTableCell;"})
    EXPECT_TRUE(FtcHas(lines, decl)) << U8(decl);
  const int headerAt = FtcIndex(lines, u"  ADoc.Headers.AddDefault;");
  ASSERT_GT(headerAt, 0);
  EXPECT_EQ(lines[size_t(headerAt) - 1], u"  // Default header");
  EXPECT_EQ(lines[size_t(headerAt) + 2], u"  Para := ADoc.Headers.Default_.Paras.AppendPara;");
}

// A decimal comma everywhere the process could take one from.
struct TFtcCommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST_F(FileToCodeFixture, NumbersKeepTheirFullStopWhateverTheLocale)
{
  TQELLogPara* para = Doc->GetLogParas()->AppendPara(u"x");
  para->AddPAPX()->SetIndentLeft(12.5);
  // The locale owns the facet made with new and deletes it with its last copy. A locale built from
  // a facet has no name, so the C library's locale is not sure to follow it and is set separately
  // below.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new TFtcCommaPunct));
  // Copied into a string because a later setlocale call may overwrite the buffer the pointer
  // refers to.
  const std::string cbefore = std::setlocale(LC_NUMERIC, nullptr);
  // When the system lacks this locale the call returns null and changes nothing; the C++ locale
  // still brings the decimal comma.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // used when the system has it
  const auto lines = Generate();
  // Both locales are put back before the check, so that a failure message and the tests that
  // follow run under the former settings.
  std::setlocale(LC_NUMERIC, cbefore.c_str());
  std::locale::global(before);
  EXPECT_TRUE(FtcHas(lines, u"  PAPX.IndentLeft := 12.50;")) << FtcJoin(lines);
}

TEST_F(FileToCodeFixture, PictureFilesOnlyIntoTheFolderAndNeverOverwritten)
{
  TQELLogPara* para = Doc->GetLogParas()->AppendPara(u"x");
  TQELPicture* pict = Doc->GetPictures()->AddPicture(qeltest::DataPath16("images/sample.png"));
  ASSERT_NE(pict, nullptr);
  // The user name carries folders and a blank. Only its last part may count, turned into a symbol:
  // "my pic.png" becomes my_pic.png.
  pict->FUserName = u"../../evil dir/my pic.png";
  ASSERT_NE(AddPicture(para, pict, true), nullptr);
  const std::string dir = qeltest::TempDir();
  // Occupies the name the generator would choose first, so the picture has to go to my_pic-1.png.
  qeltest::WriteFile(dir + "/my_pic.png", "taken");

  TQELFileToCode gen(Doc.get());
  gen.SetPicturesDir(U16(dir));
  const auto lines = Generate(gen);
  const std::u16string written = U16(dir) + u"/my_pic-1.png";
  EXPECT_TRUE(FtcHas(lines, u"  GrObj := Para.AddPicture(" + TQELFileToCode::Lit(written) + u",True);"))
      << FtcJoin(lines);
  EXPECT_EQ(qeltest::ReadFile(dir + "/my_pic.png"), "taken");
  // The picture must arrive byte for byte, not encoded anew.
  EXPECT_EQ(qeltest::ReadFile(dir + "/my_pic-1.png"), qeltest::ReadFile(qeltest::DataPath("images/sample.png")));
  EXPECT_FALSE(std::filesystem::exists(dir + "/../evil dir"));

  // A folder that does not exist is never created.
  gen.SetPicturesDir(U16(dir + "/missing"));
  TStringList list;
  EXPECT_THROW(gen.Execute(&list), QELException);
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
}

// ---------------------------------------------------------------------------
// Free Pascal as the judge.

std::string FtcStubDir()
{
  // Stub units for the names in the generated uses clause, so that fpc can compile a unit without
  // the real library.
  return qeltest::DataPath("component/stubs");
}

// Compiles the unit text with fpc against the stubs; the compiler's output
// when it fails.
bool FtcCompiles(const std::string& AUnitText, const std::string& AUnitName, std::string& AOutput)
{
  const std::string dir = qeltest::TempDir();
  // Free Pascal finds a unit by its file name, so AUnitName must be the name the generator was
  // given through SetPasUnitName.
  qeltest::WriteFile(dir + "/" + AUnitName + ".pas", AUnitText);
  int rc = 0;
  // -Fu adds the stubs to the unit search path and -FU puts the compiled files into the temporary
  // folder. Warnings appear in the output, but the exit code alone decides.
  AOutput = qeltest::RunCommand("cd '" + dir + "' && fpc -Mobjfpc -Sh -vew -Fu'" + FtcStubDir() + "' -FU'" + dir +
                                    "' " + AUnitName + ".pas 2>&1",
                                &rc);
  return rc == 0;
}

std::string FtcUnitText(TQELFileToCode& AGen)
{
  TStringList list;
  AGen.Execute(&list);
  std::string out;
  // Line breaks inside an item are CR LF already; the same ending after each item keeps the file
  // uniform.
  for (int32_t i = 0; i < list.Count(); ++i) out += U8(list.GetStrings(i)) + "\r\n";
  return out;
}

void FtcRequireFpc()
{
  // ASSERT_TRUE returns from the function it stands in, which therefore has to be void. A missing
  // compiler is a failure, not a skipped test.
  ASSERT_TRUE(qeltest::HaveProgram("fpc")) << "fpc is missing: install the Debian package fp-compiler";
}

TEST(FileToCodeFpc, LiteralPrintsItsTextByteForByte)
{
  FtcRequireFpc();
  const std::u16string text = u"O'Neil \u00e9\t\u4e2d\U0001F600 ''x'' \u20ac end";
  const std::string dir = qeltest::TempDir();
  // cwstring supplies the conversion that Write needs on Unix to turn a UnicodeString into the
  // bytes of the locale's encoding; the comparison below expects UTF-8.
  const std::string program = "program ftclit;\r\nuses cwstring;\r\nvar S: UnicodeString;\r\nbegin\r\n  S := " +
                              U8(TQELFileToCode::WText(text)) + ";\r\n  Write(S);\r\nend.\r\n";
  qeltest::WriteFile(dir + "/ftclit.pas", program);
  int rc = 0;
  // The order of the redirections matters: stderr goes to the captured output first, then only
  // fpc's stdout is dropped. That keeps the compiler's banner out of the text compared with the
  // source. The program runs only after a successful compile.
  const std::string out =
      qeltest::RunCommand("cd '" + dir + "' && fpc -Mobjfpc -Sh -vew ftclit.pas 2>&1 >/dev/null && ./ftclit", &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out, U8(text));
}

TEST_F(FileToCodeFixture, GeneratedUnitCompilesWithHostileNames)
{
  FtcRequireFpc();
  // One text with a quote, an accented letter, a tab, a surrogate pair and a line break, used
  // below for style names, paragraph text, comment author and text, bookmark name, table cell and
  // footnote.
  const std::u16string odd = u"O'Neil \u00e9\t\u4e2d\U0001F600\r\nx";
  TQELParaStyle* ps = Doc->GetStyles()->AddPara(u"Odd'Id\u00e9", odd);
  ps->FPAPX->SetSpaceAfter(6);
  TQELCharStyle* cs = Doc->GetStyles()->AddChar(u"C'har", odd);
  cs->FCHPX->SetFontName(u"Font'\u4e2d");
  TQELLogPara* para = Doc->GetLogParas()->AppendPara(odd);
  para->AppendTab(1);
  TQELComment* c = AppendComment(para, odd, odd);
  para->AppendPlainText(u"commented");
  EndComment(para, c);
  Doc->AppendBookmark(odd, u"marked");
  TQELTable* table = Doc->GetLogParas()->AddTable(2, 2);
  ASSERT_NE(table, nullptr);
  table->GetRows(0)->GetCells(0)->GetParas()->AppendPara(odd);
  TQELLogPara* note = Doc->AppendFootnote();
  if (note) note->AppendPlainText(odd);

  TQELFileToCode gen(Doc.get());
  gen.SetPasUnitName(u"FtcHostile");
  const std::string unit = FtcUnitText(gen);
  // The cast matters where char is signed: a byte such as $E9 would be negative there and pass as
  // less than 128.
  EXPECT_TRUE(std::all_of(unit.begin(), unit.end(), [](char ch) { return (unsigned char)ch < 128; }));
  std::string out;
  EXPECT_TRUE(FtcCompiles(unit, "FtcHostile", out)) << out << "\n" << unit;
}

TEST(FileToCodeFpc, CorpusDocumentsBecomeCompilableUnits)
{
  FtcRequireFpc();
  const char* const files[] = {"d2p-google_docs.docx",       "msoc-example.docx",
                               "oxpt-HC031-Complicated-Document.docx", "poi-VariousPictures.docx",
                               "docx4j-tables.docx",        "oxpt-WC051-Table-in-Text-Box.docx",
                               "pydocx-comments-rich-para.docx", "docx4j-odd_even_different_first_page.docx"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    TVerso verso(nullptr);
    verso.LoadFromFile(qeltest::DataPath16(std::string("corpus-extra/docx/") + name));
    // The generator reads the editor that verso owns, so verso is declared first and outlives it.
    TQELFileToCode gen(verso.Editor());
    gen.SetPasUnitName(u"FtcCorpus");
    std::string out;
    EXPECT_TRUE(FtcCompiles(FtcUnitText(gen), "FtcCorpus", out)) << out;
  }
}

// ---------------------------------------------------------------------------
// The generated program run: the stand-in API records every call that adds
// content, and the record must tell the source document's content.

// A record line's text: control characters and the backslash escaped.
std::string FtcRecText(const std::u16string& AText)
{
  std::string out;
  // Walks the UTF-8 bytes. A line feed becomes \x0A, which keeps a record on one line for getline,
  // and a doubled backslash keeps a typed "\x0A" distinct from it. Bytes of 128 and more pass
  // unchanged, thanks to the unsigned cast.
  for (char c : U8(AText)) {
    if (c == '\\') {
      out += "\\\\";
    } else if (static_cast<unsigned char>(c) < 32) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", unsigned(static_cast<unsigned char>(c)));
      out += b;
    } else {
      out += c;
    }
  }
  return out;
}

// The formatting a text run shows in the record: bold, italic, underline,
// size and font name of its own properties.
std::string FtcRecFormat(const TQELCHPX* AChpx)
{
  if (!AChpx) return "b=0 i=0 u=0 sz=0 f=";
  // Find tells whether the run sets the property itself. An unset size is recorded as 0 and an
  // unset font as empty, so inherited values never enter the comparison.
  const bool sized = AChpx->Find(zociSize) >= 0, named = AChpx->Find(zociFontName) >= 0;
  char b[80];
  // The size is given in rounded hundredths, 12.5 as 1250, so no decimal sign is involved. The
  // font name is appended outside the buffer, so its length does not matter.
  std::snprintf(b, sizeof b, "b=%d i=%d u=%d sz=%ld f=", AChpx->GetBold() ? 1 : 0, AChpx->GetItalic() ? 1 : 0,
                AChpx->Find(zociUnderline) >= 0 ? int(AChpx->GetUnderline()) : 0,
                sized ? std::lround(AChpx->GetSize() * 100) : 0L);
  return b + (named ? U8(AChpx->GetFontName()) : std::string());
}

// Walks a source document and writes the lines its generated program should record. The three
// methods call each other for nested content, and their order and spelling must match the stubs'
// record exactly.
struct FtcExpected {
  std::vector<std::string> Lines;
  void Paras(TQELLogParas* AParas);
  void Para(TQELLogPara* APara);
  void Document(TQELLogDocEditor* AEditor);
};

void FtcExpected::Document(TQELLogDocEditor* AEditor)
{
  Paras(AEditor->GetLogParas());
  // A header or footer has a parent document and ends here with its own paragraphs; only the main
  // document goes on to its headers and footers.
  if (AEditor->GetParentDoc()) return;
  // Footers come before headers, and within each the default, even and first parts, because lines
  // are compared by position. A list or part that does not exist adds no line.
  for (const auto& [list, kind] : {std::pair{AEditor->GetFooters(), "FOOTER"}, {AEditor->GetHeaders(), "HEADER"}}) {
    if (!list) continue;
    const std::pair<TQELLogDocEditor*, const char*> parts[] = {
        {list->GetDefault(), " default"}, {list->GetEven(), " even"}, {list->GetFirst(), " first"}};
    for (const auto& [sub, which] : parts)
      if (sub) {
        Lines.push_back(std::string(kind) + which);
        Document(sub);
      }
  }
}

void FtcExpected::Paras(TQELLogParas* AParas)
{
  if (!AParas) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (auto* para = dynamic_cast<TQELLogPara*>(item)) {
      Para(para);
    } else if (auto* table = dynamic_cast<TQELTable*>(item)) {
      Lines.push_back("TABLE");
      for (int32_t r = 0; r < table->Count(); ++r) {
        Lines.push_back("ROW");
        for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c) {
          Lines.push_back("CELL");
          // Recursion covers tables inside cells. A one-cell table holding an empty paragraph
          // gives TABLE, ROW, CELL, P.
          Paras(table->GetRows(r)->GetCells(c)->GetParas());
        }
      }
    }
  }
}

void FtcExpected::Para(TQELLogPara* APara)
{
  Lines.push_back("P");
  // The content follows directly after the TEXTBOX line, so its paragraphs stand in the middle of
  // the paragraph that holds the box.
  auto textBox = [&](TQELGraphicObj* g) {
    Lines.push_back("TEXTBOX");
    if (TQELLogDocEditor* box = GetTextboxEditor(g)) Paras(box->GetLogParas());
  };
  // Graphics attached to the paragraph come before its runs. Their pictures are always recorded as
  // "PICTURE file", while pictures among the runs may give type and size.
  if (TQELGraphicObjList* graphics = APara->GetGraphics())
    for (int32_t i = 0; i < graphics->Count(); ++i) {
      TQELGraphicObj* g = graphics->GetItems(i);
      if (g->Type_() == agtShape && static_cast<TQELGraphicRotate*>(g)->GetTextBox())
        textBox(g);
      else if (g->Type_() == agtPicture && static_cast<TQELGraphicPicture*>(g)->GetPicture())
        Lines.push_back("PICTURE file");
    }
  for (int32_t i = 0; i < APara->Count(); ++i) {
    TQELCharRun* run = APara->GetItems(i);
    switch (run->Type_()) {
      case acrtText:
        Lines.push_back("T " + FtcRecFormat(run->GetCHPX()) + "|" + FtcRecText(run->GetRawText()));
        break;
      case acrtTab: Lines.push_back("TAB"); break;
      case acrtBreak:
        Lines.push_back("BREAK " + std::to_string(int(static_cast<TQELCharRunBreak*>(run)->FBreakType)));
        break;
      case acrtGraphic: {
        TQELGraphicObj* g = static_cast<TQELCharRunGraphic*>(run)->GetGraphic();
        if (!g) break;
        // The type is tested before the cast, so GetTextBox is asked only of a shape. A shape
        // without a text box adds nothing.
        if (g->Type_() == agtShape && static_cast<TQELGraphicRotate*>(g)->GetTextBox()) {
          textBox(g);
        } else if (g->Type_() == agtPicture) {
          // A picture that still has its original bytes is recorded with its type and byte count,
          // which ties the generated data to the source; without them only "PICTURE file" can be
          // expected.
          if (TQELPicture* pic = static_cast<TQELGraphicPicture*>(g)->GetPicture())
            Lines.push_back(pic->GetOrigData().GetSize() > 0
                                ? "PICTURE " + std::to_string(int(pic->GetOrigType())) + " " +
                                      std::to_string(pic->GetOrigData().GetSize())
                                : std::string("PICTURE file"));
        } else if (g->Type_() == agtHorizLine) {
          Lines.push_back("HLINE");
        }
        break;
      }
      case acrtHyperlink: {
        TQELHyperlink* link = static_cast<TQELCharRunHyperlink*>(run)->GetHyperlink();
        Lines.push_back("LINK " + FtcRecText(link ? link->FAddress : std::u16string()) + "|" +
                        FtcRecText(run->GetRawText()));
        break;
      }
      case acrtSimpleField: Lines.push_back("FIELD " + FtcRecText(run->GetRawText())); break;
      case acrtFootnoteRef: {
        auto* note = static_cast<TQELCharRunFootnote*>(run);
        if (!note->FFootnote) break;
        Lines.push_back("NOTE");
        // The note's whole text counts as one run without formatting, so formatting inside notes
        // is not compared.
        Lines.push_back("T " + FtcRecFormat(nullptr) + "|" + FtcRecText(note->FFootnote->GetPlainText()));
        break;
      }
      // Other kinds of run add no line here, so the record must not have one for them either.
      default: break;
    }
  }
}

// Compiles the units (FtcRun0, FtcRun1, ...) with one program that runs
// the procedure of each on a new document of the stand-in API, one record
// file each; the records of the calls.
bool FtcRunRecorded(const std::vector<std::string>& AUnitTexts, std::vector<std::vector<std::string>>& ARecords,
                    std::string& AOutput)
{
  const std::string dir = qeltest::TempDir();
  std::string uses, body;
  for (size_t i = 0; i < AUnitTexts.size(); ++i) {
    const std::string unit = "FtcRun" + std::to_string(i);
    qeltest::WriteFile(dir + "/" + unit + ".pas", AUnitTexts[i]);
    uses += ", " + unit;
    // Every unit declares the same FTCCreateDocument, so the call names its unit; otherwise the
    // last unit in the uses clause would answer for all of them.
    body += "  FtcRecordOpen('record" + std::to_string(i) + ".txt');\r\n  " + unit +
            ".FTCCreateDocument(TQELLogDocEditor.Create);\r\n  FtcRecordClose;\r\n";
  }
  // Pascal does not pass on what a used unit uses, so QELDefs is named here for the editor class
  // and the record procedures. The collected names already start with a comma.
  qeltest::WriteFile(dir + "/ftcmain.pas", "program ftcmain;\r\nuses QELDefs" + uses + ";\r\nbegin\r\n" + body + "end.\r\n");
  int rc = 0;
  // The cd also holds for the run, so the record files with their bare names land in the temporary
  // folder. One failure, in compiling or running, fails all units, and ARecords is then left as it
  // was.
  AOutput = qeltest::RunCommand("cd '" + dir + "' && fpc -Mobjfpc -Sh -vew -Fu'" + FtcStubDir() + "' -FU'" + dir +
                                    "' ftcmain.pas 2>&1 && ./ftcmain 2>&1",
                                &rc);
  if (rc != 0) return false;
  ARecords.assign(AUnitTexts.size(), {});
  for (size_t i = 0; i < AUnitTexts.size(); ++i) {
    std::istringstream in(qeltest::ReadFile(dir + "/record" + std::to_string(i) + ".txt"));
    for (std::string line; std::getline(in, line);) ARecords[i].push_back(line);
  }
  return true;
}

// The generated program, run, asks for the document's text with its
// formatting, its tables, pictures, notes, text boxes, headers and
// footers, in order.
TEST(FileToCodeFpc, GeneratedProgramRebuildsCorpusDocuments)
{
  FtcRequireFpc();
  const char* const files[] = {"d2p-google_docs.docx",
                               "docx4j-tables.docx",
                               "poi-VariousPictures.docx",
                               "docx4j-odd_even_different_first_page.docx",
                               "oxpt-HC031-Complicated-Document.docx",
                               "tika-testWORD_endnote_table.docx",
                               "tika-testWORD_text_box.docx",
                               "docx4j-invoice.docx",
                               "poi-stress004.docx"};
  // The documents stay loaded until the end, because the expected lines are taken from them after
  // the program has run.
  std::vector<std::unique_ptr<TVerso>> docs;
  std::vector<std::string> units;
  for (const char* name : files) {
    docs.push_back(std::make_unique<TVerso>(nullptr));
    docs.back()->LoadFromFile(qeltest::DataPath16(std::string("corpus-extra/docx/") + name));
    TQELFileToCode gen(docs.back()->Editor());
    // units.size() is read before the push, so the first document gets FtcRun0, the name
    // FtcRunRecorded gives to the file at index 0.
    gen.SetPasUnitName(U16("FtcRun" + std::to_string(units.size())));
    units.push_back(FtcUnitText(gen));
  }
  std::vector<std::vector<std::string>> records;
  std::string out;
  ASSERT_TRUE(FtcRunRecorded(units, records, out)) << out;
  for (size_t d = 0; d < docs.size(); ++d) {
    SCOPED_TRACE(files[d]);
    FtcExpected expected;
    expected.Document(docs[d]->Editor());
    const std::vector<std::string>& record = records[d];
    // Keeps a document that loaded as good as empty from passing by matching an empty record.
    EXPECT_GT(expected.Lines.size(), 3u);
    EXPECT_EQ(record.size(), expected.Lines.size());
    // The common length keeps the search in range when the counts differ. If one list is just the
    // start of the other, first ends equal to n and only the size check above reports it.
    const size_t n = std::min(record.size(), expected.Lines.size());
    size_t first = 0;
    while (first < n && record[first] == expected.Lines[first]) ++first;
    // Only the first difference is told, since one extra or lost line shifts all that follow.
    if (first < n)
      ADD_FAILURE() << "line " << first + 1 << ": ran " << record[first] << "\n    document " << expected.Lines[first];
  }
}

}  // namespace
