/*
 * Holds the name lists for HTML tags, attributes, colours and entities, and converts text to and
 * from character references. Each list becomes a TQELHtmlNameTable, built on first use and then
 * shared, which finds a name either with ASCII case folded or exactly. Tags, attributes and
 * colours are looked up folded, entities exactly, because entity names can differ in case alone.
 * QELHtmlDecodeReferences scans the text once and resolves names through HtmlRefChar and numbers
 * through HtmlRefAppend. QELHtmlEntityEncodeStr goes the other way with a map from character to
 * name. The order of several arrays carries meaning, so entries cannot be moved freely.
 */
#include "QEL/formats/QELHTMLTypes.h"

#include <algorithm>
#include <array>

#include "Platform/QELException.h"
#include "Platform/Strings.h"

namespace {

using TEntry = TQELHtmlNameTable::TEntry;

// Folds only A to Z, independent of any locale; other letters, accented ones included, stay as
// they are.
char16_t HtmlAsciiLower(char16_t C) { return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C; }

// The one folding used both for storing and for looking up names in TQELHtmlNameTable. If the two
// sides folded differently, names would no longer be found.
std::u16string HtmlFoldName(std::u16string_view S)
{
  std::u16string r(S);
  for (char16_t& c : r) c = HtmlAsciiLower(c);
  return r;
}

// Colour keywords with 0x00RRGGBB.
const TEntry kHtmlColors[] = {
    {u"aliceblue", 0xF0F8FF},
    {u"antiquewhite", 0xFAEBD7},
    {u"aqua", 0x00FFFF},
    {u"aquamarine", 0x7FFFD4},
    {u"azure", 0xF0FFFF},
    {u"beige", 0xF5F5DC},
    {u"bisque", 0xFFE4C4},
    {u"black", 0x000000},
    {u"blanchedalmond", 0xFFEBCD},
    {u"blue", 0x0000FF},
    {u"blueviolet", 0x8A2BE2},
    {u"brown", 0xA52A2A},
    {u"burlywood", 0xDEB887},
    {u"cadetblue", 0x5F9EA0},
    {u"chartreuse", 0x7FFF00},
    {u"chocolate", 0xD2691E},
    {u"coral", 0xFF7F50},
    {u"cornflowerblue", 0x6495ED},
    {u"cornsilk", 0xFFF8DC},
    {u"crimson", 0xDC143C},
    {u"cyan", 0x00FFFF},
    {u"darkblue", 0x00008B},
    {u"darkcyan", 0x008B8B},
    {u"darkgoldenrod", 0xB8860B},
    {u"darkgray", 0xA9A9A9},
    {u"darkgreen", 0x006400},
    {u"darkgrey", 0xA9A9A9},
    {u"darkkhaki", 0xBDB76B},
    {u"darkmagenta", 0x8B008B},
    {u"darkolivegreen", 0x556B2F},
    {u"darkorange", 0xFF8C00},
    {u"darkorchid", 0x9932CC},
    {u"darkred", 0x8B0000},
    {u"darksalmon", 0xE9967A},
    {u"darkseagreen", 0x8FBC8F},
    {u"darkslateblue", 0x483D8B},
    {u"darkslategray", 0x2F4F4F},
    {u"darkslategrey", 0x2F4F4F},
    {u"darkturquoise", 0x00CED1},
    {u"darkviolet", 0x9400D3},
    {u"deeppink", 0xFF1493},
    {u"deepskyblue", 0x00BFFF},
    {u"dimgray", 0x696969},
    {u"dimgrey", 0x696969},
    {u"dodgerblue", 0x1E90FF},
    {u"firebrick", 0xB22222},
    {u"floralwhite", 0xFFFAF0},
    {u"forestgreen", 0x228B22},
    {u"fuchsia", 0xFF00FF},
    {u"gainsboro", 0xDCDCDC},
    {u"ghostwhite", 0xF8F8FF},
    {u"gold", 0xFFD700},
    {u"goldenrod", 0xDAA520},
    {u"gray", 0x808080},
    {u"green", 0x008000},
    {u"greenyellow", 0xADFF2F},
    {u"grey", 0x808080},
    {u"honeydew", 0xF0FFF0},
    {u"hotpink", 0xFF69B4},
    {u"indianred", 0xCD5C5C},
    {u"indigo", 0x4B0082},
    {u"ivory", 0xFFFFF0},
    {u"khaki", 0xF0E68C},
    {u"lavender", 0xE6E6FA},
    {u"lavenderblush", 0xFFF0F5},
    {u"lawngreen", 0x7CFC00},
    {u"lemonchiffon", 0xFFFACD},
    {u"lightblue", 0xADD8E6},
    {u"lightcoral", 0xF08080},
    {u"lightcyan", 0xE0FFFF},
    {u"lightgoldenrodyellow", 0xFAFAD2},
    {u"lightgray", 0xD3D3D3},
    {u"lightgreen", 0x90EE90},
    {u"lightgrey", 0xD3D3D3},
    {u"lightpink", 0xFFB6C1},
    {u"lightsalmon", 0xFFA07A},
    {u"lightseagreen", 0x20B2AA},
    {u"lightskyblue", 0x87CEFA},
    {u"lightslategray", 0x778899},
    {u"lightslategrey", 0x778899},
    {u"lightsteelblue", 0xB0C4DE},
    {u"lightyellow", 0xFFFFE0},
    {u"lime", 0x00FF00},
    {u"limegreen", 0x32CD32},
    {u"linen", 0xFAF0E6},
    {u"magenta", 0xFF00FF},
    {u"maroon", 0x800000},
    {u"mediumaquamarine", 0x66CDAA},
    {u"mediumblue", 0x0000CD},
    {u"mediumorchid", 0xBA55D3},
    {u"mediumpurple", 0x9370D8},
    {u"mediumseagreen", 0x3CB371},
    {u"mediumslateblue", 0x7B68EE},
    {u"mediumspringgreen", 0x00FA9A},
    {u"mediumturquoise", 0x48D1CC},
    {u"mediumvioletred", 0xC71585},
    {u"midnightblue", 0x191970},
    {u"mintcream", 0xF5FFFA},
    {u"mistyrose", 0xFFE4E1},
    {u"moccasin", 0xFFE4B5},
    {u"navajowhite", 0xFFDEAD},
    {u"navy", 0x000080},
    {u"oldlace", 0xFDF5E6},
    {u"olive", 0x808000},
    {u"olivedrab", 0x6B8E23},
    {u"orange", 0xFFA500},
    {u"orangered", 0xFF4500},
    {u"orchid", 0xDA70D6},
    {u"palegoldenrod", 0xEEE8AA},
    {u"palegreen", 0x98FB98},
    {u"paleturquoise", 0xAFEEEE},
    {u"palevioletred", 0xD87093},
    {u"papayawhip", 0xFFEFD5},
    {u"peachpuff", 0xFFDAB9},
    {u"peru", 0xCD853F},
    {u"pink", 0xFFC0CB},
    {u"plum", 0xDDA0DD},
    {u"powderblue", 0xB0E0E6},
    {u"purple", 0x800080},
    {u"red", 0xFF0000},
    {u"rosybrown", 0xBC8F8F},
    {u"royalblue", 0x4169E1},
    {u"saddlebrown", 0x8B4513},
    {u"salmon", 0xFA8072},
    {u"sandybrown", 0xF4A460},
    {u"seagreen", 0x2E8B57},
    {u"seashell", 0xFFF5EE},
    {u"sienna", 0xA0522D},
    {u"silver", 0xC0C0C0},
    {u"skyblue", 0x87CEEB},
    {u"slateblue", 0x6A5ACD},
    {u"slategray", 0x708090},
    {u"slategrey", 0x708090},
    {u"snow", 0xFFFAFA},
    {u"springgreen", 0x00FF7F},
    {u"steelblue", 0x4682B4},
    {u"tan", 0xD2B48C},
    {u"teal", 0x008080},
    {u"thistle", 0xD8BFD8},
    {u"tomato", 0xFF6347},
    {u"turquoise", 0x40E0D0},
    {u"violet", 0xEE82EE},
    {u"wheat", 0xF5DEB3},
    {u"white", 0xFFFFFF},
    {u"whitesmoke", 0xF5F5F5},
    {u"yellow", 0xFFFF00},
    {u"yellowgreen", 0x9ACD32},
    {u"graytext", 0xA0A0A0},
};

// HTML 4.01 entities: the Latin-1 block in code-point order, then the
// special, symbol and Greek names.
const TEntry kHtmlEntities[] = {
    {u"nbsp", 0x00A0},
    {u"iexcl", 0x00A1},
    {u"cent", 0x00A2},
    {u"pound", 0x00A3},
    {u"curren", 0x00A4},
    {u"yen", 0x00A5},
    {u"brvbar", 0x00A6},
    {u"sect", 0x00A7},
    {u"uml", 0x00A8},
    {u"copy", 0x00A9},
    {u"ordf", 0x00AA},
    {u"laquo", 0x00AB},
    {u"not", 0x00AC},
    {u"shy", 0x00AD},
    {u"reg", 0x00AE},
    {u"macr", 0x00AF},
    {u"deg", 0x00B0},
    {u"plusmn", 0x00B1},
    {u"sup2", 0x00B2},
    {u"sup3", 0x00B3},
    {u"acute", 0x00B4},
    {u"micro", 0x00B5},
    {u"para", 0x00B6},
    {u"middot", 0x00B7},
    {u"cedil", 0x00B8},
    {u"sup1", 0x00B9},
    {u"ordm", 0x00BA},
    {u"raquo", 0x00BB},
    {u"frac14", 0x00BC},
    {u"frac12", 0x00BD},
    {u"frac34", 0x00BE},
    {u"iquest", 0x00BF},
    {u"Agrave", 0x00C0},
    {u"Aacute", 0x00C1},
    {u"Acirc", 0x00C2},
    {u"Atilde", 0x00C3},
    {u"Auml", 0x00C4},
    {u"Aring", 0x00C5},
    {u"AElig", 0x00C6},
    {u"Ccedil", 0x00C7},
    {u"Egrave", 0x00C8},
    {u"Eacute", 0x00C9},
    {u"Ecirc", 0x00CA},
    {u"Euml", 0x00CB},
    {u"Igrave", 0x00CC},
    {u"Iacute", 0x00CD},
    {u"Icirc", 0x00CE},
    {u"Iuml", 0x00CF},
    {u"ETH", 0x00D0},
    {u"Ntilde", 0x00D1},
    {u"Ograve", 0x00D2},
    {u"Oacute", 0x00D3},
    {u"Ocirc", 0x00D4},
    {u"Otilde", 0x00D5},
    {u"Ouml", 0x00D6},
    {u"times", 0x00D7},
    {u"Oslash", 0x00D8},
    {u"Ugrave", 0x00D9},
    {u"Uacute", 0x00DA},
    {u"Ucirc", 0x00DB},
    {u"Uuml", 0x00DC},
    {u"Yacute", 0x00DD},
    {u"THORN", 0x00DE},
    {u"szlig", 0x00DF},
    {u"agrave", 0x00E0},
    {u"aacute", 0x00E1},
    {u"acirc", 0x00E2},
    {u"atilde", 0x00E3},
    {u"auml", 0x00E4},
    {u"aring", 0x00E5},
    {u"aelig", 0x00E6},
    {u"ccedil", 0x00E7},
    {u"egrave", 0x00E8},
    {u"eacute", 0x00E9},
    {u"ecirc", 0x00EA},
    {u"euml", 0x00EB},
    {u"igrave", 0x00EC},
    {u"iacute", 0x00ED},
    {u"icirc", 0x00EE},
    {u"iuml", 0x00EF},
    {u"eth", 0x00F0},
    {u"ntilde", 0x00F1},
    {u"ograve", 0x00F2},
    {u"oacute", 0x00F3},
    {u"ocirc", 0x00F4},
    {u"otilde", 0x00F5},
    {u"ouml", 0x00F6},
    {u"divide", 0x00F7},
    {u"oslash", 0x00F8},
    {u"ugrave", 0x00F9},
    {u"uacute", 0x00FA},
    {u"ucirc", 0x00FB},
    {u"uuml", 0x00FC},
    {u"yacute", 0x00FD},
    {u"thorn", 0x00FE},
    {u"yuml", 0x00FF},
    {u"quot", 0x0022},
    {u"amp", 0x0026},
    {u"lt", 0x003C},
    {u"gt", 0x003E},
    {u"OElig", 0x0152},
    {u"oelig", 0x0153},
    {u"Scaron", 0x0160},
    {u"scaron", 0x0161},
    {u"Yuml", 0x0178},
    {u"circ", 0x02C6},
    {u"tilde", 0x02DC},
    {u"ensp", 0x2002},
    {u"emsp", 0x2003},
    {u"thinsp", 0x2009},
    {u"zwnj", 0x200C},
    {u"zwj", 0x200D},
    {u"lrm", 0x200E},
    {u"rlm", 0x200F},
    {u"ndash", 0x2013},
    {u"mdash", 0x2014},
    {u"lsquo", 0x2018},
    {u"rsquo", 0x2019},
    {u"sbquo", 0x201A},
    {u"ldquo", 0x201C},
    {u"rdquo", 0x201D},
    {u"bdquo", 0x201E},
    {u"dagger", 0x2020},
    {u"Dagger", 0x2021},
    {u"permil", 0x2030},
    {u"lsaquo", 0x2039},
    {u"rsaquo", 0x203A},
    {u"euro", 0x20AC},
    {u"fnof", 0x0192},
    {u"Alpha", 0x0391},
    {u"Beta", 0x0392},
    {u"Gamma", 0x0393},
    {u"Delta", 0x0394},
    {u"Epsilon", 0x0395},
    {u"Zeta", 0x0396},
    {u"Eta", 0x0397},
    {u"Theta", 0x0398},
    {u"Iota", 0x0399},
    {u"Kappa", 0x039A},
    {u"Lambda", 0x039B},
    {u"Mu", 0x039C},
    {u"Nu", 0x039D},
    {u"Xi", 0x039E},
    {u"Omicron", 0x039F},
    {u"Pi", 0x03A0},
    {u"Rho", 0x03A1},
    {u"Sigma", 0x03A3},
    {u"Tau", 0x03A4},
    {u"Upsilon", 0x03A5},
    {u"Phi", 0x03A6},
    {u"Chi", 0x03A7},
    {u"Psi", 0x03A8},
    {u"Omega", 0x03A9},
    {u"alpha", 0x03B1},
    {u"beta", 0x03B2},
    {u"gamma", 0x03B3},
    {u"delta", 0x03B4},
    {u"epsilon", 0x03B5},
    {u"zeta", 0x03B6},
    {u"eta", 0x03B7},
    {u"theta", 0x03B8},
    {u"iota", 0x03B9},
    {u"kappa", 0x03BA},
    {u"lambda", 0x03BB},
    {u"mu", 0x03BC},
    {u"nu", 0x03BD},
    {u"xi", 0x03BE},
    {u"omicron", 0x03BF},
    {u"pi", 0x03C0},
    {u"rho", 0x03C1},
    {u"sigmaf", 0x03C2},
    {u"sigma", 0x03C3},
    {u"tau", 0x03C4},
    {u"upsilon", 0x03C5},
    {u"phi", 0x03C6},
    {u"chi", 0x03C7},
    {u"psi", 0x03C8},
    {u"omega", 0x03C9},
    {u"thetasym", 0x03D1},
    {u"upsih", 0x03D2},
    {u"piv", 0x03D6},
    {u"bull", 0x2022},
    {u"hellip", 0x2026},
    {u"prime", 0x2032},
    {u"Prime", 0x2033},
    {u"oline", 0x203E},
    {u"frasl", 0x2044},
    {u"weierp", 0x2118},
    {u"image", 0x2111},
    {u"real", 0x211C},
    {u"trade", 0x2122},
    {u"alefsym", 0x2135},
    {u"larr", 0x2190},
    {u"uarr", 0x2191},
    {u"rarr", 0x2192},
    {u"darr", 0x2193},
    {u"harr", 0x2194},
    {u"crarr", 0x21B5},
    {u"lArr", 0x21D0},
    {u"uArr", 0x21D1},
    {u"rArr", 0x21D2},
    {u"dArr", 0x21D3},
    {u"hArr", 0x21D4},
    {u"forall", 0x2200},
    {u"part", 0x2202},
    {u"exist", 0x2203},
    {u"empty", 0x2205},
    {u"nabla", 0x2207},
    {u"isin", 0x2208},
    {u"notin", 0x2209},
    {u"ni", 0x220B},
    {u"prod", 0x220F},
    {u"sum", 0x2211},
    {u"minus", 0x2212},
    {u"lowast", 0x2217},
    {u"radic", 0x221A},
    {u"prop", 0x221D},
    {u"infin", 0x221E},
    {u"ang", 0x2220},
    {u"and", 0x2227},
    {u"or", 0x2228},
    {u"cap", 0x2229},
    {u"cup", 0x222A},
    {u"int", 0x222B},
    {u"there4", 0x2234},
    {u"sim", 0x223C},
    {u"cong", 0x2245},
    {u"asymp", 0x2248},
    {u"ne", 0x2260},
    {u"equiv", 0x2261},
    {u"le", 0x2264},
    {u"ge", 0x2265},
    {u"sub", 0x2282},
    {u"sup", 0x2283},
    {u"nsub", 0x2284},
    {u"sube", 0x2286},
    {u"supe", 0x2287},
    {u"oplus", 0x2295},
    {u"otimes", 0x2297},
    {u"perp", 0x22A5},
    {u"sdot", 0x22C5},
    {u"lceil", 0x2308},
    {u"rceil", 0x2309},
    {u"lfloor", 0x230A},
    {u"rfloor", 0x230B},
    {u"lang", 0x2329},
    {u"rang", 0x232A},
    {u"loz", 0x25CA},
    {u"spades", 0x2660},
    {u"clubs", 0x2663},
    {u"hearts", 0x2665},
    {u"diams", 0x2666},
};

// Guards against an entry lost or added by accident; a deliberate change of the list has to change
// the number too.
static_assert(std::size(kHtmlColors) == 148);
// This checks the size only. The order matters as well: HtmlRefChar takes the first 100 entries as
// the names that need no ";", so new entries belong behind them.
static_assert(std::size(kHtmlEntities) == 252);

// Gives each name its position as value, so in the tag and attribute tables index, value and id
// are the same number. The entries hold views, so the characters behind ANames must outlive them;
// the callers here pass arrays of literals.
std::vector<TEntry> HtmlIdEntries(std::span<const std::u16string_view> ANames)
{
  std::vector<TEntry> r;
  r.reserve(ANames.size());
  for (size_t i = 0; i < ANames.size(); ++i) r.push_back({ANames[i], uint32_t(i)});
  return r;
}

// Characters above U+00FF that the encoder writes by name, with that name.
// "lang" and "rang" are left out: HTML 4.01 gave them U+2329 and U+232A,
// today's HTML reads them as U+27E8 and U+27E9, so a browser would show
// another character. Their characters are written as numbers instead.
const std::unordered_map<char16_t, std::u16string_view>& HtmlEntityByChar()
{
  // Initialised by the first call, which the language makes safe across threads; afterwards the
  // map is only read.
  static const std::unordered_map<char16_t, std::u16string_view> map = [] {
    std::unordered_map<char16_t, std::u16string_view> m;
    // Entities up to U+00FF stay out because the encoder deals with those characters before it
    // asks this map. The cast loses nothing, as the values in the list all fit in 16 bits.
    for (const TEntry& e : kHtmlEntities)
      if (e.Value > 0xFF && e.Name != u"lang" && e.Name != u"rang") m.emplace(char16_t(e.Value), e.Name);
    return m;
  }();
  return map;
}

// The code is 32 bits wide so that a character beyond U+FFFF can be written as one number: U+1F600
// becomes "&#128512;".
void HtmlAppendDecimalRef(std::u16string& AOut, uint32_t ACode)
{
  AOut += u"&#";
  AOut += UIntToStr(ACode);
  AOut += u';';
}

// Writes the name as given and always closes it with ";", so the reference cannot run into the
// text after it.
void HtmlAppendNamedRef(std::u16string& AOut, std::u16string_view AName)
{
  AOut += u'&';
  AOut += AName;
  AOut += u';';
}

}  // namespace

