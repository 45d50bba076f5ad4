// Core Foundation stand-in: reference-counted opaque objects, strings,
// attributed strings, arrays and data blobs.
//
// Every object made by a function with Create or Copy in its name comes with
// one reference that the caller gives back with CFRelease; Get functions hand
// out borrowed references. CFRetain and CFRelease accept any object of the
// stand-in (strings, colours, contexts, images, fonts, lines ...). Releasing
// nil does nothing (unlike the original, which traps), so cleanup code needs
// no checks. Objects are not thread-safe beyond their reference counts.
//
// Strings hold UTF-16 code units, as the original does; text in and out is
// UTF-16 or UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

typedef const void* CFTypeRef;
typedef const void* CFAllocatorRef;  // only the default allocator (nil) exists
typedef long CFIndex;
typedef uint16_t UniChar;
typedef uint32_t CFStringEncoding;

inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
inline constexpr CFIndex kCFNotFound = -1;

struct CFRange {
  CFIndex location;
  CFIndex length;
};
inline CFRange CFRangeMake(CFIndex ALocation, CFIndex ALength) { return CFRange{ALocation, ALength}; }

typedef const struct __CFString* CFStringRef;
typedef const struct __CFAttributedString* CFAttributedStringRef;
typedef struct __CFAttributedString* CFMutableAttributedStringRef;
typedef const struct __CFArray* CFArrayRef;
typedef const struct __CFData* CFDataRef;

// ---- Any object ------------------------------------------------------------
// Answers AObject; nil stays nil.
CFTypeRef CFRetain(CFTypeRef AObject);
void CFRelease(CFTypeRef AObject);
// 0 for nil.
CFIndex CFGetRetainCount(CFTypeRef AObject);

// ---- Strings ---------------------------------------------------------------
// A copy of ACount UTF-16 code units (nil when ACount < 0 or the characters
// are nil with a positive count).
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef AAlloc, const UniChar* AChars, CFIndex ACount);
// From NUL-terminated text; only kCFStringEncodingUTF8 is known (nil for
// another encoding or malformed UTF-8).
CFStringRef CFStringCreateWithCString(CFAllocatorRef AAlloc, const char* AText, CFStringEncoding AEncoding);
// Length in UTF-16 code units; 0 for nil.
CFIndex CFStringGetLength(CFStringRef AString);
// Copies the code units of ARange (clipped to the string) into ABuffer.
void CFStringGetCharacters(CFStringRef AString, CFRange ARange, UniChar* ABuffer);
// UTF-8 text with a terminating NUL into ABuffer of ASize bytes; false when
// it does not fit or the encoding is not UTF-8.
bool CFStringGetCString(CFStringRef AString, char* ABuffer, CFIndex ASize, CFStringEncoding AEncoding);
// The string's UTF-8 text, kept by the string (valid while it lives); nil for
// another encoding.
const char* CFStringGetCStringPtr(CFStringRef AString, CFStringEncoding AEncoding);
// Equal code units.
bool CFStringEqual(CFStringRef A, CFStringRef B);

// ---- Attributed strings --------------------------------------------------
// An empty mutable attributed string (AMaxLength 0: unlimited).
CFMutableAttributedStringRef CFAttributedStringCreateMutable(CFAllocatorRef AAlloc, CFIndex AMaxLength);
// Replaces the characters of ARange (clipped) by AReplacement; the new
// characters take the attributes of the character before them, or none.
void CFAttributedStringReplaceString(CFMutableAttributedStringRef AString, CFRange ARange, CFStringRef AReplacement);
// Sets the attribute AName to AValue (retained) over ARange (clipped).
void CFAttributedStringSetAttribute(CFMutableAttributedStringRef AString, CFRange ARange, CFStringRef AName,
                                    CFTypeRef AValue);
CFIndex CFAttributedStringGetLength(CFAttributedStringRef AString);
// The text (borrowed).
CFStringRef CFAttributedStringGetString(CFAttributedStringRef AString);
// The value of attribute AName at ALocation (borrowed; nil when unset), and
// the range over which the attributes stay the same.
CFTypeRef CFAttributedStringGetAttribute(CFAttributedStringRef AString, CFIndex ALocation, CFStringRef AName,
                                         CFRange* AEffectiveRange);

// ---- Arrays ----------------------------------------------------------------
// An immutable array of ACount objects of the stand-in, each retained.
CFArrayRef CFArrayCreate(CFAllocatorRef AAlloc, const void** AValues, CFIndex ACount, const void* ACallBacks);
CFIndex CFArrayGetCount(CFArrayRef AArray);
// Borrowed; nil when AIndex is out of range.
const void* CFArrayGetValueAtIndex(CFArrayRef AArray, CFIndex AIndex);

// ---- Data ------------------------------------------------------------------
// A copy of ALength bytes.
CFDataRef CFDataCreate(CFAllocatorRef AAlloc, const uint8_t* ABytes, CFIndex ALength);
CFIndex CFDataGetLength(CFDataRef AData);
const uint8_t* CFDataGetBytePtr(CFDataRef AData);
