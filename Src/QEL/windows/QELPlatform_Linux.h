// The headless Linux back end: installs the process-wide hooks of the
// foundation (class factory for bitmaps, metafiles, timers; printer and
// clipboard objects; font list; URL services; screen resolution; paper
// size) with implementations that need no window system. The operating
// system's side of fonts, URLs and paper is in Platform/Linux (Fonts_Linux,
// Url_Linux, Paper_Linux); this unit adds the settings and policy of the
// back end and connects them to the foundation.
//
// A host calls QELInstallLinuxBackend() once before creating documents and
// QELRemoveLinuxBackend() before exit. Both may be called again; installing
// twice is harmless.
//
// Timers run on the host's loop: see QEL/windows/QELVCL.h.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TObject;

// Settings of the back end; change them before or after installing.
struct TQELLinuxSettings {
  // Screen resolution reported by QELScreenPPIX/QELScreenPPIY.
  int ScreenPPIX = 96;
  int ScreenPPIY = 96;
  // Paper size of the (null) default printer in millimetres. Zero means: the
  // PAPERSIZE variable or /etc/papersize (libpaper's rules), else A4.
  double PaperWidthMM = 0;
  double PaperHeightMM = 0;
  // Replaces the default URL opener (xdg-open for http, https and mailto
  // only). A host that installs its own hook decides what it opens.
  std::function<void(const std::u16string& AURL)> OpenURLHook;
  // Replaces starting the opener process (tests): gets the argument vector
  // ("xdg-open", the URL) and answers whether it started.
  std::function<bool(const std::vector<std::string>& AArgv)> SpawnHook;
};

TQELLinuxSettings& QELLinuxSettings();
void QELInstallLinuxBackend();
void QELRemoveLinuxBackend();

// Lets a later part of the back end (the drawing device) make its class
// through the class factory: G_QELClassFactory(AClassName) then answers
// ACreate(). The built-in classes (bitmap, metafile, timer) cannot be
// replaced; nil ACreate removes a registration.
void QELLinuxRegisterClass(const std::u16string& AClassName, std::function<std::unique_ptr<TObject>()> ACreate);

// QELOpenURL of the back end: the host's OpenURLHook gets every URL;
// otherwise an allowed URL (QELLinuxURLMayOpen) is handed to "xdg-open"
// (started directly, no shell, URL as one argument; through SpawnHook when
// set). Answers whether it was handed on.
bool QELLinuxOpenURL(const std::u16string& AURL);