// ---- Name arrays ------------------------------------------------------------------

const std::u16string_view QELHTagNames[QELHTagCount] = {
    u"text", u"document", u"a", u"abbr", u"acronym", u"address", u"applet", u"area",
    u"b", u"base", u"basefont", u"bdo", u"big", u"blockquote", u"body", u"br",
    u"button", u"caption", u"center", u"cite", u"code", u"col", u"colgroup", u"dd",
    u"del", u"dfn", u"dir", u"div", u"dl", u"dt", u"em", u"fieldset",
    u"font", u"footer", u"form", u"frame", u"frameset", u"h1", u"h2", u"h3",
    u"h4", u"h5", u"h6", u"head", u"header", u"hr", u"html", u"i",
    u"iframe", u"ilayer", u"img", u"input", u"ins", u"isindex", u"kbd", u"label",
    u"layer", u"legend", u"li", u"link", u"map", u"mark", u"menu", u"meta",
    u"noframes", u"nolayer", u"noscript", u"object", u"ol", u"optgroup", u"option", u"p",
    u"param", u"pre", u"q", u"s", u"samp", u"script", u"select", u"small",
    u"span", u"strike", u"strong", u"style", u"sub", u"sup", u"table", u"tbody",
    u"td", u"textarea", u"tfoot", u"th", u"thead", u"title", u"tr", u"tt",
    u"u", u"ul", u"var", u"doctype", u"debug", u"unknown",
};

