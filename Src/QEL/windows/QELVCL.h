// Platform objects of the back end: bitmaps, metafiles, timers, the real
// printer, the scroll-bar model linked to a platform scroll bar, and the
// logo the controls show in place of their content. Layout, painting,
// pictures and the editor only see the abstract classes of
// QEL/foundation/QELFramework.h; the class factory and the process-wide
// objects are installed by QELInstallLinuxBackend (QELPlatform_Linux.h).
//
// Timers: there is no message loop here. The host pumps the process's timer
// loop (QELTimerLoop().ProcessTimers()) from its own event loop, using
// NextTimeout() as its poll timeout. Time comes from the loop's clock, the
// monotonic clock unless a test installs its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "QEL/foundation/QELFramework.h"

class TQELLinuxDC;
class TQELLinuxScrollBar;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

// ---- Bitmap and metafile ----------------------------------------------------------------

// A bitmap held in a Cairo ARGB32 image surface: 32-bit premultiplied ARGB
// pixels in native byte order (B, G, R, A bytes on little-endian machines),
// the top row first. An empty bitmap (0 x 0) has no surface.
//
// GetHandle answers the cairo_surface_t*, GetDC a cairo_t* on it (owned by
// the bitmap, valid until the size changes or the bitmap is loaded).
//
// LoadFromStream rewinds the stream and decodes it by type; a failure leaves
// the bitmap as it was. aptBMP, aptPNG and aptGIF (its first picture) raise
// their decoding errors, aptJPG and aptTIF swallow them; aptEMF, aptWMF,
// aptPIC and aptRAW load nothing. aptUnknown looks at the signature and then
// follows the rules of the type found (no known signature: decoded as BMP,
// so the BMP error is raised). A stream longer than the limit ImageStreamBytes
// (Platform/QELLimits.h) fails like a decoding error, "Image is too large".
//
// SaveToStream writes PNG, JPEG, BMP or TIFF at the stream's position
// (aptUnknown: BMP); other types write nothing. Saving an empty bitmap raises
// EQELImageError.
class TQELBitmapVcl : public TQELBitmap {
 public:
  TQELBitmapVcl() = default;
  ~TQELBitmapVcl() override;

  void* GetHandle() override;
  void* GetDC() override;
  // Raises QELException "Scan line index out of range" outside 0..PixHeight-1.
  uint8_t* GetScanline(int32_t AIndex) override;
  int32_t GetPixHeight() override { return FPixHeight; }
  int32_t GetPixWidth() override { return FPixWidth; }
  // Keeps the pixels of the overlapping part; new pixels are transparent.
  // Sizes beyond the limits ImageSide and ImagePixels raise EQELImageError.
  void SetPixSize(int32_t APixWidth, int32_t APixHeight) override;
  void LoadFromStream(TStream& AStream, TQELPictureType APictType) override;
  void SaveToStream(TStream& AStream, TQELPictureType APictType) override;
  // Copies from any bitmap whose scan lines can be read; raises
  // EConvertError otherwise.
  void Assign(TQELBitmap* ABMP) override;
  std::unique_ptr<TQELBitmap> CreateSame() override;
  bool BeginScanlines() override;
  int32_t GetScanlineOffs() override;
  void EndScanlines() override;

  // Straight (not premultiplied) colour of one pixel as 0xAARRGGBB; 0 outside.
  uint32_t GetPixel(int32_t AX, int32_t AY);
  void SetPixel(int32_t AX, int32_t AY, uint32_t AARGB);

  // The size LoadFromStream would give, from the file's header; raises
  // EQELImageError (counting the limit's hit) for a size beyond the limits
  // ImageSide and ImagePixels. 0 x 0 for bytes that decode to nothing.
  bool ReadPixSize(TStream& AStream, TQELPictureType APictType, int32_t& AWidth, int32_t& AHeight) override;

