// Fuzz target of the package reader (QEL/docx and Platform/Zip): the bytes
// are opened as a DOCX package; every part the layout knows is read, the
// list queries run, headers and footers are read by id, the parts nobody
// read are copied, and every entry of the archive is read whole through
// the platform archive.
//
// Contract: whatever the bytes, opening, reading and freeing never do
// anything worse than throwing QELException: no crash, no hang, no
// unbounded allocation, no leak, no sanitizer report. The ZIP and package
// limits are lowered here so that a bomb is stopped quickly; they are still
// the limits in force, so a finding that needs larger values than these is
// a finding all the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELReadWriteOPC5.h"

namespace {

void FuzzLimits()
{
  static const bool set = [] {
    TQELLimitSettings& s = QELLimitSettings();
    s.Set(TQELLimit::ZipEntryBytes, 16 << 20);
    s.Set(TQELLimit::ZipTotalBytes, 64 << 20);
    s.Set(TQELLimit::ZipEntryCount, 4096);
    s.Set(TQELLimit::PackageItems, 20000);
    return true;
  }();
  (void)set;
}

void Drain(std::unique_ptr<TStream> AStream)
{
  if (!AStream) return;
  char buf[65536];
  while (AStream->Read(buf, sizeof buf) > 0) {
  }
}

// Each step on its own: a QELException of one part does not stop the
// others.
template <typename F>
void Step(F&& AStep)
{
  try {
    AStep();
  } catch (const QELException&) {
  }
}

void ReadPackage(const uint8_t* Data, size_t Size)
{
  TReadOnlyMemoryStream in(Data, int64_t(Size));
  TOPC_DOCX docx;
  try {
    docx.OpenRead(in, true);
  } catch (const QELException&) {
    return;
  }
  using TRead = std::unique_ptr<TStream> (TOPC_DOCX::*)();
  for (TRead read : {&TOPC_DOCX::ReadDocument, &TOPC_DOCX::ReadStyles, &TOPC_DOCX::ReadNumbering,
                     &TOPC_DOCX::ReadSettings, &TOPC_DOCX::ReadTheme, &TOPC_DOCX::ReadFootnotes,
                     &TOPC_DOCX::ReadEndnotes, &TOPC_DOCX::ReadComments, &TOPC_DOCX::ReadDocPropsCore,
                     &TOPC_DOCX::ReadDocPropsApp})
    Step([&] { Drain((docx.*read)()); });
  Step([&] {
    if (docx.ReadDocImages())
      for (int32_t i = 0; i < docx.FResultList->Count(); ++i)
        Step([&] { Drain(docx.ItemReadStream(docx.FResultList->GetItems(i))); });
  });
  Step([&] { docx.ReadNumberingImages(); });
  Step([&] { docx.ReadHeaderFooterImages(); });
  std::vector<std::u16string> ids;
  Step([&] {
    if (docx.FindHeaders())
      for (int32_t i = 0; i < docx.FResultList->Count(); ++i) ids.push_back(docx.FResultList->GetItems(i)->GetId());
    if (docx.FindFooters())
      for (int32_t i = 0; i < docx.FResultList->Count(); ++i) ids.push_back(docx.FResultList->GetItems(i)->GetId());
  });
  for (const std::u16string& id : ids) {
    Step([&] { Drain(docx.ReadHeader(id)); });
    Step([&] { Drain(docx.ReadFooter(id)); });
  }
  Step([&] {
    TStringList links;
    docx.ReadHyperlinks(links);
  });
  Step([&] {
    TOPCItemList unchecked;
    docx.SaveUnchecked(unchecked);
  });
  docx.Close();
}

void ReadEntries(const uint8_t* Data, size_t Size)
{
  TReadOnlyMemoryStream in(Data, int64_t(Size));
  TZipFile zip;
  try {
    zip.Open(in, zmRead);
  } catch (const QELException&) {
    return;
  }
  for (int32_t i = 0; i < zip.FileCount(); ++i) {
    Step([&] { Drain(zip.Read(i)); });
    Step([&] { zip.IndexOf(zip.FileName(i)); });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
  FuzzLimits();
  ReadPackage(Data, Size);
  ReadEntries(Data, Size);
  return 0;
}
