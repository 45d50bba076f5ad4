#include "Platform/RowDeflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kWindow = 32768;   // farthest distance a match may reach back
constexpr size_t kMinMatch = 3;    // the format's; this compressor's matches are 4 or longer
constexpr size_t kMaxMatch = 258;
constexpr int kMaxCodeBits = 15;    // literal/length and distance codes
constexpr int kMaxLengthBits = 7;   // the code of the code lengths
constexpr int kLitLenSymbols = 286;  // 0..255 bytes, 256 end of block, 257..285 lengths
constexpr int kDistSymbols = 30;
constexpr int kEndOfBlock = 256;
// Symbols a block gathers before it is written: enough that its code
// tables (some 60 to 120 bytes) cost little, few enough that the codes
// follow the picture's parts (text, then a photo).
constexpr size_t kBlockSymbols = size_t(1) << 16;
constexpr int kHashBits = 15;
constexpr size_t kStoredMax = 65535;  // bytes a stored block holds

// The length symbols: for each match length 3..258 its symbol (257..285),
// count of extra bits and their value.
struct TLengthCode {
  uint16_t Symbol;
  uint8_t ExtraBits;
  uint8_t Extra;
};

constexpr std::array<TLengthCode, kMaxMatch + 1> MakeLengthCodes()
{
  std::array<TLengthCode, kMaxMatch + 1> t{};
  for (size_t len = kMinMatch; len <= kMaxMatch; ++len) {
    const unsigned l = unsigned(len - kMinMatch);
    if (len == kMaxMatch) {
      t[len] = {285, 0, 0};
    } else if (l < 8) {
      t[len] = {uint16_t(257 + l), 0, 0};
    } else {
      const unsigned top = unsigned(std::bit_width(l)) - 1;  // 3..7
      const unsigned extra = top - 2;
      const unsigned sym = 257 + 4 * (extra + 1) + ((l >> extra) & 3);
      const unsigned base = (4 + ((sym - 257) & 3)) << extra;
      t[len] = {uint16_t(sym), uint8_t(extra), uint8_t(l - base)};
    }
  }
  return t;
}

constexpr std::array<TLengthCode, kMaxMatch + 1> kLengthCodes = MakeLengthCodes();

constexpr std::array<uint8_t, kLitLenSymbols> MakeLengthExtraBits()
{
  std::array<uint8_t, kLitLenSymbols> t{};
  for (size_t len = kMinMatch; len <= kMaxMatch; ++len) t[kLengthCodes[len].Symbol] = kLengthCodes[len].ExtraBits;
  return t;
}

constexpr std::array<uint8_t, kLitLenSymbols> kLengthExtraBits = MakeLengthExtraBits();

// The distance symbol (0..29) of a distance 1..32768, its extra bits' count
// and value.
struct TDistCode {
  unsigned Symbol, ExtraBits, Extra;
};

inline TDistCode DistCodeOf(size_t ADist)
{
  const unsigned d = unsigned(ADist - 1);
  if (d < 4) return {d, 0, 0};
  const unsigned extra = unsigned(std::bit_width(d)) - 2;  // 1..13
  const unsigned sym = 2 * (extra + 1) + ((d >> extra) & 1);
  return {sym, extra, d & ((1u << extra) - 1)};
}

constexpr unsigned DistExtraBits(int ASymbol)
{
  return ASymbol < 4 ? 0 : unsigned(ASymbol / 2 - 1);
}

