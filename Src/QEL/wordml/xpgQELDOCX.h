// The WordprocessingML schema unit: the generated classes (xpgQELDOCX_Gen.h,
// from schema/xpgQELDOCX.toml), the enumerations (xpgQELDOCX_GenEnums.h),
// the runtime pieces of xpgQELDOCX_Base.h, and the hand-written classes
// that depart from the generated pattern.
#pragma once

#include <cstdint>
#include <string_view>

#include "QEL/wordml/xpgQELDOCX_Base.h"
#include "QEL/wordml/xpgQELDOCX_Gen.h"
#include "QEL/wordml/xpgQELDOCX_GenEnums.h"

namespace xpgQELDOCX {

// Owning list of TCT_Empty: one empty element per item. CheckAssigned
// returns the item count (an empty marker counts 0 on its own).
class TCT_EmptyXpgList : public TXPGBaseObjectList {
 public:
  explicit TCT_EmptyXpgList(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}
  TCT_Empty* GetItems(int32_t AIndex) const;
  TCT_Empty* operator[](int32_t AIndex) const { return GetItems(AIndex); }
  // Creates an item with the list's owner, appends and returns it.
  TCT_Empty* Add();
  int32_t CheckAssigned();
  void Write(TXpgWriteXML& AWriter, std::u16string_view AName);
  void Assign(TCT_EmptyXpgList* AItem) { (void)AItem; }
  void CopyTo(TCT_EmptyXpgList* AItem) { (void)AItem; }
};

}  // namespace xpgQELDOCX
