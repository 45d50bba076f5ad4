/*
 * Fills the foundation's global hooks with headless implementations and keeps the objects behind
 * them. Installing points the hooks at functions here and at a clipboard and printer owned by one
 * process-wide state; removing clears the hooks before destroying those two. The same state holds
 * creators registered for further classes, which the class factory consults after its built-in
 * ones, and the opener processes still to be collected. URL opening goes through the host's hook,
 * or through a scheme check and then a spawned process. Paper size is settled in steps from
 * settings, environment, file and a fixed fallback.
 */
#include "Platform/Linux/QELPlatform_Linux.h"

#include <fontconfig/fontconfig.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <set>

#include "Platform/Files.h"
#include "Platform/Linux/QELBitmap_Linux.h"
#include "Platform/Linux/QELClipboard_Linux.h"
#include "Platform/Linux/QELPrinter_Linux.h"
#include "Platform/Linux/QELTimer_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "Platform/Streams.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"

extern char** environ;

namespace {

// Owns what must outlive a single hook call. The global clipboard and printer pointers are
// borrowed from here, so they are valid only while these unique_ptrs hold their objects.
// Registered classes are left alone by removal and still work after a new install.
struct TBackendState {
  std::map<std::u16string, std::function<std::unique_ptr<TObject>()>> Classes;  // registered by other parts
  std::unique_ptr<TQELClipboardLinux> Clipboard;
  std::unique_ptr<TQELPrinterLinux> Printer;
  std::vector<pid_t> Children;  // opener processes not yet collected
};

// Built on first use, so a class can be registered before the back end is installed.
TBackendState& State()
{
  static TBackendState state;
  return state;
}

// ---- class factory -------------------------------------------------------------

std::unique_ptr<TObject> LinuxClassFactory(const std::u16string& AClassName)
{
  if (AClassName == TQELBitmap::ClassName()) return std::make_unique<TQELBitmapLinux>();
  if (AClassName == TQELMetafile::ClassName()) return std::make_unique<TQELMetafileLinux>();
  if (AClassName == TQELTimer::ClassName()) return std::make_unique<TQELTimerLinux>();
  // Reached only for names that are not built in. A stored creator can be called without a test,
  // because registering an empty one erases the entry instead.
  const auto it = State().Classes.find(AClassName);
  if (it != State().Classes.end()) return it->second();
  throw QELException(u"Don't know how to create class " + AClassName);
}

// ---- URL character classes (RFC 3986) -------------------------------------------

bool IsAlpha(char16_t C)
{
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

bool IsDigit(char16_t C)
{
  return C >= u'0' && C <= u'9';
}

bool IsHex(char16_t C)
{
  return IsDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}

bool IsUnreserved(char16_t C)
{
  return IsAlpha(C) || IsDigit(C) || C == u'-' || C == u'.' || C == u'_' || C == u'~';
}

bool IsSubDelim(char16_t C)
{
  return std::u16string_view(u"!$&'()*+,;=").find(C) != std::u16string_view::npos;
}

// Unreserved, sub-delimiters, percent escapes, AExtra and (for
// internationalised names) anything beyond ASCII.
bool ValidComponent(std::u16string_view S, std::u16string_view AExtra)
{
  for (size_t i = 0; i < S.size(); ++i) {
    const char16_t c = S[i];
    if (c == u'%') {
      // An escape needs two hex digits after the percent sign: in "%4" the string ends too early
      // and in "%4G" the second digit fails, while "%41" passes and the index skips to its last
      // digit.
      if (i + 2 >= S.size() || !IsHex(S[i + 1]) || !IsHex(S[i + 2])) return false;
      i += 2;
    } else if (!(IsUnreserved(c) || IsSubDelim(c) || c >= 0x80 || AExtra.find(c) != std::u16string_view::npos)) {
      return false;
    }
  }
  return true;
}

// A letter must come first, then letters, digits, plus, minus or dot may follow: "svn+ssh" passes,
// "3d" and an empty scheme do not.
bool ValidScheme(std::u16string_view S)
{
  if (S.empty() || !IsAlpha(S[0])) return false;
  for (char16_t c : S)
    if (!(IsAlpha(c) || IsDigit(c) || c == u'+' || c == u'-' || c == u'.')) return false;
  return true;
}

// Everything up to and including the space (0x20) counts, as does DEL (0x7F). For the path and
// query of a decoded URL this is the only character check, since ValidComponent sees just the user
// info and host.
bool HasControlOrBlank(std::u16string_view S)
{
  for (char16_t c : S)
    if (c <= 0x20 || c == 0x7F) return true;
  return false;
}

// ---- opener process ----------------------------------------------------------------

bool SpawnOpener(const std::vector<std::string>& AArgv)
{
  std::vector<char*> argv;
  // The pointers refer to the strings of AArgv, which must stay unchanged until the spawn call
  // returns; the list has to end with a null pointer.
  for (const std::string& a : AArgv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The opener (and the browser it starts) gets none of our open files, a
  // clean signal state and its own session.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Signal masks and ignored signals are inherited across exec, so without these two settings a
  // signal the host blocks or ignores would stay blocked or ignored in the opener.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
  flags |= POSIX_SPAWN_SETSID;
#endif
  // The mask and default set stored above take effect only when their flags are set here.
  posix_spawnattr_setflags(&attr, flags);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself rather than setting errno, and pid is meaningful
  // only when that is zero.
  if (rc != 0) return false;
  // Remembered so that QELLinuxReapChildren can collect it; an ended child that is not waited for
  // stays behind as a zombie.
  State().Children.push_back(pid);
  return true;
}

// ---- paper ---------------------------------------------------------------------------

struct TPaperName {
  // Names are stored in lower case because the lookup lowers the wanted name before comparing.
  // Width and height are kept as the name implies them, so "ledger" is "tabloid" turned on its
  // side.
  const char16_t* Name;
  double Width, Height;  // millimetres
};

// The paper names of libpaper's table that matter for documents.
constexpr TPaperName kPapers[] = {
    {u"a3", 297, 420},          {u"a4", 210, 297},        {u"a5", 148, 210},          {u"a6", 105, 148},
    {u"b4", 250, 353},          {u"b5", 176, 250},        {u"c5", 162, 229},          {u"dl", 110, 220},
    {u"letter", 215.9, 279.4},  {u"legal", 215.9, 355.6}, {u"executive", 184.15, 266.7},
    {u"statement", 139.7, 215.9}, {u"tabloid", 279.4, 431.8}, {u"11x17", 279.4, 431.8},
    {u"ledger", 431.8, 279.4},  {u"halfletter", 139.7, 215.9}, {u"folio", 210, 330},
};

bool PaperFromFile(const std::u16string& AFile, double& AWidthMM, double& AHeightMM)
{
  std::string bytes;
  try {
    bytes = ReadFileBytes(AFile, 64 * 1024);
  } catch (const QELException&) {
    // An unreadable file counts as naming no paper, which lets the caller go on to its fallback.
    return false;
  }
  // The first line that is neither empty nor a comment names the paper.
  TStringList lines;
  lines.SetText(U16(bytes));
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const std::u16string line = Trim(lines[i]);
    if (line.empty() || line[0] == u'#') continue;
    // The first such line decides alone: if its name is unknown the result is false, and later
    // lines are not tried.
    return QELLinuxPaperSizeByName(line, AWidthMM, AHeightMM);
  }
  return false;
}

// ---- hooks -----------------------------------------------------------------------------

bool LinuxPrinterPaperSize(double& AWidthMM, double& AHeightMM)
{
  const TQELLinuxSettings& s = QELLinuxSettings();
  // Both sides must be set for the settings to win. With a width of 100 and a height of 0 the pair
  // is ignored and the system's paper is used.
  if (s.PaperWidthMM > 0 && s.PaperHeightMM > 0) {
    AWidthMM = s.PaperWidthMM;
    AHeightMM = s.PaperHeightMM;
  } else {
    QELLinuxSystemPaperSize(GetEnvironmentVariable(u"PAPERSIZE"), u"/etc/papersize", AWidthMM, AHeightMM);
  }
  return true;
}

// Page size of a section for the null printer (in points).
bool SEPPageSize(TObject* ASEP, double& AWidthPt, double& AHeightPt)
{
  // The cast yields null for a null pointer as well as for an object of another type, and both
  // answer false.
  const auto* sep = dynamic_cast<const TQELSEP*>(ASEP);
  if (!sep) return false;
  AWidthPt = sep->GetPageWidth();
  AHeightPt = sep->GetPageHeight();
  // The sizes are written before this test, so a caller must not use them when the answer is
  // false.
  return AWidthPt > 0 && AHeightPt > 0;
}

}  // namespace

TQELLinuxSettings& QELLinuxSettings()
{
  static TQELLinuxSettings settings;
  return settings;
}

// ---- fonts ---------------------------------------------------------------------------------

void QELLinuxGetAvailableFonts(TStringList& AList)
{
  std::set<std::string> names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  // A null configuration means fontconfig's current one, and the empty pattern matches every font.
  // The list is asked for only if both inputs could be made; otherwise the names stay empty and
  // nothing is added.
  FcFontSet* fonts = (pattern && objects) ? FcFontList(nullptr, pattern, objects) : nullptr;
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* family = nullptr;
      // A font can carry several family names; the index k walks through them until fontconfig
      // reports no further match. The strings belong to the font set, so they are copied into the
      // set of names before it is destroyed.
      for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
        if (family && *family) names.insert(reinterpret_cast<const char*>(family));
    }
    FcFontSetDestroy(fonts);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);

  // Documents name the Windows fonts; the metric twins stand in for them.
  static const char* const kTwins[][2] = {
      {"Times New Roman", "Liberation Serif"}, {"Arial", "Liberation Sans"}, {"Courier New", "Liberation Mono"},
      {"Calibri", "Carlito"},                  {"Cambria", "Caladea"},
  };
  // Inserting into the set keeps the order sorted and drops a name that is really installed as
  // well.
  for (const auto& twin : kTwins)
    if (names.count(twin[1])) names.insert(twin[0]);

  for (const std::string& name : names) AList.Add(U16(name));
}