// The position of a name is its id, as G_QELHHTMLAttributes numbers the entries through
// HtmlIdEntries. Inserting a name in the middle shifts the ids of all names after it.
const std::u16string_view QELHAttributeNames[QELHAttributeCount] = {
    u"abbr", u"acceptcharset", u"accept", u"accesskey", u"action", u"align",
    u"alt", u"archive", u"axis", u"background", u"bgcolor", u"border",
    u"cellpadding", u"char", u"charoff", u"charset", u"checked", u"cite",
    u"class", u"classid", u"clear", u"code", u"codebase", u"codetype",
    u"color", u"cols", u"colspan", u"compact", u"content", u"coords",
    u"data", u"datetime", u"declare", u"defer", u"dir", u"disabled",
    u"enctype", u"face", u"for", u"frame", u"frameborder", u"headers",
    u"height", u"href", u"hreflang", u"hspace", u"http-equiv", u"id",
    u"ismap", u"label", u"lang", u"language", u"link", u"leftmargin",
    u"longdesc", u"marginheight", u"marginwidth", u"maxlength", u"media", u"method",
    u"multiple", u"name", u"nohref", u"noresize", u"noshade", u"nowrap",
    u"object", u"onblur", u"onchange", u"onclick", u"ondblclick", u"onfocus",
    u"onkeydown", u"onkeypress", u"onkeyup", u"onload", u"onmousedown", u"onmousemove",
    u"onmouseout", u"onmouseover", u"onmouseup", u"onreset", u"onselect", u"onsubmit",
    u"onunload", u"profile", u"prompt", u"adonl", u"rel", u"rev",
    u"rows", u"rowspan", u"rules", u"scheme", u"scope", u"scrolling",
    u"selected", u"shape", u"size", u"span", u"src", u"standby",
    u"start", u"style", u"summary", u"tabindex", u"target", u"text",
    u"title", u"topmargin", u"type", u"usemap", u"valign", u"value",
    u"valuetype", u"version", u"vlink", u"vspace", u"width", u"unknown",
};