// Lengths (1..AMaxBits) of a complete prefix code over the symbols of
// AFreq[0..ACount) that occur, 0 for the others; fewer than two that occur
// are made two (decoders want a complete code).
void BuildCodeLengths(const uint32_t* AFreq, int ACount, int AMaxBits, uint8_t* ALen)
{
  std::fill(ALen, ALen + ACount, uint8_t(0));
  std::array<uint16_t, kLitLenSymbols> leaf{};  // the symbols that occur, rarest first
  int n = 0;
  for (int s = 0; s < ACount; ++s)
    if (AFreq[s]) leaf[size_t(n++)] = uint16_t(s);
  if (n < 2) {
    // One symbol or none: two codes of one bit, the symbol's and another.
    const int first = n == 1 ? leaf[0] : 0;
    ALen[first] = 1;
    ALen[first == 0 ? 1 : 0] = 1;
    return;
  }
  std::stable_sort(leaf.begin(), leaf.begin() + n,
                   [&](uint16_t a, uint16_t b) { return AFreq[a] < AFreq[b]; });
  // Huffman's tree by two queues: the sorted leaves and the inner nodes,
  // which are made in order of weight. Nodes 0..n-1 are the leaves.
  std::array<uint64_t, 2 * kLitLenSymbols> weight{};
  std::array<uint16_t, 2 * kLitLenSymbols> parent{};
  for (int i = 0; i < n; ++i) weight[size_t(i)] = AFreq[leaf[size_t(i)]];
  int nextLeaf = 0, nextInner = n;
  auto take = [&](int ANewNode) {
    int node;
    if (nextLeaf < n && (nextInner >= ANewNode || weight[size_t(nextLeaf)] <= weight[size_t(nextInner)]))
      node = nextLeaf++;
    else
      node = nextInner++;
    return node;
  };
  for (int node = n; node < 2 * n - 1; ++node) {
    const int a = take(node), b = take(node);
    weight[size_t(node)] = weight[size_t(a)] + weight[size_t(b)];
    parent[size_t(a)] = parent[size_t(b)] = uint16_t(node);
  }
  // Depths from the root down (a parent's index is above its children's),
  // counted per length with the deepest leaves lifted to AMaxBits.
  std::array<uint16_t, 2 * kLitLenSymbols> depth{};
  std::array<int, kMaxCodeBits + 2> count{};
  depth[size_t(2 * n - 2)] = 0;
  for (int node = 2 * n - 3; node >= 0; --node) {
    depth[size_t(node)] = uint16_t(depth[parent[size_t(node)]] + 1);
    if (node < n) ++count[size_t(std::min<int>(depth[size_t(node)], AMaxBits))];
  }
  // Lifting leaves breaks Kraft's equality: space is the code space in
  // units of the deepest code, which must come to exactly 2^AMaxBits.
  int64_t space = 0;
  for (int b = 1; b <= AMaxBits; ++b) space += int64_t(count[size_t(b)]) << (AMaxBits - b);
  const int64_t full = int64_t(1) << AMaxBits;
  while (space > full) {
    // Push the deepest leaf above the bottom one level down.
    int b = AMaxBits - 1;
    while (count[size_t(b)] == 0) --b;
    --count[size_t(b)], ++count[size_t(b + 1)];
    space -= int64_t(1) << (AMaxBits - b - 1);
  }
  while (space < full) {
    // Pull a leaf of the deepest level up: the gap is a multiple of its unit.
    int b = AMaxBits;
    while (count[size_t(b)] == 0) --b;
    --count[size_t(b)], ++count[size_t(b - 1)];
    space += int64_t(1) << (AMaxBits - b);
  }
  // The longest codes to the rarest symbols.
  int i = 0;
  for (int b = AMaxBits; b >= 1; --b)
    for (int k = 0; k < count[size_t(b)]; ++k) ALen[leaf[size_t(i++)]] = uint8_t(b);
}

// The canonical codes of ALen, bit-reversed as deflate sends them (first
// bit lowest).
void BuildCodes(const uint8_t* ALen, int ACount, uint16_t* ACode)
{
  std::array<uint16_t, kMaxCodeBits + 2> count{}, next{};
  for (int s = 0; s < ACount; ++s) ++count[ALen[s]];
  count[0] = 0;
  unsigned code = 0;
  for (int b = 1; b <= kMaxCodeBits; ++b) {
    code = (code + count[size_t(b - 1)]) << 1;
    next[size_t(b)] = uint16_t(code);
  }
  for (int s = 0; s < ACount; ++s) {
    const unsigned len = ALen[s];
    if (!len) {
      ACode[s] = 0;
      continue;
    }
    const unsigned c = next[len]++;
    unsigned r = 0;
    for (unsigned k = 0; k < len; ++k) r |= ((c >> k) & 1u) << (len - 1 - k);
    ACode[s] = uint16_t(r);
  }
}

