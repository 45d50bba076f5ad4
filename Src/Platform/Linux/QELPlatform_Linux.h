// The headless Linux back end: installs the process-wide hooks of the
// foundation (class factory for bitmaps, metafiles, timers; printer and
// clipboard objects; font list; URL services; screen resolution; paper
// size) with implementations that need no window system.
//
// A host calls QELInstallLinuxBackend() once before creating documents and
// QELRemoveLinuxBackend() before exit. Both may be called again; installing
// twice is harmless.
//
// Timers run on the host's loop: see Platform/Linux/QELTimer_Linux.h.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TObject;
class TStringList;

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

// ---- the implementations behind the hooks ---------------------------------

// The family names fontconfig lists (every name of a family, each once),
// plus the Windows names documents use (Times New Roman, Arial, Courier
// New, Calibri, Cambria) when their metric twin is installed. Added to
// AList in sorted order.
void QELLinuxGetAvailableFonts(TStringList& AList);

// RFC 3986 split of an absolute URL with an authority ("scheme://...").
// AHostName keeps the port ("host:8080"); AExtraInfo is the query and
// fragment, starting with "?" or "#"; nothing is percent-decoded. False, with
// every part empty, for anything else (no "scheme://", a bad scheme, a bad
// host or port, blanks or control characters).
bool QELLinuxDecodeURL(const std::u16string& AURL, std::u16string& AScheme, std::u16string& AHostName,
                       std::u16string& AUserName, std::u16string& APassword, std::u16string& AUrlPath,
                       std::u16string& AExtraInfo);
// "file://" + the absolute path, percent-encoded as UTF-8.
std::u16string QELLinuxPathToUrl(const std::u16string& APath);
// True when the default opener may open AURL: its scheme is http, https or
// mailto (any case) and it holds no control characters.
bool QELLinuxURLMayOpen(const std::u16string& AURL);
// QELOpenURL of the back end: the host's OpenURLHook gets every URL;
// otherwise an allowed URL is handed to "xdg-open" (started directly, no
// shell, URL as one argument). Answers whether it was handed on.
bool QELLinuxOpenURL(const std::u16string& AURL);
// Collects opener processes that have ended (never waits); answers how many
// are still running. Called by every open and by QELRemoveLinuxBackend.
int QELLinuxReapChildren();

// Paper size of a libpaper paper name ("a4", "letter", "legal", "a5", ...;
// any case); False for an unknown name.
bool QELLinuxPaperSizeByName(std::u16string_view AName, double& AWidthMM, double& AHeightMM);
// The system's paper: APaperEnv (the PAPERSIZE value), else the first name
// in the file APaperFile (libpaper's /etc/papersize), else A4.
void QELLinuxSystemPaperSize(const std::u16string& APaperEnv, const std::u16string& APaperFile, double& AWidthMM,
                             double& AHeightMM);