// ---- URLs ------------------------------------------------------------------------------------

bool QELLinuxDecodeURL(const std::u16string& AURL, std::u16string& AScheme, std::u16string& AHostName,
                       std::u16string& AUserName, std::u16string& APassword, std::u16string& AUrlPath,
                       std::u16string& AExtraInfo)
{
  AScheme.clear();
  AHostName.clear();
  AUserName.clear();
  APassword.clear();
  AUrlPath.clear();
  AExtraInfo.clear();
  // The views below point into AURL, so it must not be one of the output strings, which have just
  // been cleared.
  const std::u16string_view url(AURL);
  if (HasControlOrBlank(url)) return false;
  const size_t sep = url.find(u"://");
  if (sep == std::u16string_view::npos || !ValidScheme(url.substr(0, sep))) return false;

  const std::u16string_view rest = url.substr(sep + 3);
  const size_t authEnd = std::min(rest.find_first_of(u"/?#"), rest.size());
  const std::u16string_view authority = rest.substr(0, authEnd);
  const std::u16string_view tail = rest.substr(authEnd);

  std::u16string_view userInfo, hostPort = authority;
  // The last at sign separates user info from host, so an earlier one belongs to the user info,
  // where ValidComponent is told to accept it.
  const size_t at = authority.rfind(u'@');
  if (at != std::u16string_view::npos) {
    userInfo = authority.substr(0, at);
    hostPort = authority.substr(at + 1);
    if (!ValidComponent(userInfo, u":@")) return false;
  }
  std::u16string_view host, port;
  bool hasPort = false;
  // A bracketed host holds colons of its own, so the port is looked for only after the closing
  // bracket: "[::1]:8080" gives the host "[::1]" and the port "8080". Empty brackets are refused
  // because the closing one then sits at index 1.
  if (!hostPort.empty() && hostPort[0] == u'[') {
    const size_t close = hostPort.find(u']');
    if (close == std::u16string_view::npos || close < 2) return false;
    host = hostPort.substr(0, close + 1);
    if (!ValidComponent(host.substr(1, host.size() - 2), u":")) return false;
    const std::u16string_view after = hostPort.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != u':') return false;
      hasPort = true;
      port = after.substr(1);
    }
  } else {
    const size_t colon = hostPort.find(u':');
    // Without a colon the position is npos and substr takes the whole text as host.
    host = hostPort.substr(0, colon);
    if (colon != std::u16string_view::npos) {
      hasPort = true;
      port = hostPort.substr(colon + 1);
    }
    if (!ValidComponent(host, u"")) return false;
  }
  // An empty port passes, so "host:" is accepted and keeps its colon in AHostName.
  for (char16_t c : port)
    if (!IsDigit(c)) return false;
  // Only an empty authority ("file:///...") may go without a host.
  if (host.empty() && !authority.empty()) return false;

  // Outputs are filled only from here on, after the last check, which is what keeps them empty on
  // every false return.
  const size_t query = tail.find_first_of(u"?#");
  AScheme.assign(url.substr(0, sep));
  AHostName.assign(host);
  if (hasPort) AHostName += u":" + std::u16string(port);
  if (at != std::u16string_view::npos) {
    // The first colon splits name from password, so further colons stay in the password.
    const size_t colon = userInfo.find(u':');
    AUserName.assign(userInfo.substr(0, colon));
    if (colon != std::u16string_view::npos) APassword.assign(userInfo.substr(colon + 1));
  }
  AUrlPath.assign(tail.substr(0, query));
  // The separator is kept: the tail "/a?b#c" gives the path "/a" and the extra info "?b#c".
  if (query != std::u16string_view::npos) AExtraInfo.assign(tail.substr(query));
  return true;
}

