/*
 * Turns two constant tables, one of argument classes and one of function rows, into the lookup
 * structures the formula code uses. Records and rows are built on first use and held in
 * function-local statics; the rows point into the records, and the name list points into the rows,
 * so none of them may move or be rebuilt. TXLSExcelFuncNames keeps a string list and a pointer
 * array side by side, both indexed by function identifier, so a name search yields an identifier
 * and an identifier yields a row. The token size table is independent of all this and is computed
 * by a constexpr function.
 */
#include "QEL/formula/QELFormulaTypes.h"

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"

namespace {

// One row as written in the table below.
struct TFuncRow {
  // Must be unique, lie in 0..872 and rise from row to row. BuildRows merges on that order, and
  // the name list uses the value directly as an array index. Gaps are allowed: 52 (GROWTH) is
  // followed by 56 (PV).
  int32_t Id;
  // Zero marks a function that may be called with no argument at all, such as ROW with 0 to 1 or
  // PI with 0 to 0.
  int32_t Min;
  // Never below Min. When both are equal the function counts as fixed, so widening a range here,
  // say from 2..2 to 2..3, also changes what FixedArgs answers for that function.
  int32_t Max;
  std::u16string_view Name;
};

// The argument classes. Records with ArgCount 255 classify no argument: the
// function takes any number of them. The classes of a row are published for
// callers; nothing in the engine converts arguments by class.
constexpr TXLSExcelFuncArgs kArgRecords[XLSExcelFuncArgsCount] = {
    {0, 255, xefatValue, {}},
    {1, 3, xefatValue, {xefatValue, xefatRef, xefatRef}},
    {2, 1, xefatValue, {xefatArea}},
    {3, 1, xefatValue, {xefatArea}},
    {4, 255, xefatValue, {}},
    {5, 255, xefatValue, {}},
    {6, 255, xefatValue, {}},
    {7, 255, xefatValue, {}},
    {8, 1, xefatValue, {xefatRef}},
    {9, 1, xefatValue, {xefatRef}},
    {10, 0, xefatValue, {}},
    {11, 255, xefatValue, {}},
    {12, 255, xefatValue, {}},
    {13, 2, xefatValue, {xefatValue, xefatValue}},
    {14, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {15, 1, xefatValue, {xefatValue}},
    {16, 1, xefatValue, {xefatValue}},
    {17, 1, xefatValue, {xefatValue}},
    {18, 1, xefatValue, {xefatValue}},
    {19, 0, xefatValue, {}},
    {20, 1, xefatValue, {xefatValue}},
    {21, 1, xefatValue, {xefatValue}},
    {22, 1, xefatValue, {xefatValue}},
    {23, 1, xefatValue, {xefatValue}},
    {24, 1, xefatValue, {xefatValue}},
    {25, 1, xefatValue, {xefatValue}},
    {26, 1, xefatValue, {xefatValue}},
    {27, 2, xefatValue, {xefatValue, xefatValue}},
    {28, 3, xefatArea, {xefatArea, xefatArea, xefatArea}},
    {29, 4, xefatArea, {xefatArea, xefatValue, xefatArea, xefatArea}},
    {30, 2, xefatValue, {xefatValue, xefatValue}},
    {31, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {32, 1, xefatValue, {xefatValue}},
    {33, 1, xefatValue, {xefatValue}},
    {34, 0, xefatValue, {}},
    {35, 0, xefatValue, {}},
    {36, 255, xefatValue, {}},
    {37, 255, xefatValue, {}},
    {38, 1, xefatValue, {xefatValue}},
    {39, 2, xefatValue, {xefatValue, xefatValue}},
    {40, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {41, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {42, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {43, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {44, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {45, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {46, 255, xefatValue, {}},
    {47, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {48, 2, xefatValue, {xefatArea, xefatValue}},
    {49, 4, xefatArea, {xefatArea, xefatArea, xefatValue, xefatValue}},
    {50, 4, xefatArea, {xefatArea, xefatArea, xefatArea, xefatValue}},
    {51, 4, xefatArea, {xefatArea, xefatArea, xefatValue, xefatValue}},
    {52, 4, xefatArea, {xefatArea, xefatArea, xefatArea, xefatValue}},
    {56, 5, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue, xefatValue}},
    {57, 5, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue, xefatValue}},
    {58, 5, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue, xefatValue}},
    {59, 5, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue, xefatValue}},
    {60, 6, xefatValue, {xefatValue, xefatValue, xefatValue, xefatArea, xefatArea, xefatArea}},
    {61, 3, xefatValue, {xefatArea, xefatValue, xefatValue}},
    {62, 2, xefatValue, {xefatArea, xefatValue}},
    {63, 0, xefatValue, {}},
    {64, 3, xefatValue, {xefatValue, xefatArea, xefatValue}},
    {65, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {66, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {67, 1, xefatValue, {xefatValue}},
    {68, 1, xefatValue, {xefatValue}},
    {69, 1, xefatValue, {xefatValue}},
    {70, 2, xefatValue, {xefatValue, xefatValue}},
    {71, 1, xefatValue, {xefatValue}},
    {72, 1, xefatValue, {xefatValue}},
    {73, 1, xefatValue, {xefatValue}},
    {74, 0, xefatValue, {}},
    {75, 1, xefatValue, {xefatRef}},
    {76, 1, xefatValue, {xefatRef}},
    {77, 1, xefatValue, {xefatRef}},
    {78, 5, xefatValue, {xefatRef, xefatValue, xefatValue, xefatValue, xefatValue}},
    {82, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {83, 1, xefatArea, {xefatArea}},
    {86, 1, xefatValue, {xefatValue}},
    {97, 2, xefatValue, {xefatValue, xefatValue}},
    {98, 1, xefatValue, {xefatValue}},
    {99, 1, xefatValue, {xefatValue}},
    {100, 255, xefatArea, {}},
    {101, 4, xefatValue, {xefatValue, xefatArea, xefatValue, xefatValue}},
    {102, 4, xefatValue, {xefatValue, xefatArea, xefatValue, xefatValue}},
    {105, 1, xefatValue, {xefatRef}},
    {109, 2, xefatValue, {xefatValue, xefatValue}},
    {111, 1, xefatValue, {xefatValue}},
    {112, 1, xefatValue, {xefatValue}},
    {113, 1, xefatValue, {xefatValue}},
    {114, 1, xefatValue, {xefatValue}},
    {115, 2, xefatValue, {xefatValue, xefatValue}},
    {116, 2, xefatValue, {xefatValue, xefatValue}},
    {117, 2, xefatValue, {xefatValue, xefatValue}},
    {118, 1, xefatValue, {xefatValue}},
    {119, 4, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue}},
    {120, 4, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue}},
    {121, 1, xefatValue, {xefatValue}},
    {124, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {125, 2, xefatValue, {xefatValue, xefatValue}},
    {126, 1, xefatValue, {xefatArea}},
    {127, 1, xefatValue, {xefatArea}},
    {128, 1, xefatValue, {xefatArea}},
    {129, 1, xefatValue, {xefatValue}},
    {130, 1, xefatValue, {xefatRef}},
    {131, 1, xefatValue, {xefatRef}},
    {140, 1, xefatValue, {xefatValue}},
    {141, 1, xefatValue, {xefatValue}},
    {142, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {143, 4, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue}},
    {144, 5, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue, xefatValue}},
    {148, 2, xefatValue, {xefatValue, xefatValue}},
    {162, 1, xefatValue, {xefatValue}},
    {163, 1, xefatValue, {xefatArea}},
    {164, 1, xefatArea, {xefatArea}},
    {165, 2, xefatArea, {xefatArea, xefatArea}},
    {167, 6, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue, xefatValue, xefatValue}},
    {168, 6, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue, xefatValue, xefatValue}},
    {169, 255, xefatValue, {}},
    {183, 255, xefatValue, {}},
    {184, 1, xefatValue, {xefatValue}},
    {189, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {190, 1, xefatValue, {xefatArea}},
    {193, 255, xefatValue, {}},
    {194, 255, xefatValue, {}},
    {195, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {196, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {197, 2, xefatValue, {xefatValue, xefatValue}},
    {198, 1, xefatValue, {xefatArea}},
    {199, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {205, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {206, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {207, 4, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue}},
    {208, 2, xefatValue, {xefatValue, xefatValue}},
    {209, 2, xefatValue, {xefatValue, xefatValue}},
    {210, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {211, 1, xefatValue, {xefatValue}},
    {212, 2, xefatValue, {xefatValue, xefatValue}},
    {213, 2, xefatValue, {xefatValue, xefatValue}},
    {216, 3, xefatValue, {xefatValue, xefatRange, xefatArea}},
    {219, 5, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue, xefatValue}},
    {220, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {221, 0, xefatValue, {}},
    {222, 7, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue, xefatValue, xefatValue, xefatValue}},
    {227, 255, xefatValue, {}},
    {228, 255, xefatValue, {}},
    {229, 1, xefatValue, {xefatValue}},
    {230, 1, xefatValue, {xefatValue}},
    {231, 1, xefatValue, {xefatValue}},
    {232, 1, xefatValue, {xefatValue}},
    {233, 1, xefatValue, {xefatValue}},
    {234, 1, xefatValue, {xefatValue}},
    {235, 3, xefatArea, {xefatRange, xefatArea, xefatArea}},
    {244, 1, xefatValue, {xefatValue}},
    {247, 5, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue, xefatValue}},
    {252, 2, xefatArea, {xefatArea, xefatArea}},
    {261, 1, xefatValue, {xefatValue}},
    {269, 255, xefatValue, {}},
    {270, 5, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue, xefatValue}},
    {271, 1, xefatValue, {xefatValue}},
    {272, 5, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue, xefatValue}},
    {273, 4, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue}},
    {274, 2, xefatValue, {xefatValue, xefatValue}},
    {275, 2, xefatValue, {xefatValue, xefatValue}},
    {276, 2, xefatValue, {xefatValue, xefatValue}},
    {277, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {278, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {279, 1, xefatValue, {xefatValue}},
    {280, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {281, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {282, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {283, 1, xefatValue, {xefatValue}},
    {284, 1, xefatValue, {xefatValue}},
    {285, 2, xefatValue, {xefatValue, xefatValue}},
    {286, 4, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue}},
    {287, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {288, 2, xefatValue, {xefatValue, xefatValue}},
    {289, 4, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue}},
    {290, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {291, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {292, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {293, 4, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue}},
    {294, 1, xefatValue, {xefatValue}},
    {295, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {296, 1, xefatValue, {xefatValue}},
    {297, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {298, 1, xefatValue, {xefatValue}},
    {299, 2, xefatValue, {xefatValue, xefatValue}},
    {300, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {301, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {302, 4, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue}},
    {303, 2, xefatValue, {xefatArea, xefatArea}},
    {304, 2, xefatValue, {xefatArea, xefatArea}},
    {305, 2, xefatValue, {xefatArea, xefatArea}},
    {306, 2, xefatValue, {xefatArea, xefatArea}},
    {307, 2, xefatValue, {xefatArea, xefatArea}},
    {308, 2, xefatValue, {xefatArea, xefatArea}},
    {309, 3, xefatValue, {xefatValue, xefatArea, xefatArea}},
    {310, 2, xefatValue, {xefatArea, xefatArea}},
    {311, 2, xefatValue, {xefatArea, xefatArea}},
    {312, 2, xefatValue, {xefatArea, xefatArea}},
    {313, 2, xefatValue, {xefatArea, xefatArea}},
    {314, 2, xefatValue, {xefatArea, xefatArea}},
    {315, 2, xefatValue, {xefatArea, xefatArea}},
    {316, 4, xefatValue, {xefatArea, xefatArea, xefatValue, xefatValue}},
    {317, 4, xefatValue, {xefatArea, xefatArea, xefatValue, xefatValue}},
    {318, 255, xefatValue, {}},
    {319, 255, xefatValue, {}},
    {320, 255, xefatValue, {}},
    {321, 255, xefatValue, {}},
    {322, 255, xefatValue, {}},
    {323, 255, xefatValue, {}},
    {324, 3, xefatValue, {xefatArea, xefatValue, xefatValue}},
    {325, 2, xefatValue, {xefatArea, xefatValue}},
    {326, 2, xefatValue, {xefatArea, xefatValue}},
    {327, 2, xefatValue, {xefatArea, xefatValue}},
    {328, 2, xefatValue, {xefatArea, xefatValue}},
    {329, 3, xefatValue, {xefatArea, xefatValue, xefatValue}},
    {330, 255, xefatValue, {}},
    {331, 2, xefatValue, {xefatArea, xefatValue}},
    {332, 2, xefatValue, {xefatValue, xefatValue}},
    {336, 255, xefatValue, {}},
    {337, 2, xefatValue, {xefatValue, xefatValue}},
    {342, 1, xefatValue, {xefatValue}},
    {343, 1, xefatValue, {xefatValue}},
    {344, 255, xefatValue, {}},
    {345, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {346, 2, xefatValue, {xefatRange, xefatArea}},
    {347, 1, xefatValue, {xefatRange}},
    {350, 4, xefatValue, {xefatValue, xefatValue, xefatValue, xefatValue}},
    {354, 2, xefatValue, {xefatValue, xefatValue}},
    {360, 1, xefatValue, {xefatRange}},
    {361, 255, xefatValue, {}},
    {362, 255, xefatValue, {}},
    {363, 255, xefatValue, {}},
    {364, 255, xefatValue, {}},
    {365, 255, xefatValue, {}},
    {366, 255, xefatValue, {}},
    {367, 255, xefatValue, {}},
    {368, 1, xefatValue, {xefatValue}},
    {369, 1, xefatValue, {xefatValue}},
    {370, 1, xefatValue, {xefatValue}},
    {371, 1, xefatValue, {xefatValue}},
    {372, 1, xefatValue, {xefatValue}},
    {373, 1, xefatValue, {xefatValue}},
    {374, 1, xefatValue, {xefatValue}},
    {375, 1, xefatValue, {xefatValue}},
    {376, 1, xefatValue, {xefatValue}},
    {377, 1, xefatValue, {xefatValue}},
    {378, 1, xefatValue, {xefatValue}},
    {379, 255, xefatValue, {}},
    {380, 1, xefatValue, {xefatValue}},
    {828, 3, xefatValue, {xefatRange, xefatArea, xefatArea}},
    {839, 2, xefatArea, {xefatArea, xefatArea}},
    {866, 3, xefatValue, {xefatValue, xefatValue, xefatArea}},
    {867, 3, xefatValue, {xefatValue, xefatValue, xefatArea}},
    {868, 7, xefatValue, {xefatArea, xefatArea, xefatArea, xefatArea, xefatArea, xefatArea, xefatArea}},
    {869, 2, xefatValue, {xefatValue, xefatValue}},
    {870, 3, xefatValue, {xefatValue, xefatValue, xefatValue}},
    {871, 3, xefatValue, {xefatArea, xefatArea, xefatValue}},
    {872, 3, xefatValue, {xefatValue, xefatArea, xefatArea}},
};

// Id, least and greatest argument count, name; the class record is linked in
// when the table is built.
constexpr TFuncRow kRows[XLSExcelFuncRowCount] = {
    {0, 1, 254, u"COUNT"},
    {1, 2, 3, u"IF"},
    {2, 1, 1, u"ISNA"},
    {3, 1, 1, u"ISERROR"},
    {4, 1, 254, u"SUM"},
    {5, 1, 254, u"AVERAGE"},
    {6, 1, 254, u"MIN"},
    {7, 1, 254, u"MAX"},
    {8, 0, 1, u"ROW"},
    {9, 0, 1, u"COLUMN"},
    {10, 0, 0, u"NA"},
    {11, 2, 254, u"NPV"},
    {12, 1, 254, u"STDEV"},
    {13, 1, 2, u"DOLLAR"},
    {14, 1, 3, u"FIXED"},
    {15, 1, 1, u"SIN"},
    {16, 1, 1, u"COS"},
    {17, 1, 1, u"TAN"},
    {18, 1, 1, u"ATAN"},
    {19, 0, 0, u"PI"},
    {20, 1, 1, u"SQRT"},
    {21, 1, 1, u"EXP"},
    {22, 1, 1, u"LN"},
    {23, 1, 1, u"LOG10"},
    {24, 1, 1, u"ABS"},
    {25, 1, 1, u"INT"},
    {26, 1, 1, u"SIGN"},
    {27, 2, 2, u"ROUND"},
    {28, 2, 3, u"LOOKUP"},
    {29, 2, 4, u"INDEX"},
    {30, 2, 2, u"REPT"},
    {31, 3, 3, u"MID"},
    {32, 1, 1, u"LEN"},
    {33, 1, 1, u"VALUE"},
    {34, 0, 0, u"TRUE"},
    {35, 0, 0, u"FALSE"},
    {36, 1, 254, u"AND"},
    {37, 1, 254, u"OR"},
    {38, 1, 1, u"NOT"},
    {39, 2, 2, u"MOD"},
    {40, 3, 3, u"DCOUNT"},
    {41, 3, 3, u"DSUM"},
    {42, 3, 3, u"DAVERAGE"},
    {43, 3, 3, u"DMIN"},
    {44, 3, 3, u"DMAX"},
    {45, 3, 3, u"DSTDEV"},
    {46, 1, 254, u"VAR"},
    {47, 3, 3, u"DVAR"},
    {48, 2, 2, u"TEXT"},
    {49, 1, 4, u"LINEST"},
    {50, 1, 4, u"TREND"},
    {51, 1, 4, u"LOGEST"},
    {52, 1, 4, u"GROWTH"},
    {56, 3, 5, u"PV"},
    {57, 3, 5, u"FV"},
    {58, 3, 5, u"NPER"},
    {59, 3, 5, u"PMT"},
    {60, 3, 6, u"RATE"},
    {61, 3, 3, u"MIRR"},
    {62, 1, 2, u"IRR"},
    {63, 0, 0, u"RAND"},
    {64, 2, 3, u"MATCH"},
    {65, 3, 3, u"DATE"},
    {66, 3, 3, u"TIME"},
    {67, 1, 1, u"DAY"},
    {68, 1, 1, u"MONTH"},
    {69, 1, 1, u"YEAR"},
    {70, 1, 2, u"WEEKDAY"},
    {71, 1, 1, u"HOUR"},
    {72, 1, 1, u"MINUTE"},
    {73, 1, 1, u"SECOND"},
    {74, 0, 0, u"NOW"},
    {75, 1, 1, u"AREAS"},
    {76, 1, 1, u"ROWS"},
    {77, 1, 1, u"COLUMNS"},
    {78, 3, 5, u"OFFSET"},
    {82, 2, 3, u"SEARCH"},
    {83, 1, 1, u"TRANSPOSE"},
    {86, 1, 1, u"TYPE"},
    {97, 2, 2, u"ATAN2"},
    {98, 1, 1, u"ASIN"},
    {99, 1, 1, u"ACOS"},
    {100, 2, 254, u"CHOOSE"},
    {101, 3, 4, u"HLOOKUP"},
    {102, 3, 4, u"VLOOKUP"},
    {105, 1, 1, u"ISREF"},
    {109, 1, 2, u"LOG"},
    {111, 1, 1, u"CHAR"},
    {112, 1, 1, u"LOWER"},
    {113, 1, 1, u"UPPER"},
    {114, 1, 1, u"PROPER"},
    {115, 1, 2, u"LEFT"},
    {116, 1, 2, u"RIGHT"},
    {117, 2, 2, u"EXACT"},
    {118, 1, 1, u"TRIM"},
    {119, 4, 4, u"REPLACE"},
    {120, 3, 4, u"SUBSTITUTE"},
    {121, 1, 1, u"CODE"},
    {124, 2, 3, u"FIND"},
    {125, 1, 2, u"CELL"},
    {126, 1, 1, u"ISERR"},
    {127, 1, 1, u"ISTEXT"},
    {128, 1, 1, u"ISNUMBER"},
    {129, 1, 1, u"ISBLANK"},
    {130, 1, 1, u"T"},
    {131, 1, 1, u"N"},
    {140, 1, 1, u"DATEVALUE"},
    {141, 1, 1, u"TIMEVALUE"},
    {142, 3, 3, u"SLN"},
    {143, 4, 4, u"SYD"},
    {144, 4, 5, u"DDB"},
    {148, 1, 2, u"INDIRECT"},
    {162, 1, 1, u"CLEAN"},
    {163, 1, 1, u"MDETERM"},
    {164, 1, 1, u"MINVERSE"},
    {165, 2, 2, u"MMULT"},
    {167, 4, 6, u"IPMT"},
    {168, 4, 6, u"PPMT"},
    {169, 1, 254, u"COUNTA"},
    {183, 1, 254, u"PRODUCT"},
    {184, 1, 1, u"FACT"},
    {189, 3, 3, u"DPRODUCT"},
    {190, 1, 1, u"ISNONTEXT"},
    {193, 1, 254, u"STDEVP"},
    {194, 1, 254, u"VARP"},
    {195, 3, 3, u"DSTDEVP"},
    {196, 3, 3, u"DVARP"},
    {197, 1, 2, u"TRUNC"},
    {198, 1, 1, u"ISLOGICAL"},
    {199, 3, 3, u"DCOUNTA"},
    {205, 2, 3, u"FINDB"},
    {206, 2, 3, u"SEARCHB"},
    {207, 4, 4, u"REPLACEB"},
    {208, 1, 2, u"LEFTB"},
    {209, 1, 2, u"RIGHTB"},
    {210, 3, 3, u"MIDB"},
    {211, 1, 1, u"LENB"},
    {212, 2, 2, u"ROUNDUP"},
    {213, 2, 2, u"ROUNDDOWN"},
    {216, 2, 3, u"RANK"},
    {219, 2, 5, u"ADDRESS"},
    {220, 2, 3, u"DAYS360"},
    {221, 0, 0, u"TODAY"},
    {222, 5, 7, u"VDB"},
    {227, 1, 254, u"MEDIAN"},
    {228, 1, 254, u"SUMPRODUCT"},
    {229, 1, 1, u"SINH"},
    {230, 1, 1, u"COSH"},
    {231, 1, 1, u"TANH"},
    {232, 1, 1, u"ASINH"},
    {233, 1, 1, u"ACOSH"},
    {234, 1, 1, u"ATANH"},
    {235, 3, 3, u"DGET"},
    {244, 1, 1, u"INFO"},
    {247, 4, 5, u"DB"},
    {252, 2, 2, u"FREQUENCY"},
    {261, 1, 1, u"ERROR.TYPE"},
    {269, 1, 254, u"AVEDEV"},
    {270, 3, 5, u"BETADIST"},
    {271, 1, 1, u"GAMMALN"},
    {272, 3, 5, u"BETAINV"},
    {273, 4, 4, u"BINOMDIST"},
    {274, 2, 2, u"CHIDIST"},
    {275, 2, 2, u"CHIINV"},
    {276, 2, 2, u"COMBIN"},
    {277, 3, 3, u"CONFIDENCE"},
    {278, 3, 3, u"CRITBINOM"},
    {279, 1, 1, u"EVEN"},
    {280, 3, 3, u"EXPONDIST"},
    {281, 3, 3, u"FDIST"},
    {282, 3, 3, u"FINV"},
    {283, 1, 1, u"FISHER"},
    {284, 1, 1, u"FISHERINV"},
    {285, 2, 2, u"FLOOR"},
    {286, 4, 4, u"GAMMADIST"},
    {287, 3, 3, u"GAMMAINV"},
    {288, 2, 2, u"CEILING"},
    {289, 4, 4, u"HYPGEOMDIST"},
    {290, 3, 3, u"LOGNORMDIST"},
    {291, 3, 3, u"LOGINV"},
    {292, 3, 3, u"NEGBINOMDIST"},
    {293, 4, 4, u"NORMDIST"},
    {294, 1, 1, u"NORMSDIST"},
    {295, 3, 3, u"NORMINV"},
    {296, 1, 1, u"NORMSINV"},
    {297, 3, 3, u"STANDARDIZE"},
    {298, 1, 1, u"ODD"},
    {299, 2, 2, u"PERMUT"},
    {300, 3, 3, u"POISSON"},
    {301, 3, 3, u"TDIST"},
    {302, 4, 4, u"WEIBULL"},
    {303, 2, 2, u"SUMXMY2"},
    {304, 2, 2, u"SUMX2MY2"},
    {305, 2, 2, u"SUMX2PY2"},
    {306, 2, 2, u"CHITEST"},
    {307, 2, 2, u"CORREL"},
    {308, 2, 2, u"COVAR"},
    {309, 3, 3, u"FORECAST"},
    {310, 2, 2, u"FTEST"},
    {311, 2, 2, u"INTERCEPT"},
    {312, 2, 2, u"PEARSON"},
    {313, 2, 2, u"RSQ"},
    {314, 2, 2, u"STEYX"},
    {315, 2, 2, u"SLOPE"},
    {316, 4, 4, u"TTEST"},
    {317, 3, 4, u"PROB"},
    {318, 1, 254, u"DEVSQ"},
    {319, 1, 254, u"GEOMEAN"},
    {320, 1, 254, u"HARMEAN"},
    {321, 1, 254, u"SUMSQ"},
    {322, 1, 254, u"KURT"},
    {323, 1, 254, u"SKEW"},
    {324, 2, 3, u"ZTEST"},
    {325, 2, 2, u"LARGE"},
    {326, 2, 2, u"SMALL"},
    {327, 2, 2, u"QUARTILE"},
    {328, 2, 2, u"PERCENTILE"},
    {329, 2, 3, u"PERCENTRANK"},
    {330, 1, 254, u"MODE"},
    {331, 2, 2, u"TRIMMEAN"},
    {332, 2, 2, u"TINV"},
    {336, 1, 254, u"CONCATENATE"},
    {337, 2, 2, u"POWER"},
    {342, 1, 1, u"RADIANS"},
    {343, 1, 1, u"DEGREES"},
    {344, 2, 254, u"SUBTOTAL"},
    {345, 2, 3, u"SUMIF"},
    {346, 2, 2, u"COUNTIF"},
    {347, 1, 1, u"COUNTBLANK"},
    {350, 4, 4, u"ISPMT"},
    {354, 1, 2, u"ROMAN"},
    {359, 1, 2, u"HYPERLINK"},
    {360, 1, 1, u"PHONETIC"},
    {361, 1, 254, u"AVERAGEA"},
    {362, 1, 254, u"MAXA"},
    {363, 1, 254, u"MINA"},
    {364, 1, 254, u"STDEVPA"},
    {365, 1, 254, u"VARPA"},
    {366, 1, 254, u"STDEVA"},
    {367, 1, 254, u"VARA"},
    {368, 1, 1, u"BAHTTEXT"},
    {369, 1, 1, u"THAIDAYOFWEEK"},
    {370, 1, 1, u"THAIDIGIT"},
    {371, 1, 1, u"THAIMONTHOFYEAR"},
    {372, 1, 1, u"THAINUMSOUND"},
    {373, 1, 1, u"THAINUMSTRING"},
    {374, 1, 1, u"THAISTRINGLENGTH"},
    {375, 1, 1, u"ISTHAIDIGIT"},
    {376, 1, 1, u"ROUNDBAHTDOWN"},
    {377, 1, 1, u"ROUNDBAHTUP"},
    {378, 1, 1, u"THAIYEAR"},
    {379, 1, 254, u"RTD"},
    {380, 1, 1, u"ISHYPERLINK"},
    {381, 2, 2, u"QUOTIENT"},
    {800, 2, 2, u"T.DIST.2T"},
    {801, 2, 2, u"T.DIST.RT"},
    {802, 2, 2, u"T.DIST"},
    {803, 2, 2, u"T.INV"},
    {804, 2, 2, u"T.INV.2T"},
    {805, 2, 2, u"CHISQ.INV"},
    {806, 2, 2, u"CHI.INV.RT"},
    {807, 3, 3, u"GAMMA.INV"},
    {808, 3, 3, u"LOGNORM.INV"},
    {809, 3, 3, u"NORM.INV"},
    {810, 1, 1, u"NORM.S.INV"},
    {811, 3, 3, u"F.INV"},
    {812, 3, 3, u"F.INV.RT"},
    {813, 3, 3, u"BINOM.INV"},
    {814, 3, 3, u"LOGNORM.DIST"},
    {815, 2, 2, u"F.TEST"},
    {816, 1, 1, u"ERFC"},
    {817, 1, 1, u"ERFC.PRECISE"},
    {818, 3, 254, u"AGGREGATE"},
    {819, 1, 254, u"STDEV.S"},
    {820, 1, 254, u"STDEV.P"},
    {821, 1, 254, u"VAR.S"},
    {822, 1, 254, u"VAR.P"},
    {823, 1, 254, u"MODE.SNGL"},
    {824, 2, 2, u"PERCENTILE.INC"},
    {825, 2, 3, u"QUARTILE.INC"},
    {826, 2, 2, u"PERCENTILE.EXC"},
    {827, 2, 3, u"QUARTILE.EXC"},
    {828, 2, 3, u"AVERAGEIF"},
    {829, 2, 254, u"AVERAGEIFS"},
    {830, 1, 2, u"CEILING.PRECISE"},
    {831, 3, 3, u"CHISQ.DIST"},
    {832, 3, 3, u"CONFIDENCE.T"},
    {833, 2, 254, u"COUNTIFS"},
    {834, 2, 2, u"COVARIANCE.S"},
    {835, 1, 1, u"ERF.PRECISE"},
    {836, 4, 4, u"F.DIST"},
    {837, 1, 2, u"FLOOR.PRECISE"},
    {838, 1, 1, u"GAMMALN.PRECISE"},
    {839, 2, 2, u"IFERROR"},
    {840, 1, 2, u"ISO.CEILING"},
    {841, 1, 254, u"MODE.MULT"},
    {842, 2, 4, u"NETWORKDAYS.INTL"},
    {843, 2, 3, u"PERCENTRANK.EXC"},
    {844, 3, 254, u"SUMIFS"},
    {845, 2, 4, u"WORKDAY.INTL"},
    {846, 4, 6, u"BETA.DIST"},
    {847, 3, 5, u"BETA.INV"},
    {848, 4, 4, u"BINOM.DIST"},
    {849, 2, 2, u"CHISQ.DIST.RT"},
    {850, 2, 2, u"CHISQ.TEST"},
    {851, 3, 3, u"CONFIDENCE.NORM"},
    {852, 2, 2, u"COVARIANCE.P"},
    {853, 3, 3, u"EXPON.DIST"},
    {854, 3, 3, u"F.DIST.RT"},
    {855, 4, 4, u"GAMMA.DIST"},
    {856, 5, 5, u"HYPGEOM.DIST"},
    {857, 4, 4, u"NEGBINOM.DIST"},
    {858, 4, 4, u"NORM.DIST"},
    {859, 2, 2, u"NORM.S.DIST"},
    {860, 2, 3, u"PERCENTRANK.INC"},
    {861, 3, 3, u"POISSON.DIST"},
    {862, 2, 3, u"RANK.EQ"},
    {863, 4, 4, u"T.TEST"},
    {864, 4, 4, u"WEIBULL.DIST"},
    {865, 2, 3, u"Z.TEST"},
    {866, 2, 3, u"WORKDAY"},
    {867, 2, 3, u"NETWORKDAYS"},
    {868, 4, 7, u"ACCRINT"},
    {869, 2, 2, u"EOMONTH"},
    {870, 2, 3, u"YEARFRAC"},
    {871, 2, 3, u"XIRR"},
    {872, 3, 3, u"XNPV"},
};

// The identifier of the MINVERSE row in kRows. BuildRows compares against it to choose the
// function type, so the two must be kept equal.
constexpr int32_t kMinverseId = 164;

}  // namespace

// Gives the class records as a std::array with a fixed address. The table's size comes from
// XLSExcelFuncArgsCount: an extra record fails to compile, but a missing one leaves a zero-filled
// record at the end, so the constant has to change together with the table.
const std::array<TXLSExcelFuncArgs, XLSExcelFuncArgsCount>& XLSExcelFuncArgRecords()
{
  // Static because BuildRows stores the addresses of these elements in the rows. The initialiser
  // runs once, on the first call, and the language makes concurrent first callers wait for it.
  static const std::array<TXLSExcelFuncArgs, XLSExcelFuncArgsCount> records = [] {
    // A built-in array cannot be assigned to a std::array, hence the zeroed target and the
    // element-wise copy.
    std::array<TXLSExcelFuncArgs, XLSExcelFuncArgsCount> a{};
    // Class slots past a record's ArgCount are xefatNone, since aggregate initialisation zeroes
    // what a record leaves out. IF, for example, lists three classes, and the other eight of its
    // eleven slots stay xefatNone.
    for (size_t i = 0; i < a.size(); ++i) a[i] = kArgRecords[i];
    return a;
  }();
  return records;
}

namespace {

// Builds the rows in two passes: the first copies kRows and sets the type, the second attaches the
// class records. It calls XLSExcelFuncArgRecords, so the records are complete before any row
// points at one.
std::array<TXc12FuncData, XLSExcelFuncRowCount> BuildRows()
{
  std::array<TXc12FuncData, XLSExcelFuncRowCount> rows{};
  // Keeps the order of kRows, which the merge below depends on and which callers of
  // XLSExcelFuncRows see as table order.
  for (size_t i = 0; i < rows.size(); ++i) {
    const TFuncRow& src = kRows[i];
    // The values are matched to the fields of TXc12FuncData by position. Id, Min and Max share one
    // type, so swapping two of them would still compile. Args starts as nullptr and stays so for a
    // row that no record matches. Name is a view of a string literal, which lives as long as the
    // program.
    rows[i] = TXc12FuncData{src.Id == kMinverseId ? xeftArray : xeftNormal, nullptr, src.Id, src.Min, src.Max,
                            src.Name};
  }
  // Link every class record to the row of its identifier (rows are sorted
  // by identifier, records too; a linear merge keeps this cheap).
  size_t r = 0;
  // The loop variable has to be a reference, because its address is kept in the row; a copy would
  // leave Args dangling. The index r only moves forward, so a record out of order would find its
  // row already passed and would silently stay unlinked.
  for (const TXLSExcelFuncArgs& rec : XLSExcelFuncArgRecords()) {
    while (r < rows.size() && rows[r].Id < rec.FuncId) ++r;
    // A match does not advance r; the next record, having a larger identifier, does that in the
    // while loop. After record 354 comes record 360: r steps over row 359 (HYPERLINK), which keeps
    // a null Args, and stops at row 360 (PHONETIC). A record without a row would be dropped here,
    // and r would remain at the next larger identifier.
    if (r < rows.size() && rows[r].Id == rec.FuncId) rows[r].Args = &rec;
  }
  // Returning by value is harmless to the links, since Args points into the static records and not
  // into this array.
  return rows;
}

// Fills the size table in layers: everything unknown first, then the simple ids, then the operand
// tokens in their three classes, then the ids from 128 up. The layers after the first touch
// separate ids, so none overwrites another. To add a token, put it in the layer that matches its
// id range.
constexpr std::array<int32_t, 256> BuildPtgsSize()
{
  std::array<int32_t, 256> s{};
  // Value initialisation leaves zeros, which would read as a real size. Setting -1 first means
  // that each id not named below, such as 0, 23 or 133, reports that it has no fixed size.
  for (int32_t& v : s) v = -1;
  // Ids 3 to 14 and 16 to 22 are the id byte alone, with nothing after it. Id 15 is left out of
  // both ranges because it has a size of its own.
  for (int id = 3; id <= 14; ++id) s[size_t(id)] = 1;
  for (int id = 16; id <= 22; ++id) s[size_t(id)] = 1;
  s[15] = 2;
  s[24] = 2;
  s[28] = 2;
  s[29] = 2;
  s[30] = 3;
  // Sizes include the id byte, so 9 here means eight bytes of data follow the id.
  s[31] = 9;
  // The operand tokens of the binary file format, in each of its three
  // operand classes (reference, value, array: base, +32, +64).
  constexpr struct {
    // The base id, which must lie in 32..63. Adding 32 and 64 then gives ids in 64..95 and
    // 96..127, so the three classes cannot run into each other or into the ids from 128 up.
    int Id;
    // One size serves all three classes of the token.
    int32_t Size;
  } operands[] = {{32, 8},  {33, 3},  {34, 4}, {35, 5},  {36, 5},  {37, 9},  {42, 5},  {43, 9},
                  {44, 5},  {45, 9},  {57, 7}, {58, 7},  {59, 11}, {60, 7},  {61, 11}};
  // The inner loop runs with add at 0, 32 and 64. The entry {36, 5} therefore sets ids 36, 68 and
  // 100 to 5. The highest id reached is 61 + 64 = 125.
  for (const auto& o : operands)
    for (int add = 0; add <= 64; add += 32) s[size_t(o.Id + add)] = o.Size;
  // These ids are taken as they stand, with no class offset, which is why they have a list apart
  // from the operands. Ids missing between the entries, such as 133 or 135, keep -1.
  constexpr struct {
    int Id;
    int32_t Size;
  } own[] = {{128, 7},  {129, 3},  {130, 4},  {131, 3},  {132, 7},  {134, 13}, {137, 5},  {160, 2},
             {162, 8},  {163, 9},  {164, 10}, {165, 11}, {166, 14}, {167, 15}, {168, 16}, {169, 17},
             {176, 8},  {177, 9},  {178, 14}, {179, 15}, {184, 7},  {186, 14}, {187, 7},  {188, 19},
             {189, 18}, {190, 16}, {240, 1},  {241, 1},  {254, 1},  {255, 1}};
  // Each id must be in 128..255: a lower one could replace an operand size set above, and a higher
  // one would fall outside the array.
  for (const auto& o : own) s[size_t(o.Id)] = o.Size;
  return s;
}

}  // namespace

// The initialiser is a constant expression, so the table is filled before any dynamic
// initialisation runs. Static objects in other source files may read it from their constructors.
const std::array<int32_t, 256> G_XLSPtgsSize = BuildPtgsSize();

// Hands out the one shared array by reference. TXLSExcelFuncNames keeps pointers to its elements,
// so callers get the same rows, at the same addresses, throughout the run.
const std::array<TXc12FuncData, XLSExcelFuncRowCount>& XLSExcelFuncRows()
{
  // The first call runs BuildRows, which in turn triggers the building of the class records. The
  // dependency goes one way only: the records never ask for the rows, so the nested first-use
  // initialisation cannot loop back on itself.
  static const std::array<TXc12FuncData, XLSExcelFuncRowCount> rows = BuildRows();
  return rows;
}

// ---- TXLSExcelFuncNames -----------------------------------------------------------

TXLSExcelFuncNames::TXLSExcelFuncNames() : FList(std::make_unique<THashedStringList>())
{
  // FindId passes its text on without changing its case, so this setting is what lets "sum" find
  // SUM.
  FList->SetCaseSensitive(false);
  // An std::array of pointers is not cleared by default. Without this, identifiers that have no
  // row would hold indeterminate pointers, and the null tests in FindId and RowOf would be
  // meaningless.
  FRows.fill(nullptr);
  // Groups the 873 additions and the replacements that follow into one update of the list. It must
  // be matched by the EndUpdate below.
  FList->BeginUpdate();
  // Creates a slot for each identifier, used or not, so that a string's position equals its
  // identifier. The list has to stay in this order; sorting it or deleting an entry would break
  // both FindId and FindName.
  for (int32_t i = 0; i < XLSExcelFuncIdCount; ++i) FList->Add(std::u16string());
  for (const TXc12FuncData& row : XLSExcelFuncRows()) {
    // Replaces the empty placeholder rather than adding a string. SUM goes to slot 4 and XNPV to
    // slot 872, the last one. An identifier of 873 or more would need XLSExcelFuncIdCount raised
    // first.
    FList->SetStrings(row.Id, std::u16string(row.Name));
    // The loop variable refers to an element of the static rows array, so the stored address stays
    // valid after the loop.
    FRows[size_t(row.Id)] = &row;
  }
  FList->EndUpdate();
}

// Defined here and not in the header, where THashedStringList is only declared: the unique_ptr
// needs the complete type in order to delete the list.
TXLSExcelFuncNames::~TXLSExcelFuncNames() = default;

// Counts slots, including those of unused identifiers, so it is an upper bound for a loop over
// identifiers and not the number of functions. Such a loop has to expect null rows from GetItems.
int32_t TXLSExcelFuncNames::Count() const { return FList->Count(); }

// The position found in the list is itself the identifier, so no second table is needed. "vlookup"
// is found in slot 102, and 102 is returned.
int32_t TXLSExcelFuncNames::FindId(std::u16string_view AName) const
{
  // Unused slots hold empty strings, so an empty name could match one of them. It is turned away
  // before the search.
  if (AName.empty()) return -1;
  const int32_t index = FList->IndexOf(std::u16string(AName));
  // Covers three cases with one result: a name that is not in the list, a position beyond FRows,
  // and a slot that has no function. The range tests must come before the array access, which does
  // no checking of its own.
  if (index < 0 || index >= XLSExcelFuncIdCount || !FRows[size_t(index)]) return -1;
  return index;
}

// Leaves the range check to the list. FindName(53) gives an empty string, because 53 lies in the
// gap between GROWTH and PV, while FindName(900) raises.
std::u16string TXLSExcelFuncNames::FindName(int32_t AId) const { return FList->GetStrings(AId); }

// Reads the string only for the exception it raises on a bad index, and throws the text away. The
// call looks redundant, but without it an index outside the table would read past FRows.
PXc12FuncData TXLSExcelFuncNames::GetItems(int32_t AIndex) const
{
  (void)FList->GetStrings(AIndex);  // the list's own index check
  return FRows[size_t(AIndex)];
}

// The lookup for callers that treat an unknown identifier as an ordinary case: 53 and 900 both
// give null here, whereas GetItems returns null for 53 and raises for 900.
PXc12FuncData TXLSExcelFuncNames::Find(int32_t AId) const
{
  // Both bounds are tested because AId is signed; a negative value converted to size_t would
  // become a huge index.
  if (AId < 0 || AId >= XLSExcelFuncIdCount) return nullptr;
  return FRows[size_t(AId)];
}

// The common entry for the argument count queries, which read the row's fields straight away. It
// turns the null from Find into an exception, so its callers need no null test.
PXc12FuncData TXLSExcelFuncNames::RowOf(int32_t AId) const
{
  PXc12FuncData row = Find(AId);
  // Unused and out-of-range identifiers end up here alike and get the same message, with the
  // number in quotes: for 53 it reads Unknown function id "53".
  if (!row) throw QELException(u"Unknown function id \"" + IntToStr(AId) + u"\"");
  return row;
}

// Returns the range through the parameters and tells whether it is a single value. IF (1) sets 2
// and 3 and returns false; ROUND (27) sets 2 and 2 and returns true.
bool TXLSExcelFuncNames::ArgCount(int32_t AId, int32_t& AMin, int32_t& AMax) const
{
  // Fetched before either output is written, so AMin and AMax keep their old values when the
  // identifier is unknown.
  PXc12FuncData row = RowOf(AId);
  AMin = row->Min;
  AMax = row->Max;
  return AMin == AMax;
}

// The least count is the exact count only for a fixed-argument function. For IF it gives 2
// although a call may have 3, so ask FixedArgs first where the exact number matters.
int32_t TXLSExcelFuncNames::ArgCount(int32_t AId) const { return RowOf(AId)->Min; }

// Makes the same comparison as the three-argument ArgCount, for callers that do not need the
// numbers. PI, with 0 and 0, counts as fixed too.
bool TXLSExcelFuncNames::FixedArgs(int32_t AId) const
{
  PXc12FuncData row = RowOf(AId);
  return row->Min == row->Max;
}

// Building the table on the first call, rather than as a global object, lets code that runs during
// static initialisation use it without depending on the order of source files. The first call also
// builds the rows and the class records.
const TXLSExcelFuncNames& G_XLSExcelFuncNames()
{
  // Const, so callers reach only the lookup methods. The rows finish construction inside this
  // constructor, and statics are destroyed in reverse order, so the rows outlive the pointers that
  // this object holds.
  static const TXLSExcelFuncNames names;
  return names;
}
