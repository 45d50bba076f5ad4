// Optional content (layers, radio groups, marked content) and form XObjects
// drawn through a canvas of their own.
#include "PDF/QELPdfEngine.h"

#include <string>

#include "PDF/QELPdfEngine_Internal.h"

namespace {

// Finds AParent in AOrder or, depth first, in its nested arrays; answers the
// array holding it and its index there.
bool FindInOrder(TPdfArray* AOrder, TPdfObject* AParent, TPdfArray*& AHolder, int32_t& AIndex)
{
  // An explicit stack: the order may nest as deep as callers make it.
  std::vector<TPdfArray*> stack{AOrder};
  // The items of one array are all compared before any nested array is opened, so a match in an
  // outer array wins over one deeper down.
  while (!stack.empty()) {
    TPdfArray* a = stack.back();
    stack.pop_back();
    std::vector<TPdfArray*> nested;
    for (int32_t i = 0; i < a->ItemCount(); ++i) {
      TPdfObject* item = a->Items(i);
      // Identity decides, not equal content: the parent must be the very object that the array
      // hands out.
      if (item == AParent) {
        AHolder = a;
        AIndex = i;
        return true;
      }
      if (auto* sub = dynamic_cast<TPdfArray*>(item)) nested.push_back(sub);
    }
    // Depth first in the order of the items: the first nested array on top.
    for (auto it = nested.rbegin(); it != nested.rend(); ++it) stack.push_back(*it);
  }
  // AHolder and AIndex keep the caller's values here, so they may be read only after a true
  // result.
  return false;
}

// The page fonts of forms, direct or registered.
TPdfDictionary* FormFontList(TPdfObject* AXObject)
{
  // A form with a canvas knows its font list directly; another XObject has to show it through its
  // Resources, and one that is not a form, such as an image, yields null.
  if (auto* f = dynamic_cast<TPdfFormWithCanvas*>(AXObject)) return f->GetFontList();
  auto* s = dynamic_cast<TPdfXObject*>(AXObject);
  if (!s) return nullptr;
  TPdfName* subtype = s->GetAttributes().PdfNameByName("Subtype");
  if (!subtype || subtype->GetValue() != "Form") return nullptr;
  TPdfDictionary* res = s->GetAttributes().PdfDictionaryByName("Resources");
  return res ? res->PdfDictionaryByName("Font") : nullptr;
}

}  // namespace

// Fonts are left out because a form's canvas already enters them in the form's own list. The copy
// may run repeatedly, at each write and again on closing: keys already present are skipped, so
// only names added since the last run are new.
void qelpdfinternal::CopyPageResources(TPdfPage& APage, TPdfDictionary& AResources)
{
  TPdfDictionary* pageResources = APage.PdfDictionaryByName("Resources");
  if (!pageResources) return;
  for (const char* key : {"XObject", "Properties"}) {
    TPdfDictionary* from = pageResources->PdfDictionaryByName(key);
    if (!from || from->ItemCount() == 0) continue;
    TPdfDictionary* to = AResources.PdfDictionaryByName(key);
    if (!to) {
      to = new TPdfDictionary(AResources.GetObjectMgr());
      AResources.AddItem(key, to);
    }
    for (int32_t i = 0; i < from->ItemCount(); ++i) {
      TPdfDictionaryElement* e = from->Items(i);
      TPdfObject* v = e->GetValue();
      // Only references are taken over, each as a new reference object with the same number, so
      // the two dictionaries share no element. A direct value stays behind.
      if (!v || v->GetObjectType() != otVirtualObject || to->ValueByName(e->GetKey())) continue;
      to->AddItem(e->GetKey(), new TPdfVirtualObject(v->GetObjectNumber()));
    }
  }
}

// ---- Optional content ---------------------------------------------------------

