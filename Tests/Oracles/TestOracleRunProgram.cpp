// The oracle helpers that run judges: RunProgram (time limit, large
// outputs, stdin, exit status and signals, missing programs), the
// missing-judge failure and the LibreOffice batch's answer for bad input.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "TestSupport.h"

namespace {

using qeltest::ProgramOptions;
using qeltest::RunProgram;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A time-out kills the whole process group: the shell's background child
// keeps the output pipe open and would otherwise hold the run until it ends.
TEST(OracleRunProgram, TimeoutKillsTheProcessGroup)
{
  const auto start = std::chrono::steady_clock::now();
  const auto r = RunProgram({"sh", "-c", "sleep 30 & echo started; sleep 30"}, milliseconds(500));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(r.Started);
  EXPECT_TRUE(r.TimedOut);
  EXPECT_EQ(r.Signal, SIGKILL);
  EXPECT_EQ(r.ExitCode, -1);
  EXPECT_EQ(r.Out, "started\n");
  EXPECT_FALSE(r.Succeeded());
  EXPECT_LT(took, 5.0);
  EXPECT_NE(r.Describe().find("time limit"), std::string::npos) << r.Describe();
}

// Megabytes on both streams at once, and a big standard input echoed
// back while it is still being written: no deadlock, nothing lost.
TEST(OracleRunProgram, LargeOutputsOnBothStreamsAndStdin)
{
  auto r = RunProgram({"sh", "-c",
                       "head -c 3000000 /dev/zero | tr '\\0' e >&2 & "
                       "head -c 5000000 /dev/zero | tr '\\0' o; wait"},
                      seconds(60));
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out.size(), 5000000u);
  EXPECT_EQ(r.Err.size(), 3000000u);
  EXPECT_EQ(r.Out.find_first_not_of('o'), std::string::npos);
  EXPECT_EQ(r.Err.find_first_not_of('e'), std::string::npos);

  std::string input;
  for (int i = 0; input.size() < 4000000; ++i) input += "line " + std::to_string(i) + "\n";
  r = RunProgram({"cat"}, seconds(60), input);
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, input);
}

TEST(OracleRunProgram, CaptureLimitCutsOutput)
{
  ProgramOptions o;
  o.MaxOutput = 1000;
  const auto r = RunProgram({"sh", "-c", "head -c 100000 /dev/zero"}, o);
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out.size(), 1000u);
  EXPECT_TRUE(r.OutputCut);
}

TEST(OracleRunProgram, ExitStatusSignalStdinEnvironmentFolder)
{
  auto r = RunProgram({"sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_TRUE(r.Started);
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_EQ(r.Out, "out\n");
  EXPECT_EQ(r.Err, "err\n");
  EXPECT_NE(r.Describe().find("exited with status 3"), std::string::npos) << r.Describe();

  r = RunProgram({"sh", "-c", "kill -TERM $$"});
  EXPECT_EQ(r.Signal, SIGTERM);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_FALSE(r.Succeeded());

  // Without Stdin the program reads an empty /dev/null, never the test's input.
  r = RunProgram({"cat"}, seconds(10));
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "");

  // A program that stops reading early does not break the writer.
  r = RunProgram({"head", "-c", "5"}, seconds(10), std::string(1 << 20, 'x'));
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "xxxxx");

  const std::string dir = qeltest::TempDir();
  ProgramOptions o;
  o.Env = {"QEL_ORACLE_PROBE=it's set", "HOME=" + dir};
  o.WorkDir = dir;
  r = RunProgram({"sh", "-c", "printf '%s|%s|' \"$QEL_ORACLE_PROBE\" \"$HOME\"; pwd"}, o);
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "it's set|" + dir + "|" + dir + "\n");
}

TEST(OracleRunProgram, MissingProgramIsReportedNotRun)
{
  auto r = RunProgram({"qel-no-such-program-here", "--version"});
  EXPECT_FALSE(r.Started);
  EXPECT_FALSE(r.Succeeded());
  EXPECT_NE(r.StartError.find("qel-no-such-program-here"), std::string::npos) << r.StartError;
  EXPECT_NE(r.Describe().find("did not start"), std::string::npos);
  r = RunProgram({});
  EXPECT_FALSE(r.Started);

  EXPECT_EQ(qeltest::FindProgram("qel-no-such-program-here"), "");
  EXPECT_NE(qeltest::FindProgram("sh"), "");
  EXPECT_EQ(qeltest::FindProgram("/bin/sh"), "/bin/sh");
}

// A missing judge is a failure that names the Debian package, never a skip.
TEST(OracleRequire, MissingJudgeFailsNamingThePackage)
{
  EXPECT_TRUE(qeltest::RequireProgram("sh", "dash"));
  const auto missing = qeltest::RequireProgram("qel-no-such-judge", "qel-judge-package");
  EXPECT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("qel-no-such-judge is missing"), std::string::npos);
  EXPECT_NE(std::string(missing.message()).find("Debian package qel-judge-package"), std::string::npos);

  const auto file = qeltest::RequireFile("/nonexistent/qel.dic", "qel-dict-package");
  EXPECT_FALSE(file);
  EXPECT_NE(std::string(file.message()).find("qel-dict-package"), std::string::npos);

  const auto module = qeltest::RequirePythonModule("qel_no_such_module", "python3-qel-nothing");
  EXPECT_FALSE(module);
  EXPECT_NE(std::string(module.message()).find("python3-qel-nothing"), std::string::npos);
}

// lo_convert.py answers for a file it cannot read without starting
// LibreOffice; the answer keeps the input's place.
TEST(OracleLibreOfficeConvert, UnreadableFileIsAnError)
{
  const std::string missing = qeltest::TempDir() + "/missing.docx";
  const auto results = qeltest::LibreOfficeConvert({missing}, "pdf");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Input, missing);
  EXPECT_FALSE(results[0].Ok());
  EXPECT_NE(results[0].Error, "");
  EXPECT_TRUE(qeltest::LibreOfficeConvert({}, "pdf").empty());
}

}  // namespace
