// Small pieces shared by the benchmarks that run an outside program on the
// same files: running a program without a shell with its wall time, processor
// time and peak resident memory, and a scratch folder below /tmp removed at the end.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "QEL/windows/QELPlatform_Linux.h"

extern char** environ;

namespace qelbench {

// What one run of a program cost.
struct TRunCost {
  int Status = -1;        // exit status; -1 when it did not start or was killed
  double Seconds = 0;     // wall time from start to reaped
  int64_t PeakBytes = 0;  // highest resident set of the program or any child it waited for
  double CpuSeconds = 0;  // processor time (user and system) of the program and the children it waited for
};

// The measuring end of RunMeasured, for a benchmark's main to call first:
// `BENCH --measure COSTFILE OUTPUT PROGRAM ARGS...` runs PROGRAM with its
// standard output in OUTPUT and writes "status seconds peakKiB" to COSTFILE.
// It is a program of its own because the kernel keeps the resident size a
// process had before exec in the figure of the program it becomes: started
// straight from a large benchmark process, every program would seem at least
// as large. This small process forks the program from itself instead.
inline int MeasureMain(int argc, char** argv)
{
  if (argc < 5) return 2;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    const int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) dup2(out, 1);
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // The child's usage includes that of the children it reaped itself (a
  // launcher and its real program).
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  FILE* cost = std::fopen(argv[2], "w");
  if (!cost) return 2;
  const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::fprintf(cost, "%d %.6f %ld %.6f\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds,
               long(usage.ru_maxrss), cpu);
  return std::fclose(cost) == 0 ? 0 : 2;
}

// Runs AArgv (argv[0] looked up on PATH) through this program's --measure
// (see MeasureMain) and waits for it; its standard output goes to AOutput.
// ACostFile is a scratch file for the figures.
inline TRunCost RunMeasured(const std::vector<std::string>& AArgv, const std::string& ACostFile,
                            const std::string& AOutput = "/dev/null")
{
  TRunCost cost;
  std::vector<std::string> all = {"/proc/self/exe", "--measure", ACostFile, AOutput};
  all.insert(all.end(), AArgv.begin(), AArgv.end());
  std::vector<char*> argv;
  for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return cost;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return cost;
  FILE* file = std::fopen(ACostFile.c_str(), "r");
  if (!file) return cost;
  int runStatus = -1;
  double seconds = 0;
  long peakKiB = 0;
  double cpu = 0;
  if (std::fscanf(file, "%d %lf %ld %lf", &runStatus, &seconds, &peakKiB, &cpu) == 4) {
    cost.Status = runStatus;
    cost.Seconds = seconds;
    cost.PeakBytes = int64_t(peakKiB) * 1024;
    cost.CpuSeconds = cpu;
  }
  std::fclose(file);
  return cost;
}

// Takes the "--NAME=VALUE" arguments whose "--NAME=" is a key of AOptions
// out of argv, storing VALUE; the rest stay for google-benchmark.
inline void TakeOptions(int& argc, char** argv, const std::map<std::string, std::string*>& AOptions)
{
  for (int i = 1; i < argc; ++i)
    for (const auto& [prefix, value] : AOptions)
      if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
        *value = argv[i] + prefix.size();
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
        --i;
        break;
      }
}

// One piece of work as the whole of a program run (for the peak memory of
// a separate program): with the platform backend, an exception reported
// under AName and turned into exit status 1.
template <class TWork>
int RunAsProgram(const char* AName, TWork AWork)
{
  QELInstallLinuxBackend();
  int rc = 0;
  try {
    AWork();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", AName, e.what());
    rc = 1;
  }
  QELRemoveLinuxBackend();
  return rc;
}

// A fresh folder below /tmp named after the benchmark, removed with the
// object.
class TScratchDir {
 public:
  explicit TScratchDir(const std::string& AName)
  {
    std::string pattern = "/tmp/" + AName + ".XXXXXX";
    if (mkdtemp(pattern.data())) FPath = pattern;
  }
  ~TScratchDir()
  {
    std::error_code ignored;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ignored);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  bool Ok() const { return !FPath.empty(); }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

}  // namespace qelbench