// Indexed by the character code less 0xA0, without a search: U+00A9 gives index 9, "copy". All 96
// places must stay filled and in code order, or the encoder writes the wrong names.
const std::u16string_view QELHtmlEntities_160_255[96] = {
    u"nbsp", u"iexcl", u"cent", u"pound", u"curren", u"yen", u"brvbar", u"sect",
    u"uml", u"copy", u"ordf", u"laquo", u"not", u"shy", u"reg", u"macr",
    u"deg", u"plusmn", u"sup2", u"sup3", u"acute", u"micro", u"para", u"middot",
    u"cedil", u"sup1", u"ordm", u"raquo", u"frac14", u"frac12", u"frac34", u"iquest",
    u"Agrave", u"Aacute", u"Acirc", u"Atilde", u"Auml", u"Aring", u"AElig", u"Ccedil",
    u"Egrave", u"Eacute", u"Ecirc", u"Euml", u"Igrave", u"Iacute", u"Icirc", u"Iuml",
    u"ETH", u"Ntilde", u"Ograve", u"Oacute", u"Ocirc", u"Otilde", u"Ouml", u"times",
    u"Oslash", u"Ugrave", u"Uacute", u"Ucirc", u"Uuml", u"Yacute", u"THORN", u"szlig",
    u"agrave", u"aacute", u"acirc", u"atilde", u"auml", u"aring", u"aelig", u"ccedil",
    u"egrave", u"eacute", u"ecirc", u"euml", u"igrave", u"iacute", u"icirc", u"iuml",
    u"eth", u"ntilde", u"ograve", u"oacute", u"ocirc", u"otilde", u"ouml", u"divide",
    u"oslash", u"ugrave", u"uacute", u"ucirc", u"uuml", u"yacute", u"thorn", u"yuml",
};

