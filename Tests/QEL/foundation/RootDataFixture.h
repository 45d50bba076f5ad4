// A minimal document root for run, paragraph and font tests: the stores a
// document would own, in the order they must be freed (runs first).
#pragma once

#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELStyles.h"

struct TTestRoot {
  TQELStyles Styles;
  TQELHyperlinks Hyperlinks;
  TQELBookmarks Bookmarks;
  TQELDOP DOP;
  TQELRootData Root{Styles.FMasterTAP.get(), Styles.FMasterPAP.get(), Styles.FMasterCHP.get(), nullptr,
                    &Hyperlinks, nullptr, &Bookmarks, &Styles, nullptr, nullptr, nullptr};
  TTestRoot() { Root.FDOP = &DOP; }
  void Enforce(bool AOn)
  {
    DOP.FProtection->FEditing = AOn ? adpeReadOnly : adpeNone;
    DOP.FProtection->FEnforcement = AOn;
  }
};
