// Builds small Word 97-2003 files for the reader's tests: a FIB, the text
// as Unicode and compressed chunks (with optional stream gaps), one
// character and one paragraph property page, a font table and a chunk table
// in a compound file. Patch* change single fields after the layout, so a
// test can point any offset anywhere.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/CompoundFile.h"

namespace qeltest {

// Collects text chunks, property runs, fonts and patches through setters that return the builder,
// so a test can chain them. Nothing is laid out until Build or DocStreamSize calls Layout, which
// works on a copy of the chunks and changes no member, so one builder can be built repeatedly.
// Chunks form the text in the order they are added, and runs give character positions counted over
// all chunks, which Layout turns into byte offsets. Patches go on last within their own part, so
// offsets computed earlier stay as they were.
class TDocBuilder {
 public:
  // AText (may be empty) as one Unicode chunk.
  explicit TDocBuilder(const std::u16string& AText)
  {
    // An empty text adds no chunk, so the chunk table then holds a single position, 0, and no
    // descriptors.
    if (!AText.empty()) UnicodeChunk(AText);
  }

  // AGapBytes zero bytes follow the chunk in the stream, so the next chunk does not start where
  // this one ends.
  TDocBuilder& UnicodeChunk(const std::u16string& AText, uint32_t AGapBytes = 0)
  {
    TChunk p;
    p.Compressed = false;
    for (char16_t c : AText) {
      p.Bytes.push_back(uint8_t(c));
      p.Bytes.push_back(uint8_t(c >> 8));
    }
    p.Chars = uint32_t(AText.size());
    p.Gap = AGapBytes;
    FChunks.push_back(p);
    return *this;
  }
  // Each byte counts as one character, where a Unicode chunk uses two bytes per character.
  TDocBuilder& CompressedBytes(const std::vector<uint8_t>& ABytes, uint32_t AGapBytes = 0)
  {
    TChunk p;
    p.Compressed = true;
    p.Bytes = ABytes;
    p.Chars = uint32_t(ABytes.size());
    p.Gap = AGapBytes;
    FChunks.push_back(p);
    return *this;
  }
  // A character run over the characters [ACp1, ACp2).
  TDocBuilder& Chpx(uint32_t ACp1, uint32_t ACp2, const std::vector<uint8_t>& AGrpprl)
  {
    FChpx.push_back({int64_t(ACp1), false, ACp2, AGrpprl});
    return *this;
  }
  // A run starting AFcDelta bytes from the first character's byte.
  TDocBuilder& ChpxRaw(int64_t AFcDelta, uint32_t ACp2, const std::vector<uint8_t>& AGrpprl)
  {
    FChpx.push_back({AFcDelta, true, ACp2, AGrpprl});
    return *this;
  }
  // The total is taken at the time of the call, so chunks added afterwards are not covered; add
  // the text first.
  TDocBuilder& ChpxAll(const std::vector<uint8_t>& AGrpprl) { return Chpx(0, TotalChars(), AGrpprl); }
  // A paragraph entry over [ACp1, ACp2); the style index is added.
  TDocBuilder& Papx(uint32_t ACp1, uint32_t ACp2, const std::vector<uint8_t>& AGrpprl)
  {
    // Runs must be added in ascending order: the page stores each run's start but only the last
    // run's end, so an earlier run reaches to the start of the next one whatever its ACp2.
    FPapx.push_back({int64_t(ACp1), false, ACp2, AGrpprl});
    return *this;
  }
  TDocBuilder& Fonts(const std::vector<std::u16string>& ANames)
  {
    FFonts = ANames;
    return *this;
  }
  // Bytes before the chunk list in the Clx.
  TDocBuilder& ClxPrefix(const std::vector<uint8_t>& ABytes)
  {
    FClxPrefix = ABytes;
    return *this;
  }
  // Sets only the flag in the FIB. The stream keeps its name until NameTable changes it, so flag
  // and name can be made to agree or to differ.
  TDocBuilder& UseTable1()
  {
    FFlags |= 0x0200;
    return *this;
  }
  TDocBuilder& NameTable(const std::u16string& AName)
  {
    FTableName = AName;
    return *this;
  }