// Bits into a byte string, first bit lowest. Room is made a block at a
// time (Reserve), so the writes themselves do not check.
class TBitWriter {
 public:
  explicit TBitWriter(std::string& AOut) : FOut(AOut), FPos(AOut.size()) {}

  void Reserve(size_t ABits)
  {
    const size_t need = FPos + ABits / 8 + 16;
    if (need > FOut.size()) FOut.resize(std::max(need, FOut.size() + FOut.size() / 2));
  }

  // At most 32 bits.
  void Put(uint64_t ABits, unsigned ACount)
  {
    FBuf |= ABits << FCount;
    FCount += ACount;
    if (FCount >= 32) {
      std::memcpy(FOut.data() + FPos, &FBuf, 8);  // little-endian hosts only (checked below)
      FPos += 4;
      FBuf >>= 32;
      FCount -= 32;
    }
  }

  // Pads to a whole byte with zero bits and writes out what is held.
  void Align()
  {
    while (FCount > 0) {
      FOut[FPos++] = char(FBuf & 0xFF);
      FBuf >>= 8;
      FCount = FCount > 8 ? FCount - 8 : 0;
    }
    FBuf = 0;
  }

  void Bytes(const void* AData, size_t ASize)
  {
    std::memcpy(FOut.data() + FPos, AData, ASize);
    FPos += ASize;
  }

  // Ends the stream: the last bits padded, the string cut to what was made.
  void Finish()
  {
    Align();
    FOut.resize(FPos);
  }

 private:
  std::string& FOut;
  size_t FPos;
  uint64_t FBuf = 0;
  unsigned FCount = 0;
};

static_assert(std::endian::native == std::endian::little, "the bit writer and matcher assume a little-endian host");

// The code-length symbols (0..18) of a dynamic block's header, each with
// its extra bits' count and value.
struct TLengthRun {
  uint8_t Symbol, ExtraBits, Extra;
};

// One block's symbols and their counts: a literal is its byte, a match
// (length << 16) | distance.
class TBlockWriter {
 public:
  explicit TBlockWriter(TBitWriter& AOut) : FOut(AOut) { FSymbols.reserve(kBlockSymbols); }

  void Literal(uint8_t AByte)
  {
    FSymbols.push_back(AByte);
    ++FLitFreq[AByte];
  }

  void Match(size_t ALength, size_t ADist)
  {
    FSymbols.push_back(uint32_t(ALength) << 16 | uint32_t(ADist));
    ++FLitFreq[kLengthCodes[ALength].Symbol];
    ++FDistFreq[DistCodeOf(ADist).Symbol];
  }

  bool Full() const { return FSymbols.size() >= kBlockSymbols; }

