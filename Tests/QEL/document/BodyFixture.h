// The document body as a container's owner, for tests that walk paragraphs
// in reading order (into and out of tables) without a whole document.
#pragma once

#include "QEL/document/QELLogParas.h"

class TTestBody : public TQELLogParaIterator {
 public:
  TQELLogParas* P = nullptr;
  TQELLogPara* FirstPara() override { return P->First(); }
  TQELLogPara* LastPara() override { return P->Last(); }
  TQELLogPara* NextPara(TQELLogParaItem* AItem) override { return P->Next(AItem); }
  TQELLogPara* PrevPara(TQELLogParaItem* AItem) override { return P->Prev(AItem); }
};
