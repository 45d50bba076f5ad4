/*
 * Copies text between the current record of a data set and a document's form fields or bookmarks,
 * pairing the two sides by name. The three fill functions share one walk over the record's fields,
 * which maps each name through QELFormFillName and hands a match to the caller's action; a null
 * container or data set ends the call with nothing changed.
 */
#include "QEL/component/QELFormFill.h"

#include "Platform/DataSet.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELFields.h"

// With the prefixes "db_" and "frm_" the field "DB_City" becomes "frm_City". The length test comes
// first, so a name shorter than the prefix is refused before any comparison; on false AName keeps
// its old content. An empty AFieldPrefix accepts every field and only puts AFormPrefix in front.
bool QELFormFillName(const std::u16string& AFieldName, const std::u16string& AFieldPrefix,
                     const std::u16string& AFormPrefix, std::u16string& AName) {
  if (AFieldName.size() < AFieldPrefix.size() ||
      !SameText(std::u16string_view(AFieldName).substr(0, AFieldPrefix.size()), AFieldPrefix))
    return false;
  AName = AFormPrefix + AFieldName.substr(AFieldPrefix.size());
  return true;
}

namespace {

// Calls AAction(field, name) for each data-set field whose name carries the
// field prefix, with the form-side name it maps to.
template <class TAction>
void ForEachFormField(TDataSet* ADataSet, const std::u16string& AFieldPrefix, const std::u16string& AFormPrefix,
                      TAction AAction)
{
  std::u16string name;
  for (int32_t i = 0; i < ADataSet->FieldCount(); ++i) {
    TField* f = ADataSet->Fields(i);
    if (QELFormFillName(f->GetFieldName(), AFieldPrefix, AFormPrefix, name)) AAction(f, name);
  }
}

}  // namespace

void FillFormFromDataSet(TQELComplexFields* AFields, TDataSet* ADataSet, const std::u16string& AFieldPrefix,
                         const std::u16string& AFormPrefix) {
  if (!AFields || !ADataSet) return;
  ForEachFormField(ADataSet, AFieldPrefix, AFormPrefix, [&](TField* f, const std::u16string& name) {
    if (TQELComplexField* cf = AFields->GetFields(name)) cf->SetPlainText(f->GetAsString());
  });
}

void FillDataSetFromForm(TDataSet* ADataSet, TQELComplexFields* AFields, const std::u16string& AFieldPrefix,
                         const std::u16string& AFormPrefix) {
  if (!AFields || !ADataSet) return;
  ForEachFormField(ADataSet, AFieldPrefix, AFormPrefix, [&](TField* f, const std::u16string& name) {
    if (TQELComplexField* cf = AFields->GetFields(name)) f->SetAsString(cf->GetPlainText());
  });
}

void FillBookmarksFromDataSet(TQELBookmarks* ABookmarks, TDataSet* ADataSet, const std::u16string& AFieldPrefix,
                              const std::u16string& AFormPrefix) {
  if (!ABookmarks || !ADataSet) return;
  ForEachFormField(ADataSet, AFieldPrefix, AFormPrefix, [&](TField* f, const std::u16string& name) {
    if (TQELBookmark* b = ABookmarks->Find(name)) b->SetPlainText(f->GetAsString());
  });
}
