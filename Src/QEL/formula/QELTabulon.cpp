#include "QEL/formula/QELTabulon.h"

const std::array<std::u16string_view, 9> Xc12CellErrorNames = {
    u"_ERROR_ERROR_", u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!", u"#NAME?", u"#NUM!", u"#N/A", u"#GETTING_DATA",
};

TXc12Manager::TXc12Manager(TQELErrorManager* AErrors) : FErrors(AErrors), FCells(std::make_unique<TXLSCellMMU>()) {}

TXc12Manager::~TXc12Manager() = default;

int32_t TXc12Manager::FindBookmark(std::u16string_view AName) const
{
  (void)AName;
  return 0;
}

int32_t TXc12Manager::FindTable(std::u16string_view AName) const
{
  (void)AName;
  return -1;
}
