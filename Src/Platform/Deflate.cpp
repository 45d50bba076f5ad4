#include "Platform/Deflate.h"

#include <libdeflate.h>

namespace {

// One compressor and one decompressor per thread, made on first use and
// kept: making a compressor allocates several hundred KB of tables, which
// would otherwise be paid again for every small entry of an archive.
struct TDeflateThreadState {
  libdeflate_compressor* Compressor = nullptr;
  int CompressorLevel = 0;
  libdeflate_decompressor* Decompressor = nullptr;

  TDeflateThreadState() = default;
  TDeflateThreadState(const TDeflateThreadState&) = delete;
  TDeflateThreadState& operator=(const TDeflateThreadState&) = delete;
  ~TDeflateThreadState()
  {
    libdeflate_free_compressor(Compressor);
    libdeflate_free_decompressor(Decompressor);
  }

  libdeflate_compressor* CompressorFor(int ALevel)
  {
    if (Compressor && CompressorLevel == ALevel) return Compressor;
    libdeflate_free_compressor(Compressor);
    Compressor = libdeflate_alloc_compressor(ALevel);
    CompressorLevel = Compressor ? ALevel : 0;
    return Compressor;
  }

  libdeflate_decompressor* TheDecompressor()
  {
    if (!Decompressor) Decompressor = libdeflate_alloc_decompressor();
    return Decompressor;
  }
};

TDeflateThreadState& DeflateState()
{
  thread_local TDeflateThreadState state;
  return state;
}

}  // namespace

uint32_t DeflateCrc32(uint32_t ACrc, const void* AData, size_t ASize)
{
  if (ASize == 0) return ACrc;
  return libdeflate_crc32(ACrc, AData, ASize);
}

namespace {

// One of libdeflate's whole-buffer decompressors (raw or zlib) as a result.
template <typename TDecompress>
TInflateResult InflateExact(TDecompress ADecompress, const void* AIn, size_t AInSize, void* AOut, size_t AOutSize,
                            size_t* AInUsed)
{
  libdeflate_decompressor* d = DeflateState().TheDecompressor();
  if (!d) return irNoMemory;
  size_t inUsed = 0, outMade = 0;
  const libdeflate_result rc = ADecompress(d, AIn, AInSize, AOut, AOutSize, &inUsed, &outMade);
  switch (rc) {
    case LIBDEFLATE_SUCCESS:
      if (outMade != AOutSize) return irShort;
      if (AInUsed) *AInUsed = inUsed;
      return irOk;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return irLong;
    case LIBDEFLATE_SHORT_OUTPUT:
      return irShort;
    default:
      return irBadData;
  }
}

}  // namespace

TInflateResult InflateRawExact(const void* AIn, size_t AInSize, void* AOut, size_t AOutSize, size_t* AInUsed)
{
  return InflateExact(libdeflate_deflate_decompress_ex, AIn, AInSize, AOut, AOutSize, AInUsed);
}

TInflateResult InflateZlibExact(const void* AIn, size_t AInSize, void* AOut, size_t AOutSize, size_t* AInUsed)
{
  return InflateExact(libdeflate_zlib_decompress_ex, AIn, AInSize, AOut, AOutSize, AInUsed);
}

size_t DeflateRawBound(size_t AInSize)
{
  // The bound does not depend on the compressor (NULL asks for the bound
  // of any compressor).
  return libdeflate_deflate_compress_bound(nullptr, AInSize);
}

size_t DeflateRaw(const void* AIn, size_t AInSize, void* AOut, size_t AOutCapacity, int ALevel)
{
  libdeflate_compressor* c = DeflateState().CompressorFor(ALevel);
  if (!c) throw EDeflateError(u"Out of memory making a deflate compressor");
  const size_t n = libdeflate_deflate_compress(c, AIn, AInSize, AOut, AOutCapacity);
  // 0 only when the output did not fit; an empty input still makes the
  // final empty block.
  if (n == 0) throw EDeflateError(u"Deflate output does not fit its buffer");
  return n;
}

std::string DeflateZlib(const void* AIn, size_t AInSize, int ALevel)
{
  libdeflate_compressor* c = DeflateState().CompressorFor(ALevel);
  if (!c) throw EDeflateError(u"Out of memory making a deflate compressor");
  std::string out(libdeflate_zlib_compress_bound(c, AInSize), '\0');
  const size_t n = libdeflate_zlib_compress(c, AIn, AInSize, out.data(), out.size());
  if (n == 0) throw EDeflateError(u"Deflate output does not fit its buffer");
  out.resize(n);
  return out;
}
