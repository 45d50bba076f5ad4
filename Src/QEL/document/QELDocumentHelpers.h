// Small lookups from a paragraph or item to what holds it, shared by the
// document model's sources (private to Src/QEL/document).
#pragma once

#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELRootData.h"

class TQELNumberings;

namespace qeldoc {

// The paragraph container holding AItem; nil for nil or a container of
// another kind.
inline TQELLogParas* ContainerOf(const TQELLogParaItem* AItem)
{
  return AItem ? dynamic_cast<TQELLogParas*>(AItem->GetParas()) : nullptr;
}

// The top-level container of the sub-document holding AItem.
inline TQELLogParas* RootParasOf(const TQELLogParaItem* AItem)
{
  TQELLogParas* paras = ContainerOf(AItem);
  return paras ? paras->RootParas() : nullptr;
}

// The table cell whose content holds AItem; nil at top level.
inline TQELTableCell* CellOf(const TQELLogParaItem* AItem)
{
  TQELLogParasBase* paras = AItem ? AItem->GetParas() : nullptr;
  return paras ? paras->Cell() : nullptr;
}

// The document data of the container holding APara.
inline TQELRootData* RootDataOf(const TQELLogPara* APara)
{
  return APara && APara->GetParas() ? APara->GetParas()->GetRootData() : nullptr;
}

// The document's list numberings; raises "Document has no numberings".
TQELNumberings* NumberingsOf(const TQELLogPara* APara);

}  // namespace qeldoc
