// Cases of text through HTML shared by the round-trip tests and their
// outside judges (LibreOffice, a browser): documents of paragraphs in many
// scripts with blanks, tabs and line breaks, pages in every encoding case a
// browser decides (with the text a browser shows of them), random texts,
// and the plumbing that writes and reads them with our writer and reader.
//
// A document is a list of paragraph texts: "\t" stands for a tab, "\n" for
// a line break inside the paragraph.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"

namespace qeltest {

using HrtParas = std::vector<std::u16string>;

// One document by its paragraph texts alone. It holds no bytes, since the HTML comes from HrtBuild
// and HrtWrite. Paras follows the "\t" and "\n" notation that HrtBuild splits and HrtTexts gives
// back, so what goes in and what comes out can be compared directly.
struct HrtCase {
  const char* Name;
  HrtParas Paras;
};

// A page's bytes and the text a browser shows of it, paragraph by paragraph.
struct HrtPage {
  const char* Name;
  // The raw page in its own encoding, not text. The UTF-16 pages hold zero bytes, so its length
  // has to come from size(), never from a terminating zero.
  std::string Bytes;
  // In UTF-16 whatever the encoding of Bytes, one entry a paragraph.
  HrtParas Text;
};

// Replaces the document's body by the paragraphs.
inline void HrtBuild(TQELLogDocEditor& ADoc, const HrtParas& AParas)
{
  // Leaves the one empty paragraph that the loop fetches by index 0. With an empty AParas the loop
  // does not run and the document stays in this state.
  ADoc.SetPlainText(u"");
  for (size_t i = 0; i < AParas.size(); ++i) {
    // The first text goes into the paragraph already there; appending it as well would leave an
    // extra empty paragraph at the top.
    TQELLogPara* p = i == 0 ? ADoc.GetLogParas()->GetParas(0) : ADoc.AppendPara();
    const std::u16string& text = AParas[i];
    size_t start = 0;
    // Cuts the text at its line feeds: n of them give n + 1 pieces with n breaks between. "\n"
    // alone gives two empty pieces and one break; "one\ntwo" gives "one", a break, "two".
    while (true) {
      const size_t lf = text.find(u'\n', start);
      // After a line feed at the very end, start equals the size of the text; substr allows that
      // and gives an empty piece.
      const std::u16string piece = text.substr(start, lf == std::u16string::npos ? std::u16string::npos : lf - start);
      // An empty piece adds no run, so an empty paragraph stays without content and a leading or
      // doubled line feed leaves just its break.
      if (!piece.empty()) p->AppendTextWithTabs(piece);
      // Tested before the break is added, so the last piece gets no break after it.
      if (lf == std::u16string::npos) break;
      p->GetCharRuns()->AddBreak(acrbtLineBreak);
      start = lf + 1;
    }
  }
}

// The paragraphs of a container as texts ("\t" tabs, "\n" line breaks).
inline HrtParas HrtTexts(TQELLogParas* AParas)
{
  HrtParas out;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    // Items other than paragraphs, such as tables, are left out and their cells are not entered,
    // so an index in the result can differ from the index in the container.
    if (AParas->GetItems(i)->Type_() != alptPara) continue;
    std::u16string t = AParas->GetParas(i)->GetFileText();
    // Brings line ends back to the "\n" that HrtBuild takes. After a replacement p stands on the
    // new "\n", so the search goes on at p + 1: "a\r\n\r\nb" becomes "a\n\r\nb", then "a\n\nb".
    for (size_t p = t.find(u"\r\n"); p != std::u16string::npos; p = t.find(u"\r\n", p + 1)) t.replace(p, 2, u"\n");
    out.push_back(t);
  }
  return out;
}

// The page as the bytes our writer puts into a memory stream. HrtRead takes them as they are, so
// the two together make one round trip.
inline std::string HrtWrite(TQELLogDocEditor& ADoc)
{
  TMemoryStream out;
  TQELWriteHTML(&ADoc).SaveToStream(out);
  return out.AsString();
}

