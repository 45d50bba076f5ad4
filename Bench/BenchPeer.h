// Comparisons with a peer program that reproduce on a busy machine: both
// sides run interleaved in rounds, each round gives one ratio, and the
// median and the spread of the ratios are what a benchmark prints (and what
// the README quotes).
//
// The peer is one long-lived process (a Python script) that times its own
// work on request: the benchmark writes a request line to its standard
// input and reads one answer line, the processor seconds per iteration of
// the work asked for. So each round costs the peer no start-up, and both
// sides are timed alike: processor time of their own process
// (CLOCK_PROCESS_CPUTIME_ID here, time.process_time() there), which does not
// count the waits for a processor that wall time counts on a shared machine.
// Within a round the side that goes first alternates, so a load that
// changes during the run weighs on both sides alike; a ratio of one round
// compares two measurements taken a moment apart.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace qelbench {

// Processor time of this process, in seconds.
inline double CpuSeconds()
{
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A peer process answering one line per request line.
class TPeerProcess {
 public:
  TPeerProcess() = default;
  TPeerProcess(const TPeerProcess&) = delete;
  TPeerProcess& operator=(const TPeerProcess&) = delete;
  ~TPeerProcess() { Stop(); }

  // Starts AArgv (argv[0] looked up on PATH) with pipes on its standard
  // input and output; false when it could not be started.
  bool Start(const std::vector<std::string>& AArgv)
  {
    // A peer that dies makes a write fail, not the benchmark end.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe(in) != 0) return false;
    if (pipe(out) != 0) {
      close(in[0]);
      close(in[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : AArgv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawnp(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
      close(in[1]);
      close(out[0]);
      FPid = -1;
      return false;
    }
    FTo = fdopen(in[1], "w");
    FFrom = fdopen(out[0], "r");
    return FTo && FFrom;
  }

  // Sends ARequest as one line and answers the peer's line (without its
  // line end); empty when the peer is gone.
  std::string Ask(const std::string& ARequest)
  {
    if (!FTo || !FFrom) return {};
    std::fprintf(FTo, "%s\n", ARequest.c_str());
    std::fflush(FTo);
    std::string line;
    for (int c; (c = std::fgetc(FFrom)) != EOF && c != '\n';) line += char(c);
    return line;
  }

  // The answer to ARequest as a number of seconds; a negative value when
  // the peer gave none.
  double AskSeconds(const std::string& ARequest)
  {
    const std::string answer = Ask(ARequest);
    char* end = nullptr;
    const double v = std::strtod(answer.c_str(), &end);
    return end && end != answer.c_str() ? v : -1.0;
  }

  void Stop()
  {
    if (FTo) std::fclose(FTo);
    if (FFrom) std::fclose(FFrom);
    FTo = FFrom = nullptr;
    if (FPid > 0) {
      int status = 0;
      waitpid(FPid, &status, 0);
    }
    FPid = -1;
  }

 private:
  pid_t FPid = -1;
  FILE* FTo = nullptr;
  FILE* FFrom = nullptr;
};

// The processor seconds per call of AWork over ACalls calls.
inline double SecondsPerCall(const std::function<void()>& AWork, int ACalls)
{
  const double t0 = CpuSeconds();
  for (int i = 0; i < ACalls; ++i) AWork();
  return (CpuSeconds() - t0) / ACalls;
}

// How many calls of work taking ASeconds each make a batch of at least
// AMinSeconds (at least one).
inline int CallsFor(double ASeconds, double AMinSeconds = 0.1)
{
  if (ASeconds <= 0) return 1000;
  return std::max(1, int(std::ceil(AMinSeconds / ASeconds)));
}

// The load average over the last minute (/proc/loadavg): printed with the
// figures, it says how busy the machine was.
inline double LoadAverage()
{
  double v = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &v) != 1) v = 0;
    std::fclose(f);
  }
  return v;
}

// The median and spread of a set of ratios.
struct TRatioStats {
  size_t Count = 0;
  double Median = 0, Low = 0, High = 0, Q1 = 0, Q3 = 0;
};

inline TRatioStats RatioStats(std::vector<double> AValues)
{
  TRatioStats s;
  AValues.erase(std::remove_if(AValues.begin(), AValues.end(), [](double v) { return !(v > 0) || !std::isfinite(v); }),
                AValues.end());
  s.Count = AValues.size();
  if (AValues.empty()) return s;
  std::sort(AValues.begin(), AValues.end());
  auto at = [&](double AQ) {
    const double pos = AQ * double(AValues.size() - 1);
    const size_t lo = size_t(pos);
    const size_t hi = std::min(lo + 1, AValues.size() - 1);
    return AValues[lo] + (AValues[hi] - AValues[lo]) * (pos - double(lo));
  };
  s.Median = at(0.5);
  s.Q1 = at(0.25);
  s.Q3 = at(0.75);
  s.Low = AValues.front();
  s.High = AValues.back();
  return s;
}

// "0.31 (quartiles 0.30-0.32, all 0.29-0.34, 11 rounds)".
inline std::string FormatRatio(const TRatioStats& AStats)
{
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.2f (quartiles %.2f-%.2f, all %.2f-%.2f, %zu rounds)", AStats.Median, AStats.Q1,
                AStats.Q3, AStats.Low, AStats.High, AStats.Count);
  return buf;
}

// The number of rounds a --rounds=N argument asks for (ADefault without
// one); the argument is taken out of argv.
inline int TakeRounds(int& argc, char** argv, int ADefault)
{
  int rounds = ADefault;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--rounds=", 0) == 0) {
      rounds = std::max(1, std::atoi(argv[i] + 9));
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      --i;
    }
  return rounds;
}

}  // namespace qelbench
