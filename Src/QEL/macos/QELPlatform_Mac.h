// The macOS platform hooks, the macOS clipboard and the package entry points
// of the macOS deliverable (folio_fmx).
//
// Hooks: the font list comes from the font manager (every available font
// name appended, nothing cleared, sorted or de-duplicated); the screen is
// 72 pixels per inch in both directions; the URL and paper-size hooks
// provide nothing (open does nothing, path-to-URL answers "", decode answers
// false with user, password, path and extra emptied and scheme and host left
// alone, paper size answers false and leaves the values).
//
// Clipboard: an in-process store. Copy and paste within the process work
// (text, HTML, RTF, BMP, WMF, plain-text stream), nothing is exchanged with
// the system pasteboard, and no operation raises.
//
// Package entry points: the deliverable's units start through an explicit
// table, not through static initialisation. Initialize runs each unit's
// start-up once, in table order, however often it is called; Finalize
// undoes one Initialize, and the last one runs the units' shut-downs in
// reverse order. The table holds the back-end units in their start order:
// QELPlatform_Mac, QELGDI_Mac, QELFMX, QELComponentFMX, QELPreviewFmx,
// VersoFmx, VersoRegFmx (the engine's own units need no start-up call).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "QEL/foundation/QELFramework.h"

class TStream;
class TStringList;

// ---- Hooks --------------------------------------------------------------------
void QELGetAvailableFonts_Mac(TStringList& AList);
int32_t QELScreenPPIX_Mac();
int32_t QELScreenPPIY_Mac();
void QELOpenURL_Mac(const std::u16string& AURL);
std::u16string QELPathToUrl_Mac(const std::u16string& APath);
bool QELDecodeURL_Mac(const std::u16string& AURL, std::u16string& AScheme, std::u16string& AHostName,
                      std::u16string& AUserName, std::u16string& APassword, std::u16string& AUrlPath,
                      std::u16string& AExtraInfo);
bool QELPrinterPaperSize_Mac(double& AWidthMM, double& AHeightMM);

// ---- Clipboard ------------------------------------------------------------------
class TQELClipboardMac : public TQELClipboard {
 public:
  // Both format sets empty, write and read markers 0.
  TQELClipboardMac();
  ~TQELClipboardMac() override;

  std::u16string GetAsText() override;
  void SetAsText(const std::u16string& AText) override;
  std::unique_ptr<TStream> GetAsStreamBMP() override;
  void SetAsStreamBMP(TStream& AStream) override;
  std::unique_ptr<TStream> GetAsStreamRTF() override;
  void SetAsStreamRTF(TStream& AStream) override;
  std::unique_ptr<TStream> GetAsStreamWMF() override;
  void SetAsStreamWMF(TStream& AStream) override;
  std::u16string GetAsHTML() override;
  void SetAsHTML(const std::u16string& AHTML) override;
  std::unique_ptr<TStream> GetAsStreamHTML() override;
  void SetAsStreamHTML(TStream& AStream) override;
  std::unique_ptr<TStream> GetAsStreamText() override;
  void SetAsStreamText(TStream& AStream) override;
  // Format ids are TQELClipboardFormat values.
  bool HasFormat(int32_t AFormatId) override;
  // "Text", "HTML", "RTF", "Bitmap", "Metafile" (any case).
  bool HasFormat(const std::u16string& AFormatName) override;
  TQELHasClipboardFormat Formats() override;
  // True when the store holds data written in this process (always, once
  // anything was written); ReadId becomes the write marker found.
  bool IsInternal() override;
  void OpenRead() override;
  // Empties the store and tags it with the next write marker.
  void OpenWrite() override;
  void Close() override;

 private:
  std::map<int32_t, std::string> FStore;  // TQELClipboardFormat -> bytes
  int32_t FStoreId = 0;                   // write marker of the stored data
};

// The clipboard object installed by the platform unit (nil when not running).
TQELClipboardMac* QELClipboardMac();

// ---- Unit table and package entry points -------------------------------------
using TQELUnitProc = void (*)();
struct TQELPackageUnitEntry {
  const char16_t* Name;
  TQELUnitProc Initialization;  // set for every unit of this package
  TQELUnitProc Finalization;
};
struct TQELPackageInfoTable {
  int32_t UnitCount;
  const TQELPackageUnitEntry* Units;
};

// The platform unit's own start-up and shut-down: creates the clipboard,
// installs it in G_QELClipboard and stores the seven hooks / frees the
// clipboard (hooks keep their values).
void QELPlatform_Mac_Initialization();
void QELPlatform_Mac_Finalization();

extern "C" {
const TQELPackageInfoTable* GetPackageInfoTable();
void Initialize();
void Finalize();
}

// How many Initialize calls are not yet undone.
int32_t QELMacPackageLoadCount();
// True when the unit named AName has started and not finished.
bool QELMacUnitRunning(const std::u16string& AName);
