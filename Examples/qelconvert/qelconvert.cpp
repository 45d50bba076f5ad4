// qelconvert INPUT OUTPUT
//
// Converts a document by loading it by the extension of INPUT and saving it
// by the extension of OUTPUT, through the library's own classes, the way a
// host application would. Formats grow with the library; today:
//   read:  .txt (UTF-8 or UTF-16 with a byte-order mark, else Windows-1252),
//          .rtf
//   write: .txt (UTF-8 with a byte-order mark, CR LF line ends)
// Exit status: 0 done, 1 the conversion failed, 2 bad usage or a format this
// build cannot handle.
#include <cstdio>
#include <exception>
#include <string>

#include "Platform/Files.h"
#include "QEL/windows/QELPlatform_Linux.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELImportText.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/formats/QELReadRTF.h"

namespace {

const char* const kReadable = ".txt, .rtf";
const char* const kWritable = ".txt";

// The extension of APath in lower case, with its dot ("" when none).
std::string LowerExt(const std::string& APath)
{
  const size_t slash = APath.find_last_of('/');
  const size_t dot = APath.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = APath.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

int Unsupported(const char* AWhat, const std::string& APath, const std::string& AExt, const char* AKnown)
{
  std::fprintf(stderr, "qelconvert: cannot %s \"%s\": %s is not a supported format yet (supported: %s)\n", AWhat,
               APath.c_str(), AExt.empty() ? "a file without extension" : ("\"" + AExt + "\"").c_str(), AKnown);
  return 2;
}

void Load(TQELLogDocEditor& ADoc, const std::string& APath)
{
  if (LowerExt(APath) == ".rtf") {
    TQELReadRTF reader(&ADoc);
    reader.LoadFromFile(U16(APath));
    return;
  }
  TQELImportText importer(&ADoc);
  importer.LoadFromFile(U16(APath));
}

void Save(TQELLogDocEditor& ADoc, const std::string& APath)
{
  std::string bytes = "\xEF\xBB\xBF" + U8(ADoc.GetFileText());
  WriteFileAtomic(U16(APath), bytes);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: qelconvert INPUT OUTPUT\n  reads: %s\n  writes: %s\n", kReadable, kWritable);
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  const std::string inExt = LowerExt(input);
  const std::string outExt = LowerExt(output);
  if (inExt != ".txt" && inExt != ".rtf") return Unsupported("read", input, inExt, kReadable);
  if (outExt != ".txt") return Unsupported("write", output, outExt, kWritable);

  try {
    QELInstallLinuxBackend();
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    Load(doc, input);
    Save(doc, output);
  } catch (const QELException& e) {
    std::fprintf(stderr, "qelconvert: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qelconvert: %s\n", e.what());
    return 1;
  }
  return 0;
}
