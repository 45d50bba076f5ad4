// using_qel IN.docx TEMPLATE.docx OUTDIR
#include <cstdio>
#include <utility>

#include "Platform/DataSet.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "QEL/component/QELReport.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/windows/QELPlatform_Linux.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::u16string out = U16(argv[3]) + u"/";
  QELInstallLinuxBackend();  // first of all: pictures, fonts and PDF need the back end
  try {
    TVerso verso(nullptr);
    verso.LoadFromFile(U16(argv[1]));  // the format comes from the extension
    TQELLogDocEditor* doc = verso.Editor();
    doc->GetLogParas()->SetInheritCHPX(false);  // else new text takes the formatting before it
    AppendFormattedText(doc->AppendPara(), u"\\BTotals\\b in \\C0000C0blue");  // \B bold on, \b off
    doc->AppendPara()->AppendPlainText(u"Saved in C:\\Users\\Bob");  // literal text: backslashes stay
    TQELTable* table = doc->AppendTableUI(2, 2);  // columns, rows
    table->GetCells(0, 0)->GetParas()->First()->AppendPlainText(u"Apples");
    table->GetCells(1, 0)->GetParas()->First()->AppendPlainText(u"12");
    TQELFindReplaceText find(doc);
    find.SetOptWholeWordsOnly(true);  // else "the" also matches in "other"
    find.SetOptMatchCase(true);       // else "The" and "THE" match too
    find.BeginReplaceUI(u"pabst", u"tea");
    std::printf("replaced %d\n", int(find.ReplaceAll()));
    doc->GetDocumentProps()->FTitle = u"Using QEL";
    TQELLogParas* body = doc->GetLogParas();
    for (int32_t i = 0; i < body->Count(); ++i)
      if (auto* para = dynamic_cast<TQELLogPara*>(body->GetItems(i)))
        std::printf("paragraph: %s\n", U8(para->GetText().substr(0, 30)).c_str());
      else if (auto* t = dynamic_cast<TQELTable*>(body->GetItems(i)))
        std::printf("table: %d rows, %d columns\n", int(t->Count()), int(t->MaxCells()));
    for (const char16_t* ext : {u"docx", u"pdf", u"html", u"txt"}) verso.SaveToFile(out + u"out." + ext);
    const TStringList& messages = doc->GetErrors()->GetText();  // what the last load survived
    for (int32_t i = 0; i < messages.Count(); ++i) std::printf("warning: %s\n", U8(messages[i]).c_str());

    TClientDataSet people;  // a report: the template's band is repeated for every record
    people.SetName(u"People");
    people.AddFieldDef(u"name", ftString, 40);
    people.AddFieldDef(u"city", ftString, 40);
    people.CreateDataSet();
    for (auto [name, city] : {std::pair{u"Ada", u"London"}, std::pair{u"Grace", u"New York"}}) {
      people.Append();
      people.FieldByName(u"name")->SetAsString(name);
      people.FieldByName(u"city")->SetAsString(city);
      people.Post();
    }
    TQELReport report;
    report.SetDataSet(&people);  // before loading: fields are bound while the template is read
    try {
      report.LoadFromFile(U16(argv[2]));
      report.CreateReport();
      report.SaveToFile(out + u"report.docx");
      std::printf("report: %s", U8(report.DOCX()->GetFileText()).c_str());
    } catch (const QELException& e) {  // a failed run says why in its errors
      std::printf("error: %s\n", e.what());
      const TStringList& said = report.GetErrors()->GetText();
      for (int32_t i = 0; i < said.Count(); ++i)
        std::printf("%s %d: %s\n", said.GetTag(i) >= 4000 ? "error" : "warning", int(said.GetTag(i)),
                    U8(said[i]).c_str());
      return 1;
    }

    verso.LoadFromFile(out + u"missing.docx");
  } catch (const EFOpenError& e) {  // each kind of error derives from QELException
    std::printf("cannot open: %s\n", e.what());
  } catch (const EZipException& e) {
    std::printf("not a DOCX: %s\n", e.what());
  } catch (const QELException& e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
  QELRemoveLinuxBackend();
  return 0;
}
