// Replays inputs through a fuzz target without libFuzzer, so the targets
// build with any compiler (the normal sanitizer build) and their seed
// corpus and past crash inputs run as ordinary tests.
//
// Usage: <program> FILE_OR_FOLDER...
// A folder contributes its regular files (not recursively, names starting
// with "." left out), in name order.
// Each input is announced before it runs, so a crash names its input. Exit
// code 0 when every input ran, 1 when an argument could not be read or
// there was no input at all; a finding stops the process (abort,
// sanitizer).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

bool ReadAll(const std::filesystem::path& APath, std::string& AOut) {
  std::ifstream f(APath, std::ios::binary);
  if (!f) return false;
  AOut.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argc > 0 ? argv[0] : "replay");
    return 1;
  }
  std::vector<fs::path> inputs;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg(argv[i]);
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(arg, ec))
        if (entry.is_regular_file() && entry.path().filename().string().rfind('.', 0) != 0)
          files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else if (fs::is_regular_file(arg, ec)) {
      inputs.push_back(arg);
    } else {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      ok = false;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "no input found\n");
    return 1;
  }
  size_t ran = 0;
  for (const fs::path& p : inputs) {
    std::string bytes;
    if (!ReadAll(p, bytes)) {
      std::fprintf(stderr, "cannot read %s\n", p.c_str());
      ok = false;
      continue;
    }
    std::fprintf(stderr, "Running: %s (%zu bytes)\n", p.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++ran;
  }
  std::fprintf(stderr, "Replayed %zu input(s)\n", ran);
  return ok ? 0 : 1;
}
