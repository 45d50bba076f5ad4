/*
 * Gives the editor's base actions do-nothing defaults, which derived classes override where
 * needed.
 */
#include "QEL/editor/QELActionsBase.h"

#include <typeinfo>

TObject* TQELActionBase::HasObject(const std::type_info&) { return nullptr; }

void TQELActionBase::Prepare() {}

void TQELActionBase::Prepare(TStringList*, int32_t&) {}

void TQELActionListBase::SetQELWriter(TObject*) {}
