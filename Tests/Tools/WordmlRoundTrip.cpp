// Reads WordprocessingML parts through the part classes and writes them
// back, twice: the worker of Tools/wordml_roundtrip.py.
//
//   wordml_roundtrip LIST
//
// LIST holds one part per line, fields separated by TABs:
//   kind  input  output1  output2
// kind is document, header, footer, footnotes, endnotes, comments, styles
// or numbering. output1 receives the writing of the input, output2 the
// writing of output1 read back. For every line one line goes to standard
// output, in order:
//   OK
//   READ<TAB>message       reading the input raised (no output files)
//   REREAD<TAB>message     reading output1 raised (no output2)
// Exit code 0 when the list was processed, 2 on a usage or file error.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/WordmlRoundTripCore.h"

namespace {

bool ReadAll(const std::string& APath, std::string& AOut) {
  std::ifstream f(APath, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  AOut = ss.str();
  return true;
}

bool WriteAll(const std::string& APath, const std::string& AData) {
  std::ofstream f(APath, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(AData.data(), std::streamsize(AData.size()));
  return bool(f);
}

// Keeps a message on one line of the report.
std::string OneLine(std::string S) {
  for (char& c : S)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return S;
}

std::vector<std::string> SplitTabs(const std::string& ALine) {
  std::vector<std::string> r;
  size_t p = 0;
  while (true) {
    const size_t t = ALine.find('\t', p);
    r.push_back(ALine.substr(p, t == std::string::npos ? std::string::npos : t - p));
    if (t == std::string::npos) break;
    p = t + 1;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: wordml_roundtrip LIST\n";
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty()) continue;
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 4 || wordmlrt::PartKindOf(f[0]) == wordmlrt::TPartKind::Unknown) {
      std::cerr << "bad list line: " << line << "\n";
      return 2;
    }
    std::string in;
    if (!ReadAll(f[1], in)) {
      std::cerr << "cannot read " << f[1] << "\n";
      return 2;
    }
    const wordmlrt::TRoundTrip r = wordmlrt::RoundTrip(wordmlrt::PartKindOf(f[0]), in);
    if (!r.ReadError.empty()) {
      std::cout << "READ\t" << OneLine(r.ReadError) << "\n";
      continue;
    }
    if (!WriteAll(f[2], r.Written)) {
      std::cerr << "cannot write " << f[2] << "\n";
      return 2;
    }
    if (!r.ReReadError.empty()) {
      std::cout << "REREAD\t" << OneLine(r.ReReadError) << "\n";
      continue;
    }
    if (!WriteAll(f[3], r.Written2)) {
      std::cerr << "cannot write " << f[3] << "\n";
      return 2;
    }
    std::cout << "OK\n";
  }
  std::cout.flush();
  return 0;
}
