/*
 * Gives the tests their back end, file access, shell commands and temporary folders. The folders
 * TempDir makes are recorded in one process-wide list, which RemoveBackendForTests empties from
 * disk, so they last until that call and not just for one test. RunCommand is the base for
 * HaveProgram, which looks only at the exit code.
 */
#include "TestSupport.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "QEL/windows/QELPlatform_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"

namespace qeltest {

namespace {
std::vector<std::string>& TempDirs()
{
  static std::vector<std::string> dirs;
  return dirs;
}
}  // namespace

void InstallBackendForTests()
{
  QELInstallLinuxBackend();
}

void RemoveBackendForTests()
{
  QELRemoveLinuxBackend();
  for (const auto& d : TempDirs()) {
    // With an error code remove_all does not throw on a failed delete, so the loop goes on to the
    // remaining folders.
    std::error_code ec;
    std::filesystem::remove_all(d, ec);
  }
}

std::string DataPath(const std::string& ARelative)
{
  // The environment variable, when set, wins over the path compiled in.
  const char* env = std::getenv("QEL_TEST_DATA_DIR");
  std::string base = env ? env : QEL_TEST_DATA_DIR;
  return base + "/" + ARelative;
}

std::string TempDir()
{
  std::string tmpl = (std::filesystem::temp_directory_path() / "qeltest-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
  // copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  TempDirs().emplace_back(buf.data());
  return TempDirs().back();
}

std::string RunCommand(const std::string& ACommand, int* AExitCode)
{
  std::string out;
  FILE* p = popen(ACommand.c_str(), "r");
  if (!p) {
    if (AExitCode) *AExitCode = -1;
    return out;
  }
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int st = pclose(p);
  // The raw wait status is decoded here: a shell that exits with 3 gives 3, one ended by a signal
  // gives -1, the same as a failed popen.
  if (AExitCode) *AExitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

bool HaveProgram(const std::string& AName)
{
  int rc = 0;
  RunCommand("command -v " + AName + " >/dev/null 2>&1", &rc);
  return rc == 0;
}

std::string VirtualXCommand(const std::string& AScreen)
{
  return "sh '" + std::string(QEL_SOURCE_DIR) + "/Tools/in-xvfb.sh' '" + AScreen + "'";
}

std::string ReadFile(const std::string& APath)
{
  std::ifstream f(APath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& APath, const std::string& AData)
{
  std::ofstream f(APath, std::ios::binary | std::ios::trunc);
  f << AData;
  if (!f) throw std::runtime_error("cannot write " + APath);
}

std::u16string DataPath16(const std::string& ARelative)
{
  return U16(DataPath(ARelative));
}

std::vector<std::u16string> StringsOf(const TStringList& AList)
{
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < AList.Count(); ++i) out.push_back(AList[i]);
  return out;
}

}  // namespace qeltest