  // Patches applied after the layout.
  TDocBuilder& PatchDoc16(size_t AAt, uint16_t AValue) { return Patch(FDocPatches, AAt, AValue, 2); }
  // AAt counts from byte 154, where the offset and length pairs begin; a pair's length is at its
  // offset plus 4.
  TDocBuilder& PatchFcLcb(size_t AAt, uint32_t AValue) { return Patch(FDocPatches, 154 + AAt, AValue, 4); }
  // AAt counts from the chunk table's leading type byte (2), after any ClxPrefix bytes.
  TDocBuilder& PatchClx32(size_t AAt, uint32_t AValue) { return Patch(FClxPatches, AAt, AValue, 4); }
  TDocBuilder& PatchClx8(size_t AAt, uint8_t AValue) { return Patch(FClxPatches, AAt, AValue, 1); }
  // Reaches the font table only: it is applied before the Clx is appended, and has no effect
  // without Fonts.
  TDocBuilder& PatchTbl16(size_t AAt, uint16_t AValue) { return Patch(FTblPatches, AAt, AValue, 2); }
  TDocBuilder& PatchTbl8(size_t AAt, uint8_t AValue) { return Patch(FTblPatches, AAt, AValue, 1); }
  // Byte 8 follows two 4-byte positions, which is the page number as long as the table names one
  // page.
  TDocBuilder& PatchChpxPn(uint32_t APn) { return Patch(FChpxBinPatches, 8, APn, 4); }
  TDocBuilder& PatchPapxPn(uint32_t APn) { return Patch(FPapxBinPatches, 8, APn, 4); }
  TDocBuilder& PatchChpxPage(size_t AAt, uint8_t AValue) { return Patch(FChpxPagePatches, AAt, AValue, 1); }
  TDocBuilder& PatchPapxPage(size_t AAt, uint8_t AValue) { return Patch(FPapxPagePatches, AAt, AValue, 1); }
  // The size byte of the first character property list.
  TDocBuilder& ChpxSizeByte(uint8_t AValue)
  {
    FChpxSizeByte = AValue;
    return *this;
  }
  // The character bin table names its page ACount times.
  TDocBuilder& ChpxPageRepeats(uint32_t ACount)
  {
    FChpxRepeats = ACount;
    return *this;
  }
  TDocBuilder& CutDocStream(size_t ASize)
  {
    FCut = ASize;
    return *this;
  }

  // The full size before any CutDocStream, so a test can choose a cut relative to it.
  size_t DocStreamSize() const
  {
    std::vector<uint8_t> doc, tbl;
    Layout(doc, tbl);
    return doc.size();
  }

  std::vector<uint8_t> Build() const
  {
    std::vector<uint8_t> doc, tbl;
    Layout(doc, tbl);
    // Cutting after the layout leaves the FIB's offsets pointing past the new end. A size at or
    // above the real one changes nothing.
    if (FCut != size_t(-1) && FCut < doc.size()) doc.resize(FCut);
    TCompoundFileWriter w;
    w.AddStream(u"WordDocument", doc);
    w.AddStream(FTableName, tbl);
    return w.SaveToBytes();
  }

 private:
  struct TChunk {
    bool Compressed = false;
    std::vector<uint8_t> Bytes;
    uint32_t Chars = 0;
    uint32_t Gap = 0;
    uint32_t Fc = 0;  // byte offset, set by the layout
  };
  struct TRun {
    int64_t Start;  // a character position, or a byte delta when Raw
    bool Raw;
    uint32_t End;
    std::vector<uint8_t> Grpprl;
  };
  struct TPatch {
    size_t At;
    uint32_t Value;
    int Size;
  };

  // Leaves 1024 bytes for the FIB; its 93 pairs of 8 bytes from byte 154 end at 898.
  static constexpr uint32_t kTextStart = 0x400;

