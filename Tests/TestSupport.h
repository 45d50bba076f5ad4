// Shared helpers of the test programs.
#pragma once

#include <string>

namespace qeltest {

// Installs / removes the headless Linux back end (class factory, printer,
// clipboard, fonts, URL services, resolution, paper size).
void InstallBackendForTests();
void RemoveBackendForTests();

// Absolute path of a file under Tests/data.
std::string DataPath(const std::string& ARelative);

// A fresh, empty temporary folder for one test; removed at exit.
std::string TempDir();

// Runs a shell command line (tests only: fixed command texts) and returns
// its standard output; the exit code goes to *AExitCode when given.
std::string RunCommand(const std::string& ACommand, int* AExitCode = nullptr);

// True when an outside program is on PATH.
bool HaveProgram(const std::string& AName);

// The whole content of a file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& APath);

}  // namespace qeltest