// ---- TQELHTagSet ----------------------------------------------------------------

TQELHTagSet::TQELHTagSet(std::initializer_list<TQELHTagId> AItems)
{
  // Goes through Include, so ids out of range are dropped and duplicates do no harm.
  for (TQELHTagId id : AItems) Include(id);
}

bool TQELHTagSet::Contains(int32_t AId) const
{
  // Takes a plain integer so that the -1 of a failed QELHtmlTagId can be passed straight in; it is
  // in no set. The range test must come first, because test() throws for a position beyond the
  // bits.
  return AId >= 0 && AId < QELHTagCount && FBits.test(size_t(AId));
}

TQELHTagSet& TQELHTagSet::Include(TQELHTagId AId)
{
  // An id out of range is ignored without an error. The set itself is returned so that calls can
  // be chained.
  if (AId >= 0 && AId < QELHTagCount) FBits.set(size_t(AId));
  return *this;
}

TQELHTagSet& TQELHTagSet::Exclude(TQELHTagId AId)
{
  // Removing an id that is not in the set changes nothing.
  if (AId >= 0 && AId < QELHTagCount) FBits.reset(size_t(AId));
  return *this;
}

// Union. A is passed by value, so it serves as the working copy and the caller's set is untouched;
// the two operators below do the same.
TQELHTagSet operator+(TQELHTagSet A, TQELHTagSet B)
{
  A.FBits |= B.FBits;
  return A;
}

