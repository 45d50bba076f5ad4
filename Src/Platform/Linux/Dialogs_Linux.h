// Common dialogs of the headless toolkit: open and save file dialogs, the
// print and printer-setup dialogs, and message boxes. Execute hands the
// dialog to the UI host (Forms_Linux.h), which fills in what the user
// chose (a test driver from its script) and answers True for OK; without
// a host it raises EQELNoUIHost naming the dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Component.h"
#include "Platform/Sets.h"

class TCommonDialog : public TComponent {
 public:
  explicit TCommonDialog(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  // OnShow, the host, OnClose; True when the user chose OK.
  virtual bool Execute();
  // "Open", "Save", "Print", "PrinterSetup", "Message": what the host is
  // asked.
  virtual std::u16string Kind() const = 0;
  const std::u16string& GetTitle() const { return FTitle; }
  void SetTitle(const std::u16string& AValue) { FTitle = AValue; }
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 private:
  std::u16string FTitle;
};

enum TOpenOption : uint8_t {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,
  ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption, 32>;

class TOpenDialog : public TCommonDialog {
 public:
  explicit TOpenDialog(TComponent* AOwner = nullptr) : TCommonDialog(AOwner) {}
  std::u16string Kind() const override { return u"Open"; }
  // The chosen file (and the one shown first).
  const std::u16string& GetFileName() const { return FFileName; }
  void SetFileName(const std::u16string& AValue) { FFileName = AValue; }
  // "Text|*.txt|All|*.*": description and pattern pairs.
  const std::u16string& GetFilter() const { return FFilter; }
  void SetFilter(const std::u16string& AValue) { FFilter = AValue; }
  // 1-based index of the chosen filter pair.
  int32_t GetFilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int32_t AValue) { FFilterIndex = AValue; }
  const std::u16string& GetInitialDir() const { return FInitialDir; }
  void SetInitialDir(const std::u16string& AValue) { FInitialDir = AValue; }
  const std::u16string& GetDefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const std::u16string& AValue) { FDefaultExt = AValue; }
  TOpenOptions GetOptions() const { return FOptions; }
  void SetOptions(TOpenOptions AValue) { FOptions = AValue; }
  // Every chosen file (ofAllowMultiSelect); the first is FileName.
  std::vector<std::u16string>& GetFiles() { return FFiles; }
  // The filter's description/pattern pairs, in order.
  std::vector<std::pair<std::u16string, std::u16string>> FilterPairs() const;

 private:
  std::u16string FFileName, FFilter, FInitialDir, FDefaultExt;
  int32_t FFilterIndex = 1;
  TOpenOptions FOptions;
  std::vector<std::u16string> FFiles;
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner = nullptr) : TOpenDialog(AOwner) {}
  std::u16string Kind() const override { return u"Save"; }
};

enum TPrintRange : uint8_t { prAllPages, prSelection, prPageNums };

class TPrintDialog : public TCommonDialog {
 public:
  explicit TPrintDialog(TComponent* AOwner = nullptr) : TCommonDialog(AOwner) {}
  std::u16string Kind() const override { return u"Print"; }
  int32_t GetCopies() const { return FCopies; }
  void SetCopies(int32_t AValue) { FCopies = AValue < 1 ? 1 : AValue; }
  int32_t GetFromPage() const { return FFromPage; }
  void SetFromPage(int32_t AValue) { FFromPage = AValue; }
  int32_t GetToPage() const { return FToPage; }
  void SetToPage(int32_t AValue) { FToPage = AValue; }
  int32_t GetMinPage() const { return FMinPage; }
  void SetMinPage(int32_t AValue) { FMinPage = AValue; }
  int32_t GetMaxPage() const { return FMaxPage; }
  void SetMaxPage(int32_t AValue) { FMaxPage = AValue; }
  TPrintRange GetPrintRange() const { return FPrintRange; }
  void SetPrintRange(TPrintRange AValue) { FPrintRange = AValue; }
  bool GetCollate() const { return FCollate; }
  void SetCollate(bool AValue) { FCollate = AValue; }

 private:
  int32_t FCopies = 1, FFromPage = 0, FToPage = 0, FMinPage = 0, FMaxPage = 0;
  TPrintRange FPrintRange = prAllPages;
  bool FCollate = false;
};

class TPrinterSetupDialog : public TCommonDialog {
 public:
  explicit TPrinterSetupDialog(TComponent* AOwner = nullptr) : TCommonDialog(AOwner) {}
  std::u16string Kind() const override { return u"PrinterSetup"; }
};

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
using TMsgDlgButtons = TSet<TMsgDlgBtn, 16>;

// A message box as a dialog: the host sets Result (a modal result).
class TMessageDialog : public TCommonDialog {
 public:
  explicit TMessageDialog(TComponent* AOwner = nullptr) : TCommonDialog(AOwner) {}
  std::u16string Kind() const override { return u"Message"; }
  std::u16string Message;
  TMsgDlgType DlgType = mtInformation;
  TMsgDlgButtons Buttons;
  int32_t Result = 0;  // mrNone until answered
};

// Shows a message box and answers the button chosen (mrOk, mrYes ...).
int32_t MessageDlg(const std::u16string& AMessage, TMsgDlgType ADlgType, TMsgDlgButtons AButtons);
// A message box with an OK button.
void ShowMessage(const std::u16string& AMessage);
