#include "OracleSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace qeltest {

namespace {

using Clock = std::chrono::steady_clock;

class FdCloser {
 public:
  explicit FdCloser(std::initializer_list<int*> AFds) : FFds(AFds) {}
  ~FdCloser()
  {
    for (int* fd : FFds)
      if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
      }
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  std::vector<int*> FFds;
};

void CloseFd(int& AFd)
{
  if (AFd >= 0) ::close(AFd);
  AFd = -1;
}

std::string QuoteArg(const std::string& AArg)
{
  if (!AArg.empty() && AArg.find_first_of(" \t\n'\"\\$`*?[]{}()<>|&;#~") == std::string::npos) return AArg;
  std::string q = "'";
  for (char c : AArg) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

std::string JoinCommand(const std::vector<std::string>& AArgv)
{
  std::string s;
  for (const auto& a : AArgv) {
    if (!s.empty()) s += ' ';
    s += QuoteArg(a);
  }
  return s;
}

// The environment of the child: ours with AExtra's names replaced or added.
// Judges that use OpenMP (tesseract) run on one thread unless the caller or
// the test's environment says otherwise: the suite runs many tests at once,
// and an OpenMP team spinning on a busy machine is many times slower than
// one thread.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& AExtra)
{
  std::vector<std::string> env;
  auto nameOf = [](const std::string& AEntry) { return AEntry.substr(0, AEntry.find('=')); };
  if (!std::getenv("OMP_THREAD_LIMIT") &&
      std::none_of(AExtra.begin(), AExtra.end(), [&](const std::string& x) { return nameOf(x) == "OMP_THREAD_LIMIT"; }))
    env.push_back("OMP_THREAD_LIMIT=1");
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    const std::string name = nameOf(entry);
    const bool replaced = std::any_of(AExtra.begin(), AExtra.end(),
                                      [&](const std::string& x) { return nameOf(x) == name; });
    if (!replaced) env.push_back(std::move(entry));
  }
  env.insert(env.end(), AExtra.begin(), AExtra.end());
  return env;
}

void AppendCapped(std::string& ADest, const char* AData, std::size_t ALen, std::size_t AMax, bool& ACut)
{
  if (ADest.size() >= AMax) {
    ACut = ACut || ALen > 0;
    return;
  }
  const std::size_t room = AMax - ADest.size();
  if (ALen > room) {
    ACut = true;
    ALen = room;
  }
  ADest.append(AData, ALen);
}

// Reads what is there; closes the descriptor at end of file or on error.
void DrainOnce(int& AFd, std::string& ADest, std::size_t AMax, bool& ACut)
{
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(AFd, buf, sizeof buf);
    if (n > 0) {
      AppendCapped(ADest, buf, static_cast<std::size_t>(n), AMax, ACut);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    CloseFd(AFd);  // end of file or a real error
    return;
  }
}

// Writes what the pipe takes now. SIGPIPE is blocked by the caller; a
// reader that went away closes our end.
void FeedOnce(int& AFd, const std::string& AData, std::size_t& APos)
{
  while (APos < AData.size()) {
    const ssize_t n = ::write(AFd, AData.data() + APos, std::min<std::size_t>(AData.size() - APos, 65536));
    if (n > 0) {
      APos += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    CloseFd(AFd);
    return;
  }
  CloseFd(AFd);
}

int MillisUntil(Clock::time_point ADeadline)
{
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

// Blocks SIGPIPE for the calling thread while feeding a child's standard
// input, and swallows one raised by a write to a closed pipe, so the test
// process never dies of it and no process-wide disposition changes.
class SigpipeGuard {
 public:
  SigpipeGuard()
  {
    sigemptyset(&FSet);
    sigaddset(&FSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &FSet, &FOld);
  }
  ~SigpipeGuard()
  {
    const timespec zero{0, 0};
    while (sigtimedwait(&FSet, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t FSet;
  sigset_t FOld;
};

bool IsExecutableFile(const std::string& APath)
{
  struct stat st {};
  return ::stat(APath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(APath.c_str(), X_OK) == 0;
}

std::string Tail(const std::string& AText, std::size_t AMax)
{
  if (AText.size() <= AMax) return AText;
  return "..." + AText.substr(AText.size() - AMax);
}

std::string EnvOr(const char* AName, const char* AFallback)
{
  const char* v = std::getenv(AName);
  return v && *v ? v : AFallback;
}

}  // namespace

// ---------------------------------------------------------------------------
// Running outside programs

bool ProgramResult::Succeeded() const
{
  return Started && !TimedOut && Signal == 0 && ExitCode == 0;
}

std::string ProgramResult::Describe() const
{
  std::ostringstream s;
  s << "`" << Command << "` ";
  if (!Started)
    s << "did not start: " << StartError;
  else if (TimedOut)
    s << "was killed after its time limit (" << Seconds << " s)";
  else if (Signal != 0)
    s << "was ended by signal " << Signal << " (" << strsignal(Signal) << ")";
  else
    s << "exited with status " << ExitCode;
  if (OutputCut) s << "; its output was cut at the capture limit";
  if (!Err.empty()) s << "\nstandard error:\n" << Tail(Err, 3000);
  if (Started && Err.empty() && !Out.empty() && !Succeeded()) s << "\nstandard output:\n" << Tail(Out, 2000);
  return s.str();
}

ProgramResult RunProgram(const std::vector<std::string>& AArgv, std::chrono::milliseconds ATimeout,
                         const std::optional<std::string>& AStdin)
{
  ProgramOptions o;
  o.Timeout = ATimeout;
  o.Stdin = AStdin;
  return RunProgram(AArgv, o);
}

ProgramResult RunProgram(const std::vector<std::string>& AArgv, const ProgramOptions& AOptions)
{
  ProgramResult r;
  r.Command = JoinCommand(AArgv);
  if (AArgv.empty() || AArgv[0].empty()) {
    r.StartError = "no program given";
    return r;
  }
  const auto start = Clock::now();

  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  FdCloser closer({&inPipe[0], &inPipe[1], &outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1]});
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 ||
      (AOptions.Stdin && ::pipe2(inPipe, O_CLOEXEC) != 0)) {
    r.StartError = std::string("cannot make pipes: ") + std::strerror(errno);
    return r;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (AOptions.Stdin)
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  if (!AOptions.WorkDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, AOptions.WorkDir.c_str());

  // Own process group (killed as a whole at the time limit), default
  // signal handling and an empty signal mask whatever the test process set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&attr, &empty);

  std::vector<std::string> env = ChildEnvironment(AOptions.Env);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = AArgv;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  CloseFd(inPipe[0]);
  CloseFd(outPipe[1]);
  CloseFd(errPipe[1]);
  if (rc != 0) {
    r.StartError = "cannot start " + AArgv[0] + ": " + std::strerror(rc);
    return r;
  }
  r.Started = true;

  for (int fd : {inPipe[1], outPipe[0], errPipe[0]})
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  const auto deadline = start + AOptions.Timeout;
  std::size_t fed = 0;
  bool reaped = false;
  int status = 0;
  {
    SigpipeGuard guard;
    if (inPipe[1] >= 0 && AOptions.Stdin->empty()) CloseFd(inPipe[1]);
    while (outPipe[0] >= 0 || errPipe[0] >= 0 || inPipe[1] >= 0) {
      if (Clock::now() >= deadline) {
        r.TimedOut = true;
        break;
      }
      pollfd fds[3];
      nfds_t n = 0;
      int* owners[3];
      for (int* fd : {&outPipe[0], &errPipe[0]})
        if (*fd >= 0) {
          fds[n] = {*fd, POLLIN, 0};
          owners[n++] = fd;
        }
      if (inPipe[1] >= 0) {
        fds[n] = {inPipe[1], POLLOUT, 0};
        owners[n++] = &inPipe[1];
      }
      const int ready = ::poll(fds, n, MillisUntil(deadline));
      if (ready < 0 && errno != EINTR) break;
      for (nfds_t i = 0; ready > 0 && i < n; ++i) {
        if (fds[i].revents == 0) continue;
        if (owners[i] == &outPipe[0])
          DrainOnce(outPipe[0], r.Out, AOptions.MaxOutput, r.OutputCut);
        else if (owners[i] == &errPipe[0])
          DrainOnce(errPipe[0], r.Err, AOptions.MaxOutput, r.OutputCut);
        else if (fds[i].revents & (POLLERR | POLLHUP))
          CloseFd(inPipe[1]);
        else
          FeedOnce(inPipe[1], *AOptions.Stdin, fed);
      }
    }
    CloseFd(inPipe[1]);
  }

  // The pipes are closed; the program may still run (it closed its output
  // early) until the deadline.
  while (!r.TimedOut) {
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      reaped = true;
      break;
    }
    if (w < 0 && errno != EINTR) break;
    if (Clock::now() >= deadline) {
      r.TimedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (r.TimedOut) {
    ::kill(-pid, SIGKILL);
    // Whatever the dead group still had in the pipes, briefly.
    const auto grace = Clock::now() + std::chrono::seconds(2);
    while ((outPipe[0] >= 0 || errPipe[0] >= 0) && Clock::now() < grace) {
      pollfd fds[2];
      nfds_t n = 0;
      if (outPipe[0] >= 0) fds[n++] = {outPipe[0], POLLIN, 0};
      if (errPipe[0] >= 0) fds[n++] = {errPipe[0], POLLIN, 0};
      if (::poll(fds, n, 100) <= 0) continue;
      if (outPipe[0] >= 0) DrainOnce(outPipe[0], r.Out, AOptions.MaxOutput, r.OutputCut);
      if (errPipe[0] >= 0) DrainOnce(errPipe[0], r.Err, AOptions.MaxOutput, r.OutputCut);
    }
  }
  if (!reaped) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFEXITED(status) && !r.TimedOut) r.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.Signal = WTERMSIG(status);
  r.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return r;
}

std::string FindProgram(const std::string& AName)
{
  if (AName.empty()) return "";
  if (AName.find('/') != std::string::npos) return IsExecutableFile(AName) ? AName : "";
  const std::string path = EnvOr("PATH", "/usr/local/bin:/usr/bin:/bin");
  std::size_t pos = 0;
  for (;;) {
    const std::size_t end = path.find(':', pos);
    std::string dir = path.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + AName;
    if (IsExecutableFile(candidate)) return candidate;
    if (end == std::string::npos) return "";
    pos = end + 1;
  }
}

namespace {
std::string InstallHint(const std::string& ADebianPackage)
{
  return "install the Debian package " + ADebianPackage + " (sh Tools/install-deps.sh installs every judge)";
}
}  // namespace

::testing::AssertionResult RequireProgram(const std::string& AName, const std::string& ADebianPackage)
{
  if (!FindProgram(AName).empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << AName << " is missing: " << InstallHint(ADebianPackage);
}

const std::string& DebianPython()
{
  static const std::string python = "/usr/bin/python3";
  return python;
}

::testing::AssertionResult RequirePythonModule(const std::string& AModule, const std::string& ADebianPackage)
{
  if (FindProgram(DebianPython()).empty())
    return ::testing::AssertionFailure() << DebianPython() << " is missing: " << InstallHint("python3");
  const ProgramResult r = RunProgram({DebianPython(), "-c", "import " + AModule}, std::chrono::seconds(60));
  if (r.Succeeded()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the Python module " << AModule << " is missing: "
                                       << InstallHint(ADebianPackage) << "\n"
                                       << r.Describe();
}

::testing::AssertionResult RequireFile(const std::string& APath, const std::string& ADebianPackage)
{
  std::error_code ec;
  if (std::filesystem::is_regular_file(APath, ec)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << APath << " is missing: " << InstallHint(ADebianPackage);
}

std::string OracleCacheDir()
{
  const std::string dir = EnvOr("QEL_ORACLE_CACHE", QEL_ORACLE_CACHE);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// ---------------------------------------------------------------------------
// LibreOffice

const char* const LibreOfficePdfA = "pdf:writer_pdf_Export:{\"SelectPdfVersion\":{\"type\":\"long\",\"value\":\"1\"}}";

std::vector<ConvertedFile> LibreOfficeConvert(const std::vector<std::string>& AFiles, const std::string& ATarget,
                                              const std::string& ALocale)
{
  std::vector<ConvertedFile> results;
  for (const auto& f : AFiles) results.push_back({f, "", ""});
  if (AFiles.empty()) return results;

  const std::string script = EnvOr("QEL_SOURCE_DIR", QEL_SOURCE_DIR) + std::string("/Tools/lo_convert.py");
  std::vector<std::string> argv = {DebianPython(), script, "--to", ATarget, "--cache", OracleCacheDir()};
  if (!ALocale.empty()) {
    argv.push_back("--locale");
    argv.push_back(ALocale);
  }
  argv.insert(argv.end(), AFiles.begin(), AFiles.end());
  // lo_convert.py limits each LibreOffice run itself; this bound only
  // catches a stuck helper (including the wait for another process's batch).
  ProgramOptions o;
  o.Timeout = std::chrono::seconds(600 + 150 * static_cast<long long>(AFiles.size()));
  const ProgramResult r = RunProgram(argv, o);

  // One line per input, in order: "ok\tINPUT\tOUTPUT" or "error\tINPUT\tMESSAGE".
  std::istringstream lines(r.Out);
  std::string line;
  std::size_t i = 0;
  while (i < results.size() && std::getline(lines, line)) {
    const std::size_t t1 = line.find('\t');
    const std::size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) continue;
    const std::string kind = line.substr(0, t1);
    const std::string value = line.substr(t2 + 1);
    if (kind == "ok")
      results[i].Output = value;
    else
      results[i].Error = value.empty() ? "LibreOffice failed" : value;
    ++i;
  }
  for (; i < results.size(); ++i) results[i].Error = "no answer from lo_convert.py: " + r.Describe();
  return results;
}

// ---------------------------------------------------------------------------
// PDFBox

namespace {

const char* const PdfBoxJars[][2] = {
    {"/usr/share/java/pdfbox2.jar", "libpdfbox2-java"},
    {"/usr/share/java/pdfbox2-tools.jar", "libpdfbox2-java"},
    {"/usr/share/java/preflight.jar", "libpdfbox2-java"},
    {"/usr/share/java/xmpbox.jar", "libpdfbox2-java"},
    {"/usr/share/java/fontbox2.jar", "libfontbox2-java"},
    {"/usr/share/java/commons-logging.jar", "libcommons-logging-java"},
    {"/usr/share/java/javax.activation.jar", "libactivation-java"},
    {"/usr/share/java/jaxb-api.jar", "libjaxb-api-java"},
};

// The preflight runner. Debian ships PDFBox's preflight classes but not
// their command-line validator. Compiled with the compiler module that
// Debian's JRE carries (no JDK needed) into the oracle cache once.
const char* const PreflightSource = R"java(
import java.io.File;
import org.apache.pdfbox.preflight.PreflightDocument;
import org.apache.pdfbox.preflight.ValidationResult;
import org.apache.pdfbox.preflight.exception.SyntaxValidationException;
import org.apache.pdfbox.preflight.parser.PreflightParser;

// For each file: "file N", then "valid", or "error CODE: DETAILS" lines,
// or one "failure: MESSAGE" line when the check itself broke down.
public class QelPdfaPreflight {
  static void report(ValidationResult r) {
    if (r.isValid()) { System.out.println("valid"); return; }
    for (ValidationResult.ValidationError e : r.getErrorsList())
      System.out.println("error " + e.getErrorCode() + ": " + String.valueOf(e.getDetails()).replace('\n', ' '));
  }
  public static void main(String[] args) {
    for (int i = 0; i < args.length; ++i) {
      System.out.println("file " + i);
      try {
        PreflightParser parser = new PreflightParser(new File(args[i]));
        try {
          parser.parse();
        } catch (SyntaxValidationException e) {
          report(e.getResult());
          continue;
        }
        try (PreflightDocument doc = parser.getPreflightDocument()) {
          doc.validate();
          report(doc.getResult());
        }
      } catch (Throwable t) {
        System.out.println("failure: " + String.valueOf(t).replace('\n', ' '));
      }
    }
  }
}
)java";

// The folder holding QelPdfaPreflight.class (compiled once per source text
// and shared by parallel test processes), or "" with AError set.
std::string PreflightClassDir(std::string& AError)
{
  const std::size_t hash = std::hash<std::string>{}(std::string(PreflightSource) + PdfBoxClassPath());
  char name[32];
  std::snprintf(name, sizeof name, "%016zx", hash);
  const std::string dir = OracleCacheDir() + "/java/preflight-" + name;
  std::error_code ec;
  if (std::filesystem::is_regular_file(dir + "/QelPdfaPreflight.class", ec)) return dir;

  const std::string work = dir + ".tmp" + std::to_string(::getpid());
  std::filesystem::remove_all(work, ec);
  std::filesystem::create_directories(work + "/classes", ec);
  {
    std::ofstream out(work + "/QelPdfaPreflight.java", std::ios::binary | std::ios::trunc);
    out << PreflightSource;
  }
  std::vector<std::string> argv = JavaCommand();
  argv.insert(argv.end(), {"-m", "jdk.compiler/com.sun.tools.javac.Main", "-nowarn", "-cp", PdfBoxClassPath(), "-d",
                           work + "/classes", work + "/QelPdfaPreflight.java"});
  const ProgramResult r = RunProgram(argv, std::chrono::seconds(180));
  if (!r.Succeeded()) {
    std::filesystem::remove_all(work, ec);
    AError = "cannot compile the preflight runner: " + r.Describe();
    return "";
  }
  // Another process may have finished first: either copy will do.
  std::filesystem::rename(work + "/classes", dir, ec);
  std::filesystem::remove_all(work, ec);
  if (!std::filesystem::is_regular_file(dir + "/QelPdfaPreflight.class", ec)) {
    AError = "the compiled preflight runner went missing from " + dir;
    return "";
  }
  return dir;
}

}  // namespace

std::string PdfBoxClassPath()
{
  std::string cp;
  for (const auto& jar : PdfBoxJars) {
    if (!cp.empty()) cp += ':';
    cp += jar[0];
  }
  return cp;
}

::testing::AssertionResult RequirePdfBox()
{
  if (FindProgram("java").empty())
    return ::testing::AssertionFailure() << "java is missing: " << InstallHint("default-jre-headless");
  for (const auto& jar : PdfBoxJars) {
    auto r = RequireFile(jar[0], jar[1]);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> JavaCommand()
{
  return {"java", "-Xshare:auto", "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-Djava.awt.headless=true",
          "-Dpdfbox.fontcache=" + OracleCacheDir(), "-Dorg.apache.commons.logging.Log=org.apache.commons.logging.impl.NoOpLog"};
}

std::vector<PdfaReport> PdfaPreflight(const std::vector<std::string>& APdfs)
{
  std::vector<PdfaReport> reports(APdfs.size());
  if (APdfs.empty()) return reports;
  std::string error;
  const std::string classes = PreflightClassDir(error);
  if (classes.empty()) {
    for (auto& r : reports) r.Failure = error;
    return reports;
  }
  std::vector<std::string> argv = JavaCommand();
  argv.insert(argv.end(), {"-cp", classes + ":" + PdfBoxClassPath(), "QelPdfaPreflight"});
  argv.insert(argv.end(), APdfs.begin(), APdfs.end());
  const ProgramResult r = RunProgram(argv, std::chrono::seconds(120 + 60 * static_cast<long long>(APdfs.size())));

  std::istringstream lines(r.Out);
  std::string line;
  PdfaReport* current = nullptr;
  std::vector<bool> answered(APdfs.size(), false);
  while (std::getline(lines, line)) {
    if (line.rfind("file ", 0) == 0) {
      const std::size_t index = std::strtoul(line.c_str() + 5, nullptr, 10);
      current = index < reports.size() ? &reports[index] : nullptr;
      if (current) answered[index] = true;
    } else if (!current) {
      continue;
    } else if (line == "valid") {
      current->Valid = true;
    } else if (line.rfind("error ", 0) == 0) {
      current->Errors.push_back(line.substr(6));
    } else if (line.rfind("failure: ", 0) == 0) {
      current->Failure = line.substr(9);
    }
  }
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (!answered[i] || !r.Succeeded())
      reports[i].Failure = "no verdict: " + r.Describe();
    else if (!reports[i].Valid && reports[i].Errors.empty() && reports[i].Failure.empty())
      reports[i].Failure = "invalid without findings";
  }
  return reports;
}

PdfaReport PdfaPreflight(const std::string& APdf)
{
  return PdfaPreflight(std::vector<std::string>{APdf}).front();
}

std::string PdfFontRow::Tag() const
{
  if (Name.size() < 8 || Name[6] != '+') return "";
  for (size_t i = 0; i < 6; ++i)
    if (Name[i] < 'A' || Name[i] > 'Z') return "";
  return Name.substr(0, 6);
}

std::string PdfFontRow::PlainName() const
{
  return Tag().empty() ? Name : Name.substr(7);
}

std::vector<PdfFontRow> PdfFonts(const std::string& APdf)
{
  const ProgramResult r = RunProgram({"pdffonts", APdf});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<std::string> lines;
  std::istringstream in(r.Out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The rule below the heading gives the columns: runs of dashes.
  std::vector<std::pair<size_t, size_t>> columns;
  if (lines.size() >= 2)
    for (size_t at = lines[1].find('-'); at != std::string::npos; at = lines[1].find('-', at)) {
      const size_t end = std::min(lines[1].find(' ', at), lines[1].size());
      columns.emplace_back(at, end);
      at = end;
    }
  if (columns.size() < 6) {
    ADD_FAILURE() << "pdffonts printed no column rule:\n" << r.Out;
    return {};
  }
  auto cell = [&columns](const std::string& ALine, size_t AColumn) {
    // A name longer than its column pushes the rest of its row along.
    size_t shift = 0;
    if (AColumn > 0 && columns[0].second < ALine.size() && ALine[columns[0].second] != ' ')
      shift = std::min(ALine.find(' ', columns[0].second), ALine.size()) - columns[0].second;
    const size_t from = columns[AColumn].first + (AColumn > 0 ? shift : 0);
    const size_t to = AColumn == 0 ? std::max(columns[0].second, std::min(ALine.find(' ', columns[0].second), ALine.size()))
                                   : columns[AColumn].second + shift;
    std::string v = from < ALine.size() ? ALine.substr(from, to - from) : "";
    while (!v.empty() && v.back() == ' ') v.pop_back();
    while (!v.empty() && v.front() == ' ') v.erase(0, 1);
    return v;
  };
  std::vector<PdfFontRow> rows;
  for (size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    PdfFontRow row;
    row.Line = lines[i];
    row.Name = cell(lines[i], 0);
    row.Type = cell(lines[i], 1);
    row.Encoding = cell(lines[i], 2);
    row.Embedded = cell(lines[i], 3) == "yes";
    row.Subset = cell(lines[i], 4) == "yes";
    row.Unicode = cell(lines[i], 5) == "yes";
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---------------------------------------------------------------------------
// Comparing texts

TextNormalization TextNormalization::Exact()
{
  return TextNormalization{};
}

TextNormalization TextNormalization::All()
{
  TextNormalization n;
  n.DropBom = n.Nfc = n.AsciiPunctuation = n.SpecialSpaces = n.CollapseSpaces = n.TrimLines = n.DropEmptyLines =
      true;
  return n;
}

std::string TextNormalization::Describe() const
{
  std::string s;
  auto add = [&](bool AOn, const char* AName) {
    if (!AOn) return;
    if (!s.empty()) s += ", ";
    s += AName;
  };
  add(DropBom, "drop BOM");
  add(Nfc, "NFC");
  add(AsciiPunctuation, "ASCII quotes/dashes");
  add(SpecialSpaces, "FF/NBSP/Unicode spaces to space");
  add(CollapseSpaces, "collapse blanks");
  add(TrimLines, "trim lines");
  add(DropEmptyLines, "drop empty lines");
  add(DropListLabelsFrom == TextSide::Expected, "list labels dropped from the expected text");
  add(DropListLabelsFrom == TextSide::Actual, "list labels dropped from the actual text");
  return s.empty() ? "line ends only" : "line ends, " + s;
}

namespace {

// The ASCII stand-in of a typographic quote, apostrophe or dash; 0 if none.
char AsciiPunctuationOf(UChar32 ACh)
{
  switch (ACh) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B:  // single quotes, apostrophe
      return '\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x201F:  // double quotes
      return '"';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:  // dashes, minus
      return '-';
    default:
      return 0;
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> SplitLines(const std::string& AText)
{
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < AText.size()) {
    const std::size_t nl = AText.find('\n', pos);
    if (nl == std::string::npos) {
      lines.push_back(AText.substr(pos));
      break;
    }
    lines.push_back(AText.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

}  // namespace

std::string NormalizeText(const std::string& AText, const TextNormalization& AOptions)
{
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(AText);
  if (AOptions.DropBom && u.length() > 0 && u.charAt(0) == 0xFEFF) u.remove(0, 1);
  if (AOptions.Nfc) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
      icu::UnicodeString n = nfc->normalize(u, status);
      if (U_SUCCESS(status)) u = n;
    }
  }
  // Character rules; line ends to "\n".
  icu::UnicodeString mapped;
  for (int32_t i = 0; i < u.length();) {
    const UChar32 c = u.char32At(i);
    i += U16_LENGTH(c);
    if (c == '\r') {
      if (i < u.length() && u.charAt(i) == '\n') ++i;
      mapped.append(UChar32('\n'));
      continue;
    }
    if (AOptions.AsciiPunctuation) {
      if (const char a = AsciiPunctuationOf(c)) {
        mapped.append(UChar32(a));
        continue;
      }
    }
    if (AOptions.SpecialSpaces && (c == '\f' || c == '\v' || (c != ' ' && u_charType(c) == U_SPACE_SEPARATOR))) {
      mapped.append(UChar32(' '));
      continue;
    }
    mapped.append(c);
  }
  std::string utf8;
  mapped.toUTF8String(utf8);

  // Line rules.
  std::string out;
  bool first = true;
  for (std::string line : SplitLines(utf8)) {
    if (AOptions.CollapseSpaces) {
      std::string c;
      for (char ch : line) {
        if (IsBlank(ch)) {
          if (!c.empty() && c.back() == ' ') continue;
          ch = ' ';
        }
        c += ch;
      }
      line = std::move(c);
    }
    if (AOptions.TrimLines) {
      std::size_t b = 0, e = line.size();
      while (b < e && IsBlank(line[b])) ++b;
      while (e > b && IsBlank(line[e - 1])) --e;
      line = line.substr(b, e - b);
    }
    if (AOptions.DropEmptyLines && line.empty()) continue;
    if (!first) out += '\n';
    out += line;
    first = false;
  }
  return out;
}

namespace {

// A line as shown in a diff: control characters escaped, trailing blanks
// made visible, very long lines cut.
std::string ShowLine(const std::string& ALine)
{
  std::size_t end = ALine.size();
  while (end > 0 && IsBlank(ALine[end - 1])) --end;
  std::string s;
  for (std::size_t i = 0; i < ALine.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(ALine[i]);
    if (i >= end)
      s += c == '\t' ? "\\t" : "\\s";
    else if (c == '\t')
      s += "\\t";
    else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    } else
      s += static_cast<char>(c);
    if (s.size() > 300) {
      s += "...";
      break;
    }
  }
  return s;
}

enum class EditKind { Same, Removed, Added };
struct Edit {
  EditKind Kind;
  std::size_t A;  // line index in expected (Same/Removed)
  std::size_t B;  // line index in actual (Same/Added)
};

// The edit script turning A into B: common head and tail first, then a
// longest-common-subsequence table for the middle while it stays small;
// a huge middle is shown as removed-then-added.
std::vector<Edit> EditScript(const std::vector<std::string>& A, const std::vector<std::string>& B)
{
  std::size_t head = 0;
  while (head < A.size() && head < B.size() && A[head] == B[head]) ++head;
  std::size_t tail = 0;
  while (tail < A.size() - head && tail < B.size() - head && A[A.size() - 1 - tail] == B[B.size() - 1 - tail]) ++tail;
  const std::size_t n = A.size() - head - tail, m = B.size() - head - tail;

  std::vector<Edit> script;
  for (std::size_t i = 0; i < head; ++i) script.push_back({EditKind::Same, i, i});
  if (n > 0 && m > 0 && n * m <= 4'000'000) {
    // lcs[i][j]: length of the LCS of A[head+i..] and B[head+j..].
    std::vector<uint32_t> lcs((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> uint32_t& { return lcs[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
      for (std::size_t j = m; j-- > 0;)
        at(i, j) = A[head + i] == B[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
      if (i < n && j < m && A[head + i] == B[head + j]) {
        script.push_back({EditKind::Same, head + i++, head + j++});
      } else if (j < m && (i == n || at(i, j + 1) > at(i + 1, j))) {
        script.push_back({EditKind::Added, head + i, head + j++});
      } else {
        script.push_back({EditKind::Removed, head + i++, head + j});
      }
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) script.push_back({EditKind::Removed, head + i, head});
    for (std::size_t j = 0; j < m; ++j) script.push_back({EditKind::Added, head + n, head + j});
  }
  for (std::size_t k = 0; k < tail; ++k) script.push_back({EditKind::Same, head + n + k, head + m + k});
  return script;
}

}  // namespace

std::string LineDiff(const std::string& AExpected, const std::string& AActual, int AContext, std::size_t AMaxLines)
{
  const std::vector<std::string> a = SplitLines(AExpected), b = SplitLines(AActual);
  if (a == b) return "";
  const std::vector<Edit> script = EditScript(a, b);
  const std::size_t context = static_cast<std::size_t>(std::max(AContext, 0));

  // Which entries to show: every change and `context` entries around it.
  std::vector<bool> show(script.size(), false);
  for (std::size_t k = 0; k < script.size(); ++k) {
    if (script[k].Kind == EditKind::Same) continue;
    const std::size_t from = k >= context ? k - context : 0;
    const std::size_t to = std::min(script.size(), k + context + 1);
    for (std::size_t x = from; x < to; ++x) show[x] = true;
  }

  std::vector<std::string> out;
  std::size_t changesLeftOut = 0;
  for (std::size_t k = 0; k < script.size(); ++k) {
    if (!show[k]) continue;
    const Edit& e = script[k];
    if (out.size() >= AMaxLines) {
      if (e.Kind != EditKind::Same) ++changesLeftOut;
      continue;
    }
    if (k == 0 || !show[k - 1])
      out.push_back("@@ expected line " + std::to_string(e.A + 1) + ", actual line " + std::to_string(e.B + 1) + " @@");
    const char* mark = e.Kind == EditKind::Same ? "  " : e.Kind == EditKind::Removed ? "- " : "+ ";
    out.push_back(mark + ShowLine(e.Kind == EditKind::Added ? b[e.B] : a[e.A]));
  }
  std::string s;
  for (const auto& l : out) s += l + "\n";
  if (changesLeftOut > 0) s += "... and " + std::to_string(changesLeftOut) + " more changed lines\n";
  return s;
}

std::string DropListLabels(const std::string& AText, const std::function<bool(const std::string&)>& AKeep)
{
  static const std::regex label(
      "^[ \t]*(([0-9]+|[A-Za-z]{1,5})[.)]|\xE2\x80\xA2|\xE2\x97\xA6|\xE2\x96\xAA|\xC2\xB7|\xEF\x82\xB7|"
      "\xE2\x97\x8F|\xE2\x96\xA0|\xE2\x9C\x93|\xE2\x80\x93|-|o)[ \t]+");
  std::string out;
  for (const std::string& line : SplitLines(AText)) {
    out += AKeep && AKeep(line) ? line : std::regex_replace(line, label, "", std::regex_constants::format_first_only);
    out += '\n';
  }
  return out;
}

::testing::AssertionResult TextsMatch(const std::string& AExpected, const std::string& AActual,
                                      const TextNormalization& AOptions)
{
  // Labels are looked for after the byte-order mark the rules drop. A line
  // of the judge's that the other text has as it is (typed numbers, say)
  // keeps its label.
  auto prepared = [&](const std::string& AText, TextSide ASide, const std::string& AOther) {
    std::string t = AText;
    if (AOptions.DropBom && t.rfind("\xEF\xBB\xBF", 0) == 0) t.erase(0, 3);
    if (AOptions.DropListLabelsFrom != ASide) return t;
    std::set<std::string> other;
    for (const std::string& line : SplitLines(NormalizeText(AOther, AOptions))) other.insert(line);
    return DropListLabels(t, [&](const std::string& ALine) { return other.count(NormalizeText(ALine, AOptions)) > 0; });
  };
  const std::string e = NormalizeText(prepared(AExpected, TextSide::Expected, AActual), AOptions);
  const std::string a = NormalizeText(prepared(AActual, TextSide::Actual, AExpected), AOptions);
  if (e == a) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "texts differ after normalisation (" << AOptions.Describe()
                                       << "); - expected, + actual:\n"
                                       << LineDiff(e + "\n", a + "\n");  // an empty last line shows too
}

}  // namespace qeltest
