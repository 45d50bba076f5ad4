// The X11 host's tests run under a virtual X server: the test program
// starts itself again in an X server of its own (Tools/in-xvfb.sh) for the
// tests of one suite, and that inner run (QEL_X11_INNER set) talks to the
// server.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "TestSupport.h"

namespace qelx11test {

// True in the inner run. In the outer one: checks that the tools are
// there (a missing one fails naming APackages), runs the tests of ASuite
// in a virtual X server with a screen of AScreen ("640x480x24"), expects
// its one test to pass, and answers False (the caller returns).
inline bool InsideVirtualServer(const std::string& ASuite, const std::string& AScreen,
                                std::initializer_list<const char*> ATools, const std::string& APackages)
{
  if (std::getenv("QEL_X11_INNER")) return true;
  for (const char* tool : ATools)
    if (!qeltest::HaveProgram(tool)) {
      ADD_FAILURE() << tool << " missing: install the Debian packages " << APackages;
      return false;
    }
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  const std::string self = n > 0 ? std::string(buf, size_t(n)) : std::string();
  int rc = -1;
  const std::string out = qeltest::RunCommand(std::string("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX QEL_X11_INNER=1 ") +
                                                  qeltest::VirtualXCommand(AScreen) + " '" + self +
                                                  "' --gtest_filter=" + ASuite + ".* 2>&1",
                                              &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  return false;
}

}  // namespace qelx11test
