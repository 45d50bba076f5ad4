/*
 * Connects the global hooks of the foundation to implementations that work without a window
 * system. Installing fills the hook variables and creates the clipboard and printer objects, which
 * a static state object owns; the globals hold bare pointers to them. The same state keeps the
 * creators added through QELLinuxRegisterClass, where the class factory looks them up by name.
 * Settings are read at the moment a hook is called, so a later change takes effect without
 * installing again.
 */
#include "QEL/windows/QELPlatform_Linux.h"

#include <map>

#include "Platform/Files.h"
#include "Platform/Linux/Fonts_Linux.h"
#include "Platform/Linux/Paper_Linux.h"
#include "Platform/Linux/Url_Linux.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/windows/QELGDI_Win.h"
#include "QEL/windows/QELPlatform_Win.h"
#include "QEL/windows/QELVCL.h"

namespace {

struct TBackendState {
  std::map<std::u16string, std::function<std::unique_ptr<TObject>()>> Classes;  // registered by other parts
  std::unique_ptr<TQELClipboardWin> Clipboard;
  std::unique_ptr<TQELPrinterVcl> Printer;
};

TBackendState& State()
{
  // Built on first use, so a class can be registered before the back end is installed.
  static TBackendState state;
  return state;
}

// ---- class factory -------------------------------------------------------------

std::unique_ptr<TObject> LinuxClassFactory(const std::u16string& AClassName)
{
  if (AClassName == TQELBitmap::ClassName()) return std::make_unique<TQELBitmapVcl>();
  if (AClassName == TQELMetafile::ClassName()) return std::make_unique<TQELMetafileVcl>();
  if (AClassName == TQELTimer::ClassName()) return std::make_unique<TQELTimerVcl>();
  const auto it = State().Classes.find(AClassName);
  if (it != State().Classes.end()) return it->second();
  // An unknown name raises an exception, so callers do not get a null object from here.
  throw QELException(u"Don't know how to create class " + AClassName);
}

// ---- hooks -----------------------------------------------------------------------------

bool LinuxPrinterPaperSize(double& AWidthMM, double& AHeightMM)
{
  const TQELLinuxSettings& s = QELLinuxSettings();
  // Both measures must be set; a single one is ignored and the system's paper size is used.
  if (s.PaperWidthMM > 0 && s.PaperHeightMM > 0) {
    AWidthMM = s.PaperWidthMM;
    AHeightMM = s.PaperHeightMM;
  } else {
    QELLinuxSystemPaperSize(GetEnvironmentVariable(u"PAPERSIZE"), u"/etc/papersize", AWidthMM, AHeightMM);
  }
  return true;
}

}  // namespace

TQELLinuxSettings& QELLinuxSettings()
{
  static TQELLinuxSettings settings;
  return settings;
}

bool QELLinuxOpenURL(const std::u16string& AURL)
{
  const TQELLinuxSettings& s = QELLinuxSettings();
  if (s.OpenURLHook) {
    s.OpenURLHook(AURL);
    return true;
  }
  // The check stands before SpawnHook, so a replaced process start still sees just the URLs that
  // passed it.
  if (!QELLinuxURLMayOpen(AURL)) return false;
  const std::vector<std::string> argv = {"xdg-open", U8(AURL)};
  if (s.SpawnHook) return s.SpawnHook(argv);
  return QELLinuxStartOpener(argv);
}

void QELLinuxRegisterClass(const std::u16string& AClassName, std::function<std::unique_ptr<TObject>()> ACreate)
{
  // The factory tests these three names before it looks into the map, so an entry for them would
  // never be reached.
  if (AClassName == TQELBitmap::ClassName() || AClassName == TQELMetafile::ClassName() ||
      AClassName == TQELTimer::ClassName())
    return;
  if (ACreate)
    State().Classes[AClassName] = std::move(ACreate);
  else
    State().Classes.erase(AClassName);
}

// ---- install / remove -------------------------------------------------------------------------------

void QELInstallLinuxBackend()
{
  TBackendState& state = State();
  G_QELClassFactory = LinuxClassFactory;
  QELGetAvailableFonts = QELLinuxGetAvailableFonts;
  QELOpenURL = [](const std::u16string& AURL) { QELLinuxOpenURL(AURL); };
  QELPathToUrl = QELLinuxPathToUrl;
  QELDecodeURL = QELLinuxDecodeURL;
  QELScreenPPIX = [] { return int32_t(QELLinuxSettings().ScreenPPIX); };
  QELScreenPPIY = [] { return int32_t(QELLinuxSettings().ScreenPPIY); };
  QELPrinterPaperSize = LinuxPrinterPaperSize;
  // A second install keeps the existing objects, so pointers to them and the clipboard's contents
  // stay valid.
  if (!state.Clipboard) state.Clipboard = std::make_unique<TQELClipboardWin>();
  if (!state.Printer) state.Printer = std::make_unique<TQELPrinterVcl>();
  G_QELClipboard = state.Clipboard.get();
  G_QELPrinter = state.Printer.get();
  QELGDIWinRegister();  // "TQELGDI" makes the drawing device
}

void QELRemoveLinuxBackend()
{
  TBackendState& state = State();
  G_QELClassFactory = nullptr;
  QELGetAvailableFonts = nullptr;
  QELOpenURL = nullptr;
  QELPathToUrl = nullptr;
  QELDecodeURL = nullptr;
  QELScreenPPIX = nullptr;
  QELScreenPPIY = nullptr;
  QELPrinterPaperSize = nullptr;
  // The globals are cleared before their objects are destroyed, so they never point at freed
  // memory. Registered classes stay in the map.
  G_QELClipboard = nullptr;
  G_QELPrinter = nullptr;
  state.Clipboard.reset();
  state.Printer.reset();
  QELLinuxReapChildren();
}