  // The pixels as straight RGBA / replacing the pixels.
  TQELRawImage ToRawImage();
  void SetRawImage(const TQELRawImage& AImage);
  // Replaces the pixels by AImage's, whose buffer becomes the bitmap's own
  // memory (no copy of the pixels).
  void AdoptRawImage(TQELRawImage&& AImage);

 private:
  void Release();
  int32_t Stride() const;

  cairo_surface_t* FSurface = nullptr;
  cairo_t* FCR = nullptr;
  int32_t FPixWidth = 0;
  int32_t FPixHeight = 0;
};

// A metafile of the Linux back end keeps the bytes it was loaded from; it is
// not rendered here. GetHandle answers the TMemoryStream holding them (nil
// before the first load).
class TQELMetafileVcl : public TQELMetafile {
 public:
  TQELMetafileVcl() = default;
  ~TQELMetafileVcl() override = default;

  void* GetHandle() override;
  // Reads from the stream's position to its end; EQELImageError "Metafile
  // is too large" beyond the limit MetafileBytes (Platform/QELLimits.h).
  void LoadFromStream(TStream& AStream) override;

  // The bytes loaded.
  const TMemoryStream& GetData() const { return FData; }

 private:
  TMemoryStream FData;
};

// ---- Timers ------------------------------------------------------------------------------

class TQELTimerVcl;

class TQELTimerLoop {
 public:
  using TClock = std::function<int64_t()>;  // milliseconds

  // Milliseconds of the loop's clock.
  int64_t Now() const;
  // Replaces the clock (nil: the monotonic clock again). Deadlines already
  // set keep their values.
  void SetClock(TClock AClock) { FClock = std::move(AClock); }

  // Fires every enabled timer whose deadline is at or before ANow, earliest
  // first, each at most once per call (missed intervals are not caught up);
  // a fired timer's next deadline is ANow + its interval. Timers freed or
  // changed by a handler are respected. Answers the number of events called.
  // A call from inside a timer handler does nothing.
  int ProcessTimers(int64_t ANow);
  int ProcessTimers() { return ProcessTimers(Now()); }
  // Milliseconds from ANow to the next deadline (0 when one is due), -1
  // when no timer is enabled.
  int64_t NextTimeout(int64_t ANow) const;
  int64_t NextTimeout() const { return NextTimeout(Now()); }
  // Number of live timers.
  int32_t Count() const { return int32_t(FTimers.size()); }

 private:
  friend class TQELTimerVcl;
  uint64_t Register(TQELTimerVcl* ATimer);
  void Unregister(uint64_t AId);

  TClock FClock;
  std::map<uint64_t, TQELTimerVcl*> FTimers;  // by creation order
  uint64_t FNextId = 1;
  bool FInProcess = false;
};

// The process's timer loop.
TQELTimerLoop& QELTimerLoop();

// A timer driven by QELTimerLoop(). Like a toolkit timer it is enabled from
// creation with an interval of 1000 ms; setting Timeout restarts it, and a
// Timeout of 0 or less stops it.
class TQELTimerVcl : public TQELTimer {
 public:
  TQELTimerVcl();
  ~TQELTimerVcl() override;

  int32_t GetTag() override { return FTag; }
  void SetTag(int32_t AValue) override { FTag = AValue; }
  int32_t GetTimeout() override { return FInterval; }
  void SetTimeout(int32_t AValue) override;

  bool GetEnabled() const { return FInterval > 0; }
  // The loop-clock time of the next expiry.
  int64_t GetDeadline() const { return FDeadline; }

 private:
  friend class TQELTimerLoop;
  uint64_t FId = 0;
  int32_t FTag = 0;
  int32_t FInterval = 1000;
  int64_t FDeadline = 0;
};

// ---- Printer ------------------------------------------------------------------------

