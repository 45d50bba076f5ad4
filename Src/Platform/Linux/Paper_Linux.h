// Paper sizes of the Linux platform layer, by libpaper's names and rules
// (the PAPERSIZE variable, then /etc/papersize, then A4).
#pragma once

#include <string>
#include <string_view>

// Paper size of a libpaper paper name ("a4", "letter", "legal", "a5", ...;
// any case, surrounding blanks ignored); False for an unknown name.
bool QELLinuxPaperSizeByName(std::u16string_view AName, double& AWidthMM, double& AHeightMM);
// The system's paper: APaperEnv (the PAPERSIZE value), else the first name
// in the file APaperFile (libpaper's /etc/papersize), else A4.
void QELLinuxSystemPaperSize(const std::u16string& APaperEnv, const std::u16string& APaperFile, double& AWidthMM,
                             double& AHeightMM);
