// Platform classes and process-wide hooks.
//
// The document model, layout and the writers are platform-neutral: whatever
// they need from the operating system goes through the abstract classes and
// the hooks declared here. A back end (the headless Linux one in
// QEL/windows/QELPlatform_Linux.h) installs implementations at start-up:
//
//  - G_QELClassFactory creates bitmaps, metafiles, timers and the drawing
//    device by abstract class name; use QELCreate<T>() for a typed result.
//  - G_QELPrinter and G_QELClipboard are the process's printer and clipboard
//    objects. The variables do not own them: the back end owns its objects,
//    and PDF export puts its own printer in G_QELPrinter for the duration of
//    an export and restores the previous one afterwards.
//  - The function hooks (fonts, URL services, resolution, paper size).
//
// Every hook is empty until a back end installs it. Calling an uninstalled
// hook through the helpers below raises QELException; the abstract
// operations of these classes have no body here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/QELException.h"
#include "Platform/Types.h"
#include "QEL/foundation/QELDefs.h"
#include "QEL/foundation/QELUtils.h"

class TStream;
class TStringList;

// ---- Offscreen bitmap ----------------------------------------------------

// An offscreen bitmap: pixels plus the size in points it is shown at.
//
// Pixel rows (GetScanline between BeginScanlines and EndScanlines) hold
// 32-bit pixels, 4 bytes each; a row spans 4 x PixWidth bytes followed by
// GetScanlineOffs bytes of padding. The pixel layout is the back end's (the
// Linux one uses premultiplied ARGB in native byte order).
class TQELBitmap : public TObject {
 public:
  static const char16_t* ClassName() { return u"TQELBitmap"; }

  TQELBitmap() = default;
  ~TQELBitmap() override = default;
  TQELBitmap(const TQELBitmap&) = delete;
  TQELBitmap& operator=(const TQELBitmap&) = delete;

  // The platform bitmap handle (nil when the bitmap is empty).
  virtual void* GetHandle() = 0;
  // A platform drawing context on the bitmap, owned by the bitmap.
  virtual void* GetDC() = 0;
  // Pointer to pixel row AIndex (0 = top row).
  virtual uint8_t* GetScanline(int32_t AIndex) = 0;
  virtual int32_t GetPixHeight() = 0;
  virtual int32_t GetPixWidth() = 0;
  virtual void SetPixSize(int32_t APixWidth, int32_t APixHeight) = 0;
  // Rewinds AStream and decodes it as APictType.
  virtual void LoadFromStream(TStream& AStream, TQELPictureType APictType) = 0;
  // The pixel size LoadFromStream would give AStream, read from the file's
  // header without decoding; the stream is left at its start. True when the
  // size is known this way (0 x 0: nothing would be decoded); False when
  // only decoding tells, which is all this base class knows. A back end may
  // raise its image error for a header beyond the limits on images.
  virtual bool ReadPixSize(TStream& AStream, TQELPictureType APictType, int32_t& AWidth, int32_t& AHeight)
  {
    (void)AStream;
    (void)APictType;
    AWidth = AHeight = 0;
    return false;
  }
  // Encodes the bitmap as APictType at the stream's position.
  virtual void SaveToStream(TStream& AStream, TQELPictureType APictType) = 0;
  // Copies pixels and the size in points of ABMP.
  virtual void Assign(TQELBitmap* ABMP) = 0;
  // A new bitmap of the same implementation holding a copy of this one.
  virtual std::unique_ptr<TQELBitmap> CreateSame() = 0;
  // True when pixel rows may be addressed until EndScanlines.
  virtual bool BeginScanlines() = 0;
  // Bytes between the end of one row (4 x width) and the start of the next.
  virtual int32_t GetScanlineOffs() = 0;
  virtual void EndScanlines() = 0;

  // Opens the file for reading and loads it as aptUnknown.
  void LoadFromFile(const std::u16string& AFilename);
  // Creates the file and saves the bitmap as aptUnknown.
  void SaveToFile(const std::u16string& AFilename);
  // Sets the shown width to AScale times the current one (one inch when no
  // size is set yet) and the height so that the pixel aspect ratio is kept.
  void Scale(double AScale);

  double GetWidth() const { return FWidth; }
  void SetWidth(double AValue) { FWidth = AValue; }
  double GetHeight() const { return FHeight; }
  void SetHeight(double AValue) { FHeight = AValue; }
  const std::u16string& GetTempName() const { return FTempName; }
  void SetTempName(const std::u16string& AValue) { FTempName = AValue; }

 protected:
  double FWidth = 0;   // points
  double FHeight = 0;  // points
  std::u16string FTempName;
};

// ---- Metafile --------------------------------------------------------------

class TQELMetafile : public TObject {
 public:
  static const char16_t* ClassName() { return u"TQELMetafile"; }

