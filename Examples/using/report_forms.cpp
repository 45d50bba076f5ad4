// report_forms TEMPLATE.docx OUT.docx
#include <cstdio>
#include <utility>

#include "Platform/DataSet.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/component/QELReport.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/windows/QELPlatform_Linux.h"

struct Order {
  int customer;
  const char16_t* item;
  double amount;
};
const Order kOrders[] = {{1, u"Tea", 12.5}, {1, u"Cups", 99}, {2, u"Kettle", 40}, {1, u"Sugar", 3.25}};

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  QELInstallLinuxBackend();
  int rc = 0;
  {
    TQELReport report;
    try {
      TClientDataSet customers, orders;  // data sets in memory, named as the template names them
      customers.SetName(u"Customers");
      customers.AddFieldDef(u"id", ftInteger, 0);
      customers.AddFieldDef(u"name", ftString, 40);
      customers.CreateDataSet();
      orders.SetName(u"Orders");
      orders.AddFieldDef(u"item", ftString, 40);
      orders.AddFieldDef(u"amount", ftFloat, 0);
      orders.CreateDataSet();
      // Master and detail in memory: SetMasterSource makes "Orders" known to
      // the report, and the detail is refilled whenever the master moves (a
      // data set in memory is not filtered by its master).
      customers.AfterScroll = [&orders](TDataSet* master) {
        orders.EmptyDataSet();
        if (master->Eof()) return;
        for (const Order& o : kOrders)
          if (o.customer == master->FieldByName(u"id")->GetAsInteger()) {
            orders.Append();
            orders.FieldByName(u"item")->SetAsString(o.item);
            orders.FieldByName(u"amount")->SetAsFloat(o.amount);
            orders.Post();
          }
      };
      orders.SetMasterSource(&customers);
      for (auto [id, name] : {std::pair{1, u"Ada"}, std::pair{2, u"Grace"}}) {
        customers.Append();
        customers.FieldByName(u"id")->SetAsInteger(id);
        customers.FieldByName(u"name")->SetAsString(name);
        customers.Post();
      }

      report.SetDataSet(&customers);
      report.LoadFromFile(U16(argv[1]));
      report.CreateReport();  // raises when the template has errors
      report.SaveToFile(U16(argv[2]));
      TStringList lines;
      report.DOCX()->GetLogParas()->GetStrings(lines);
      for (int32_t i = 0; i < lines.Count(); ++i) std::printf("%s\n", U8(lines.GetStrings(i)).c_str());
      customers.AfterScroll = nullptr;
    } catch (const QELException& e) {
      std::printf("error: %s\n", e.what());
      rc = 1;
    }
    // What the template and the run said, each with its number (errors
    // 4000 and up, warnings below): after a failed run too, since they say
    // why it failed.
    const TStringList& messages = report.GetErrors()->GetText();
    for (int32_t i = 0; i < messages.Count(); ++i)
      std::printf("%s %d: %s\n", messages.GetTag(i) >= 4000 ? "error" : "warning", int(messages.GetTag(i)),
                  U8(messages[i]).c_str());
  }
  QELRemoveLinuxBackend();
  return rc;
}