TPdfOptionalContentGroup* TPdfDocument::CreateOptionalContentGroup(TPdfOptionalContentGroup* AParentContentGroup,
                                                                   std::u16string_view ATitle, bool AVisible)
{
  if (!FUseOptionalContent || !FXref) return nullptr;
  auto* group = new TPdfOptionalContentGroup(FXref.get());
  FXref->AddObject(group);
  group->AddItem("Type", "OCG");
  group->AddItemTextString("Name", ATitle);

  TPdfDictionary* oc = FRoot && FRoot->GetData() ? FRoot->GetData()->PdfDictionaryByName("OCProperties") : nullptr;
  // Without OCProperties the group is still registered in the table and returned, but no layer
  // list mentions it.
  if (!oc) return group;
  if (TPdfDictionary* d = oc->PdfDictionaryByName("D")) {
    if (TPdfArray* order = d->PdfArrayByName("Order")) {
      if (!AParentContentGroup) {
        order->AddItem(group);
      } else {
        TPdfArray* holder = nullptr;
        int32_t index = -1;
        // A parent that is missing from the order leaves the new group without a place in the
        // layer tree; it is still entered in OCGs below and, if hidden, in OFF.
        if (FindInOrder(order, AParentContentGroup, holder, index)) {
          // The children of a group stand in an array right after it. With the order [A B], adding
          // C under A finds B at index 1, which is no array, so the order becomes [A [C] B];
          // adding D under A then finds that array and gives [A [C D] B].
          TPdfArray* sub = index + 1 < holder->ItemCount() ? dynamic_cast<TPdfArray*>(holder->Items(index + 1)) : nullptr;
          if (!sub) {
            sub = new TPdfArray(FXref.get());
            holder->InsertItem(index + 1, sub);
          }
          sub->AddItem(group);
        }
      }
    }
    if (!AVisible)
      if (TPdfArray* off = d->PdfArrayByName("OFF")) off->AddItem(group);
  }
  if (TPdfArray* ocgs = oc->PdfArrayByName("OCGs")) ocgs->AddItem(group);
  return group;
}

void TPdfDocument::CreateOptionalContentRadioGroup(const std::vector<TPdfOptionalContentGroup*>& AContentGroups)
{
  if (!FUseOptionalContent || !FRoot || !FRoot->GetData() || AContentGroups.empty()) return;
  TPdfDictionary* oc = FRoot->GetData()->PdfDictionaryByName("OCProperties");
  TPdfDictionary* d = oc ? oc->PdfDictionaryByName("D") : nullptr;
  TPdfArray* rb = d ? d->PdfArrayByName("RBGroups") : nullptr;
  if (!rb) return;
  // The array is owned here until it holds at least one group. If all pointers are null it is
  // freed and RBGroups stays as it was.
  auto groups = std::make_unique<TPdfArray>(FXref.get());
  for (TPdfOptionalContentGroup* g : AContentGroups)
    if (g) groups->AddItem(g);
  if (groups->ItemCount() > 0) rb->AddItem(groups.release());
}

void TPdfCanvas::BeginMarkedContent(TPdfOptionalContentGroup* AGroup)
{
  TPdfWrite* w = W();
  if (!w || !FDoc || !FDoc->GetUseOptionalContent()) return;
  // A null group still opens a sequence, so the EMC of the matching EndMarkedContent has something
  // to close.
  if (!AGroup) {
    w->Add("/OC BMC\n");
    return;
  }
  // The name follows from the object number: group 12 is always oc12. Using it again on the same
  // page finds the existing entry and adds nothing.
  const std::string name = "oc" + std::to_string(AGroup->GetObjectNumber());
  if (FPage) {
    if (TPdfDictionary* resources = FPage->PdfDictionaryByName("Resources")) {
      TPdfDictionary* props = resources->PdfDictionaryByName("Properties");
      if (!props) {
        props = new TPdfDictionary(FDoc->GetXref());
        resources->AddItem("Properties", props);
      }
      if (!props->ValueByName(name)) props->AddItem(name, AGroup);
    }
  }
  w->Add("/OC /").Add(name).Add(" BDC\n");
}

void TPdfCanvas::EndMarkedContent()
{
  TPdfWrite* w = W();
  // The same conditions as in BeginMarkedContent, so that switched-off optional content writes
  // neither half of the pair.
  if (!w || !FDoc || !FDoc->GetUseOptionalContent()) return;
  w->Add("EMC\n");
}

