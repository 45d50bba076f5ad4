// Inputs shared by the benchmarks: generated paragraph text and the path of
// the qelconvert program built beside them.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>

namespace qelbench {

// A paragraph of 40 to 120 words drawn from a fixed list by a fixed
// generator, so every run lays out the same text; ASeed advances.
inline std::u16string GeneratedParagraph(uint32_t& ASeed)
{
  static const char16_t* const kWords[] = {
      u"layout", u"pagination", u"the",   u"of",        u"measures", u"every",  u"word",      u"row",
      u"page",   u"paragraph",  u"break", u"justified", u"text",     u"a",      u"document",  u"width",
      u"height", u"font",       u"and",   u"is",        u"in",       u"margin", u"character", u"line"};
  auto next = [&]() { return ASeed = ASeed * 1664525u + 1013904223u; };
  const uint32_t words = 40 + (next() >> 8) % 81;
  std::u16string text;
  for (uint32_t i = 0; i < words; ++i) {
    if (i) text += u' ';
    text += kWords[(next() >> 8) % (sizeof kWords / sizeof *kWords)];
  }
  text += u'.';
  return text;
}

// <build>/Examples/qelconvert/qelconvert for a program in <build>/Bench;
// empty when the running program's path cannot be read.
inline std::string QelconvertBesideBench()
{
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return {};
  std::string path(self, size_t(n));
  path = path.substr(0, path.rfind('/'));
  return path.substr(0, path.rfind('/')) + "/Examples/qelconvert/qelconvert";
}

}  // namespace qelbench
