/*
 * Finds out which encoding a page's bytes are in and turns those bytes into UTF-8. A name found in
 * the page goes through HeLookup, from label to id, and then HeUsableInPage, which swaps or turns
 * away ids that a page cannot be read by; the id left over indexes the table that gives the
 * reported name and the code page. QELHtmlDecideEncoding returns these with the source of the
 * decision, and QELHtmlBytesToUtf8 needs that result together with the same bytes, because the
 * source tells it whether a byte-order mark must be cut off. The tables are constant, and the only
 * moving state is the position inside one THePrescan object, so nothing carries over from page to
 * page.
 */
#include "QEL/formats/QELHtmlEncoding.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Platform/CodePage.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"

namespace {

// The encodings of the Encoding Standard that a page can name, with the
// code page we decode each with. Where the standard's decoder is a superset
// of a Windows code page, that superset is taken: GBK reads as gb18030,
// EUC-KR as windows-949, Shift_JIS as windows-31J, Big5 as code page 950.
struct THeEncoding {
  std::u16string_view Name;
  // Zero in two rows whose code page HeUsableInPage does not ask about: it turns one id away and
  // replaces the other first.
  int32_t CodePage;
};

// The values are row numbers of kHeEncodings, so a new encoding has to go in at the same place in
// both lists. Nothing checks this at compile time; a row out of step would give every id after it
// the wrong name and code page.
enum THeId : uint8_t {
  heUTF8,
  heIBM866,
  heISO8859_2,
  heISO8859_3,
  heISO8859_4,
  heISO8859_5,
  heISO8859_6,
  heISO8859_7,
  heISO8859_8,
  heISO8859_8I,
  heISO8859_10,
  heISO8859_13,
  heISO8859_14,
  heISO8859_15,
  heISO8859_16,
  heKOI8R,
  heKOI8U,
  heMacintosh,
  heWindows874,
  heWindows1250,
  heWindows1251,
  heWindows1252,
  heWindows1253,
  heWindows1254,
  heWindows1255,
  heWindows1256,
  heWindows1257,
  heWindows1258,
  heMacCyrillic,
  // Shares its code page with heGB18030, so both decode alike; the two ids differ only in the name
  // that is reported.
  heGBK,
  heGB18030,
  heBig5,
  heEUCJP,
  heISO2022JP,
  heShiftJIS,
  heEUCKR,
  heReplacement,
  heUTF16BE,
  heUTF16LE,
  heUserDefined,
};

constexpr THeEncoding kHeEncodings[] = {
    {u"UTF-8", CP_UTF8},
    {u"IBM866", 866},
    {u"ISO-8859-2", 28592},
    {u"ISO-8859-3", 28593},
    {u"ISO-8859-4", 28594},
    {u"ISO-8859-5", 28595},
    {u"ISO-8859-6", 28596},
    {u"ISO-8859-7", 28597},
    {u"ISO-8859-8", 28598},
    {u"ISO-8859-8-I", 28598},  // the same characters; the order is the text's
    {u"ISO-8859-10", 28600},
    {u"ISO-8859-13", 28603},
    {u"ISO-8859-14", 28604},
    {u"ISO-8859-15", 28605},
    {u"ISO-8859-16", 28606},
    {u"KOI8-R", 20866},
    {u"KOI8-U", 21866},
    {u"macintosh", 10000},
    {u"windows-874", 874},
    {u"windows-1250", 1250},
    {u"windows-1251", 1251},
    {u"windows-1252", 1252},
    {u"windows-1253", 1253},
    {u"windows-1254", 1254},
    {u"windows-1255", 1255},
    {u"windows-1256", 1256},
    {u"windows-1257", 1257},
    {u"windows-1258", 1258},
    {u"x-mac-cyrillic", 10007},
    {u"GBK", 54936},
    {u"gb18030", 54936},
    {u"Big5", 950},
    {u"EUC-JP", 51932},
    {u"ISO-2022-JP", 50220},
    {u"Shift_JIS", 932},
    {u"EUC-KR", 949},
    {u"replacement", 0},  // never decoded: passed over as unknown
    {u"UTF-16BE", CP_UTF16BE},
    {u"UTF-16LE", CP_UTF16LE},
    {u"x-user-defined", 0},  // a page's meta means windows-1252 by it
};

// Many labels lead to one id: "ascii", "latin1" and "iso-8859-1" all give heWindows1252. A label
// must be written in lower case without spaces around it, because HeLookup brings its key into
// that form before comparing; one written otherwise would never be found.
struct THeLabel {
  std::string_view Label;
  THeId Id;
};

// The labels of the Encoding Standard, sorted for binary search.
constexpr THeLabel kHeLabels[] = {
    {"866", heIBM866},
    {"ansi_x3.4-1968", heWindows1252},
    {"arabic", heISO8859_6},
    {"ascii", heWindows1252},
    {"asmo-708", heISO8859_6},
    {"big5", heBig5},
    {"big5-hkscs", heBig5},
    {"chinese", heGBK},
    {"cn-big5", heBig5},
    {"cp1250", heWindows1250},
    {"cp1251", heWindows1251},
    {"cp1252", heWindows1252},
    {"cp1253", heWindows1253},
    {"cp1254", heWindows1254},
    {"cp1255", heWindows1255},
    {"cp1256", heWindows1256},
    {"cp1257", heWindows1257},
    {"cp1258", heWindows1258},
    {"cp819", heWindows1252},
    {"cp866", heIBM866},
    {"csbig5", heBig5},
    {"cseuckr", heEUCKR},
    {"cseucpkdfmtjapanese", heEUCJP},
    {"csgb2312", heGBK},
    {"csibm866", heIBM866},
    {"csiso2022jp", heISO2022JP},
    {"csiso2022kr", heReplacement},
    {"csiso58gb231280", heGBK},
    {"csiso88596e", heISO8859_6},
    {"csiso88596i", heISO8859_6},
    {"csiso88598e", heISO8859_8},
    {"csiso88598i", heISO8859_8I},
    {"csisolatin1", heWindows1252},
    {"csisolatin2", heISO8859_2},
    {"csisolatin3", heISO8859_3},
    {"csisolatin4", heISO8859_4},
    {"csisolatin5", heWindows1254},
    {"csisolatin6", heISO8859_10},
    {"csisolatin9", heISO8859_15},
    {"csisolatinarabic", heISO8859_6},
    {"csisolatincyrillic", heISO8859_5},
    {"csisolatingreek", heISO8859_7},
    {"csisolatinhebrew", heISO8859_8},
    {"cskoi8r", heKOI8R},
    {"csksc56011987", heEUCKR},
    {"csmacintosh", heMacintosh},
    {"csshiftjis", heShiftJIS},
    {"csunicode", heUTF16LE},
    {"cyrillic", heISO8859_5},
    {"dos-874", heWindows874},
    {"ecma-114", heISO8859_6},
    {"ecma-118", heISO8859_7},
    {"elot_928", heISO8859_7},
    {"euc-jp", heEUCJP},
    {"euc-kr", heEUCKR},
    {"gb18030", heGB18030},
    {"gb2312", heGBK},
    {"gb_2312", heGBK},
    {"gb_2312-80", heGBK},
    {"gbk", heGBK},
    {"greek", heISO8859_7},
    {"greek8", heISO8859_7},
    {"hebrew", heISO8859_8},
    {"hz-gb-2312", heReplacement},
    {"ibm819", heWindows1252},
    {"ibm866", heIBM866},
    {"iso-10646-ucs-2", heUTF16LE},
    {"iso-2022-cn", heReplacement},
    {"iso-2022-cn-ext", heReplacement},
    {"iso-2022-jp", heISO2022JP},
    {"iso-2022-kr", heReplacement},
    {"iso-8859-1", heWindows1252},
    {"iso-8859-10", heISO8859_10},
    {"iso-8859-11", heWindows874},
    {"iso-8859-13", heISO8859_13},
    {"iso-8859-14", heISO8859_14},
    {"iso-8859-15", heISO8859_15},
    {"iso-8859-16", heISO8859_16},
    {"iso-8859-2", heISO8859_2},
    {"iso-8859-3", heISO8859_3},
    {"iso-8859-4", heISO8859_4},
    {"iso-8859-5", heISO8859_5},
    {"iso-8859-6", heISO8859_6},
    {"iso-8859-6-e", heISO8859_6},
    {"iso-8859-6-i", heISO8859_6},
    {"iso-8859-7", heISO8859_7},
    {"iso-8859-8", heISO8859_8},
    {"iso-8859-8-e", heISO8859_8},
    {"iso-8859-8-i", heISO8859_8I},
    {"iso-8859-9", heWindows1254},
    {"iso-ir-100", heWindows1252},
    {"iso-ir-101", heISO8859_2},
    {"iso-ir-109", heISO8859_3},
    {"iso-ir-110", heISO8859_4},
    {"iso-ir-126", heISO8859_7},
    {"iso-ir-127", heISO8859_6},
    {"iso-ir-138", heISO8859_8},
    {"iso-ir-144", heISO8859_5},
    {"iso-ir-148", heWindows1254},
    {"iso-ir-149", heEUCKR},
    {"iso-ir-157", heISO8859_10},
    {"iso-ir-58", heGBK},
    {"iso8859-1", heWindows1252},
    {"iso8859-10", heISO8859_10},
    {"iso8859-11", heWindows874},
    {"iso8859-13", heISO8859_13},
    {"iso8859-14", heISO8859_14},
    {"iso8859-15", heISO8859_15},
    {"iso8859-2", heISO8859_2},
    {"iso8859-3", heISO8859_3},
    {"iso8859-4", heISO8859_4},
    {"iso8859-5", heISO8859_5},
    {"iso8859-6", heISO8859_6},
    {"iso8859-7", heISO8859_7},
    {"iso8859-8", heISO8859_8},
    {"iso8859-9", heWindows1254},
    {"iso88591", heWindows1252},
    {"iso885910", heISO8859_10},
    {"iso885911", heWindows874},
    {"iso885913", heISO8859_13},
    {"iso885914", heISO8859_14},
    {"iso885915", heISO8859_15},
    {"iso88592", heISO8859_2},
    {"iso88593", heISO8859_3},
    {"iso88594", heISO8859_4},
    {"iso88595", heISO8859_5},
    {"iso88596", heISO8859_6},
    {"iso88597", heISO8859_7},
    {"iso88598", heISO8859_8},
    {"iso88599", heWindows1254},
    {"iso_8859-1", heWindows1252},
    {"iso_8859-15", heISO8859_15},
    {"iso_8859-1:1987", heWindows1252},
    {"iso_8859-2", heISO8859_2},
    {"iso_8859-2:1987", heISO8859_2},
    {"iso_8859-3", heISO8859_3},
    {"iso_8859-3:1988", heISO8859_3},
    {"iso_8859-4", heISO8859_4},
    {"iso_8859-4:1988", heISO8859_4},
    {"iso_8859-5", heISO8859_5},
    {"iso_8859-5:1988", heISO8859_5},
    {"iso_8859-6", heISO8859_6},
    {"iso_8859-6:1987", heISO8859_6},
    {"iso_8859-7", heISO8859_7},
    {"iso_8859-7:1987", heISO8859_7},
    {"iso_8859-8", heISO8859_8},
    {"iso_8859-8:1988", heISO8859_8},
    {"iso_8859-9", heWindows1254},
    {"iso_8859-9:1989", heWindows1254},
    {"koi", heKOI8R},
    {"koi8", heKOI8R},
    {"koi8-r", heKOI8R},
    {"koi8-ru", heKOI8U},
    {"koi8-u", heKOI8U},
    {"koi8_r", heKOI8R},
    {"korean", heEUCKR},
    {"ks_c_5601-1987", heEUCKR},
    {"ks_c_5601-1989", heEUCKR},
    {"ksc5601", heEUCKR},
    {"ksc_5601", heEUCKR},
    {"l1", heWindows1252},
    {"l2", heISO8859_2},
    {"l3", heISO8859_3},
    {"l4", heISO8859_4},
    {"l5", heWindows1254},
    {"l6", heISO8859_10},
    {"l9", heISO8859_15},
    {"latin1", heWindows1252},
    {"latin2", heISO8859_2},
    {"latin3", heISO8859_3},
    {"latin4", heISO8859_4},
    {"latin5", heWindows1254},
    {"latin6", heISO8859_10},
    {"logical", heISO8859_8I},
    {"mac", heMacintosh},
    {"macintosh", heMacintosh},
    {"ms932", heShiftJIS},
    {"ms_kanji", heShiftJIS},
    {"replacement", heReplacement},
    {"shift-jis", heShiftJIS},
    {"shift_jis", heShiftJIS},
    {"sjis", heShiftJIS},
    {"sun_eu_greek", heISO8859_7},
    {"tis-620", heWindows874},
    {"ucs-2", heUTF16LE},
    {"unicode", heUTF16LE},
    {"unicode-1-1-utf-8", heUTF8},
    {"unicode11utf8", heUTF8},
    {"unicode20utf8", heUTF8},
    {"unicodefeff", heUTF16LE},
    {"unicodefffe", heUTF16BE},
    {"us-ascii", heWindows1252},
    {"utf-16", heUTF16LE},
    {"utf-16be", heUTF16BE},
    {"utf-16le", heUTF16LE},
    {"utf-8", heUTF8},
    {"utf8", heUTF8},
    {"visual", heISO8859_8},
    {"windows-1250", heWindows1250},
    {"windows-1251", heWindows1251},
    {"windows-1252", heWindows1252},
    {"windows-1253", heWindows1253},
    {"windows-1254", heWindows1254},
    {"windows-1255", heWindows1255},
    {"windows-1256", heWindows1256},
    {"windows-1257", heWindows1257},
    {"windows-1258", heWindows1258},
    {"windows-31j", heShiftJIS},
    {"windows-874", heWindows874},
    {"windows-949", heEUCKR},
    {"x-cp1250", heWindows1250},
    {"x-cp1251", heWindows1251},
    {"x-cp1252", heWindows1252},
    {"x-cp1253", heWindows1253},
    {"x-cp1254", heWindows1254},
    {"x-cp1255", heWindows1255},
    {"x-cp1256", heWindows1256},
    {"x-cp1257", heWindows1257},
    {"x-cp1258", heWindows1258},
    {"x-euc-jp", heEUCJP},
    {"x-gbk", heGBK},
    {"x-mac-cyrillic", heMacCyrillic},
    {"x-mac-roman", heMacintosh},
    {"x-mac-ukrainian", heMacCyrillic},
    {"x-sjis", heShiftJIS},
    {"x-unicode20utf8", heUTF8},
    {"x-user-defined", heUserDefined},
    {"x-x-big5", heBig5},
};

// Runs at compile time, since HeLookup's binary search would silently miss labels in a table out
// of order. The comparison is strict, so a label listed twice fails as well. The order is by
// character code: "iso_8859-15" comes before "iso_8859-1:1987" because "5" is below ":".
constexpr bool HeLabelsSorted()
{
  for (size_t i = 1; i < std::size(kHeLabels); ++i)
    if (!(kHeLabels[i - 1].Label < kHeLabels[i].Label)) return false;
  return true;
}
static_assert(HeLabelsSorted(), "labels must stay sorted");

// Bytes whose character in the web's table differs from the converter's
// (KOI8-U is the web's KOI8-RU; bytes a table leaves undefined are U+FFFD).
struct THePatch {
  int32_t CodePage;
  uint8_t Byte;
  // One UTF-16 unit, so that a patch replaces a character in place and the positions after it stay
  // valid.
  char16_t Char;
};

// Applied by QELHtmlBytesToUtf8 after the conversion, for single-byte code pages only. With code
// page 21866, for example, each byte 0xAE ends up as U+045E whatever the converter made of it.
constexpr THePatch kHePatches[] = {
    {21866, 0xAE, 0x045E}, {21866, 0xBE, 0x040E}, {1253, 0xAA, 0xFFFD}, {1255, 0xCA, 0x05BA},
    {874, 0xDB, 0xFFFD},   {874, 0xDC, 0xFFFD},   {874, 0xDD, 0xFFFD},   {874, 0xDE, 0xFFFD},
    {874, 0xFC, 0xFFFD},   {874, 0xFD, 0xFFFD},   {874, 0xFE, 0xFFFD},   {874, 0xFF, 0xFFFD},
};

// ISO-8859-16, bytes 0xA0-0xFF.
constexpr char16_t kHeIso8859_16[96] = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

// The vertical tab (0x0B) does not count as a space here. The parameter is unsigned, hence the
// casts at the calls.
bool HeIsSpace(uint8_t C) { return C == 0x09 || C == 0x0A || C == 0x0C || C == 0x0D || C == 0x20; }
// Changes ASCII letters only and ignores the locale, so bytes from 0x80 up pass through unchanged.
char HeLower(char C) { return C >= 'A' && C <= 'Z' ? char(C + 32) : C; }

TQELHtmlEncoding HeMake(THeId AId, TQELHtmlEncodingSource ASource)
{
  TQELHtmlEncoding e;
  e.Name = kHeEncodings[AId].Name;
  e.CodePage = kHeEncodings[AId].CodePage;
  e.Source = ASource;
  return e;
}

// The encoding of a label; false for unknown labels.
bool HeLookup(std::string_view ALabel, THeId& AId)
{
  size_t b = 0, e = ALabel.size();
  while (b < e && HeIsSpace(uint8_t(ALabel[b]))) ++b;
  while (e > b && HeIsSpace(uint8_t(ALabel[e - 1]))) --e;
  // No label in the table is near 32 characters long, so a longer one is turned away before it is
  // copied. A label of spaces alone is unknown too.
  if (e - b == 0 || e - b > 32) return false;
  std::string key(ALabel.substr(b, e - b));
  for (char& c : key) c = HeLower(c);
  const auto* end = std::end(kHeLabels);
  const auto* it =
      std::lower_bound(std::begin(kHeLabels), end, key, [](const THeLabel& L, const std::string& K) { return L.Label < K; });
  // lower_bound gives the first label not below the key, which may be a different one: "utf-9"
  // lands on "utf8". Only an exact match counts, and AId is left alone otherwise.
  if (it == end || it->Label != key) return false;
  AId = it->Id;
  return true;
}

// An encoding named in a page (its meta element or XML declaration) as the
// page is read by it: UTF-16 means UTF-8 (the page's bytes are 8-bit ones,
// or its byte-order mark would have decided), x-user-defined windows-1252;
// false for encodings passed over (those we cannot decode).
bool HeUsableInPage(THeId& AId)
{
  // These replacements come before the tests below, so that what is tested is the encoding the
  // page will really be read by.
  if (AId == heUTF16BE || AId == heUTF16LE) AId = heUTF8;
  if (AId == heUserDefined) AId = heWindows1252;
  if (AId == heReplacement) return false;
  // Has to come before the question to the converters, which lack this code page and could not
  // vouch for it.
  if (AId == heISO8859_16) return true;  // decoded by our own table
  try {
    return IsSupportedCodePage(kHeEncodings[AId].CodePage);
  } catch (const QELException&) {
    // An exception counts as "cannot decode", so the search goes on to the next source instead of
    // failing the page.
    return false;
  }
}

// The pre-scan of a page's bytes for the meta element that names its
// encoding, step by step as browsers take a page apart before decoding it.
class THePrescan {
 public:
  explicit THePrescan(std::string_view ABytes) : B(ABytes) {}

