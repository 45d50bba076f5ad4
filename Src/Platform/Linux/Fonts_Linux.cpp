/*
 * Asks fontconfig for the installed family names, gathers them in a sorted set, adds Windows names
 * whose metric twins are present and appends the result to the caller's list.
 */
#include "Platform/Linux/Fonts_Linux.h"

#include <fontconfig/fontconfig.h>

#include <set>
#include <string>

#include "Platform/StringList.h"
#include "Platform/Strings.h"

void QELLinuxGetAvailableFonts(TStringList& AList)
{
  std::set<std::string> names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = (pattern && objects) ? FcFontList(nullptr, pattern, objects) : nullptr;
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* family = nullptr;
      // One font can carry several family names; k steps through them until fontconfig reports no
      // further match.
      for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
        if (family && *family) names.insert(reinterpret_cast<const char*>(family));
    }
    FcFontSetDestroy(fonts);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);

  // Documents name the Windows fonts; the metric twins stand in for them
  // (and Calibri's for its light cut, as the font configuration says).
  static const char* const kTwins[][2] = {
      {"Times New Roman", "Liberation Serif"}, {"Arial", "Liberation Sans"}, {"Courier New", "Liberation Mono"},
      {"Calibri", "Carlito"},                  {"Calibri Light", "Carlito"}, {"Cambria", "Caladea"},
  };
  // Names go into the same set, so an Arial that is really installed and the one added for
  // Liberation Sans remain one entry.
  for (const auto& twin : kTwins)
    if (names.count(twin[1])) names.insert(twin[0]);

  for (const std::string& name : names) AList.Add(U16(name));
}