  TQELMetafile() = default;
  ~TQELMetafile() override = default;
  TQELMetafile(const TQELMetafile&) = delete;
  TQELMetafile& operator=(const TQELMetafile&) = delete;

  virtual void* GetHandle() = 0;
  // Loads the metafile from the stream's position to its end.
  virtual void LoadFromStream(TStream& AStream) = 0;
};

// ---- Timer -----------------------------------------------------------------

// A timer that calls OnTimer with itself as sender on every expiry. The
// handler may free the timer.
class TQELTimer : public TObject {
 public:
  static const char16_t* ClassName() { return u"TQELTimer"; }

  TQELTimer() = default;
  ~TQELTimer() override = default;
  TQELTimer(const TQELTimer&) = delete;
  TQELTimer& operator=(const TQELTimer&) = delete;

  virtual int32_t GetTag() = 0;
  virtual void SetTag(int32_t AValue) = 0;
  // Interval in milliseconds.
  virtual int32_t GetTimeout() = 0;
  virtual void SetTimeout(int32_t AValue) = 0;

  bool GetKillTimer() const { return FKillTimer; }
  void SetKillTimer(bool AValue) { FKillTimer = AValue; }
  const TNotifyEvent& GetOnTimer() const { return FTimeoutEvent; }
  void SetOnTimer(TNotifyEvent AValue) { FTimeoutEvent = std::move(AValue); }

 protected:
  bool FKillTimer = false;
  TNotifyEvent FTimeoutEvent;
};

// ---- Clipboard -------------------------------------------------------------

// The process's clipboard. Stream getters answer a new stream the caller
// owns, or nil when the format is absent (or may not be pasted); setters
// copy the data. Order of use: OpenWrite, setters, Close; OpenRead,
// IsInternal and getters, Close. Formats opens and closes by itself.
class TQELClipboard : public TObject {
 public:
  // Both format sets RTF, HTML, Text, Bitmap and Metafile (no ANSI text);
  // ReadId -1; WriteId 0.
  TQELClipboard();
  ~TQELClipboard() override = default;
  TQELClipboard(const TQELClipboard&) = delete;
  TQELClipboard& operator=(const TQELClipboard&) = delete;

  virtual std::u16string GetAsText() = 0;
  virtual void SetAsText(const std::u16string& AText) = 0;
  virtual std::unique_ptr<TStream> GetAsStreamBMP() = 0;
  // AStream holds a BMP file; it is read from its start.
  virtual void SetAsStreamBMP(TStream& AStream) = 0;
  virtual std::unique_ptr<TStream> GetAsStreamRTF() = 0;
  // Reads the RTF bytes from the stream's position to its end.
  virtual void SetAsStreamRTF(TStream& AStream) = 0;
  virtual std::unique_ptr<TStream> GetAsStreamWMF() = 0;
  virtual void SetAsStreamWMF(TStream& AStream) = 0;
  virtual std::u16string GetAsHTML() = 0;
  virtual void SetAsHTML(const std::u16string& AText) = 0;
  virtual std::unique_ptr<TStream> GetAsStreamHTML() = 0;
  virtual void SetAsStreamHTML(TStream& AStream) = 0;
  virtual std::unique_ptr<TStream> GetAsStreamText() = 0;
  virtual void SetAsStreamText(TStream& AStream) = 0;
  // True when the clipboard holds the format with the platform id AFormatId.
  virtual bool HasFormat(int32_t AFormatId) = 0;
  // True when the clipboard holds a format registered under AFormatName
  // (compared ignoring case).
  virtual bool HasFormat(const std::u16string& AFormatName) = 0;
  // Which formats the clipboard holds now.
  virtual TQELHasClipboardFormat Formats() = 0;
  // True when the clipboard holds data this system placed; sets ReadId to
  // the write id found (-1 when absent or unreadable).
  virtual bool IsInternal() = 0;
  virtual void OpenRead() = 0;
  // Opens, empties and tags the clipboard with the next write id.
  virtual void OpenWrite() = 0;
  virtual void Close() = 0;

  TQELClipboardFormats GetOkCopyFormats() const { return FOkCopyFormats; }
  void SetOkCopyFormats(TQELClipboardFormats AValue) { FOkCopyFormats = AValue; }
  TQELClipboardFormats GetOkPasteFormats() const { return FOkPasteFormats; }
  void SetOkPasteFormats(TQELClipboardFormats AValue) { FOkPasteFormats = AValue; }
  int32_t GetWriteId() const { return FWriteId; }
  int32_t GetReadId() const { return FReadId; }

 protected:
  TQELClipboardFormats FOkCopyFormats;
  TQELClipboardFormats FOkPasteFormats;
  int32_t FWriteId = 0;
  int32_t FReadId = -1;
};

// ---- Printer -----------------------------------------------------------------