// The page read by our reader.
inline HrtParas HrtRead(const std::string& APage)
{
  // Declared before the document that gets its address, so it is destroyed after it.
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream in(APage.data(), int64_t(APage.size()));
  TQELReadHTML(&doc).LoadFromStream(in, false);
  // The texts are copied out here, while the document still exists; the result does not depend on
  // it.
  return HrtTexts(doc.GetLogParas());
}

// The labels of the Encoding Standard, by the encoding each names.
struct HrtLabelRow {
  const char16_t* Encoding;
  // All labels of the encoding in one string, in lower case and parted by single blanks. To look
  // one up, split at the blanks; the standard matches labels without regard to ASCII case.
  const char* Labels;
};

inline const std::vector<HrtLabelRow>& HrtLabelRows()
{
  // Built on the first call and kept until the program ends, so the reference stays valid. A label
  // stands in the row of the encoding it selects, which need not be the one it spells:
  // "iso-8859-1" and "us-ascii" are under windows-1252, "iso-8859-9" under windows-1254, "gb2312"
  // under GBK.
  static const std::vector<HrtLabelRow> rows = {
    {u"UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {u"IBM866", "866 cp866 csibm866 ibm866"},
    {u"ISO-8859-2", "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {u"ISO-8859-3", "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {u"ISO-8859-4", "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {u"ISO-8859-5",
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {u"ISO-8859-6",
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e iso-8859-6-i "
     "iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {u"ISO-8859-7",
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 "
     "iso_8859-7:1987 sun_eu_greek"},
    {u"ISO-8859-8",
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 "
     "iso_8859-8:1988 visual"},
    {u"ISO-8859-8-I", "csiso88598i iso-8859-8-i logical"},
    {u"ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {u"ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {u"ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {u"ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {u"ISO-8859-16", "iso-8859-16"},
    {u"KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    {u"KOI8-U", "koi8-ru koi8-u"},
    {u"macintosh", "csmacintosh mac macintosh x-mac-roman"},
    {u"windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {u"windows-1250", "cp1250 windows-1250 x-cp1250"},
    {u"windows-1251", "cp1251 windows-1251 x-cp1251"},
    {u"windows-1252",
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 iso_8859-1 "
     "iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {u"windows-1253", "cp1253 windows-1253 x-cp1253"},
    {u"windows-1254",
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 "
     "windows-1254 x-cp1254"},
    {u"windows-1255", "cp1255 windows-1255 x-cp1255"},
    {u"windows-1256", "cp1256 windows-1256 x-cp1256"},
    {u"windows-1257", "cp1257 windows-1257 x-cp1257"},
    {u"windows-1258", "cp1258 windows-1258 x-cp1258"},
    {u"x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian"},
    {u"GBK", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {u"gb18030", "gb18030"},
    {u"Big5", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {u"EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {u"ISO-2022-JP", "csiso2022jp iso-2022-jp"},
    {u"Shift_JIS", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {u"EUC-KR",
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {u"replacement", "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    {u"UTF-16BE", "unicodefffe utf-16be"},
    {u"UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {u"x-user-defined", "x-user-defined"},
};
  return rows;
}

// Texts that HTML would change if written plainly: it collapses runs of blanks, drops them at the
// ends of a paragraph and treats tabs and line feeds as blanks. The markup case must come back
// letter for letter, its "&#65;" as five characters and not as "A". Each call builds a new list.
inline std::vector<HrtCase> HrtTextCases()
{
  return {
      {"Latin with accents", {u"Caf\u00E9 cr\u00E8me br\u00FBl\u00E9e \u2014 \u00C5ngstr\u00F6m, na\u00EFve fa\u00E7ade \u201Cquoted\u201D \u20AC 5"}},
      {"Greek", {u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5"}},
      {"Cyrillic", {u"\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445"}},
      {"Hebrew", {u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"}},
      {"Arabic", {u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"}},
      {"CJK", {u"\u4E2D\u6587\u5B57\u7B26 \u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 \uD55C\uAD6D\uC5B4"}},
      {"emoji and other planes", {u"smile \U0001F600 clef \U0001D11E ext-B \U0002070E flag \U0001F1E9\U0001F1EA"}},
      {"leading blanks", {u"  lead two", u" lead one"}},
      {"trailing blanks", {u"trail two  ", u"trail one "}},
      {"runs of blanks and a tab", {u"a  b   c\tz"}},
      {"tabs at the ends", {u"\tfirst", u"last\t", u"\t\tdouble\t\t"}},
      {"blanks around tabs", {u"x \t y", u"x  \t  y"}},
      {"only blanks", {u" ", u"   "}},
      {"empty paragraphs", {u"", u"between", u"", u"", u"after two"}},
      {"only an empty paragraph", {u""}},
      {"no-break spaces next to blanks", {u"a\u00A0b \u00A0 c\u00A0\u00A0", u"\u00A0lead"}},
      {"zero-width and other spaces", {u"zero\u200Bwidth \u200B", u"ideo\u3000graphic en\u2002space"}},
      {"markup characters", {u"<b>&amp; \"q\" 'a' &lt;x&gt; &#65; &nbsp;"}},
      {"line breaks", {u"one\ntwo", u"trailing\n", u"\nleading", u"\n", u"a \n b"}},
      {"right to left with blanks", {u"  \u05D0\u05D1  \u05D2 ", u"\u0627\u0644\u0639  \u0631\u0628"}},
  };
}

// Pages in each case of the encoding decision, and what a browser shows.
inline std::vector<HrtPage> HrtEncodingPages()
{
  // Encodes text as UTF-16 bytes behind the byte-order mark of the chosen order. Code units are
  // written one by one, so a surrogate pair needs no special handling.
  auto utf16 = [](const std::u16string& S, bool ABigEndian) {
    std::string r = ABigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : S) {
      // For U+20AC hi is 20 and lo is AC: big-endian gives 20 AC, little-endian AC 20.
      const char hi = char(c >> 8), lo = char(c & 0xFF);
      r += ABigEndian ? hi : lo;
      r += ABigEndian ? lo : hi;
    }
    return r;
  };
  // Both characters beyond ASCII expose a wrong decoding: as UTF-8 the accented letter is C3 A9,
  // which windows-1252 would show as two characters.
  const std::u16string cafe = u"caf\u00E9 \u20AC";
  // Used as a title, this pushes the meta beyond the 1024 bytes a browser scans ahead for a label.
  // The label must still count: C0 E1 are two Cyrillic letters in windows-1251 but accented Latin
  // ones in windows-1252.
  const std::string latePad(1100, 'x');
  // A hex escape takes in every hex digit that follows it, so a new page whose text goes on with a
  // digit or a letter from a to f after an escape must split the literal there.
  return {
      {"UTF-8 mark over a meta naming windows-1252",
       "\xEF\xBB\xBF<html><head><meta charset=\"windows-1252\"></head><body><p>caf\xC3\xA9 \xE2\x82\xAC</p></body></html>",
       {cafe}},
      {"UTF-16LE mark over a meta",
       utf16(u"<html><head><meta charset=\"windows-1252\"></head><body><p>" + cafe + u"</p></body></html>", false),
       {cafe}},
      {"UTF-16BE mark", utf16(u"<html><body><p>" + cafe + u"</p></body></html>", true), {cafe}},
      {"no label, not UTF-8: windows-1252", "<html><body><p>\x93quoted\x94 \x80 \xE9</p></body></html>",
       {u"\u201Cquoted\u201D \u20AC \u00E9"}},
      {"no label, UTF-8 bytes", "<html><body><p>caf\xC3\xA9 \xE2\x82\xAC</p></body></html>", {cafe}},
      {"iso-8859-1 means windows-1252",
       "<html><head><meta charset=\"iso-8859-1\"></head><body><p>\x93q\x94 \x80 \x9F</p></body></html>",
       {u"\u201Cq\u201D \u20AC \u0178"}},
      {"us-ascii means windows-1252",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=us-ascii\"></head>"
       "<body><p>\x96 \x85</p></body></html>",
       {u"\u2013 \u2026"}},
      {"latin1 label", "<html><head><meta charset=latin1></head><body><p>\x80</p></body></html>", {u"\u20AC"}},
      {"windows-1251 label", "<html><head><meta charset='windows-1251'></head><body><p>\xC0\xE1\xE2</p></body></html>",
       {u"\u0410\u0431\u0432"}},
      {"meta past the first 1024 bytes",
       "<html><head><title>" + latePad + "</title><meta charset=\"windows-1251\"></head><body><p>\xC0\xE1</p></body></html>",
       {u"\u0410\u0431"}},
      {"utf-16 label in an 8-bit page means UTF-8",
       "<html><head><meta charset=\"utf-16\"></head><body><p>caf\xC3\xA9</p></body></html>", {u"caf\u00E9"}},
      {"unknown label falls back",
       "<html><head><meta charset=\"bogus-8\"></head><body><p>\x93q\x94</p></body></html>", {u"\u201Cq\u201D"}},
      {"unknown label, then a known one",
       "<html><head><meta charset=\"bogus\"><meta charset=\"koi8-r\"></head><body><p>\xC1\xC2</p></body></html>",
       {u"\u0430\u0431"}},
      {"zero-width space stays",
       "<html><head><meta charset=utf-8></head><body><p>a\xE2\x80\x8B b\xE2\x80\x8B</p></body></html>",
       {u"a\u200B b\u200B"}},
      {"unclosed unknown element in the head",
       "<html><head><mxta></head><body><p>Hello world</p><p>second</p></body></html>", {u"Hello world", u"second"}},
      {"damaged meta in the head",
       "<html><head><meta charset=\"utf-8\"\n</head><body><p>caf\xC3\xA9</p></body></html>", {u"caf\u00E9"}},
      {"meta with a damaged name",
       "<html><head><mQta charset=\"utf-8\"><title>t</title></head><body><p>Hello</p></body></html>", {u"Hello"}},
  };
}

// A random paragraph list: words of many scripts, blanks, tabs, no-break
// and zero-width spaces, markup characters and entity look-alikes, line
// breaks, empty paragraphs.
inline HrtParas HrtRandomParas(std::mt19937& ARng)
{
  // Pieces are appended whole, so a surrogate pair is never cut. They join without blanks, so "<",
  // "/", "x" and ">" in a row make text that looks like a tag, and the combining accent at the end
  // can follow anything or open a paragraph.
  static const std::u16string kPieces[] = {
      u"word", u"caf\u00E9", u"\u039A\u03B1\u03BB\u03B7", u"\u0416\u0438\u0437\u043D\u044C", u"\u05E9\u05DC\u05D5\u05DD",
      u"\u0645\u0631\u062D\u0628\u0627", u"\u4E2D\u6587", u"\u65E5\u672C", u"\uD55C\uAD6D", u"\U0001F600",
      u"\U0002070E", u"<", u">", u"&", u"\"", u"'", u"&amp;", u"&nbsp;", u"&#9;", u"\u00A0", u"\u200B",
      u"\u20AC", u"\u2013", u"x", u"1", u";", u"=", u"/", u"\u3000", u"\u0301"};
  // Both bounds are included: 1 to 6 paragraphs of 0 to 12 pieces, where 0 gives an empty
  // paragraph, and pick runs from 0 to 99.
  std::uniform_int_distribution<int> paraCount(1, 6), pieceCount(0, 12), pick(0, 99);
  // The upper bound is itself drawn, hence the - 1; without it the index could run past the array.
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  HrtParas out;
  // The generator is taken by reference and moves on with each draw, so calls in a row give
  // different lists. Adding, dropping or reordering draws changes what a given seed produces.
  const int n = paraCount(ARng);
  for (int i = 0; i < n; ++i) {
    std::u16string p;
    const int k = pieceCount(ARng);
    for (int j = 0; j < k; ++j) {
      // Out of 100: 30 for a run of blanks, 8 for a tab, 4 for a line break and 58 for a piece of
      // the table.
      const int r = pick(ARng);
      // A second draw sets the length, 1 to 4 blanks with equal chance: 7 gives 1 + 7 % 4 = 4.
      // Runs can also follow each other and grow longer.
      if (r < 30) p.append(size_t(1 + pick(ARng) % 4), u' ');
      else if (r < 38) p += u'\t';
      else if (r < 42) p += u'\n';
      else p += kPieces[piece(ARng)];
    }
    out.push_back(p);
  }
  return out;
}

}  // namespace qeltest
