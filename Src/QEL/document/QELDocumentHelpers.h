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

// Whether APos stands in the sub-document whose top-level container is
// ARoot (a command of one document given a place in another, the body's
// in a note's, does nothing with it).
inline bool PosIn(const TQELLogParas* ARoot, const TQELLogPos* APos)
{
  return ARoot && APos && APos->FPara && RootParasOf(APos->FPara) == ARoot;
}

// The table cell whose content holds AItem; nil at top level.
inline TQELTableCell* CellOf(const TQELLogParaItem* AItem)
{
  TQELLogParasBase* paras = AItem ? AItem->GetParas() : nullptr;
  return paras ? paras->Cell() : nullptr;
}

// Whether AInner is AItem or lies inside it (AItem a table holding it in
// one of its cells, at any depth).
inline bool ItemHolds(const TQELLogParaItem* AItem, const TQELLogParaItem* AInner)
{
  for (int32_t depth = 0; AInner && depth < 4096; ++depth) {
    if (AInner == AItem) return true;
    TQELTableCell* cell = CellOf(AInner);
    AInner = cell ? cell->Table() : nullptr;
  }
  return false;
}

// Whether ACell lies inside AItem.
inline bool ItemHoldsCell(const TQELLogParaItem* AItem, const TQELTableCell* ACell)
{
  return ACell && ItemHolds(AItem, ACell->Table());
}

// The document data of the container holding APara.
inline TQELRootData* RootDataOf(const TQELLogPara* APara)
{
  return APara && APara->GetParas() ? APara->GetParas()->GetRootData() : nullptr;
}

// The document's list numberings; raises "Document has no numberings".
TQELNumberings* NumberingsOf(const TQELLogPara* APara);

}  // namespace qeldoc
