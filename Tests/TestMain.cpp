// Test entry point: installs the headless back end once for the whole run,
// so every test sees the process-wide hooks as an application would.
#include <gtest/gtest.h>

#include "TestSupport.h"

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  qeltest::InstallBackendForTests();
  const int rc = RUN_ALL_TESTS();
  qeltest::RemoveBackendForTests();
  return rc;
}