  TDocBuilder& Patch(std::vector<TPatch>& AList, size_t AAt, uint32_t AValue, int ASize)
  {
    AList.push_back({AAt, AValue, ASize});
    return *this;
  }
  // Writes values low byte first and drops bytes that fall past the end, so a patch cannot grow
  // the data. Later patches win over earlier ones at the same place.
  static void Apply(std::vector<uint8_t>& AData, size_t ABase, const std::vector<TPatch>& APatches)
  {
    for (const TPatch& p : APatches)
      for (int i = 0; i < p.Size; ++i)
        if (ABase + p.At + size_t(i) < AData.size()) AData[ABase + p.At + size_t(i)] = uint8_t(p.Value >> (8 * i));
  }
  static void Put16(std::vector<uint8_t>& A, size_t AAt, uint32_t V)
  {
    if (A.size() < AAt + 2) A.resize(AAt + 2);
    A[AAt] = uint8_t(V);
    A[AAt + 1] = uint8_t(V >> 8);
  }
  static void Put32(std::vector<uint8_t>& A, size_t AAt, uint32_t V)
  {
    if (A.size() < AAt + 4) A.resize(AAt + 4);
    for (int i = 0; i < 4; ++i) A[AAt + size_t(i)] = uint8_t(V >> (8 * i));
  }
  static void Add32(std::vector<uint8_t>& A, uint32_t V) { Put32(A, A.size(), V); }

  uint32_t TotalChars() const
  {
    uint32_t n = 0;
    for (const TChunk& p : FChunks) n += p.Chars;
    return n;
  }
  // The byte offset of character position ACp (AEnd: the end of the
  // character before it).
  static uint32_t FcOf(const std::vector<TChunk>& AChunks, uint32_t ACp, bool AEnd)
  {
    // Start and end differ where chunks meet at a gap. With two Unicode characters at 0x400 and a
    // gap of 10, position 2 as an end is 0x404, but as the start of the next chunk 0x40E. A
    // position that no chunk matches gives the end of the last chunk's bytes.
    uint32_t cp = 0;
    for (const TChunk& p : AChunks) {
      const uint32_t size = p.Compressed ? 1 : 2;
      if (AEnd ? (ACp > cp && ACp <= cp + p.Chars) : (ACp >= cp && ACp < cp + p.Chars))
        return p.Fc + (ACp - cp) * size;
      cp += p.Chars;
    }
    return AChunks.empty() ? kTextStart : AChunks.back().Fc + uint32_t(AChunks.back().Bytes.size());
  }

  // Fills a 512-byte page from both ends: run offsets and then their entries from the front,
  // property lists downwards from the back, and the run count in the last byte. The two parts must
  // not meet, so keep the runs few and their lists short.
  std::vector<uint8_t> Page(const std::vector<TChunk>& AChunks, const std::vector<TRun>& ARuns, bool APapx,
                            const std::vector<TPatch>& APatches) const
  {
    std::vector<uint8_t> page(512, 0);
    const uint32_t crun = uint32_t(ARuns.size());
    size_t data = 511;
    for (uint32_t i = 0; i < crun; ++i) {
      const TRun& r = ARuns[i];
      const uint32_t fc1 = r.Raw ? uint32_t(int64_t(FcOf(AChunks, 0, false)) + r.Start)
                                 : FcOf(AChunks, uint32_t(r.Start), false);
      Put32(page, i * 4, fc1);
      if (i + 1 == crun) Put32(page, (i + 1) * 4, FcOf(AChunks, r.End, true));
      uint8_t b = 0;
      if (!r.Grpprl.empty()) {
        std::vector<uint8_t> body;
        if (APapx) {
          std::vector<uint8_t> d = {0, 0};
          d.insert(d.end(), r.Grpprl.begin(), r.Grpprl.end());
          // The size is counted in 2-byte words and has two forms. With 5 bytes, one size byte of
          // 3 covers itself and the data (6 bytes); with 6 bytes, a 0 comes first and then 3,
          // which covers the data alone.
          if (d.size() % 2) body.push_back(uint8_t((d.size() + 1) / 2));
          else body.insert(body.end(), {0, uint8_t(d.size() / 2)});
          body.insert(body.end(), d.begin(), d.end());
        } else {
          body.push_back(uint8_t(r.Grpprl.size()));
          body.insert(body.end(), r.Grpprl.begin(), r.Grpprl.end());
          // Only the stated size changes; the list's real bytes stay, so the two can disagree. It
          // has no effect if the first run has no properties.
          if (i == 0 && FChpxSizeByte >= 0) body[0] = uint8_t(FChpxSizeByte);
        }
        // Lists start at even offsets because the entry holds the offset halved to fit a byte: a
        // 4-byte body goes from 511 to 506 and is stored as 253. An entry of 0 means no
        // properties.
        data = (data - body.size()) & ~size_t(1);
        std::copy(body.begin(), body.end(), page.begin() + std::ptrdiff_t(data));
        b = uint8_t(data / 2);
      }
      // Entries follow the crun + 1 offsets. A paragraph entry takes 13 bytes, of which only the
      // first is set: with two runs they are at 12 and 25.
      page[(crun + 1) * 4 + i * (APapx ? 13 : 1)] = b;
    }
    page[511] = uint8_t(crun);
    Apply(page, 0, APatches);
    return page;
  }

