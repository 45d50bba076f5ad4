/*
 * Turns the library's font names into a Core Foundation array: names go into a string list, then
 * into string objects, then into an array that the caller must release.
 */
#include "Platform/MacShim/AppKit.h"

#include <vector>

#include "Platform/Linux/Fonts_Linux.h"
#include "Platform/MacShim/MacShimObjects.h"
#include "Platform/StringList.h"

CFArrayRef NSFontManagerCopyAvailableFonts()
{
  TStringList names;
  QELLinuxGetAvailableFonts(names);
  if (names.Count() == 0) return nullptr;
  std::vector<CFStringRef> strings;
  strings.reserve(static_cast<size_t>(names.Count()));
  for (int32_t i = 0; i < names.Count(); ++i) strings.push_back(qelmac::MakeString(names[i]));
  CFArrayRef array = CFArrayCreate(nullptr, reinterpret_cast<const void**>(strings.data()),
                                   static_cast<CFIndex>(strings.size()), nullptr);
  // The array has retained each string, so these releases leave it as their owner.
  for (CFStringRef s : strings) CFRelease(s);
  return array;
}
