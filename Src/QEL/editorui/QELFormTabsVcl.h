// The tab stops dialog: lists the tab stops the selected paragraphs share,
// lets the user add ("Set"), change (alignment, leader), remove ("Clear",
// "Clear All") stops, and on OK writes the list into every paragraph of
// the range. It works on its own copies; Cancel changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TQELDOP;
class TQELLogPara;
class TQELSelections;
class TQELSysOptions;
class TQELTabStop;

namespace QELFormTabsVcl {

// The working list never holds more stops than this.
inline constexpr int32_t kMaxDialogTabStops = 1000;

class TfrmQELTabs : public TForm {
 public:
  explicit TfrmQELTabs(TComponent* AOwner = nullptr);
  ~TfrmQELTabs() override;

  // The first selection's paragraphs (or the caret's paragraph); AOptions
  // gives the unit of the texts, ADOP the default tab width shown. True on
  // OK. The copies are freed in every case.
  bool Execute(TQELSysOptions* AOptions, TQELDOP* ADOP, TQELSelections* ASelections);

  // The working list (valid while the dialog shows).
  int32_t TabCount() const { return int32_t(FTabs.size()); }
  const TQELTabStop* GetTab(int32_t AIndex) const;

 private:
  void FillTabs();
  void SortTabs();
  void SaveTabs();
  void ClearTabs();
  void AddEntry(std::unique_ptr<TQELTabStop> ATab);
  void TabsClick(TObject* ASender);
  void AlignmentClick(TObject* ASender);
  void LeaderClick(TObject* ASender);
  void SetClick(TObject* ASender);
  void ClearClick(TObject* ASender);
  void ClearAllClick(TObject* ASender);

  TEdit* edPosition = nullptr;
  TListBox* lbTabs = nullptr;
  TEdit* edDefault = nullptr;
  TGroupBox* rgAlignment = nullptr;
  TGroupBox* rgLeader = nullptr;
  std::array<TRadioButton*, 5> FAlignButtons{};
  std::array<TRadioButton*, 4> FLeaderButtons{};
  TQELLogPara* FPara1 = nullptr;
  TQELLogPara* FPara2 = nullptr;
  TQELSysOptions* FOptions = nullptr;
  // One copy per entry of lbTabs, in the same order.
  std::vector<std::unique_ptr<TQELTabStop>> FTabs;
  bool FShowing = false;  // radio buttons set from an entry: no write-back
};

}  // namespace QELFormTabsVcl