  // The order matters: the pages need the chunks' offsets, the bin tables need the page numbers,
  // and the FIB needs where everything landed, so it is written last into the space reserved at
  // the front.
  void Layout(std::vector<uint8_t>& ADoc, std::vector<uint8_t>& ATbl) const
  {
    std::vector<TChunk> chunks = FChunks;
    ADoc.assign(kTextStart, 0);
    for (TChunk& p : chunks) {
      p.Fc = uint32_t(ADoc.size());
      ADoc.insert(ADoc.end(), p.Bytes.begin(), p.Bytes.end());
      ADoc.resize(ADoc.size() + p.Gap, 0);
    }
    // Pages are addressed by number, offset / 512, so each must start on a multiple of 512: text
    // ending at 1034 is padded to 1536, page 3.
    ADoc.resize((ADoc.size() + 511) / 512 * 512, 0);

    std::vector<TRun> chpx = FChpx;
    // Text without runs of its own gets one run with no properties, so the character page still
    // covers it.
    if (chpx.empty() && TotalChars() > 0) chpx.push_back({0, false, TotalChars(), {}});
    const uint32_t chpxPn = uint32_t(ADoc.size() / 512);
    const std::vector<uint8_t> chpxPage = Page(chunks, chpx, false, FChpxPagePatches);
    ADoc.insert(ADoc.end(), chpxPage.begin(), chpxPage.end());
    uint32_t papxPn = 0;
    if (!FPapx.empty()) {
      papxPn = uint32_t(ADoc.size() / 512);
      const std::vector<uint8_t> papxPage = Page(chunks, FPapx, true, FPapxPagePatches);
      ADoc.insert(ADoc.end(), papxPage.begin(), papxPage.end());
    }

    // Table stream: fonts, Clx, bin tables.
    ATbl.clear();
    uint32_t fontsLcb = 0;
    if (!FFonts.empty()) {
      Put16(ATbl, 0, uint32_t(FFonts.size()));
      Put16(ATbl, 2, 0);
      for (const std::u16string& name : FFonts) {
        // Counts the entry without this byte itself: 39 fixed bytes plus the name and its closing
        // zero, so "Arial" gives 39 + 12 = 51. The value must fit a byte, which limits names to
        // 107 characters.
        ATbl.push_back(uint8_t(39 + 2 * (name.size() + 1)));
        ATbl.push_back(0x26);
        ATbl.insert(ATbl.end(), {0x90, 0x01, 0, 0});
        ATbl.resize(ATbl.size() + 34, 0);
        for (char16_t c : name) ATbl.insert(ATbl.end(), {uint8_t(c), uint8_t(c >> 8)});
        ATbl.insert(ATbl.end(), {0, 0});
      }
      fontsLcb = uint32_t(ATbl.size());
      Apply(ATbl, 0, FTblPatches);
    }
    const uint32_t clxFc = uint32_t(ATbl.size());
    ATbl.insert(ATbl.end(), FClxPrefix.begin(), FClxPrefix.end());
    const size_t pcdt = ATbl.size();
    ATbl.push_back(2);
    const uint32_t n = uint32_t(chunks.size());
    // n + 1 positions of 4 bytes and n descriptors of 8 bytes: 28 for two chunks.
    Add32(ATbl, 4 + 12 * n);
    uint32_t cp = 0;
    for (const TChunk& p : chunks) {
      Add32(ATbl, cp);
      cp += p.Chars;
    }
    Add32(ATbl, cp);
    for (const TChunk& p : chunks) {
      Put16(ATbl, ATbl.size(), 0);
      // A compressed chunk stores its offset doubled with bit 30 set, so 0x400 becomes 0x40000800;
      // a Unicode chunk stores it as is.
      Add32(ATbl, p.Compressed ? (p.Fc * 2) | 0x40000000u : p.Fc);
      Put16(ATbl, ATbl.size(), 0);
    }
    std::vector<uint8_t> clx(ATbl.begin() + std::ptrdiff_t(pcdt), ATbl.end());
    Apply(clx, 0, FClxPatches);
    std::copy(clx.begin(), clx.end(), ATbl.begin() + std::ptrdiff_t(pcdt));
    const uint32_t clxLcb = uint32_t(ATbl.size()) - clxFc;

    // Writes ARepeats + 1 positions and then ARepeats page numbers. The first range spans the
    // whole text; further ones start and end at the text's end, so they are empty but still name
    // the page.
    auto binTable = [&](uint32_t APn, const std::vector<TPatch>& APatches, uint32_t ARepeats) {
      const size_t at = ATbl.size();
      Add32(ATbl, FcOf(chunks, 0, false));
      for (uint32_t i = 0; i < ARepeats; ++i) Add32(ATbl, FcOf(chunks, TotalChars(), true));
      for (uint32_t i = 0; i < ARepeats; ++i) Add32(ATbl, APn);
      std::vector<uint8_t> t(ATbl.begin() + std::ptrdiff_t(at), ATbl.end());
      Apply(t, 0, APatches);
      std::copy(t.begin(), t.end(), ATbl.begin() + std::ptrdiff_t(at));
      return uint32_t(at);
    };
    const uint32_t chpxBin = binTable(chpxPn, FChpxBinPatches, FChpxRepeats);
    const uint32_t papxBin = FPapx.empty() ? 0 : binTable(papxPn, FPapxBinPatches, 1);

    // The FIB.
    Put16(ADoc, 0, 0xA5EC);
    Put16(ADoc, 2, 0x00C1);
    Put16(ADoc, 10, FFlags);
    // The three counts fix where the following parts lie: 14 words from 34 end at 62, 22 double
    // words from 64 end at 152, and 93 pairs start at 154.
    Put16(ADoc, 32, 14);
    Put16(ADoc, 62, 22);
    Put16(ADoc, 152, 93);
    auto fcLcb = [&](size_t AAt, uint32_t AFc, uint32_t ALcb) {
      Put32(ADoc, 154 + AAt, AFc);
      Put32(ADoc, 154 + AAt + 4, ALcb);
    };
    fcLcb(96, chpxBin, 4 + 8 * FChpxRepeats);
    if (!FPapx.empty()) fcLcb(104, papxBin, 12);
    // Fonts come first in the table stream, hence offset 0; without fonts the length is 0 too.
    fcLcb(120, 0, fontsLcb);
    fcLcb(264, clxFc, clxLcb);
    Apply(ADoc, 0, FDocPatches);
  }

  std::vector<TChunk> FChunks;
  std::vector<TRun> FChpx, FPapx;
  std::vector<std::u16string> FFonts;
  std::vector<uint8_t> FClxPrefix;
  uint16_t FFlags = 0;
  std::u16string FTableName = u"0Table";
  std::vector<TPatch> FDocPatches, FClxPatches, FTblPatches, FChpxBinPatches, FPapxBinPatches, FChpxPagePatches,
      FPapxPagePatches;
  // -1 keeps the list's real size, since 0 is a value a test may want to write.
  int FChpxSizeByte = -1;
  size_t FCut = size_t(-1);
  uint32_t FChpxRepeats = 1;
};

}  // namespace qeltest
