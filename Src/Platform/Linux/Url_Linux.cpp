/*
 * Splits URLs into their parts, builds file URLs from paths, decides by scheme which URLs may be
 * opened, and starts an external opener without waiting for it. The URL functions keep no state,
 * and QELLinuxDecodeURL checks the authority with the small character tests before it writes any
 * part. Started processes are kept in one list: QELLinuxStartOpener adds to it, and
 * QELLinuxReapChildren removes those that have ended. The scheme test is a separate call, as the
 * opener runs whatever arguments it is given.
 */
#include "Platform/Linux/Url_Linux.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "Platform/Files.h"
#include "Platform/Strings.h"

extern char** environ;

namespace {

// Opener processes not yet collected.
std::vector<pid_t>& Children()
{
  static std::vector<pid_t> children;
  return children;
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
      // Both digits must lie inside the view: in "a%4", i is 1 and i + 2 equals the size 3, so it
      // is refused, while "%41" passes.
      if (i + 2 >= S.size() || !IsHex(S[i + 1]) || !IsHex(S[i + 2])) return false;
      // Skips the two digits; the loop's own step moves past the last one.
      i += 2;
    } else if (!(IsUnreserved(c) || IsSubDelim(c) || c >= 0x80 || AExtra.find(c) != std::u16string_view::npos)) {
      return false;
    }
  }
  return true;
}

bool ValidScheme(std::u16string_view S)
{
  if (S.empty() || !IsAlpha(S[0])) return false;
  for (char16_t c : S)
    if (!(IsAlpha(c) || IsDigit(c) || c == u'+' || c == u'-' || c == u'.')) return false;
  return true;
}

// Counts the space as well as the control characters, so a URL with a blank must spell it %20 to
// be decoded.
bool HasControlOrBlank(std::u16string_view S)
{
  for (char16_t c : S)
    if (c <= 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

// ---- URLs ------------------------------------------------------------------------------------

bool QELLinuxDecodeURL(const std::u16string& AURL, std::u16string& AScheme, std::u16string& AHostName,
                       std::u16string& AUserName, std::u16string& APassword, std::u16string& AUrlPath,
                       std::u16string& AExtraInfo)
{
  // The outputs are filled only once every check has passed, so a false return leaves them all
  // empty. AURL must not be one of these strings, since clearing it would destroy the input that
  // the views below point into.
  AScheme.clear();
  AHostName.clear();
  AUserName.clear();
  APassword.clear();
  AUrlPath.clear();
  AExtraInfo.clear();
  const std::u16string_view url(AURL);
  if (HasControlOrBlank(url)) return false;
  const size_t sep = url.find(u"://");
  if (sep == std::u16string_view::npos || !ValidScheme(url.substr(0, sep))) return false;

  const std::u16string_view rest = url.substr(sep + 3);
  // Without a delimiter, find_first_of returns npos, the largest size_t, and min turns it into the
  // full length.
  const size_t authEnd = std::min(rest.find_first_of(u"/?#"), rest.size());
  const std::u16string_view authority = rest.substr(0, authEnd);
  const std::u16string_view tail = rest.substr(authEnd);

  std::u16string_view userInfo, hostPort = authority;
  // Splits at the last at sign, so "a@b@host" gives the user part "a@b" and the host "host".
  const size_t at = authority.rfind(u'@');
  if (at != std::u16string_view::npos) {
    userInfo = authority.substr(0, at);
    hostPort = authority.substr(at + 1);
    if (!ValidComponent(userInfo, u":@")) return false;
  }
  std::u16string_view host, port;
  bool hasPort = false;
  if (!hostPort.empty() && hostPort[0] == u'[') {
    const size_t close = hostPort.find(u']');
    // A close index below 2 means the brackets are empty, as in "[]".
    if (close == std::u16string_view::npos || close < 2) return false;
    // The brackets stay part of the host. For "[::1]:80", close is 4, host is "[::1]" and after is
    // ":80".
    host = hostPort.substr(0, close + 1);
    if (!ValidComponent(host.substr(1, host.size() - 2), u":")) return false;
    const std::u16string_view after = hostPort.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != u':') return false;
      hasPort = true;
      port = after.substr(1);
    }
  } else {
    // The first colon ends the host, so any later one lands in the port and fails the digit test.
    // An IPv6 address therefore has to be bracketed.
    const size_t colon = hostPort.find(u':');
    host = hostPort.substr(0, colon);
    if (colon != std::u16string_view::npos) {
      hasPort = true;
      port = hostPort.substr(colon + 1);
    }
    if (!ValidComponent(host, u"")) return false;
  }
  for (char16_t c : port)
    if (!IsDigit(c)) return false;
  // Only an empty authority ("file:///...") may go without a host.
  if (host.empty() && !authority.empty()) return false;

  const size_t query = tail.find_first_of(u"?#");
  AScheme.assign(url.substr(0, sep));
  AHostName.assign(host);
  // hasPort is separate from the port text, so "host:" with an empty port keeps its colon.
  if (hasPort) AHostName += u":" + std::u16string(port);
  if (at != std::u16string_view::npos) {
    const size_t colon = userInfo.find(u':');
    AUserName.assign(userInfo.substr(0, colon));
    if (colon != std::u16string_view::npos) APassword.assign(userInfo.substr(colon + 1));
  }
  AUrlPath.assign(tail.substr(0, query));
  if (query != std::u16string_view::npos) AExtraInfo.assign(tail.substr(query));
  return true;
}

std::u16string QELLinuxPathToUrl(const std::u16string& APath)
{
  // The path is expanded first because a file URL has no current directory to resolve a relative
  // one against. The host is left empty.
  return u"file://" + FileNameToUrlPath(ExpandFileName(APath));
}

bool QELLinuxURLMayOpen(const std::u16string& AURL)
{
  for (char16_t c : AURL)
    if (c < 0x20 || c == 0x7F) return false;
  const size_t colon = AURL.find(u':');
  if (colon == std::u16string::npos) return false;
  const std::u16string scheme = LowerCase(std::u16string_view(AURL).substr(0, colon));
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// ---- opener process ----------------------------------------------------------------

bool QELLinuxStartOpener(const std::vector<std::string>& AArgv)
{
  // Collects openers that have ended since the last call, so they do not pile up as zombies.
  QELLinuxReapChildren();
  if (AArgv.empty()) return false;
  std::vector<char*> argv;
  // posix_spawnp wants non-const pointers but does not modify the text. They point into AArgv,
  // which must stay unchanged until the spawn returns.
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
  // Blocked and ignored signals would otherwise be inherited across exec. The empty mask unblocks
  // them all, and the full default set resets their handling.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
  flags |= POSIX_SPAWN_SETSID;
#endif
  posix_spawnattr_setflags(&attr, flags);
  pid_t pid = 0;
  // Searches PATH when the program name has no slash, and returns the error code directly instead
  // of through errno. Success means a process was started, not that it managed to open anything.
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  Children().push_back(pid);
  return true;
}

// Checks the listed openers without blocking and returns how many are still running. Waiting on
// each pid, rather than on any child, leaves processes started by other code for that code to
// collect.
int QELLinuxReapChildren()
{
  std::vector<pid_t>& children = Children();
  // The index advances only past entries that stay, because erase moves the next one into the
  // current position.
  for (size_t i = 0; i < children.size();) {
    int status = 0;
    const pid_t r = waitpid(children[i], &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) {
      ++i;  // still running
    } else {
      children.erase(children.begin() + std::ptrdiff_t(i));  // collected, or not ours any more
    }
  }
  return int(children.size());
}
