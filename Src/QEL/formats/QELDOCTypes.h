// Records of the Word 97-2003 binary format that the DOC reader uses: the
// file information block (FIB) as far as the reader keeps it, one entry of
// the chunk table, the format's 17-colour palette and the names of the
// property modifiers (sprms) by code.
//
// TQELDocFIB::Read checks every size against the bytes given: a FIB cut
// short, or one whose tables are shorter than the Word 97 layout, is
// "Invalid DOC file"; the other messages are the reader's (see
// QELReadDOC.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// ---- Declared kinds -----------------------------------------------------------

// The group of a sprm code (bits 10-12).
enum TSprmGroupType : uint8_t { sgcUnknown = 0, sgcPAP, sgcCHP, sgcPIC, sgcSEP, sgcTAP };
// The stories of a document.
enum TSubDocType : uint8_t {
  sdtMain = 0,
  sdtFootnote,
  sdtHeader,
  sdtAnnotaition,
  sdtEndnote,
  sdtTextbox,
  sdtHdrTextbox,
};
enum TWordVersion : uint8_t { wvWordDOS = 0, wvWord1, wvWord2, wvWord6, wvWord7, wvWord8 };

// ---- The FIB ------------------------------------------------------------------------

// The fixed 32-byte start of the FIB.
struct TQELDocFibBase {
  uint16_t wIdent = 0;     // 0xA5EC for a Word binary document
  uint16_t nFib = 0;
  uint16_t unused = 0;
  uint16_t lid = 0;
  uint16_t pnNext = 0;
  uint16_t wFlags1 = 0;    // see the DocFlag constants below
  uint16_t nFibBack = 0;
  uint32_t lKey = 0;
  uint8_t envr = 0;
  uint8_t wFlags2 = 0;
  uint16_t reserved3 = 0;
  uint16_t reserved4 = 0;
  uint32_t reserved5 = 0;
  uint32_t reserved6 = 0;
};

constexpr uint16_t DocWordIdent = 0xA5EC;

// True when ABytes start with the FIB of a Word for Windows 1.x or 2.x
// file: such a file is no compound file, its FIB stands at its first byte.
bool DocIsOlderWordFile(std::span<const uint8_t> ABytes);
// The message for a Word file older than Word 97 whose FIB starts with
// AIdent and ANFib: "Not a Word 97-2003 document: <version> document ..."
// naming the version (Word for Windows 1.x, Word 2.0, Word 6.0 or Word 95);
// empty when the identifier is no older Word file's.
std::u16string DocOlderWordMessage(uint16_t AIdent, uint16_t ANFib);
constexpr uint16_t DocFlagComplex = 0x0004;    // fast-saved
constexpr uint16_t DocFlagEncrypted = 0x0100;
constexpr uint16_t DocFlagWhichTable = 0x0200; // "1Table" when set, else "0Table"

constexpr size_t DocFibBaseSize = 32;
constexpr uint16_t DocFibCsw = 14;             // 16-bit values of FibRgW
constexpr uint16_t DocFibCslw = 22;            // 32-bit values of FibRgLw
constexpr uint16_t DocFibFcLcbPairs = 93;      // offset/length pairs of the Word 97 layout

// The 14 16-bit values after csw (28 bytes).
struct TQELDocFibRgW {
  std::array<uint16_t, DocFibCsw> Values{};
};

// The 22 32-bit values after cslw (88 bytes).
struct TQELDocFibRgLw {
  std::array<uint32_t, DocFibCslw> Values{};
  uint32_t cbMac() const { return Values[0]; }
  uint32_t ccpText() const { return Values[3]; }
  uint32_t ccpFtn() const { return Values[4]; }
  uint32_t ccpHdd() const { return Values[5]; }
  uint32_t ccpAtn() const { return Values[7]; }
  uint32_t ccpEdn() const { return Values[8]; }
  uint32_t ccpTxbx() const { return Values[9]; }
  uint32_t ccpHdrTxbx() const { return Values[10]; }
};

