// A form holding a writer with a small document, an action list linked to
// it, and actions read "from the form" (links resolved, then Loaded), for
// the tests of the editor's actions.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Component.h"
#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELWriterVcl.h"
#include "QEL/editorui/QELActions.h"

namespace qeltest {

// Makes the writer, the action list and the actions known by class name to
// form descriptions (each only when nobody has registered it yet).
inline void EnsureActionClassesKnown()
{
  std::vector<TComponentClassEntry> actions;
  for (const TComponentClassEntry& e : QELCommandActionClasses())
    if (!FindComponentClass(e.ClassName)) actions.push_back(e);
  for (const TComponentClassEntry& e : QELDialogActionClasses())
    if (!FindComponentClass(e.ClassName)) actions.push_back(e);
  if (!actions.empty()) RegisterActions(u"QEL Actions", actions);
  std::vector<TComponentClassEntry> components;
  if (!FindComponentClass(u"TQELActionList")) components.push_back(QELActionListClass());
  if (!FindComponentClass(u"TQELWriter")) components.push_back(ComponentClass<TQELWriter>(u"TQELWriter"));
  if (!components.empty()) RegisterComponents(u"QEL", components);
}

class ActionFormFixture : public ::testing::Test {
 public:
  // The form owns everything on it.
  TForm* Form = nullptr;
  TQELWriter* Writer = nullptr;
  TQELActionList* List = nullptr;

  void SetUp() override
  {
    EnsureActionClassesKnown();
    std::u16string text =
        u"object ActionForm: TForm\n"
        u"  Width = 800\n"
        u"  Height = 600\n"
        u"  object QELWriter1: TQELWriter\n"
        u"    Left = 0\n"
        u"    Top = 0\n"
        u"    Width = 800\n"
        u"    Height = 600\n"
        u"    QELActionList = QELActionList1\n"
        u"  end\n"
        u"  object QELActionList1: TQELActionList\n";
    for (const auto& [name, cls] : FPending) text += u"    object " + name + u": " + cls + u"\n    end\n";
    text += u"  end\nend\n";
    TQELFormReadOptions options;
    options.PropertyHook = [this](TComponent* AComponent, const std::u16string& AProperty, const TQELFormValue& AValue,
                              TFormBuilder& ABuilder) {
      auto* writer = dynamic_cast<TQELWriter*>(AComponent);
      if (!writer || AProperty != u"QELActionList") return false;
      FReadWriter = writer;
      ABuilder.Link(AValue.Str, [writer](TComponent* ATarget) {
        writer->SetQELActionList(dynamic_cast<TQELActionListBase*>(ATarget));
      });
      return true;
    };
    Form = new TForm(nullptr);
    QELReadFormDescription(*Form, text, options);
    Writer = Find<TQELWriter>(u"QELWriter1");
    // A writer that did not join its owner is still the one read.
    if (!Writer) Writer = FReadWriter;
    List = Find<TQELActionList>(u"QELActionList1");
    ASSERT_NE(Writer, nullptr);
    ASSERT_NE(List, nullptr);
  }
  void TearDown() override
  {
    if (Writer && !Writer->Owner()) delete Writer;
    Writer = nullptr;
    delete Form;
    Form = nullptr;
  }

  // An action of class AClass on the form, inside the action list: call
  // before SetUp (from the constructor of a derived fixture).
  void OnForm(const std::u16string& AName, const std::u16string& AClass) { FPending.push_back({AName, AClass}); }
  template <typename T>
  T* Find(const std::u16string& AName) const
  {
    return dynamic_cast<T*>(Form->FindComponent(AName));
  }

  TQELEditor* Ed() const { return Writer->GetEditor(); }
  TQELLogDocEditor* Main() const { return Ed()->GetMainDoc(); }
  TQELLogPara* Para(int32_t AIndex) const { return Main()->GetLogParas()->GetParas(AIndex); }
  void Type(const std::u16string& AText)
  {
    for (char16_t c : AText) {
      if (c == u'\r')
        Ed()->CommandUI(zocControlNewPara);
      else
        Ed()->KeyPress(c);
    }
  }
  void PlaceCaret(int32_t AIndex, int32_t ACharPos)
  {
    TQELLogPos pos;
    pos.Assign(Para(AIndex), ACharPos);
    Ed()->CommandUI(zocMovePos, &pos);
  }
  void Select(int32_t AIndex1, int32_t ACP1, int32_t AIndex2, int32_t ACP2)
  {
    TQELLogSelection sel;
    sel.GetFirst()->Assign(Para(AIndex1), ACP1);
    sel.GetLast()->Assign(Para(AIndex2), ACP2);
    Ed()->CommandUI(zocSelectSelection, &sel);
  }
  // How many times the engine told its listeners after a command.
  int32_t Updates() const { return FUpdates; }
  void CountUpdates()
  {
    Ed()->AddCmdListener(&FCounter, [this](TObject*, TQELCommand, bool&) { ++FUpdates; });
  }

 private:
  std::vector<std::pair<std::u16string, std::u16string>> FPending;
  TQELWriter* FReadWriter = nullptr;
  TObject FCounter;
  int32_t FUpdates = 0;
};

}  // namespace qeltest
