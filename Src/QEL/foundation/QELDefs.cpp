#include "QEL/foundation/QELDefs.h"

// Every definition of this unit is a constant in its header; the tables
// are checked here at compile time so a slip in them fails the build.

static_assert(TQELClipboardFormatNames.size() == size_t(acfMetafile) + 1);
static_assert(HexStrs255[0] == "00" && HexStrs255[0x1F] == "1F" && HexStrs255[255] == "FF");
static_assert(HexCharTable['f'] == 15 && HexCharTable['F'] == 15 && HexCharTable['9'] == 9 &&
              HexCharTable['g'] == 0);
static_assert(NonPrintableCharMap[13] == 0xB6 && NonPrintableCharMap[32] == 0xB7 &&
              NonPrintableCharMap[65] == 65);
