// A document in the editor (a writer on a form) for the tests of the
// editor's dialogs, with the document saved to DOCX and read back through
// unzip and xmllint, and small helpers that act on a dialog as a user.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/Messages_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/Linux/TestDriver_Linux.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace qelformtest {

class FormDocFixture : public qeltest::ActionFormFixture {
 public:
  void SetUp() override
  {
    qeltest::ActionFormFixture::SetUp();
    ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
    ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  }

  // Saves the document as DOCX (AName in a fresh temporary folder) and
  // answers its path.
  std::string SaveDocx(const std::string& AName)
  {
    const std::string path = qeltest::TempDir() + "/" + AName;
    Ed()->SaveToFile(U16(path));
    return path;
  }
  // A part of a DOCX, checked to be well-formed XML by xmllint.
  static std::string Part(const std::string& ADocx, const std::string& APart)
  {
    const qeltest::ProgramResult xml = qeltest::RunProgram({"unzip", "-p", ADocx, APart});
    EXPECT_TRUE(xml.Succeeded()) << xml.Describe();
    qeltest::ProgramOptions opt;
    opt.Stdin = xml.Out;
    const qeltest::ProgramResult lint = qeltest::RunProgram({"xmllint", "--noout", "-"}, opt);
    EXPECT_TRUE(lint.Succeeded()) << lint.Describe();
    return xml.Out;
  }
  // The string value of an XPath over a part (use local-name(): xmllint
  // binds no prefixes here).
  static std::string XPath(const std::string& AXml, const std::string& AExpr)
  {
    qeltest::ProgramOptions opt;
    opt.Stdin = AXml;
    const qeltest::ProgramResult r = qeltest::RunProgram({"xmllint", "--xpath", "string(" + AExpr + ")", "-"}, opt);
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    std::string out = r.Out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  // "//*[local-name()='a']/*[local-name()='b']" from "a/b".
  static std::string Path(const std::string& ASteps)
  {
    std::string out;
    size_t start = 0;
    while (start <= ASteps.size()) {
      size_t end = ASteps.find('/', start);
      if (end == std::string::npos) end = ASteps.size();
      out += (out.empty() ? "//*[local-name()='" : "/*[local-name()='") + ASteps.substr(start, end - start) + "']";
      start = end + 1;
    }
    return out;
  }
};

// A control's position in its form.
inline void FormOffset(const TQELLinuxControl* AControl, int32_t& AX, int32_t& AY)
{
  AX = AY = 0;
  for (const TQELLinuxControl* c = AControl; c && !dynamic_cast<const TForm*>(c); c = c->GetParent()) {
    AX += c->GetLeft();
    AY += c->GetTop();
  }
}

// Clicks row ARow of the list box AName (scrolled into view first).
inline void ClickListRow(TForm& AForm, const std::u16string& AName, int32_t ARow)
{
  auto* list = dynamic_cast<TListBox*>(TQELTestDriver::FindControl(AForm, AName));
  ASSERT_NE(list, nullptr) << U8(AName);
  list->SetTopIndex(ARow);
  const TQELLinuxRect r = list->ItemRect(ARow);
  int32_t x = 0, y = 0;
  FormOffset(list, x, y);
  TQELTestDriver::ClickAt(AForm, x + r.Left + 4, y + r.Top + 2);
  ASSERT_EQ(list->GetItemIndex(), ARow);
}

// Chooses entry AText of the combo box AName as a user does.
inline void ChooseCombo(TForm& AForm, const std::u16string& AName, const std::u16string& AText)
{
  auto* combo = dynamic_cast<TComboBox*>(TQELTestDriver::FindControl(AForm, AName));
  ASSERT_NE(combo, nullptr) << U8(AName);
  const int32_t index = combo->GetItems().IndexOf(AText);
  ASSERT_GE(index, 0) << U8(AText);
  combo->UserSelect(index);
}

// Replaces the text of the edit AName by typing.
inline void Retype(TForm& AForm, const std::u16string& AName, const std::u16string& AText)
{
  auto* edit = dynamic_cast<TEdit*>(TQELTestDriver::FindControl(AForm, AName));
  ASSERT_NE(edit, nullptr) << U8(AName);
  edit->SetFocus();
  edit->SelectAll();
  if (AText.empty())
    TQELTestDriver::PressKey(AForm, VK_BACK);
  else
    TQELTestDriver::TypeText(AForm, AName, AText);
  ASSERT_EQ(edit->GetText(), AText);
}

template <typename T>
T* Ctl(TForm& AForm, const std::u16string& AName)
{
  return dynamic_cast<T*>(TQELTestDriver::FindControl(AForm, AName));
}

}  // namespace qelformtest
