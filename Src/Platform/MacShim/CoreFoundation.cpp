/*
 * Implements reference-counted strings, attributed strings, arrays and byte blobs. A creator hands
 * out an object with one reference, CFRetain and CFRelease change the count in the shared base,
 * and the last release deletes the object, whose destructor releases what it holds. An attributed
 * string keeps its text beside a list of runs whose lengths add up to the text length; editing
 * clips the range, splits the runs at both ends and then changes whole runs. Objects read out of a
 * container are borrowed and last as long as something still holds a reference.
 */
#include "Platform/MacShim/CoreFoundation.h"

#include <algorithm>
#include <cstring>

#include "Platform/MacShim/MacShimObjects.h"
#include "Platform/Strings.h"

namespace qelmac {

TQELMacObject* Obj(CFTypeRef ARef)
{
  // The public handles are const, yet the reference count must change, so the const is cast away
  // here.
  return const_cast<TQELMacObject*>(static_cast<const TQELMacObject*>(ARef));
}

CFStringRef MakeString(std::u16string AText)
{
  auto* s = new __CFString;
  s->Text = std::move(AText);
  return s;
}

}  // namespace qelmac

namespace {

// Splits the runs so that one starts at APos (0 <= APos <= length); answers
// the index of that run (Runs.size() at the end).
size_t CFSplitRunsAt(std::vector<TQELMacAttrRun>& ARuns, CFIndex APos)
{
  // With one run of 5, a split at 1 gives runs of 1 and 4 and answers 1; a further split at 4
  // gives 1, 3, 1 and answers 2. A position already on a boundary adds nothing, so no empty run
  // arises.
  CFIndex start = 0;
  for (size_t i = 0; i < ARuns.size(); ++i) {
    if (start == APos) return i;
    const CFIndex end = start + ARuns[i].Length;
    if (APos < end) {
      TQELMacAttrRun tail;
      tail.Length = end - APos;
      tail.Attrs = ARuns[i].Attrs;
      // Both halves now hold the same values and release them separately later, so the copy needs
      // its own references.
      for (auto& a : tail.Attrs) CFRetain(a.second);
      ARuns[i].Length = APos - start;
      ARuns.insert(ARuns.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
      return i + 1;
    }
    start = end;
  }
  return ARuns.size();
}

void CFReleaseRun(TQELMacAttrRun& ARun)
{
  for (auto& a : ARun.Attrs) CFRelease(a.second);
  ARun.Attrs.clear();
}

CFRange CFClipRange(CFRange ARange, CFIndex ALength)
{
  CFIndex loc = std::clamp<CFIndex>(ARange.location, 0, ALength);
  // Comparing with the room left, instead of adding location and length, keeps a huge length from
  // overflowing: {3, 10} on 5 characters becomes {3, 2}.
  CFIndex len = ARange.length < 0 ? 0 : std::min<CFIndex>(ARange.length, ALength - loc);
  return CFRange{loc, len};
}

const __CFString* CFStr(CFStringRef AString) { return AString; }

}  // namespace

__CFAttributedString::~__CFAttributedString()
{
  for (auto& r : Runs) CFReleaseRun(r);
  CFRelease(Text);
}

__CFArray::~__CFArray()
{
  for (CFTypeRef v : Values) CFRelease(v);
}

CFTypeRef CFRetain(CFTypeRef AObject)
{
  if (AObject) qelmac::Obj(AObject)->Refs.fetch_add(1, std::memory_order_relaxed);
  return AObject;
}

void CFRelease(CFTypeRef AObject)
{
  if (!AObject) return;
  TQELMacObject* o = qelmac::Obj(AObject);
  // fetch_sub answers the count before the subtraction, so 1 means this was the last reference.
  // The acquire-release order lets the deleting thread see what other threads wrote before their
  // own release.
  if (o->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

CFIndex CFGetRetainCount(CFTypeRef AObject)
{
  return AObject ? qelmac::Obj(AObject)->Refs.load() : 0;
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* AChars, CFIndex ACount)
{
  if (ACount < 0 || (ACount > 0 && !AChars)) return nullptr;
  std::u16string text(static_cast<size_t>(ACount), u'\0');
  if (ACount > 0) std::memcpy(text.data(), AChars, static_cast<size_t>(ACount) * sizeof(UniChar));
  return qelmac::MakeString(std::move(text));
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* AText, CFStringEncoding AEncoding)
{
  if (!AText || AEncoding != kCFStringEncodingUTF8) return nullptr;
  const std::string_view bytes(AText);
  std::u16string text = U16(bytes);
  // Malformed UTF-8 does not survive the round trip: refuse it as the
  // original does.
  if (U8(text) != bytes) return nullptr;
  return qelmac::MakeString(std::move(text));
}

CFIndex CFStringGetLength(CFStringRef AString)
{
  return AString ? static_cast<CFIndex>(CFStr(AString)->Text.size()) : 0;
}

void CFStringGetCharacters(CFStringRef AString, CFRange ARange, UniChar* ABuffer)
{
  if (!AString || !ABuffer) return;
  const std::u16string& t = CFStr(AString)->Text;
  const CFRange r = CFClipRange(ARange, static_cast<CFIndex>(t.size()));
  if (r.length > 0) std::memcpy(ABuffer, t.data() + r.location, static_cast<size_t>(r.length) * sizeof(UniChar));
}

bool CFStringGetCString(CFStringRef AString, char* ABuffer, CFIndex ASize, CFStringEncoding AEncoding)
{
  if (!AString || !ABuffer || ASize <= 0 || AEncoding != kCFStringEncodingUTF8) return false;
  const std::string u = U8(CFStr(AString)->Text);
  // The extra 1 is the NUL: a 5-byte text needs a buffer of 6, and a smaller one is left
  // untouched.
  if (static_cast<CFIndex>(u.size()) + 1 > ASize) return false;
  std::memcpy(ABuffer, u.c_str(), u.size() + 1);
  return true;
}

const char* CFStringGetCStringPtr(CFStringRef AString, CFStringEncoding AEncoding)
{
  if (!AString || AEncoding != kCFStringEncodingUTF8) return nullptr;
  const __CFString* s = CFStr(AString);
  // A flag, not an empty Utf8, tells whether the text was converted, so an empty string is
  // converted just once too.
  if (!s->Utf8Made) {
    s->Utf8 = U8(s->Text);
    s->Utf8Made = true;
  }
  return s->Utf8.c_str();
}

bool CFStringEqual(CFStringRef A, CFStringRef B)
{
  // Two nils are equal, while nil differs from an empty string.
  if (!A || !B) return A == B;
  return CFStr(A)->Text == CFStr(B)->Text;
}

CFMutableAttributedStringRef CFAttributedStringCreateMutable(CFAllocatorRef, CFIndex AMaxLength)
{
  auto* s = new __CFAttributedString;
  s->Text = qelmac::MakeString(u"");
  s->MaxLength = AMaxLength > 0 ? AMaxLength : 0;
  return s;
}

void CFAttributedStringReplaceString(CFMutableAttributedStringRef AString, CFRange ARange, CFStringRef AReplacement)
{
  if (!AString) return;
  const std::u16string& old = CFStr(AString->Text)->Text;
  const CFRange r = CFClipRange(ARange, static_cast<CFIndex>(old.size()));
  // A nil replacement counts as empty text, which turns the call into a deletion.
  const std::u16string repl = AReplacement ? CFStr(AReplacement)->Text : std::u16string();
  std::u16string text = old.substr(0, static_cast<size_t>(r.location)) + repl +
                        old.substr(static_cast<size_t>(r.location + r.length));
  // Checked before the runs are touched, so a result that is too long leaves text and attributes
  // as they were.
  if (AString->MaxLength > 0 && static_cast<CFIndex>(text.size()) > AString->MaxLength) return;

  auto& runs = AString->Runs;
  // The order matters: the second split inserts behind the first boundary, so first stays valid.
  // Runs first to last - 1 then cover exactly the replaced characters; for an empty range the two
  // are equal and nothing is removed.
  const size_t first = CFSplitRunsAt(runs, r.location);
  const size_t last = CFSplitRunsAt(runs, r.location + r.length);
  for (size_t i = first; i < last; ++i) CFReleaseRun(runs[i]);
  runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(first), runs.begin() + static_cast<std::ptrdiff_t>(last));
  if (!repl.empty()) {
    // The new characters take the attributes of the character before them.
    TQELMacAttrRun run;
    run.Length = static_cast<CFIndex>(repl.size());
    if (first > 0) {
      run.Attrs = runs[first - 1].Attrs;
      for (auto& a : run.Attrs) CFRetain(a.second);
    }
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(first), std::move(run));
  }
  std::erase_if(runs, [](const TQELMacAttrRun& R) { return R.Length == 0; });
  // The new text had to be built before this point, because old refers into the object released
  // here.
  CFRelease(AString->Text);
  AString->Text = qelmac::MakeString(std::move(text));
}

void CFAttributedStringSetAttribute(CFMutableAttributedStringRef AString, CFRange ARange, CFStringRef AName,
                                    CFTypeRef AValue)
{
  if (!AString || !AName) return;
  const CFRange r = CFClipRange(ARange, CFStringGetLength(AString->Text));
  if (r.length == 0) return;
  auto& runs = AString->Runs;
  const size_t first = CFSplitRunsAt(runs, r.location);
  const size_t last = CFSplitRunsAt(runs, r.location + r.length);
  const std::u16string& name = CFStr(AName)->Text;
  for (size_t i = first; i < last; ++i) {
    auto& attrs = runs[i].Attrs;
    auto it = std::find_if(attrs.begin(), attrs.end(), [&](const auto& P) { return P.first == name; });
    // Retained before the old value is released, since both may be the same object and its last
    // reference could otherwise go. A nil AValue retains nothing and removes the attribute.
    CFRetain(AValue);
    if (it != attrs.end()) {
      CFRelease(it->second);
      if (AValue)
        it->second = AValue;
      else
        attrs.erase(it);
    } else if (AValue) {
      attrs.emplace_back(name, AValue);
    }
  }
}

CFIndex CFAttributedStringGetLength(CFAttributedStringRef AString)
{
  return AString ? CFStringGetLength(AString->Text) : 0;
}

CFStringRef CFAttributedStringGetString(CFAttributedStringRef AString)
{
  return AString ? AString->Text : nullptr;
}

CFTypeRef CFAttributedStringGetAttribute(CFAttributedStringRef AString, CFIndex ALocation, CFStringRef AName,
                                         CFRange* AEffectiveRange)
{
  // Set first, so that a location past the end or a nil argument reports kCFNotFound.
  if (AEffectiveRange) *AEffectiveRange = CFRange{kCFNotFound, 0};
  if (!AString || !AName || ALocation < 0) return nullptr;
  CFIndex start = 0;
  const std::u16string& name = CFStr(AName)->Text;
  for (const auto& run : AString->Runs) {
    if (ALocation < start + run.Length) {
      // The range is that of one stored run. Neighbouring runs with equal attributes are not
      // merged, so the attributes may go on unchanged beyond it.
      if (AEffectiveRange) *AEffectiveRange = CFRange{start, run.Length};
      for (const auto& a : run.Attrs)
        if (a.first == name) return a.second;
      return nullptr;
    }
    start += run.Length;
  }
  return nullptr;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** AValues, CFIndex ACount, const void*)
{
  if (ACount < 0 || (ACount > 0 && !AValues)) return nullptr;
  auto* a = new __CFArray;
  a->Values.reserve(static_cast<size_t>(ACount));
  // The array holds its own reference to each value, so the caller may release theirs right
  // afterwards; nil values stay nil.
  for (CFIndex i = 0; i < ACount; ++i) a->Values.push_back(CFRetain(AValues[i]));
  return a;
}

CFIndex CFArrayGetCount(CFArrayRef AArray)
{
  return AArray ? static_cast<CFIndex>(AArray->Values.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef AArray, CFIndex AIndex)
{
  if (!AArray || AIndex < 0 || AIndex >= CFArrayGetCount(AArray)) return nullptr;
  return AArray->Values[static_cast<size_t>(AIndex)];
}

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* ABytes, CFIndex ALength)
{
  if (ALength < 0 || (ALength > 0 && !ABytes)) return nullptr;
  auto* d = new __CFData;
  d->Bytes.assign(reinterpret_cast<const char*>(ABytes), static_cast<size_t>(ALength));
  return d;
}

CFIndex CFDataGetLength(CFDataRef AData)
{
  return AData ? static_cast<CFIndex>(AData->Bytes.size()) : 0;
}

const uint8_t* CFDataGetBytePtr(CFDataRef AData)
{
  return AData ? reinterpret_cast<const uint8_t*>(AData->Bytes.data()) : nullptr;
}
