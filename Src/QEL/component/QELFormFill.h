// Moving values between one record of a data set and a document: into the
// document's form fields, back from the form fields into the record, and
// into the text of bookmarks.
//
// A data-set field named AFieldPrefix + X (the prefix matched ignoring
// case) belongs to the form field or bookmark named AFormPrefix + X, also
// matched ignoring case. Fields whose name does not begin with the prefix
// are skipped; so are fields without a matching form field or bookmark.
// All three work on the data set's current record.
#pragma once

#include <string>

class TDataSet;
class TQELBookmarks;
class TQELComplexFields;

// Each matching form field's result text becomes the field's text.
void FillFormFromDataSet(TQELComplexFields* AFields, TDataSet* ADataSet, const std::u16string& AFieldPrefix,
                         const std::u16string& AFormPrefix);
// Each data-set field with a matching form field receives the form field's
// result text as a string. The data set must be in the edit or insert
// state; otherwise, or when a text does not fit a typed field, the data
// set's exception passes through (the fields before it stay assigned).
void FillDataSetFromForm(TDataSet* ADataSet, TQELComplexFields* AFields, const std::u16string& AFieldPrefix,
                         const std::u16string& AFormPrefix);
// Each matching bookmark's whole range gets the field's text.
void FillBookmarksFromDataSet(TQELBookmarks* ABookmarks, TDataSet* ADataSet, const std::u16string& AFieldPrefix,
                              const std::u16string& AFormPrefix);

// The document name of a data-set field, or false when the field's name
// does not begin with AFieldPrefix (ignoring case).
bool QELFormFillName(const std::u16string& AFieldName, const std::u16string& AFieldPrefix,
                     const std::u16string& AFormPrefix, std::u16string& AName);