  // Walks the whole page, not just its beginning, and stops at the first meta element that gives a
  // usable encoding. P moves forward in every branch, which is what ends the loop. AId means
  // something only when the result is true.
  bool Run(THeId& AId)
  {
    while (P < B.size()) {
      if (At("<!--")) {
        // To the first ">" that ends a "-->" after the "<".
        const size_t q = B.find("-->", P + 2);
        // The search starts two bytes in so that the dashes of the opening can also serve as those
        // of the end: "<!-->" is a complete comment, with "-->" found at offset 2 and the scan
        // going on at offset 5. A comment without an end hides the rest of the page.
        if (q == std::string_view::npos) return false;
        P = q + 3;
        continue;
      }
      // The byte after the name is tested so that a longer name such as "<metadata" is treated as
      // some other tag.
      if (AtNoCase("<meta") && P + 5 < B.size() && (HeIsSpace(uint8_t(B[P + 5])) || B[P + 5] == '/')) {
        P += 6;
        // A meta element without a usable encoding does not end the search; a later one can still
        // decide.
        if (Meta(AId)) return true;
        continue;
      }
      if (B[P] == '<' && P + 1 < B.size() &&
          (IsAlpha(B[P + 1]) || (B[P + 1] == '/' && P + 2 < B.size() && IsAlpha(B[P + 2])))) {
        // Another tag: its name, then its attributes are stepped over.
        P += B[P + 1] == '/' ? 2 : 1;
        while (P < B.size() && !HeIsSpace(uint8_t(B[P])) && B[P] != '>') ++P;
        // Read only to move P past the tag. Going through Attribute keeps a ">" or a "<meta"
        // inside a quoted value from being taken for markup.
        std::string n, v;
        while (Attribute(n, v)) {
        }
        continue;
      }
      // What remains here is markup such as "<!DOCTYPE html>" or "<?xml ... ?>", which is skipped
      // to the next ">" without regard to quotes.
      if (B[P] == '<' && P + 1 < B.size() && (B[P + 1] == '!' || B[P + 1] == '/' || B[P + 1] == '?')) {
        const size_t q = B.find('>', P);
        if (q == std::string_view::npos) return false;
        P = q + 1;
        continue;
      }
      ++P;
    }
    return false;
  }

