// Font listing of the Linux platform layer (fontconfig).
#pragma once

class TStringList;

// The family names fontconfig lists (every name of a family, each once),
// plus the Windows names documents use (Times New Roman, Arial, Courier
// New, Calibri, Cambria) when their metric twin is installed. Added to
// AList in sorted order; what AList held before stays.
void QELLinuxGetAvailableFonts(TStringList& AList);