void TPdfCanvas::SetTarget(const TTarget& ATarget)
{
  FPage = ATarget.Page;
  FPageFontList = ATarget.FontList;
  FContents = ATarget.Contents;
  // One factor serves both axes.
  FFactor = FFactorX = FFactorY = ATarget.Factor;
}

// ---- Forms ----------------------------------------------------------------------

TPdfFormWithCanvas::TPdfFormWithCanvas(TPdfDocument* ADoc, int32_t AW, int32_t AH) : TPdfXObject(ADoc, true)
{
  TPdfXref* xref = ADoc ? ADoc->GetXref() : nullptr;
  auto* resources = new TPdfDictionary(xref);
  // This dictionary is both the Font entry of the form's Resources and the canvas's font list, so
  // a font the canvas adds to it is in the form at once.
  FFontList = new TPdfDictionary(xref);
  resources->AddItem("Font", FFontList);
  resources->AddItem("ProcSet", TPdfArray::CreateNames(xref, {"PDF", "Text", "ImageC"}).release());
  // A private page outside the document's table gives the canvas a place to name XObjects and
  // marked content; CopyPageResources later carries those names into the form.
  FPage = std::make_unique<TPdfPage>(nullptr);
  FPage->AddItem("Resources", new TPdfDictionary(nullptr));
  FPage->PdfDictionaryByName("Resources")->AddItem("XObject", new TPdfDictionary(nullptr));
  FCanvas = std::make_unique<TPdfCanvas>(ADoc);
  // The form itself is the content target, so drawing on the canvas writes into the form's own
  // stream.
  FCanvas->SetTarget(TPdfCanvas::TTarget{FPage.get(), FFontList, this, 1.0f});
  TPdfDictionary& a = GetAttributes();
  a.AddItem("Type", "XObject");
  a.AddItem("Subtype", "Form");
  a.AddItem("BBox", new TPdfArray(xref, std::vector<int32_t>{0, 0, AW, AH}));
  a.AddItem("Matrix", new TPdfRawText("[1 0 0 1 0 0]"));
  a.AddItem("Resources", resources);
}

TPdfFormWithCanvas::~TPdfFormWithCanvas()
{
  CloseCanvas();
}

void TPdfFormWithCanvas::CloseCanvas()
{
  // The names must be copied before the page goes. A second call, such as the destructor's after
  // an explicit close, finds no page and does nothing.
  if (FPage)
    if (TPdfDictionary* r = GetAttributes().PdfDictionaryByName("Resources")) qelpdfinternal::CopyPageResources(*FPage, *r);
  FCanvas.reset();
  FPage.reset();
}

void TPdfFormWithCanvas::InternalWriteTo(TPdfWrite& W)
{
  // Written while still drawable: what was drawn so far is named.
  if (FPage)
    if (TPdfDictionary* r = GetAttributes().PdfDictionaryByName("Resources")) qelpdfinternal::CopyPageResources(*FPage, *r);
  // The attributes are written here, so the copy above has to come first.
  TPdfXObject::InternalWriteTo(W);
}

void PdfAddFormFonts(TPdfObject* AXObject, TPdfDictionary* APageFontList)
{
  TPdfDictionary* fonts = FormFontList(AXObject);
  // Equal lists are turned away because the loop would otherwise walk the list it is filling.
  if (!fonts || !APageFontList || fonts == APageFontList) return;
  for (int32_t i = 0; i < fonts->ItemCount(); ++i) {
    TPdfDictionaryElement* e = fonts->Items(i);
    TPdfObject* v = e->GetValue();
    // Fonts are indirect: the form holds references, the page gets its own.
    if (APageFontList->ValueByName(e->GetKey())) continue;
    if (v && v->GetObjectType() == otVirtualObject)
      APageFontList->AddItem(e->GetKey(), new TPdfVirtualObject(v->GetObjectNumber()));
    else if (v && v->GetObjectType() == otIndirectObject)
      APageFontList->AddItem(e->GetKey(), v);
  }
}