// The process's printer. NewPage(ASEP) starts a new page sized from the
// section properties ASEP (a TQELSEP, kept as a plain object); when OnNewPage
// is assigned, the event is called instead of starting a platform page.
class TQELPrinter : public TObject {
 public:
  TQELPrinter() = default;
  ~TQELPrinter() override = default;
  TQELPrinter(const TQELPrinter&) = delete;
  TQELPrinter& operator=(const TQELPrinter&) = delete;

  // Page size in device pixels of the printable page.
  virtual int32_t GetPageHeight() = 0;
  virtual int32_t GetPageNumber() = 0;
  virtual int32_t GetPageWidth() = 0;
  virtual bool GetPortrait() = 0;
  virtual std::u16string GetTitle() = 0;
  virtual void SetPageHeight(int32_t AValue) = 0;
  virtual void SetPageNumber(int32_t AValue) = 0;
  virtual void SetPageWidth(int32_t AValue) = 0;
  virtual void SetPortrait(bool AValue) = 0;
  virtual void SetTitle(const std::u16string& AValue) = 0;
  virtual void Abort() = 0;
  virtual void BeginDoc() = 0;
  virtual void EndDoc() = 0;
  virtual void NewPage(TObject* ASEP) = 0;
  virtual void Refresh() = 0;
  virtual bool Aborted() = 0;
  virtual int32_t Copies() = 0;
  // Number of printers.
  virtual int32_t _Count() = 0;
  // The printer's font names; owned by the printer.
  virtual TStringList* Fonts() = 0;
  virtual bool Printing() = 0;
  // The platform printing context.
  virtual void* Handle() = 0;

  TObject* GetSEP() const { return FSEP; }
  const TNotifyEvent& GetOnNewPage() const { return FNewPage; }
  void SetOnNewPage(TNotifyEvent AValue) { FNewPage = std::move(AValue); }

 protected:
  TNotifyEvent FNewPage;
  TObject* FSEP = nullptr;  // not owned
};

// ---- Process-wide hooks ------------------------------------------------------

// Creates a new instance of the back end's implementation of the abstract
// class named AClassName (u"TQELBitmap", u"TQELMetafile", u"TQELTimer",
// u"TQELGDI"); the caller owns it. Back ends raise QELException
// "Don't know how to create class " + the name for any other class.
using TQELClassFactory = std::function<std::unique_ptr<TObject>(const std::u16string& AClassName)>;
// Adds the family names of the installed fonts to AList.
using TQELGetAvailableFonts = std::function<void(TStringList& AList)>;
// Opens AURL with the system's default handler.
using TQELOpenURL = std::function<void(const std::u16string& AURL)>;
// The file URL of a file path.
using TQELPathToUrl = std::function<std::u16string(const std::u16string& APath)>;
// Splits AURL into its parts; False (all parts empty) when it is no URL.
using TQELDecodeURL = std::function<bool(const std::u16string& AURL, std::u16string& AScheme,
                                         std::u16string& AHostName, std::u16string& AUserName,
                                         std::u16string& APassword, std::u16string& AUrlPath,
                                         std::u16string& AExtraInfo)>;
using TQELScreenPPIX = std::function<int32_t()>;
using TQELScreenPPIY = std::function<int32_t()>;
// The default printer's paper size in millimetres; False when no printer is
// available (the values may then be left as they were).
using TQELPrinterPaperSize = std::function<bool(double& AWidth, double& AHeight)>;

extern TQELClassFactory G_QELClassFactory;
extern TQELPrinter* G_QELPrinter;
extern TQELClipboard* G_QELClipboard;
extern TQELGetAvailableFonts QELGetAvailableFonts;
extern TQELOpenURL QELOpenURL;
extern TQELPathToUrl QELPathToUrl;
extern TQELDecodeURL QELDecodeURL;
extern TQELScreenPPIX QELScreenPPIX;
extern TQELScreenPPIY QELScreenPPIY;
extern TQELPrinterPaperSize QELPrinterPaperSize;

// Calls G_QELClassFactory; raises QELException "No class factory installed"
// when there is none, and "Don't know how to create class " + the name when
// the factory answers nil.
std::unique_ptr<TObject> QELCreateObject(const std::u16string& AClassName);

// Typed creation through the class factory: QELCreate<TQELBitmap>(). Raises
// like QELCreateObject, and QELException "Class factory made a wrong class
// for " + the name when the object is not a T.
template <class T>
std::unique_ptr<T> QELCreate()
{
  std::unique_ptr<TObject> obj = QELCreateObject(T::ClassName());
  T* typed = dynamic_cast<T*>(obj.get());
  if (!typed) throw QELException(std::u16string(u"Class factory made a wrong class for ") + T::ClassName());
  obj.release();
  return std::unique_ptr<T>(typed);
}