 private:
  static bool IsAlpha(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
  bool At(std::string_view S) const { return B.compare(P, S.size(), S) == 0; }
  // S must be in lower case, as only the page's bytes are folded. P is never past the end, so the
  // subtraction cannot wrap around.
  bool AtNoCase(std::string_view S) const
  {
    if (B.size() - P < S.size()) return false;
    for (size_t i = 0; i < S.size(); ++i)
      if (HeLower(B[P + i]) != S[i]) return false;
    return true;
  }

  // One attribute of a tag: false when the tag ends (">" or the end of the
  // bytes). Names and values come lower-cased.
  bool Attribute(std::string& AName, std::string& AValue)
  {
    AName.clear();
    AValue.clear();
    while (P < B.size() && (HeIsSpace(uint8_t(B[P])) || B[P] == '/')) ++P;
    // An attribute that the end of the bytes cuts short is dropped, although its name or value may
    // already be partly filled in.
    if (P >= B.size()) return false;
    if (B[P] == '>') {
      // The only place where the ">" of a tag is consumed. The other exits leave it standing, so
      // that the next call finds it and reports the end of the tag.
      ++P;
      return false;
    }
    // The name.
    for (;;) {
      if (P >= B.size()) return false;
      const char c = B[P];
      // An equals sign at the very start belongs to the name: "=a=b" gives the name "=a" and the
      // value "b".
      if (c == '=' && !AName.empty()) break;
      if (HeIsSpace(uint8_t(c))) {
        while (P < B.size() && HeIsSpace(uint8_t(B[P]))) ++P;
        if (P >= B.size()) return false;
        // Spaces may stand before the equals sign. Any other byte here means that the attribute
        // has no value, and P is already at whatever follows.
        if (B[P] != '=') return true;
        break;
      }
      // An attribute without a value. At least one byte of name was read before this point, since
      // leading spaces, slashes and ">" are dealt with above, so a loop over the attributes always
      // advances.
      if (c == '/' || c == '>') return true;
      AName.push_back(HeLower(c));
      ++P;
    }
    // "=", then the value.
    ++P;
    while (P < B.size() && HeIsSpace(uint8_t(B[P]))) ++P;
    if (P >= B.size()) return false;
    if (B[P] == '"' || B[P] == '\'') {
      const char quote = B[P++];
      for (;;) {
        // A quote that is never closed takes in the rest of the page, which leaves P at the end
        // and finishes the scan.
        if (P >= B.size()) return false;
        if (B[P] == quote) {
          ++P;
          return true;
        }
        AValue.push_back(HeLower(B[P++]));
      }
    }
    // An equals sign with nothing after it gives an empty value.
    if (B[P] == '>') return true;
    for (;;) {
      if (P >= B.size()) return false;
      const char c = B[P];
      // A slash does not end an unquoted value: "charset=utf-8/>" gives "utf-8/", which is not a
      // known label.
      if (HeIsSpace(uint8_t(c)) || c == '>') return true;
      AValue.push_back(HeLower(c));
      ++P;
    }
  }

  // The attributes of a meta element; true when they name an encoding.
  bool Meta(THeId& AId)
  {
    std::vector<std::string> seen;
    bool gotPragma = false;
    int needPragma = -1;  // -1: not known yet; 0: no; 1: yes
    int charset = -1;     // -1: none named yet; -2: an unknown label
    std::string n, v;
    while (Attribute(n, v)) {
      // When an attribute is repeated the first one counts, even if its value was of no use.
      if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
      seen.push_back(n);
      THeId id;
      if (n == "http-equiv") {
        // Only noted here and judged after the loop, because http-equiv may stand before or after
        // content.
        if (v == "content-type") gotPragma = true;
      } else if (n == "content") {
        std::string label;
        // Content is heard only while no charset has been named, so it cannot displace a charset
        // attribute, not even one with an unknown label.
        if (charset == -1 && CharsetOfContent(v, label) && HeLookup(label, id)) {
          charset = id;
          needPragma = 1;
        }
      } else if (n == "charset") {
        // The charset attribute wins over content in either order: it overwrites what content gave
        // and takes away the need for http-equiv. An unknown label here therefore also discards a
        // good one from content.
        charset = HeLookup(v, id) ? int(id) : -2;
        needPragma = 0;
      }
    }
    // Content alone is not enough: content="text/html; charset=koi8-r" leaves needPragma at 1 and
    // is passed over unless the same element has http-equiv="content-type". The first test covers
    // an element with neither form, the last an unknown label.
    if (needPragma < 0 || (needPragma == 1 && !gotPragma) || charset < 0) return false;
    AId = THeId(charset);
    return HeUsableInPage(AId);
  }

  // "charset=" inside a content attribute: its value, unquoted.
  static bool CharsetOfContent(std::string_view S, std::string& ALabel)
  {
    size_t p = 0;
    for (;;) {
      p = S.find("charset", p);
      if (p == std::string_view::npos) return false;
      p += 7;
      size_t q = p;
      while (q < S.size() && HeIsSpace(uint8_t(S[q]))) ++q;
      // The word without an equals sign is not the end of the search: in "charset charset=utf-8"
      // the first one is followed by "c", and the second, found at offset 8, gives "utf-8".
      if (q >= S.size() || S[q] != '=') continue;
      ++q;
      while (q < S.size() && HeIsSpace(uint8_t(S[q]))) ++q;
      if (q >= S.size()) return false;
      if (S[q] == '"' || S[q] == '\'') {
        // The closing quote must be the same character as the opening one; without it no encoding
        // is named.
        const size_t e = S.find(S[q], q + 1);
        if (e == std::string_view::npos) return false;
        ALabel = std::string(S.substr(q + 1, e - q - 1));
        return true;
      }
      size_t e = q;
      while (e < S.size() && !HeIsSpace(uint8_t(S[e])) && S[e] != ';') ++e;
      // Ends at a space or semicolon, so "charset=koi8-r; x" gives "koi8-r". The label may come
      // out empty, which HeLookup then refuses.
      ALabel = std::string(S.substr(q, e - q));
      return true;
    }
  }

  // A view only: the page's bytes must outlive the scan.
  std::string_view B;
  // The next byte to look at, shared by all the methods. Each one takes up where the last stopped,
  // and none moves it back.
  size_t P = 0;
};

// The encoding an XML declaration opening the page names.
bool HeXmlDeclaration(std::string_view ABytes, THeId& AId)
{
  size_t p = 0;
  while (p < ABytes.size() && HeIsSpace(uint8_t(ABytes[p]))) ++p;
  // Only spaces may come before the declaration, and its name has to be in lower case.
  if (ABytes.compare(p, 5, "<?xml") != 0) return false;
  const size_t end = ABytes.find("?>", p);
  // Without a closing "?>" the rest of the page is searched as if it were the declaration.
  const std::string_view decl = ABytes.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p);
  const size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return false;
  size_t v = at + 8;
  while (v < decl.size() && HeIsSpace(uint8_t(decl[v]))) ++v;
  if (v >= decl.size() || decl[v] != '=') return false;
  ++v;
  while (v < decl.size() && HeIsSpace(uint8_t(decl[v]))) ++v;
  if (v >= decl.size() || (decl[v] != '"' && decl[v] != '\'')) return false;
  const size_t close = decl.find(decl[v], v + 1);
  if (close == std::string_view::npos) return false;
  // The label is read as in a meta element, so encoding="ISO-8859-1" means windows-1252 and
  // encoding="UTF-16" means UTF-8.
  return HeLookup(decl.substr(v + 1, close - v - 1), AId) && HeUsableInPage(AId);
}

}  // namespace