// The first 744 bytes of the offset table: 93 pairs of a 32-bit stream
// offset (fc) and a 32-bit length (lcb), most of them in the table stream.
struct TQELDocFibRgFcLcb {
  std::array<uint32_t, DocFibFcLcbPairs * 2> Values{};
  // The value at byte offset AOffset of the table (a multiple of 4).
  uint32_t At(size_t AOffset) const { return Values[AOffset / 4]; }
  uint32_t fcPlcfbteChpx() const { return At(96); }
  uint32_t lcbPlcfbteChpx() const { return At(100); }
  uint32_t fcPlcfbtePapx() const { return At(104); }
  uint32_t lcbPlcfbtePapx() const { return At(108); }
  uint32_t fcSttbfffn() const { return At(120); }
  uint32_t lcbSttbfffn() const { return At(124); }
  uint32_t fcClx() const { return At(264); }
  uint32_t lcbClx() const { return At(268); }
};

struct TQELDocFIB {
  TQELDocFibBase FibBase;
  uint16_t csw = 0;
  TQELDocFibRgW FibRgW;
  uint16_t cslw = 0;
  TQELDocFibRgLw FibRgLw;
  uint16_t cbRgFcLcb = 0;
  TQELDocFibRgFcLcb FibRgFcLcb;
  uint16_t cswNew = 0;  // not read

  // Reads FibBase from the start of ABytes; "Invalid DOC file" when there
  // are fewer than 32 bytes.
  void ReadBase(std::span<const uint8_t> ABytes);
  // Reads the rest (csw onwards) after the base and answers the position
  // after the whole offset table. "Invalid DOC file" when csw is not 14,
  // cslw is not 22, cbRgFcLcb is under 93 pairs or a table lies beyond
  // ABytes.
  size_t ReadRest(std::span<const uint8_t> ABytes);
  bool IsComplex() const { return (FibBase.wFlags1 & DocFlagComplex) != 0; }
  bool IsEncrypted() const { return (FibBase.wFlags1 & DocFlagEncrypted) != 0; }
  bool Use1Table() const { return (FibBase.wFlags1 & DocFlagWhichTable) != 0; }
};

// ---- One chunk of the text --------------------------------------------------------

// Chunk descriptors keep the compression flag in bit 30 of fc.
constexpr uint32_t DocFcCompressed = 0x40000000;
constexpr uint32_t DocFcMask = 0x3FFFFFFF;

struct TQELTextChunk {
  int32_t CP = 0;        // the chunk's first character position
  uint16_t Flags = 0;    // the stored descriptor: flags, fc, prm
  uint32_t fc = 0;
  uint16_t prm = 0;
  uint32_t Offs = 0;     // byte offset of the chunk's text in "WordDocument"
  std::u16string Text;   // the chunk's text once read
  bool Compressed() const { return (fc & DocFcCompressed) != 0; }
};

// ---- Colours ------------------------------------------------------------------------

// The colour index (ico) of the format as 0x00RRGGBB; 0 is automatic.
extern const std::array<uint32_t, 17> Doc_COLORREFs;

// ---- Sprm names ---------------------------------------------------------------------

struct TQELSprmName {
  std::u16string_view Name;
  uint16_t Code;
};
constexpr size_t SprmNameCount = 237;

// The names of the sprms, grouped paragraph, character, picture, section,
// table, undocumented. Lookup is by code: the first entry with that code.
extern const std::array<TQELSprmName, SprmNameCount> G_SprmList;
// The index of the first entry with ACode; -1 when none.
int32_t SprmIndexOf(uint16_t ACode);
// The name of ACode; empty when the list lacks it.
std::u16string_view SprmName(uint16_t ACode);
// Bits 10-12 of a code as a group (values 1-5; other values sgcUnknown).
TSprmGroupType SprmGroup(uint16_t ACode);
// The operand size the top three bits of a code give: 1, 2, 3 or 4 bytes,
// 0 for the variable-length kind.
int32_t SprmOperandSize(uint16_t ACode);
