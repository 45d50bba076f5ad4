/*
 * Keeps a process-wide set of live bitmap handles, entered by the constructor and left by the
 * destructor, so an untyped pointer can be checked by address alone. The image is made from the
 * context on demand and reused until invalidated. The mutex guards the set, not a handle's fields.
 */
#include "Platform/MacShim/QuartzBitmap.h"

#include <mutex>
#include <unordered_set>

namespace {

struct TQuartzRegistry {
  std::mutex Lock;
  std::unordered_set<const TQuartzBitmap*> Live;
};

TQuartzRegistry& QuartzRegistry()
{
  static TQuartzRegistry* r = new TQuartzRegistry;  // outlives static handles
  return *r;
}

}  // namespace

TQuartzBitmap::TQuartzBitmap()
{
  TQuartzRegistry& r = QuartzRegistry();
  std::lock_guard<std::mutex> lock(r.Lock);
  r.Live.insert(this);
}

TQuartzBitmap::~TQuartzBitmap()
{
  QuartzBitmapClear(this);
  TQuartzRegistry& r = QuartzRegistry();
  std::lock_guard<std::mutex> lock(r.Lock);
  r.Live.erase(this);
}

TQuartzBitmap* QuartzBitmapFromHandle(void* AHandle)
{
  if (!AHandle) return nullptr;
  TQuartzRegistry& r = QuartzRegistry();
  std::lock_guard<std::mutex> lock(r.Lock);
  auto* h = static_cast<TQuartzBitmap*>(AHandle);
  // The pointer is only compared, not read through, so a foreign or freed one does no harm here.
  return r.Live.count(h) ? h : nullptr;
}

CGImageRef QuartzBitmapGetImage(TQuartzBitmap* AHandle)
{
  if (!AHandle || !AHandle->Context) return nullptr;
  if (!AHandle->Image) AHandle->Image = CGBitmapContextCreateImage(AHandle->Context);
  return AHandle->Image;
}

void QuartzBitmapInvalidate(TQuartzBitmap* AHandle)
{
  if (!AHandle) return;
  CGImageRelease(AHandle->Image);
  AHandle->Image = nullptr;
}

void QuartzBitmapClear(TQuartzBitmap* AHandle)
{
  if (!AHandle) return;
  QuartzBitmapInvalidate(AHandle);
  CGContextRelease(AHandle->Context);
  // Nulling both pointers lets the destructor follow an explicit clear without a second release.
  AHandle->Context = nullptr;
}