// True says that the label is known, not that its encoding can be decoded. HeUsableInPage is not
// asked, so "utf-16" stays UTF-16LE and "hz-gb-2312" succeeds with code page 0. AEnc.Source is
// left as the caller set it, and on false AEnc is not touched.
bool QELHtmlEncodingOfLabel(std::u16string_view ALabel, TQELHtmlEncoding& AEnc)
{
  std::string label;
  for (char16_t c : ALabel) {
    // Narrowing would cut a wider character down to its low byte: U+0175 would become "u" and
    // could complete a label that was never written.
    if (c >= 0x80) return false;
    label.push_back(char(c));
  }
  THeId id;
  if (!HeLookup(label, id)) return false;
  AEnc.Name = kHeEncodings[id].Name;
  AEnc.CodePage = kHeEncodings[id].CodePage;
  return true;
}

TQELHtmlEncoding QELHtmlDecideEncoding(std::string_view ABytes)
{
  // Read as unsigned, because a plain char may be signed and would then never equal 0xEF or 0xFE.
  const auto* u = reinterpret_cast<const unsigned char*>(ABytes.data());
  const size_t n = ABytes.size();
  if (n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) return HeMake(heUTF8, TQELHtmlEncodingSource::BOM);
  if (n >= 2 && u[0] == 0xFE && u[1] == 0xFF) return HeMake(heUTF16BE, TQELHtmlEncodingSource::BOM);
  if (n >= 2 && u[0] == 0xFF && u[1] == 0xFE) return HeMake(heUTF16LE, TQELHtmlEncodingSource::BOM);
  THeId id;
  // A name in the page that cannot be used counts as none, so the decision falls through to the
  // next step.
  if (THePrescan(ABytes).Run(id)) return HeMake(id, TQELHtmlEncodingSource::Meta);
  if (HeXmlDeclaration(ABytes, id)) return HeMake(id, TQELHtmlEncodingSource::XmlDeclaration);
  // A page of ASCII alone reads the same either way; browsers call it
  // windows-1252.
  const bool ascii = std::all_of(ABytes.begin(), ABytes.end(), [](char c) { return uint8_t(c) < 0x80; });
  // Bytes C3 A9 are valid UTF-8 and choose it; a lone E9 at the end of a word is not, and gives
  // windows-1252. An empty page counts as ASCII and gives windows-1252 too.
  return HeMake(!ascii && IsValidUtf8(ABytes) ? heUTF8 : heWindows1252, TQELHtmlEncodingSource::Guess);
}