  // Writes the block, which stands for the ASize bytes at AData.
  void Flush(const uint8_t* AData, size_t ASize, bool ALast)
  {
    FLitFreq[kEndOfBlock] = 1;
    uint8_t litLen[kLitLenSymbols], distLen[kDistSymbols];
    BuildCodeLengths(FLitFreq.data(), kLitLenSymbols, kMaxCodeBits, litLen);
    BuildCodeLengths(FDistFreq.data(), kDistSymbols, kMaxCodeBits, distLen);
    int nLit = kLitLenSymbols, nDist = kDistSymbols;
    while (nLit > 257 && litLen[nLit - 1] == 0) --nLit;
    while (nDist > 1 && distLen[nDist - 1] == 0) --nDist;
    // The lengths of both codes as one sequence, runs folded.
    uint8_t all[kLitLenSymbols + kDistSymbols];
    std::copy(litLen, litLen + nLit, all);
    std::copy(distLen, distLen + nDist, all + nLit);
    const int nAll = nLit + nDist;
    std::vector<TLengthRun> runs;
    runs.reserve(size_t(nAll));
    std::array<uint32_t, 19> clFreq{};
    for (int i = 0; i < nAll;) {
      const uint8_t v = all[i];
      int run = 1;
      while (i + run < nAll && all[i + run] == v) ++run;
      i += run;
      if (v == 0) {
        while (run >= 11) {
          const int r = std::min(run, 138);
          runs.push_back({18, 7, uint8_t(r - 11)});
          run -= r;
        }
        if (run >= 3) runs.push_back({17, 3, uint8_t(run - 3)}), run = 0;
      } else {
        runs.push_back({v, 0, 0});
        --run;
        while (run >= 3) {
          const int r = std::min(run, 6);
          runs.push_back({16, 2, uint8_t(r - 3)});
          run -= r;
        }
      }
      for (; run > 0; --run) runs.push_back({v, 0, 0});
    }
    for (const TLengthRun& r : runs) ++clFreq[r.Symbol];
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t clLen[19];
    BuildCodeLengths(clFreq.data(), 19, kMaxLengthBits, clLen);
    int nCl = 19;
    while (nCl > 4 && clLen[kOrder[nCl - 1]] == 0) --nCl;
    // What the block costs either way.
    uint64_t bits = 3 + 5 + 5 + 4 + 3 * uint64_t(nCl);
    for (const TLengthRun& r : runs) bits += clLen[r.Symbol] + r.ExtraBits;
    for (int s = 0; s < kLitLenSymbols; ++s) bits += uint64_t(FLitFreq[size_t(s)]) * (litLen[s] + kLengthExtraBits[size_t(s)]);
    for (int s = 0; s < kDistSymbols; ++s) bits += uint64_t(FDistFreq[size_t(s)]) * (distLen[s] + DistExtraBits(s));
    const uint64_t storedBits = 8 * (uint64_t(ASize) + 5 * (ASize / kStoredMax + 1)) + 8;
    if (storedBits <= bits) {
      WriteStored(AData, ASize, ALast);
    } else {
      FOut.Reserve(size_t(bits));
      FOut.Put(ALast ? 1 : 0, 1);
      FOut.Put(2, 2);  // dynamic codes
      FOut.Put(unsigned(nLit - 257), 5);
      FOut.Put(unsigned(nDist - 1), 5);
      FOut.Put(unsigned(nCl - 4), 4);
      for (int i = 0; i < nCl; ++i) FOut.Put(clLen[kOrder[i]], 3);
      uint16_t clCode[19];
      BuildCodes(clLen, 19, clCode);
      for (const TLengthRun& r : runs) {
        FOut.Put(clCode[r.Symbol], clLen[r.Symbol]);
        if (r.ExtraBits) FOut.Put(r.Extra, r.ExtraBits);
      }
      uint16_t litCode[kLitLenSymbols], distCode[kDistSymbols];
      BuildCodes(litLen, kLitLenSymbols, litCode);
      BuildCodes(distLen, kDistSymbols, distCode);
      for (const uint32_t s : FSymbols) {
        if (s < 256) {
          FOut.Put(litCode[s], litLen[s]);
          continue;
        }
        const TLengthCode& l = kLengthCodes[s >> 16];
        FOut.Put(litCode[l.Symbol] | uint32_t(l.Extra) << litLen[l.Symbol], litLen[l.Symbol] + l.ExtraBits);
        const TDistCode d = DistCodeOf(s & 0xFFFF);
        FOut.Put(distCode[d.Symbol] | uint64_t(d.Extra) << distLen[d.Symbol], distLen[d.Symbol] + d.ExtraBits);
      }
      FOut.Put(litCode[kEndOfBlock], litLen[kEndOfBlock]);
    }
    FSymbols.clear();
    FLitFreq.fill(0);
    FDistFreq.fill(0);
  }

 private:
  void WriteStored(const uint8_t* AData, size_t ASize, bool ALast)
  {
    FOut.Reserve(8 * (ASize + 5 * (ASize / kStoredMax + 1)) + 8);
    size_t at = 0;
    do {
      const size_t n = std::min(kStoredMax, ASize - at);
      const bool last = ALast && at + n == ASize;
      FOut.Put(last ? 1 : 0, 1);
      FOut.Put(0, 2);
      FOut.Align();
      const uint8_t head[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)};
      FOut.Bytes(head, 4);
      FOut.Bytes(AData + at, n);
      at += n;
    } while (at < ASize);
  }

  TBitWriter& FOut;
  std::vector<uint32_t> FSymbols;
  std::array<uint32_t, kLitLenSymbols> FLitFreq{};
  std::array<uint32_t, kDistSymbols> FDistFreq{};
};