TQELHTagSet operator-(TQELHTagSet A, TQELHTagSet B)
{
  // Difference: clears in A the bits that B has. Ids found only in B have no effect.
  A.FBits &= ~B.FBits;
  return A;
}

TQELHTagSet operator*(TQELHTagSet A, TQELHTagSet B)
{
  // Intersection: only ids found in both sets remain.
  A.FBits &= B.FBits;
  return A;
}

// ---- TQELHtmlNameTable ----------------------------------------------------------

TQELHtmlNameTable::TQELHtmlNameTable(std::span<const TEntry> AEntries) : FEntries(AEntries.begin(), AEntries.end())
{
  // Sizing both maps beforehand avoids rehashing while the names are added.
  FFolded.reserve(FEntries.size());
  FExact.reserve(FEntries.size());
  for (size_t i = 0; i < FEntries.size(); ++i) {
    // emplace keeps the first index of a name that occurs twice.
    FFolded.emplace(HtmlFoldName(FEntries[i].Name), int32_t(i));
    // The exact map keeps names apart that share one folded key, such as "Agrave" and "agrave".
    FExact.emplace(FEntries[i].Name, int32_t(i));
  }
}

// Accepts 0 to Count() - 1. A -1 from IndexOf or IndexOfExact raises EListError here, so callers
// test the index first.
std::u16string_view TQELHtmlNameTable::Names(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count())
    throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FEntries[size_t(AIndex)].Name;
}

// Has the same range rule as Names. What the value means depends on the table: an id, a 0x00RRGGBB
// colour or a character code.
uint32_t TQELHtmlNameTable::Values(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count())
    throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FEntries[size_t(AIndex)].Value;
}

// Finds the name in any ASCII case. Where entries differ by case alone the first one wins: in the
// entity table "agrave" gives 32, the index of "Agrave", while IndexOfExact gives 64.
int32_t TQELHtmlNameTable::IndexOf(std::u16string_view AName) const
{
  const auto it = FFolded.find(HtmlFoldName(AName));
  return it == FFolded.end() ? -1 : it->second;
}

// Case counts here, so "NBSP" is not found in the entity table although IndexOf would find "nbsp".
int32_t TQELHtmlNameTable::IndexOfExact(std::u16string_view AName) const
{
  const auto it = FExact.find(AName);
  return it == FExact.end() ? -1 : it->second;
}

// ---- The process-wide tables ------------------------------------------------------

const TQELHtmlNameTable& G_QELHHTMLTags()
{
  // Declared before the table because that is built from it, and statics in a function are
  // initialised in the order in which control reaches them.
  static const std::vector<TEntry> entries = HtmlIdEntries(QELHTagNames);
  static const TQELHtmlNameTable table(entries);
  return table;
}

const TQELHtmlNameTable& G_QELHHTMLAttributes()
{
  // Set up in the same way as the tags: first the numbered entries, then the table over them.
  static const std::vector<TEntry> entries = HtmlIdEntries(QELHAttributeNames);
  static const TQELHtmlNameTable table(entries);
  return table;
}

const TQELHtmlNameTable& G_QELHHTMLColors()
{
  // The colour and entity lists already carry their values, so they go into their tables without
  // the numbering step.
  static const TQELHtmlNameTable table(kHtmlColors);
  return table;
}

const TQELHtmlNameTable& G_QELHHTMLEnteties()
{
  static const TQELHtmlNameTable table(kHtmlEntities);
  return table;
}

// Case does not matter: "BR" gives 15, the position of "br" in QELHTagNames. A name outside the
// list gives -1 and not the id of the entry "unknown".
int32_t QELHtmlTagId(std::u16string_view AName) { return G_QELHHTMLTags().IndexOf(AName); }

// Follows the same rules as QELHtmlTagId, with positions in QELHAttributeNames. The two sets of
// ids overlap, so an id means nothing without its list.
int32_t QELHtmlAttributeId(std::u16string_view AName) { return G_QELHHTMLAttributes().IndexOf(AName); }