namespace {

// A code page that the converter refuses with a QELException is read as windows-1252, so the page
// still yields text. An exception from that second attempt goes on to the caller.
std::u16string HeCodePageText(std::string_view ABytes, int ACodePage)
{
  try {
    return CodePageToUnicode(ABytes, ACodePage);
  } catch (const QELException&) {
    return CodePageToUnicode(ABytes, 1252);
  }
}

// GBK and gb18030 pages: a lone byte 0x80 where a character starts is the
// euro sign, as the web's decoder reads it (the converter's table has no
// character for it). A 0x80 that is the second byte of a pair stays with
// its pair.
std::u16string HeGb18030ToUnicode(std::string_view ABytes)
{
  std::u16string text;
  // The bytes from "from" up to i are waiting to be converted, and i stands where a character
  // starts. Converting whole runs keeps each multi-byte character in one piece.
  size_t from = 0, i = 0;
  while (i < ABytes.size()) {
    const uint8_t b = uint8_t(ABytes[i]);
    if (b == 0x80) {
      // Bytes 41 80 42 show the steps: "A" is converted, the euro sign added, both positions move
      // to 2, and the "B" is left for the conversion after the loop.
      text += HeCodePageText(ABytes.substr(from, i - from), 54936);
      text.push_back(u'\u20AC');
      from = ++i;
    } else if (b > 0x80 && b < 0xFF) {
      // In gb18030 a second byte from 0x30 to 0x39 marks a four-byte character; any other second
      // byte makes a pair.
      const bool four = i + 1 < ABytes.size() && uint8_t(ABytes[i + 1]) >= 0x30 && uint8_t(ABytes[i + 1]) <= 0x39;
      // Steps over the whole character, so that a 0x80 inside it is not taken for a euro sign. The
      // limit matters when the page ends in the middle of a character.
      i = std::min(ABytes.size(), i + (four ? 4 : 2));
    } else {
      ++i;
    }
  }
  text += HeCodePageText(ABytes.substr(from), 54936);
  return text;
}

}  // namespace