inline uint64_t Load64(const uint8_t* AAt)
{
  uint64_t v;
  std::memcpy(&v, AAt, 8);
  return v;
}

inline uint32_t Load32(const uint8_t* AAt)
{
  uint32_t v;
  std::memcpy(&v, AAt, 4);
  return v;
}

// How many of the ALimit bytes at AA equal those at AB.
inline size_t MatchLength(const uint8_t* AA, const uint8_t* AB, size_t ALimit)
{
  size_t n = 0;
  for (; n + 8 <= ALimit; n += 8) {
    const uint64_t x = Load64(AA + n) ^ Load64(AB + n);
    if (x) return n + size_t(std::countr_zero(x) / 8);
  }
  while (n < ALimit && AA[n] == AB[n]) ++n;
  return n;
}

inline uint32_t HashOf(uint32_t AFour)
{
  return (AFour * 0x9E3779B1u) >> (32 - kHashBits);
}

}  // namespace

std::string DeflateImageRows(const uint8_t* AData, size_t ASize, size_t ARowBytes, size_t APixelBytes)
{
  const size_t row = std::max<size_t>(ARowBytes, 1), pixel = std::max<size_t>(APixelBytes, 1);
  std::string out;
  out.reserve(ASize / 16 + 64);
  out.push_back(char(0x78));  // deflate, 32 KiB window
  out.push_back(char(0x01));  // fastest, no dictionary (0x7801 is a multiple of 31)
  TBitWriter bits(out);
  TBlockWriter block(bits);
  // The last position (its low 32 bits) at which each hash of four bytes
  // was seen; a stale or wrapped one is only a candidate whose bytes are
  // compared, never trusted.
  std::vector<uint32_t> seen(size_t(1) << kHashBits, 0);
  const bool upInWindow = row <= kWindow, runInWindow = pixel <= kWindow;
  size_t blockStart = 0, p = 0;
  while (p < ASize) {
    const uint8_t* here = AData + p;
    size_t best = 0, bestDist = 0;
    // Matches start with four equal bytes: each candidate costs one
    // comparison until one does. The last three bytes go as literals.
    if (ASize - p >= 4) {
      const size_t limit = std::min(kMaxMatch, ASize - p);
      const uint32_t four = Load32(here);
      // The pixel before first: a near distance takes no extra bits, the
      // row above ten or more, so it is taken only when longer.
      if (runInWindow && p >= pixel && Load32(here - pixel) == four) {
        best = 4 + MatchLength(here + 4, here - pixel + 4, limit - 4);
        bestDist = pixel;
      }
      if (best < limit && upInWindow && p >= row && row != pixel && Load32(here - row) == four) {
        const size_t n = 4 + MatchLength(here + 4, here - row + 4, limit - 4);
        if (n > best) best = n, bestDist = row;
      }
      if (best < 16) {
        const uint32_t h = HashOf(four);
        const size_t dist = uint32_t(uint32_t(p) - seen[h]);
        seen[h] = uint32_t(p);
        if (dist >= 1 && dist <= kWindow && dist <= p && dist != bestDist && Load32(here - dist) == four) {
          const size_t n = 4 + MatchLength(here + 4, here - dist + 4, limit - 4);
          if (n > best) best = n, bestDist = dist;
        }
      }
    }
    if (best) {
      block.Match(best, bestDist);
      // The positions a short match covers go into the hash too.
      if (best < 16)
        for (size_t q = p + 1; q + 4 <= ASize && q < p + best; ++q) seen[HashOf(Load32(AData + q))] = uint32_t(q);
      p += best;
    } else {
      block.Literal(*here);
      ++p;
    }
    if (block.Full()) {
      block.Flush(AData + blockStart, p - blockStart, p == ASize);
      blockStart = p;
    }
  }
  if (blockStart < p || ASize == 0) block.Flush(AData + blockStart, p - blockStart, true);
  bits.Finish();
  const uint32_t adler = uint32_t(libdeflate_adler32(1, AData, ASize));
  for (int i = 3; i >= 0; --i) out.push_back(char(adler >> (8 * i)));
  return out;
}
