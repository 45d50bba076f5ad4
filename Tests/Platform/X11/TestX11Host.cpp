// The X11 host under a virtual X server: a form shown in a real window is
// read back by OCR from a screenshot, and a click made through XTEST runs
// a button's OnClick.
//
// The test program starts itself again in a virtual X server; the inner run
// (QEL_X11_INNER set) talks to that server.
#include "Platform/X11/X11Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "Platform/Linux/StdCtrls_Linux.h"
#include "TestSupport.h"
#include "X11TestSupport.h"

namespace {

std::string X11Lower(std::string S)
{
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return S;
}

}  // namespace

TEST(X11Host, ShownFormIsReadByOcrAndClickedThroughXTest)
{
  if (!qelx11test::InsideVirtualServer("X11Host", "640x480x24", {"Xvfb", "xauth", "import", "tesseract"},
                                       "xvfb, xauth, imagemagick and tesseract-ocr"))
    return;

  TQELX11Host host;
  host.Install();
  TForm form;
  form.SetName(u"Report");
  form.SetCaption(u"Report");
  form.SetBounds(40, 30, 480, 220);
  form.SetColor(0xFFFFFF);
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetLeft(20);
  label->SetTop(20);
  TQELLinuxTextFont font;
  font.Name = u"Liberation Sans";
  font.Height = -40;
  label->SetFont(font);
  label->SetColor(0xFFFFFF);
  label->SetCaption(u"Quarterly Report");
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetBounds(20, 140, 120, 40);
  button->SetCaption(u"Press");
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  host.ShowForm(form);
  host.Pump(100);

  const std::string dir = qeltest::TempDir();
  int rc = -1;
  qeltest::RunCommand("import -window root '" + dir + "/screen.png'", &rc);
  ASSERT_EQ(rc, 0);
  // Tesseract's threads crawl on a busy machine; one thread is quick.
  const std::string text =
      qeltest::RunCommand("OMP_THREAD_LIMIT=1 tesseract '" + dir + "/screen.png' stdout 2>/dev/null", &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_NE(X11Lower(text).find("quarterly report"), std::string::npos) << text;

  // XTEST moves the pointer over the button and clicks: the server sends
  // the events to the window, the host turns them into the form's input.
  host.FakeClick(40 + 20 + 60, 30 + 140 + 20);
  EXPECT_TRUE(host.PumpUntil([&] { return clicks == 1; }, 5000));
  host.HideForm(form);
}