// ABytes must be the bytes AEnc was decided from: with BOM as the source, two or three bytes are
// cut off without another look at them.
std::string QELHtmlBytesToUtf8(std::string_view ABytes, const TQELHtmlEncoding& AEnc)
{
  std::string_view body = ABytes;
  if (AEnc.Source == TQELHtmlEncodingSource::BOM) body.remove_prefix(AEnc.CodePage == CP_UTF8 ? 3 : 2);
  if (AEnc.CodePage == CP_UTF8 || AEnc.CodePage == 0) {
    // Valid text is copied as it stands; only other bytes make the trip through UTF-16 and back.
    // Code page 0 is read as UTF-8 as well.
    if (IsValidUtf8(body)) return std::string(body);
    return U8(U16(body));
  }
  if (AEnc.CodePage == 28606) {
    // ISO-8859-16, which the converters lack: its upper half by table.
    std::u16string text;
    text.reserve(body.size());
    // Below 0xA0 the byte is the character's own number. Above, 0xA4 for example takes entry 4 of
    // the table, U+20AC.
    for (char c : body) text.push_back(uint8_t(c) < 0xA0 ? char16_t(uint8_t(c)) : kHeIso8859_16[uint8_t(c) - 0xA0]);
    return U8(text);
  }
  // Kept apart from the general conversion below because of the lone 0x80, which needs the
  // byte-by-byte walk.
  if (AEnc.CodePage == 54936) return U8(HeGb18030ToUnicode(body));
  std::u16string text = HeCodePageText(body, AEnc.CodePage);
  // Where a converter's one-byte table differs from the web's: one
  // character per byte, so the byte's position is the character's.
  if (text.size() == body.size())
    for (const THePatch& p : kHePatches)
      if (p.CodePage == AEnc.CodePage)
        for (size_t i = 0; i < body.size(); ++i)
          if (uint8_t(body[i]) == p.Byte) text[i] = p.Char;
  return U8(text);
}
