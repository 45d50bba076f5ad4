// Shared helpers of the test programs.
#pragma once

#include <string>
#include <vector>

class TStringList;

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

// The start of a shell command line that runs what follows it in a
// virtual X server of its own with a screen of AScreen ("640x480x24"):
// Tools/in-xvfb.sh, which never races other servers for a display.
std::string VirtualXCommand(const std::string& AScreen);

// The whole content of a file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& APath);

// Writes AData to APath as bytes, replacing the file.
void WriteFile(const std::string& APath, const std::string& AData);

// Absolute path of a file under Tests/data, as the library's string type.
std::u16string DataPath16(const std::string& ARelative);

// The strings of a string list, in order.
std::vector<std::u16string> StringsOf(const TStringList& AList);

}  // namespace qeltest