// A printer whose pages become a PDF file (a Cairo PDF surface) or PNG
// files, one per page, at a settable resolution. The paper is the system's
// (QELPrinterPaperSize: libpaper's rules, A4 without them); each new page
// takes the size of the section handed to NewPage.
//
// Handle answers the page's device context (a TQELLinuxDC*) from BeginDoc
// to EndDoc, nil otherwise: hand it to TQELGDIWin::BeginPrint. The context
// stays the same object for the whole job; NewPage emits the page and
// readies the next one on it.
//
// Output: with otPDF the file named by SetFileName, with otPNG page n as
// "<FileName without .png>-<n>.png" (without a file name the pages are
// drawn and counted but written nowhere). The output is made in memory and
// EndDoc writes all of it as one save (WriteFilesAtomic), so a failed or
// aborted job leaves every earlier file untouched; a file that cannot be
// written raises EFCreateError from EndDoc, which ends the job.
class TQELPrinterVcl : public TQELPrinter {
 public:
  enum class TOutput : uint8_t { otPDF, otPNG };

  // 300 pixels per inch, PNG pages written nowhere, the system's paper.
  TQELPrinterVcl();
  ~TQELPrinterVcl() override;

  int32_t GetPageHeight() override { return FPageHeight; }
  int32_t GetPageNumber() override { return FPageNumber; }
  int32_t GetPageWidth() override { return FPageWidth; }
  bool GetPortrait() override { return FPageHeight >= FPageWidth; }
  std::u16string GetTitle() override { return FTitle; }
  // The three page setters do nothing: the page size follows the paper and
  // the sections.
  void SetPageHeight(int32_t) override {}
  void SetPageNumber(int32_t) override {}
  void SetPageWidth(int32_t) override {}
  // Swaps width and height when the orientation changes.
  void SetPortrait(bool AValue) override;
  // The PDF output's title.
  void SetTitle(const std::u16string& AValue) override { FTitle = AValue; }
  // Ends the job without output; nothing when not printing.
  void Abort() override;
  // Page 1 begins; QELException when printing already or when the output
  // cannot be made.
  void BeginDoc() override;
  // Writes the last page and finishes the output; nothing when not
  // printing.
  void EndDoc() override;
  // Keeps ASEP; calls OnNewPage when assigned, otherwise ends the page and
  // starts the next one, sized from ASEP (a TQELSEP; others keep the size).
  void NewPage(TObject* ASEP) override;
  void Refresh() override {}
  bool Aborted() override { return FAborted; }
  int32_t Copies() override { return 1; }
  int32_t _Count() override { return 0; }
  // The installed fonts (QELGetAvailableFonts), listed on first use.
  TStringList* Fonts() override;
  bool Printing() override { return FPrinting; }
  void* Handle() override;

  // ---- Own settings ---------------------------------------------------------------
  TOutput GetOutput() const { return FOutput; }
  // Ignored while printing.
  void SetOutput(TOutput AValue);
  const std::u16string& GetFileName() const { return FFileName; }
  void SetFileName(const std::u16string& AValue);
  int32_t GetPixelsPerInch() const { return FPPI; }
  // 36..1200; keeps the paper size. Ignored while printing.
  void SetPixelsPerInch(int32_t AValue);
  // The paper the next job begins on, in points (a section's page size);
  // ignored while printing and outside 1 .. 14400 points.
  void SetPaperSize(double AWidthPt, double AHeightPt);
  // The paper in points (follows SetPortrait and the sections).
  double GetPaperWidthPt() const { return FPaperWidthPt; }
  double GetPaperHeightPt() const { return FPaperHeightPt; }
  // Pages begun since the last BeginDoc.
  int32_t GetPageCount() const { return FPageCount; }
  // The files the last job wrote (after EndDoc: the PDF, or every page).
  const std::vector<std::u16string>& GetWrittenFiles() const { return FWritten; }
  // The PNG file of page APage (1-based).
  std::u16string PageFileName(int32_t APage) const;

