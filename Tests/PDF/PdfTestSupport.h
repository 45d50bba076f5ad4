// Helpers shared by the PDF engine tests: documents on fixed fonts, saving
// to bytes and files, finding objects in uncompressed output.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "PDF/QELPdfEngine.h"
#include "Platform/Streams.h"
#include "TestSupport.h"

namespace qelpdftest {

inline const char* const kLiberationDir = "/usr/share/fonts/truetype/liberation2/";
inline const char* const kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";

// Arial (as Liberation Sans), Times New Roman (as Liberation Serif, with
// its bold italic) and DejaVu Sans from their files: output that does not
// depend on the machine's font configuration.
inline std::shared_ptr<TPdfFontProvider> FixedFonts()
{
  const std::string lib = kLiberationDir, dv = kDejaVuDir;
  return QELPdfFileFontProvider({
      {"Arial", lib + "LiberationSans-Regular.ttf", 0, false, false},
      {"Arial", lib + "LiberationSans-Bold.ttf", 0, true, false},
      {"Times New Roman", lib + "LiberationSerif-Regular.ttf", 0, false, false},
      {"Times New Roman", lib + "LiberationSerif-BoldItalic.ttf", 0, true, true},
      {"DejaVu Sans", dv + "DejaVuSans.ttf", 0, false, false},
  });
}

// Only Arial: nothing to fall back to for characters Liberation Sans lacks.
inline std::shared_ptr<TPdfFontProvider> ArialOnly()
{
  return QELPdfFileFontProvider({{"Arial", std::string(kLiberationDir) + "LiberationSans-Regular.ttf", 0, false, false}});
}

// A document with fixed fonts, fixed identifier and dates and uncompressed
// streams.
inline std::unique_ptr<TPdfDocument> DeterministicDoc(bool APDFA1 = false,
                                                      std::unique_ptr<TPdfEncryption> AEncryption = nullptr,
                                                      std::shared_ptr<TPdfFontProvider> AFonts = nullptr)
{
  auto doc = std::make_unique<TPdfDocument>(false, 0, APDFA1, std::move(AEncryption),
                                            AFonts ? std::move(AFonts) : FixedFonts());
  doc->SetDeterministic(true);
  return doc;
}

inline std::string SaveToString(TPdfDocument& ADoc)
{
  TMemoryStream m;
  ADoc.SaveToStream(m, 0);
  return m.AsString();
}

// The PDF in a fresh temporary file; answers its path.
inline std::string SaveToTempFile(TPdfDocument& ADoc, const std::string& AName)
{
  const std::string path = qeltest::TempDir() + "/" + AName;
  qeltest::WriteFile(path, SaveToString(ADoc));
  return path;
}

// The text of indirect object ANumber ("n 0 obj" .. "endobj") in
// uncompressed output; empty when absent.
inline std::string ObjectText(const std::string& APdf, int32_t ANumber)
{
  const std::string head = "\n" + std::to_string(ANumber) + " 0 obj\n";
  size_t at = APdf.find(head);
  if (at == std::string::npos) return "";
  at += head.size();
  const size_t end = APdf.find("\nendobj\n", at);
  return end == std::string::npos ? "" : APdf.substr(at, end - at);
}

// The data of a stream object's text ("stream\n" .. "\nendstream").
inline std::string StreamData(const std::string& AObjectText)
{
  const size_t at = AObjectText.find("\nstream\n");
  const size_t end = AObjectText.rfind("\nendstream");
  if (at == std::string::npos || end == std::string::npos || end < at + 8) return "";
  return AObjectText.substr(at + 8, end - at - 8);
}

inline size_t CountOf(const std::string& AText, const std::string& APart)
{
  size_t n = 0;
  for (size_t at = AText.find(APart); at != std::string::npos; at = AText.find(APart, at + APart.size())) ++n;
  return n;
}

}  // namespace qelpdftest
