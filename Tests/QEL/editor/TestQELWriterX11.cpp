// The word-processor control in a real window: under a virtual X server
// the X11 host shows a form holding a writer with a corpus document, a
// screenshot of the screen is taken with ImageMagick and tesseract must
// read the words of the document's first paragraph in it.
//
// The test program starts itself again in a virtual X server; the inner run
// (QEL_X11_INNER set) talks to that server and writes what tesseract read
// to the file the outer run names, so the outer run can tell that the
// inner one really ran (and did not merely pass with no test selected).
#include "QEL/editor/QELWriterVcl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/X11/X11Host.h"
#include "QEL/windows/QELVCL.h"
#include "TestSupport.h"

namespace {

std::string WriterX11SelfPath()
{
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Lower-case letters and digits; every other character becomes one space.
std::string WriterX11Words(const std::string& AText)
{
  std::string r;
  for (unsigned char c : AText) {
    if (std::isalnum(c))
      r += char(std::tolower(c));
    else if (r.empty() || r.back() != ' ')
      r += ' ';
  }
  return " " + r + " ";
}

// The words of AText (see WriterX11Words), in order.
std::vector<std::string> WriterX11WordList(const std::string& AText)
{
  std::vector<std::string> r;
  std::string cur;
  for (const char c : WriterX11Words(AText)) {
    if (c != ' ') {
      cur += c;
    } else if (!cur.empty()) {
      r.push_back(cur);
      cur.clear();
    }
  }
  return r;
}

// The first paragraph of the document, as the file holds it.
const char* const kWriterX11FirstParagraph = "Video provides a powerful way to help you prove your point.";

}  // namespace

TEST(WriterX11, HostShowsTheWriterWithADocumentThatTesseractReads)
{
  if (!std::getenv("QEL_X11_INNER")) {
    for (const char* tool : {"Xvfb", "xauth", "import", "convert", "tesseract"})
      ASSERT_TRUE(qeltest::HaveProgram(tool))
          << tool << " missing: install the Debian packages xvfb, xauth, imagemagick and tesseract-ocr";
    const std::string result = qeltest::TempDir() + "/ocr.txt";
    int rc = -1;
    // The inner run is one test: CTest's shard variables must not reach it.
    const std::string out = qeltest::RunCommand(
        "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX QEL_X11_INNER=1 QEL_X11_RESULT='" + result +
            "' " + qeltest::VirtualXCommand("1024x768x24") + " '" + WriterX11SelfPath() +
            "' --gtest_filter=WriterX11.* 2>&1",
        &rc);
    EXPECT_EQ(rc, 0) << out;
    const std::string text = qeltest::ReadFile(result);
    EXPECT_FALSE(text.empty()) << "the inner run in the virtual X server left no OCR result\n" << out;
    return;
  }

  const char* resultPath = std::getenv("QEL_X11_RESULT");
  ASSERT_NE(resultPath, nullptr);
  TQELX11Host host;
  host.Install();
  {
    TForm form;
    form.SetName(u"WriterForm");
    form.SetCaption(u"Writer");
    form.SetBounds(0, 0, 1000, 740);
    auto* writer = new TQELWriter(&form);
    writer->SetParent(&form);
    writer->SetAlign(alClient);
    writer->LoadFromFile(qeltest::DataPath16("corpus/docx/oxpt-HC031-Complicated-Document.docx"));
    host.ShowForm(form);
    writer->SetFocus();
    host.Pump(200);
    host.Flush();

    const std::string dir = qeltest::TempDir();
    int rc = -1;
    qeltest::RunCommand("import -window root '" + dir + "/screen.png' 2>&1", &rc);
    ASSERT_EQ(rc, 0);
    // Body text is 11 pt at 96 dpi; tesseract reads it more surely at
    // twice that size.
    qeltest::RunCommand("convert '" + dir + "/screen.png' -resize 200% '" + dir + "/screen2.png' 2>&1", &rc);
    ASSERT_EQ(rc, 0);
    // Tesseract's threads crawl on a busy machine; one thread is quick.
    const std::string text =
        qeltest::RunCommand("OMP_THREAD_LIMIT=1 tesseract '" + dir + "/screen2.png' stdout 2>/dev/null", &rc);
    ASSERT_EQ(rc, 0);
    qeltest::WriteFile(resultPath, text);
    // Every word of the first paragraph, in order, as words of their own.
    const std::string words = WriterX11Words(text);
    size_t at = 0;
    for (const std::string& w : WriterX11WordList(kWriterX11FirstParagraph)) {
      const size_t found = words.find(" " + w + " ", at);
      EXPECT_NE(found, std::string::npos) << "\"" << w << "\" not read (in order) in:\n" << text;
      if (found != std::string::npos) at = found + w.size() + 1;
    }
    host.HideForm(form);
  }
  QELLinuxProcessMessages();
}