 private:
  void SizeFromPoints(double AWidthPt, double AHeightPt);
  void FinishPage();
  void Cleanup(bool ARemoveFiles);

  TOutput FOutput = TOutput::otPNG;
  std::u16string FFileName;
  std::string FPdfBytes;                                      // the PDF being printed
  std::vector<std::pair<std::u16string, std::string>> FPages;  // files EndDoc writes
  std::u16string FTitle;
  int32_t FPPI = 300;
  double FPaperWidthPt = 0, FPaperHeightPt = 0;
  int32_t FPageWidth = 0, FPageHeight = 0;
  int32_t FPageNumber = 0;
  int32_t FPageCount = 0;
  bool FPrinting = false;
  bool FAborted = false;
  bool FFontsListed = false;
  TStringList FFonts;
  std::vector<std::u16string> FWritten;
  cairo_surface_t* FSurface = nullptr;  // the PDF surface while printing
  std::unique_ptr<TQELLinuxDC> FDC;     // the page's context while printing
};

// ---- Scroll-bar model ------------------------------------------------------------

// The range and position of a scroll bar, kept in step with a platform
// scroll bar it is linked to. Reading Min, Max, Position and the rest asks
// the linked bar (the model's own values when none is linked). A linked bar
// must outlive the model or be unlinked (SetLinked(nil)) first.
class TQELScrollBarVcl : public TObject {
 public:
  // Min 0, Max 100, SmallChange 1, Position 0, PageSize 0; not linked.
  TQELScrollBarVcl() = default;
  ~TQELScrollBarVcl() override;
  TQELScrollBarVcl(const TQELScrollBarVcl&) = delete;
  TQELScrollBarVcl& operator=(const TQELScrollBarVcl&) = delete;

  // Min 0, Max 100, SmallChange 1, Position 0.
  void Clear();
  TQELLinuxScrollBar* GetLinked() const { return FLinked; }
  // Links the bar: its change event then reaches this model, and Min, Max,
  // SmallChange and Position are copied from it. Nil unlinks (the old bar's
  // event is detached).
  void SetLinked(TQELLinuxScrollBar* AValue);

  int32_t GetMin() const;
  int32_t GetMax() const;
  int32_t GetPosition() const;
  int32_t GetPageSize() const;
  int32_t GetSmallChange() const;
  int32_t GetLargeChange() const;
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  void SetMin(int32_t AValue);
  void SetMax(int32_t AValue);
  void SetPageSize(int32_t AValue);
  void SetSmallChange(int32_t AValue);
  // Passed to the linked bar only.
  void SetLargeChange(int32_t AValue);
  // AValue clamped to Min..Max; when it differs from the position: stored,
  // the linked bar moved (without calling back), then OnChange.
  void SetPosition(int32_t AValue);
  void ClickSmall();
  void ClickLarge();
  // The user moved the linked bar.
  void LinkedChangedEvent(TObject* ASender);

  const TNotifyEvent& GetOnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent AValue) { FOnChange = std::move(AValue); }

  // Saturating a + b (positions near the 32-bit limits stay in range).
  static int32_t AddClamped(int32_t A, int32_t B);

  TQELLinuxScrollBar* FLinked = nullptr;  // borrowed
  int32_t FMin = 0;
  int32_t FMax = 100;
  int32_t FSmallChange = 1;
  int32_t FPosition = 0;
  int32_t FPageSize = 0;
  TNotifyEvent FOnChange;

 private:
  void AttachLinked();
};

// ---- Logo -----------------------------------------------------------------------------

// The product logo the preview and the editor draw in place of their
// content: "QEL" in grey 20 pt bold Arial, a red bar, ATitle in orange and,
// when not empty, ACaption in grey 12 pt below. Draws on ACanvas (nothing
// when nil); leaves the canvas's pen, font and colours changed.
void PaintLogoVCL(TQELLinuxDC* ACanvas, const std::u16string& ATitle, const std::u16string& ACaption);
