/*
 * Dialogs draw nothing themselves: Execute passes the object to the UI host, and callers such as
 * MessageDlg read the answer back from its fields.
 */
#include "Platform/Linux/Dialogs_Linux.h"

#include "Platform/Linux/Forms_Linux.h"

bool TCommonDialog::Execute()
{
  TQELLinuxUIHost* host = QELLinuxUIHost();
  // Tested before OnShow, so without a host neither event fires.
  if (!host)
    throw EQELNoUIHost(u"No answer for the " + Kind() + u" dialog \"" + Name() + u"\": no UI host is installed");
  if (OnShow) OnShow(this);
  const bool ok = host->RunDialog(*this);
  if (OnClose) OnClose(this);
  return ok;
}

std::vector<std::pair<std::u16string, std::u16string>> TOpenDialog::FilterPairs() const
{
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  std::vector<std::u16string> parts;
  std::u16string part;
  for (char16_t c : FFilter) {
    if (c == u'|') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  // A description without a pattern is dropped: "Text|*.txt|All" splits into three parts but gives
  // one pair, and an empty filter gives none.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

int32_t MessageDlg(const std::u16string& AMessage, TMsgDlgType ADlgType, TMsgDlgButtons AButtons)
{
  TMessageDialog dialog;
  dialog.Message = AMessage;
  dialog.DlgType = ADlgType;
  dialog.Buttons = AButtons;
  // Execute's own answer is ignored; Result stays 0 unless the host sets it.
  dialog.Execute();
  return dialog.Result;
}

void ShowMessage(const std::u16string& AMessage) { MessageDlg(AMessage, mtCustom, TMsgDlgButtons{mbOK}); }
