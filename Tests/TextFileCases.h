// Plain-text files by script and line end, for every component that reads
// and writes them (the document component, the macOS one, the editor): two
// lines of one script, the bytes of a file holding them as a Linux tool
// writes it (UTF-8 without a byte-order mark) with each line end, and the
// bytes every writer of the library makes of them (UTF-8 with a byte-order
// mark, CR LF after each line).
#pragma once

#include <string>
#include <vector>

#include "Platform/Strings.h"

namespace qeltest {

struct TextFileCase {
  std::string Name;
  std::u16string Line1, Line2;
  std::string FileBytes;   // what is loaded
  std::string SavedBytes;  // what a save of it writes
};

inline std::vector<TextFileCase> TextFileCases()
{
  struct TScript {
    const char* Name;
    const char16_t* Line1;
    const char16_t* Line2;
  };
  const TScript scripts[] = {
      {"Greek", u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03CC", u"\u03BA\u03B5\u03AF\u03BC\u03B5\u03BD\u03BF"},
      {"Cyrillic", u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439", u"\u0442\u0435\u043A\u0441\u0442"},
      {"Arabic", u"\u0646\u0635 \u0639\u0631\u0628\u064A", u"\u0633\u0637\u0631 \u0662"},
      {"Chinese", u"\u4E2D\u6587\u6587\u672C", u"\u7B2C\u4E8C\u884C \U0001F600"},
      {"Latin with accents", u"\u00C7a d\u00E9j\u00E0 vu, \u0152uvre", u"\u00D8re \u00DF na\u00EFve \u20AC"},
  };
  const std::pair<const char*, const char*> ends[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
  std::vector<TextFileCase> cases;
  for (const TScript& s : scripts)
    for (const auto& [endName, end] : ends) {
      const std::string l1 = U8(s.Line1), l2 = U8(s.Line2);
      cases.push_back({std::string(s.Name) + ", " + endName, s.Line1, s.Line2, l1 + end + l2 + end,
                       "\xEF\xBB\xBF" + l1 + "\r\n" + l2 + "\r\n"});
    }
  // Bytes that are not UTF-8 are Windows-1252; the last line without an end.
  cases.push_back({"Windows-1252, LF", u"caf\u00E9 \u20AC", u"na\u00EFve", "caf\xE9 \x80\nna\xEFve",
                   "\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x82\xAC\r\nna\xC3\xAFve\r\n"});
  return cases;
}

}  // namespace qeltest