// Looks in the entity table only and expects the bare name, without "&" and ";". On failure AChar
// keeps its old value. "apos" and "AMP" are not found here; the decoder adds those in HtmlRefChar.
bool QELHtmlEntityChar(std::u16string_view AName, char16_t& AChar)
{
  const TQELHtmlNameTable& table = G_QELHHTMLEnteties();
  const int32_t i = table.IndexOfExact(AName);
  if (i < 0) return false;
  AChar = char16_t(table.Values(i));
  return true;
}

// ---- Character references ----------------------------------------------------------

namespace {

// Names that need no ";" (the web's legacy list): the Latin-1 names and
// "quot", "amp", "lt", "gt" (the first 100 of the entity table) and the
// upper-case forms of six of them, which count with a ";" as well.
constexpr size_t kHtmlLegacyInTable = 100;
// These stand apart from the entity table because that one is searched with exact case and has
// only the lower-case forms.
constexpr struct {
  std::u16string_view Name;
  char16_t Char;
} kHtmlUpperLegacy[] = {{u"AMP", u'&'}, {u"COPY", 0x00A9}, {u"GT", u'>'},
                        {u"LT", u'<'},  {u"QUOT", u'"'},  {u"REG", 0x00AE}};

// The character of a name: any entity with AWithSemicolon, else only
// those of the legacy list.
bool HtmlRefChar(std::u16string_view AName, bool AWithSemicolon, char16_t& AChar)
{
  const TQELHtmlNameTable& table = G_QELHHTMLEnteties();
  // The search must be exact, since a folded one would turn "&eacute;" into the capital letter.
  const int32_t i = table.IndexOfExact(AName);
  // Position in the table stands for membership of the legacy list: "gt" at 99 passes without ";",
  // while "OElig" at 100 needs one.
  if (i >= 0 && (AWithSemicolon || size_t(i) < kHtmlLegacyInTable)) {
    AChar = char16_t(table.Values(i));
    return true;
  }
  // Checked with and without ";", so "&AMP" and "&AMP;" both give "&".
  for (const auto& u : kHtmlUpperLegacy)
    if (u.Name == AName) {
      AChar = u.Char;
      return true;
    }
  // "apos" is not in the entity table, and it counts only with its ";".
  if (AWithSemicolon && AName == u"apos") {
    AChar = u'\'';
    return true;
  }
  return false;
}

// Restricted to ASCII, so an accented letter ends a name.
bool HtmlRefAlnum(char16_t C) { return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }

// What numbers 0x80..0x9F stand for: the Windows-1252 characters of those
// bytes (0 where the code page has none and the number stays).
constexpr char16_t kHtmlC1[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Appends one code point as UTF-16. The caller has already replaced surrogates and values above
// 0x10FFFF, which the split below could not represent.
void HtmlRefAppend(std::u16string& S, uint32_t C)
{
  // Control characters other than the white space ones are no text.
  if ((C < 0x20 && C != u'\t' && C != u'\n' && C != u'\f' && C != u'\r') || C == 0x7F) return;
  if (C > 0xFFFF) {
    // Splits the 20 bits left after the subtraction into two halves of 10. For 0x1F600 the rest is
    // 0xF600, which gives 0xD83D and 0xDE00.
    C -= 0x10000;
    S.push_back(char16_t(0xD800 + (C >> 10)));
    S.push_back(char16_t(0xDC00 + (C & 0x3FF)));
  } else {
    S.push_back(char16_t(C));
  }
}

}  // namespace

// Works in a single pass and never looks at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<". An "&" that starts no reference is kept as text. AInAttribute matters only for names
// without ";".
std::u16string QELHtmlDecodeReferences(std::u16string_view S, bool AInAttribute)
{
  std::u16string r;
  // Text without "&" has nothing to decode and is returned as a copy right away.
  if (S.find(u'&') == std::u16string_view::npos) return std::u16string(S);
  // The result never outgrows the input: a reference takes at least three units and gives at most
  // two.
  r.reserve(S.size());
  size_t i = 0;
  while (i < S.size()) {
    const char16_t c = S[i];
    if (c != u'&') {
      r.push_back(c);
      ++i;
      continue;
    }
    // k looks ahead while i stays on the "&", so each failed attempt can fall back to copying the
    // "&" alone.
    size_t k = i + 1;
    if (k < S.size() && S[k] == u'#') {
      // A number, decimal or after "x" hexadecimal; the ";" may be missing.
      ++k;
      const bool hex = k < S.size() && (S[k] == u'x' || S[k] == u'X');
      if (hex) ++k;
      // Marks where the digits begin, so that a number without any digit can be told from the
      // number zero.
      const size_t d0 = k;
      uint32_t v = 0;
      for (; k < S.size(); ++k) {
        const char16_t d = S[k];
        uint32_t digit;
        if (d >= u'0' && d <= u'9') digit = d - u'0';
        else if (hex && d >= u'a' && d <= u'f') digit = d - u'a' + 10;
        else if (hex && d >= u'A' && d <= u'F') digit = d - u'A' + 10;
        else break;
        // Stops the value at 0x110000, just above the last code point. Without the limit a long
        // run of digits would overflow 32 bits and could wrap round to a valid character; with it
        // the value stays too large and becomes U+FFFD below.
        v = std::min<uint32_t>(v * (hex ? 16 : 10) + digit, 0x110000u);
      }
      // No digits, as in "&#;" or "&#x": only the "&" is copied, and the characters after it are
      // read as ordinary text.
      if (k == d0) {
        r.push_back(c);
        ++i;
        continue;
      }
      if (k < S.size() && S[k] == u';') ++k;
      // Zero, surrogates and values beyond the last code point become the replacement character
      // U+FFFD. Numbers from 0x80 to 0x9F are read as Windows-1252 bytes: "&#150;" is 0x96, entry
      // 22 of kHtmlC1, and so gives U+2013, the en dash.
      if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
      else if (v >= 0x80 && v <= 0x9F && kHtmlC1[v - 0x80]) v = kHtmlC1[v - 0x80];
      // May append nothing: "&#1;" is a control character and vanishes from the text.
      HtmlRefAppend(r, v);
      i = k;
      continue;
    }
    // A name: the whole run of letters and digits before a ";", else the
    // longest start of it that the legacy list holds.
    size_t e = k;
    while (e < S.size() && e - k < 32 && HtmlRefAlnum(S[e])) ++e;
    // Set by HtmlRefChar only when it finds a name, so its value counts only after a successful
    // call.
    char16_t ch = 0;
    // The complete name with its ";" has precedence and is open to all entities, in attribute
    // values too. The scan above stops after 32 characters, so a longer run fails here, as its
    // next character is no ";".
    if (e > k && e < S.size() && S[e] == u';' && HtmlRefChar(S.substr(k, e - k), true, ch)) {
      r.push_back(ch);
      i = e + 1;
      continue;
    }
    // Shortens the name from its end until the legacy list knows it. "&notit;" is no entity as a
    // whole, but "not" is, so the result is U+00AC followed by "it;". The shortest legacy names
    // have two letters, so the search can stop at one.
    size_t n = e;
    while (n > k + 1 && !HtmlRefChar(S.substr(k, n - k), false, ch)) --n;
    // In an attribute value a name followed by "=", a letter or a digit is
    // text ("?a=1&copy=2").
    const bool found = n > k + 1;
    if (found && !(AInAttribute && n < S.size() && (S[n] == u'=' || HtmlRefAlnum(S[n])))) {
      r.push_back(ch);
      // Continues right behind the matched part, so the letters that were cut off are read as
      // normal text.
      i = n;
      continue;
    }
    // Nothing matched: the "&" stands for itself, and the scan goes on with the very next
    // character.
    r.push_back(c);
    ++i;
  }
  return r;
}

// ---- Colours and encoding -------------------------------------------------------------

uint32_t GetHtmlColor(std::u16string_view AName, uint32_t ADefault)
{
  const TQELHtmlNameTable& table = G_QELHHTMLColors();
  const int32_t i = table.IndexOf(AName);
  // Only colour keywords are known here, in any ASCII case. A notation such as "#FF0000" is not in
  // the table and gives ADefault, so a caller must parse it separately.
  return i < 0 ? ADefault : table.Values(i);
}

// Replaces markup characters and characters from U+00A0 upwards by references, with a name where
// one is known and a decimal number otherwise. An "&" is always escaped, so text that already
// holds references is encoded a second time: "&lt;" becomes "&amp;lt;".
std::u16string QELHtmlEntityEncodeStr(std::u16string_view AText)
{
  std::u16string out;
  // Only a lower bound, since each reference is longer than what it replaces.
  out.reserve(AText.size());
  const auto& byChar = HtmlEntityByChar();
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    // Latin-1 is tested first and served from the array, which is why HtmlEntityByChar leaves
    // these characters out.
    if (c >= 0xA0 && c <= 0xFF) {
      HtmlAppendNamedRef(out, QELHtmlEntities_160_255[c - 0xA0]);
    } else if (c == u'"') {
      out += u"&quot;";
    } else if (c == u'&') {
      out += u"&amp;";
    } else if (c == u'<') {
      out += u"&lt;";
    } else if (c == u'>') {
      out += u"&gt;";
    } else if (c < 0x100) {
      // Must stay behind the tests for Latin-1 and the four markup characters, or it would let
      // them through unescaped. What is left here, control characters included, is copied as it
      // is.
      out += c;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 &&
               AText[i + 1] <= 0xDFFF) {
      // One character outside the Basic Multilingual Plane: one reference.
      HtmlAppendDecimalRef(out, 0x10000u + ((uint32_t(c) - 0xD800u) << 10) + (uint32_t(AText[i + 1]) - 0xDC00u));
      // Skips the low surrogate, which has already gone into the number; otherwise it would be
      // written again as a reference of its own.
      ++i;
    } else if (const auto it = byChar.find(c); it != byChar.end()) {
      HtmlAppendNamedRef(out, it->second);
    } else {
      // Characters without a name in the map end here, among them U+2329 as "&#9001;". So does a
      // surrogate without its partner, which QELHtmlDecodeReferences reads back as U+FFFD.
      HtmlAppendDecimalRef(out, c);
    }
  }
  return out;
}