std::u16string QELLinuxPathToUrl(const std::u16string& APath)
{
  static const char kHex[] = "0123456789ABCDEF";
  const std::string bytes = U8(ExpandFileName(APath));
  std::string out = "file://";
  for (unsigned char c : bytes) {
    // Works on UTF-8 bytes, so bytes of 0x80 and above are escaped one by one. The slash is kept
    // as the path separator. A space (0x20) takes digits 2 and 0 and becomes "%20"; "é" becomes
    // "%C3%A9".
    if (IsUnreserved(c) || c == '/') {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return U16(out);
}

bool QELLinuxURLMayOpen(const std::u16string& AURL)
{
  // Unlike the check in QELLinuxDecodeURL, this one lets a space through.
  for (char16_t c : AURL)
    if (c < 0x20 || c == 0x7F) return false;
  const size_t colon = AURL.find(u':');
  if (colon == std::u16string::npos) return false;
  const std::u16string scheme = LowerCase(std::u16string_view(AURL).substr(0, colon));
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

bool QELLinuxOpenURL(const std::u16string& AURL)
{
  const TQELLinuxSettings& s = QELLinuxSettings();
  // Comes before the scheme check, so a host's hook also receives URLs the default opener refuses.
  if (s.OpenURLHook) {
    s.OpenURLHook(AURL);
    return true;
  }
  if (!QELLinuxURLMayOpen(AURL)) return false;
  const std::vector<std::string> argv = {"xdg-open", U8(AURL)};
  if (s.SpawnHook) return s.SpawnHook(argv);
  // Collecting before each start keeps ended openers from piling up in the list.
  QELLinuxReapChildren();
  return SpawnOpener(argv);
}

int QELLinuxReapChildren()
{
  std::vector<pid_t>& children = State().Children;
  for (size_t i = 0; i < children.size();) {
    int status = 0;
    const pid_t r = waitpid(children[i], &status, WNOHANG);
    // Zero means the child has not ended, and an interrupted call says nothing about it, so both
    // keep the entry for the next round.
    if (r == 0 || (r < 0 && errno == EINTR)) {
      ++i;  // still running
    } else {
      // The index stays put, because erasing moves the next entry into this position.
      children.erase(children.begin() + std::ptrdiff_t(i));  // collected, or not ours any more
    }
  }
  return int(children.size());
}

// ---- paper ---------------------------------------------------------------------------------------

bool QELLinuxPaperSizeByName(std::u16string_view AName, double& AWidthMM, double& AHeightMM)
{
  // The outputs are written only on a match, so a failed lookup leaves the caller's values as they
  // were.
  const std::u16string name = LowerCase(Trim(AName));
  for (const TPaperName& p : kPapers) {
    if (name == p.Name) {
      AWidthMM = p.Width;
      AHeightMM = p.Height;
      return true;
    }
  }
  return false;
}

void QELLinuxSystemPaperSize(const std::u16string& APaperEnv, const std::u16string& APaperFile, double& AWidthMM,
                             double& AHeightMM)
{
  // An unknown name falls through to the next source just as an empty one does.
  if (!APaperEnv.empty() && QELLinuxPaperSizeByName(APaperEnv, AWidthMM, AHeightMM)) return;
  if (!APaperFile.empty() && PaperFromFile(APaperFile, AWidthMM, AHeightMM)) return;
  AWidthMM = 210;
  AHeightMM = 297;
}

void QELLinuxRegisterClass(const std::u16string& AClassName, std::function<std::unique_ptr<TObject>()> ACreate)
{
  // The factory tests these names before the registered ones, so an entry for them would never be
  // reached.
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
  // The hook returns nothing, so whether the URL was handed on is dropped here.
  QELOpenURL = [](const std::u16string& AURL) { QELLinuxOpenURL(AURL); };
  QELPathToUrl = QELLinuxPathToUrl;
  QELDecodeURL = QELLinuxDecodeURL;
  // Settings are read at each call, so a changed resolution shows without installing again.
  QELScreenPPIX = [] { return int32_t(QELLinuxSettings().ScreenPPIX); };
  QELScreenPPIY = [] { return int32_t(QELLinuxSettings().ScreenPPIY); };
  QELPrinterPaperSize = LinuxPrinterPaperSize;
  // Existing objects are kept, so a second install leaves the clipboard and printer pointers
  // already handed out valid.
  if (!state.Clipboard) state.Clipboard = std::make_unique<TQELClipboardLinux>();
  if (!state.Printer) {
    state.Printer = std::make_unique<TQELPrinterLinux>();
    state.Printer->SetSEPPageSize(SEPPageSize);
  }
  G_QELClipboard = state.Clipboard.get();
  G_QELPrinter = state.Printer.get();
}

void QELRemoveLinuxBackend()
{
  TBackendState& state = State();
  // The hooks and global pointers are cleared first, so none of them still refers to the clipboard
  // or printer when these are destroyed below.
  G_QELClassFactory = nullptr;
  QELGetAvailableFonts = nullptr;
  QELOpenURL = nullptr;
  QELPathToUrl = nullptr;
  QELDecodeURL = nullptr;
  QELScreenPPIX = nullptr;
  QELScreenPPIY = nullptr;
  QELPrinterPaperSize = nullptr;
  G_QELClipboard = nullptr;
  G_QELPrinter = nullptr;
  state.Clipboard.reset();
  state.Printer.reset();
  // Openers still running stay in the list, which a later call can work through.
  QELLinuxReapChildren();
}
