// Annotations, named bookmarks, destinations, URI links and outlines.
#include "PDF/QELPdfEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "PDF/QELPdfEngine_Internal.h"
#include "Platform/Math.h"
#include "Platform/Strings.h"

namespace {

const char* const kDestinationTypeNames[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
const char* const kBorderStyleNames[] = {"S", "D", "B", "I", "U"};

// A value of a destination array: null below -100 (not set).
TPdfObject* DestValue(int32_t AValue, bool ANull)
{
  if (ANull) return new TPdfNull();
  return new TPdfNumber(AValue);
}

void AppendLE32(std::string& S, int32_t AValue)
{
  const uint32_t v = uint32_t(AValue);
  for (int i = 0; i < 4; ++i) S.push_back(char((v >> (8 * i)) & 0xFF));
}

// The mark every comment of the engine opens with: drawn once in each
// process, so that no metafile made elsewhere carries it.
std::string_view EngineCommentMark()
{
  static const std::array<uint8_t, 16> mark = qelpdfinternal::RandomBytes16();
  return std::string_view(reinterpret_cast<const char*>(mark.data()), mark.size());
}

// A comment of the engine: the mark, then the kind.
std::string EngineComment(TPdfGDIComment AKind)
{
  std::string r(EngineCommentMark());
  r.push_back(char(AKind));
  return r;
}

}  // namespace

// ---- TPdfDestination ------------------------------------------------------

TPdfDestination::TPdfDestination(TPdfDocument* APdfDoc) : FDoc(APdfDoc)
{
  if (!APdfDoc) throw EPdfInvalidOperation(u"TPdfDestination");
  FPage = APdfDoc->GetOwnPage();
}

TPdfDestination::~TPdfDestination() = default;

void TPdfDestination::SetZoom(float AValue)
{
  if (AValue < 0) throw EPdfInvalidValue(u"Zoom<0");
  if (AValue > 10) throw EPdfInvalidValue(u"Zoom>10");
  FZoom = AValue;
}

int32_t TPdfDestination::GetPageWidth()
{
  if (FPage && FPage->PdfArrayByName("MediaBox")) return FPage->GetPageWidth();
  return int32_t(FDoc->GetDefaultPageWidth());
}

int32_t TPdfDestination::GetPageHeight()
{
  if (FPage && FPage->PdfArrayByName("MediaBox")) return FPage->GetPageHeight();
  return int32_t(FDoc->GetDefaultPageHeight());
}

std::unique_ptr<TPdfArray> TPdfDestination::GetValue()
{
  auto a = std::make_unique<TPdfArray>(FDoc->GetXref());
  a->AddItem(FPage);
  a->AddItem(new TPdfName(kDestinationTypeNames[FType]));
  const int32_t left = FValues[0], top = FValues[1], right = FValues[2], bottom = FValues[3];
  switch (FType) {
    case dtXYZ:
      a->AddItem(DestValue(left, left < -100));
      a->AddItem(DestValue(top, top < -100));
      if (FZoom < 0) FZoom = 0;
      a->AddItem(new TPdfReal(FZoom));
      break;
    case dtFitH:
    case dtFitBH: a->AddItem(DestValue(top, top < -100)); break;
    case dtFitV:
    case dtFitBV: a->AddItem(DestValue(left, left < -100)); break;
    case dtFitR:
      // Left, bottom, right, top; a value below 0 is not set.
      a->AddItem(DestValue(left, left < 0));
      a->AddItem(DestValue(bottom, bottom < 0));
      a->AddItem(DestValue(right, right < 0));
      a->AddItem(DestValue(top, top < 0));
      break;
    case dtFit:
    case dtFitB: break;
  }
  return a;
}

// ---- Outlines -------------------------------------------------------------

TPdfOutlineEntry::TPdfOutlineEntry(TPdfOutlineEntry* AParent, int32_t ATopPosition)
    : FParent(AParent), FDoc(AParent ? AParent->FDoc : nullptr)
{
  if (!AParent) throw EPdfInvalidValue(u"CreateEntry");
  // The destination first: when it cannot be made, no object is left
  // behind in the table.
  if (ATopPosition >= 0) {
    if (!FDoc->GetCanvas()->GetContents()) TPdfDocument::RaiseInvalidOperation();
    FDest = FDoc->CreateDestination();
    FDest->SetDestinationType(dtXYZ);
    FDest->SetZoom(0);
    FDest->SetLeft(0);
    FDest->SetTop(ATopPosition);
  }
  auto* d = new TPdfDictionary(FDoc->GetXref());
  FDoc->GetXref()->AddObject(d);
  SetData(d);
}

TPdfOutlineEntry::TPdfOutlineEntry(TPdfDocument* ADoc, TRootTag) : FDoc(ADoc)
{
  auto* d = new TPdfDictionary(ADoc->GetXref());
  ADoc->GetXref()->AddObject(d);
  d->AddItem("Type", "Outlines");
  SetData(d);
}

TPdfOutlineRoot::TPdfOutlineRoot(TPdfDocument* ADoc) : TPdfOutlineEntry(ADoc, TRootTag{})
{
  FOpened = true;
}

TPdfOutlineEntry* TPdfOutlineEntry::AddChild(int32_t ATopPosition)
{
  auto child = std::make_unique<TPdfOutlineEntry>(this, ATopPosition);
  TPdfOutlineEntry* c = child.get();
  for (TPdfOutlineEntry* p = this; p; p = p->FParent) ++p->FCount;
  if (!FFirst) FFirst = c;
  c->FPrev = FLast;
  if (FLast) FLast->FNext = c;
  FLast = c;
  FDoc->FObjectList.push_back(std::move(child));
  return c;
}

void TPdfOutlineEntry::SaveOwn()
{
  if (FParent) {
    FData->AddItem("Parent", FParent->FData);
    FData->AddItem("Count", FOpened ? FCount : -FCount);
    FData->AddItemTextString("Title", FTitle);
    if (FDest) FData->AddItem("Dest", FDest->GetValue().release());
  } else {
    FData->AddItem("Count", FCount);
  }
  if (FFirst) {
    FData->AddItem("First", FFirst->FData);
    FData->AddItem("Last", FLast->FData);
  }
  if (FParent) {
    if (FPrev) FData->AddItem("Prev", FPrev->FData);
    if (FNext) FData->AddItem("Next", FNext->FData);
  }
}

void TPdfOutlineEntry::Save()
{
  // Depth first over the subtree without recursion: outlines may nest as
  // deep as the levels a document gives them.
  TPdfOutlineEntry* e = this;
  while (e) {
    e->SaveOwn();
    if (e->FFirst) {
      e = e->FFirst;
      continue;
    }
    while (e && e != this && !e->FNext) e = e->FParent;
    if (!e || e == this) break;
    e = e->FNext;
  }
}

void TPdfOutlineRoot::Save()
{
  TPdfOutlineEntry::Save();
}

TPdfOutlineEntry* TPdfDocument::CreateOutline(std::u16string_view ATitle, int32_t ALevel, double ATopPosition)
{
  TPdfOutlineEntry* parent = FLastOutline;
  while (parent && parent->GetLevel() >= ALevel && parent->GetParent()) parent = parent->GetParent();
  if (!parent) {
    if (!FUseOutlines || !FOutlineRoot) return nullptr;
    parent = FOutlineRoot;
  }
  const double top = std::isfinite(ATopPosition) ? std::trunc(ATopPosition) : -1;
  TPdfOutlineEntry* entry = parent->AddChild(top > 2147483647.0 ? 2147483647 : top < -2147483647.0 ? -1 : int32_t(top));
  entry->SetTitle(std::u16string(ATitle));
  entry->SetLevel(ALevel);
  FLastOutline = entry;
  return entry;
}

// ---- Annotations and bookmarks ------------------------------------------------

TPdfAnnotation::TPdfAnnotation(TPdfObjectMgr* AObjectMgr, TPdfAnnotationSubType AType, const TPdfRect& ARect,
                               TPdfAnnotationBorder ABorderStyle, int32_t ABorderWidth)
    : TPdfDictionary(AObjectMgr), FRect(ARect), FBorderWidth(ABorderWidth), FSubType(AType),
      FBorderStyle(ABorderStyle)
{
}

void TPdfAnnotation::InternalWriteTo(TPdfWrite& W)
{
  MakeCurrent(W);
  W.Add(FSubType == asTextNotes ? "<</Type/Annot/Subtype/Text/F 4" : "<</Type/Annot/Subtype/Link/F 4");
  if (FBorderStyle != abSolid || FBorderWidth != 1) {
    W.Add("/BS<<");
    if (FBorderStyle != abSolid) W.Add("/S/").Add(kBorderStyleNames[FBorderStyle]);
    if (FBorderWidth != 1) W.Add("/W ").Add(FBorderWidth);
    W.Add(">>");
  }
  W.Add("/Rect[").Add(double(FRect.Left)).Add(' ').Add(double(FRect.Top)).Add(' ').Add(double(FRect.Right));
  W.Add(' ').Add(double(FRect.Bottom)).Add(']');
  if (FDest) {
    W.Add("/Dest");
    FDest->GetValue()->WriteTo(W);
  }
  WriteElements(W);
  W.Add(">>");
}

TPdfAnnotation* TPdfDocument::CreateAnnotation(TPdfAnnotationSubType AType, const TPdfRect& ARect,
                                               TPdfAnnotationBorder ABorderStyle, int32_t ABorderWidth)
{
  TPdfPage* page = GetOwnPage();
  auto* a = new TPdfAnnotation(FXref.get(), AType, ARect, ABorderStyle, ABorderWidth);
  FXref->AddObject(a);
  a->SetSaveAtTheEnd(true);
  TPdfArray* annots = page->PdfArrayByName("Annots");
  if (!annots) {
    annots = new TPdfArray(FXref.get());
    page->AddItem("Annots", annots);
  }
  annots->AddNewItem(a);
  return a;
}

TPdfDictionary* TPdfDocument::CreateLink(const TPdfRect& ARect, const std::string& ABookmarkName,
                                         TPdfAnnotationBorder ABorderStyle, int32_t ABorderWidth)
{
  TPdfAnnotation* a = CreateAnnotation(asLink, ARect, ABorderStyle, ABorderWidth);
  if (const auto it = FBookMarks.find(ABookmarkName); it != FBookMarks.end()) {
    a->SetDest(it->second);
    return a;
  }
  FMissingBookmarks[ABookmarkName].push_back(TPdfWaitingLink{a, GetOwnPage()});
  return a;
}

TPdfDictionary* TPdfDocument::CreateHyperLink(const TPdfRect& ARect, const std::string& AUrl,
                                              TPdfAnnotationBorder ABorderStyle, int32_t ABorderWidth)
{
  TPdfAnnotation* a = CreateAnnotation(asLink, ARect, ABorderStyle, ABorderWidth);
  auto* action = new TPdfDictionary(FXref.get());
  FXref->AddObject(action);
  action->SetSaveAtTheEnd(true);
  action->AddItem("S", "URI");
  // The address's UTF-8 bytes as a literal string: readers take URIs as
  // bytes, and the string is escaped and encrypted like every other.
  action->AddItem("URI", new TPdfText(AUrl));
  a->AddItem("A", action);
  return a;
}

TPdfPage* TPdfDocument::GetOwnPage()
{
  TPdfPage* page = FCanvas->GetPage();
  // A form draws through a page of its own that has no document and lives
  // only while the form is made.
  if (page->GetDoc() != this) throw EPdfInvalidOperation(u"GetPage");
  return page;
}

TPdfDestination* TPdfDocument::CreateDestination()
{
  auto d = std::make_unique<TPdfDestination>(this);
  TPdfDestination* p = d.get();
  FDestinations.push_back(std::move(d));
  return p;
}

void TPdfDocument::CreateBookMark(int32_t ATopPosition, const std::string& ABookmarkName)
{
  if (!FCanvas->GetContents()) RaiseInvalidOperation();
  if (ABookmarkName.empty() || HasBookMark(ABookmarkName))
    throw EPdfInvalidValue(u"Duplicated or void bookmark name \"" + U16(ABookmarkName) + u"\"");
  TPdfDestination* dest = CreateDestination();
  dest->SetDestinationType(dtXYZ);
  dest->SetZoom(0);
  dest->SetLeft(0);
  dest->SetTop(ATopPosition);
  FBookMarks.emplace(ABookmarkName, dest);
  AliasBookMark(ABookmarkName, ABookmarkName);
}

void TPdfDocument::AliasBookMark(const std::string& AAlias, const std::string& ABookmarkName)
{
  const auto dest = FBookMarks.find(ABookmarkName);
  const auto waiting = FMissingBookmarks.find(AAlias);
  if (dest == FBookMarks.end() || waiting == FMissingBookmarks.end()) return;
  for (const TPdfWaitingLink& link : waiting->second) link.Annotation->SetDest(dest->second);
  FMissingBookmarks.erase(waiting);
}

std::vector<std::string> TPdfDocument::MissingBookMarks() const
{
  std::vector<std::string> names;
  names.reserve(FMissingBookmarks.size());
  for (const auto& entry : FMissingBookmarks) names.push_back(entry.first);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Names a node of the named destinations' tree holds: readers search a
// node's array from its start, so a long flat array costs them time that
// grows with the square of the links; nodes of 64 keep every search short.
constexpr size_t kNameTreeFanOut = 64;

// An indirect node of the name tree with its "Limits" (first and last key).
TPdfDictionary* NameTreeNode(TPdfXref* AXref, const std::string& AFirst, const std::string& ALast)
{
  auto* node = new TPdfDictionary(AXref);
  AXref->AddObject(node);
  node->SetSaveAtTheEnd(true);
  auto* limits = new TPdfArray(AXref);
  limits->AddNewItem(new TPdfText(AFirst));
  limits->AddNewItem(new TPdfText(ALast));
  node->AddItem("Limits", limits);
  return node;
}

}  // namespace

void TPdfDocument::SaveBookMarks()
{
  // The named destinations: a balanced name tree, its keys in byte order.
  // Up to one node's worth of names the root holds them itself; beyond,
  // leaves of at most kNameTreeFanOut names are gathered level by level
  // under nodes of at most as many kids (all indirect, each with its
  // limits), and the root holds the top level's kids.
  TPdfDictionary* catalog = FRoot->GetData();
  if (!FBookMarks.empty() && catalog) {
    TPdfXref* xref = FXref.get();
    auto* dests = new TPdfDictionary(xref);
    auto fill = [&](TPdfDictionary* ANode, auto AFirst, auto ALast) {
      auto* names = new TPdfArray(xref);
      for (auto it = AFirst; it != ALast; ++it) {
        names->AddNewItem(new TPdfText(it->first));
        names->AddNewItem(it->second->GetValue().release());
      }
      ANode->AddItem("Names", names);
    };
    if (FBookMarks.size() <= kNameTreeFanOut) {
      fill(dests, FBookMarks.begin(), FBookMarks.end());
    } else {
      struct TNode {
        TPdfDictionary* Dict;
        std::string First, Last;
      };
      // Even chunks: the sizes of a level differ by one at most.
      auto chunks = [](size_t ACount) {
        const size_t n = (ACount + kNameTreeFanOut - 1) / kNameTreeFanOut;
        std::vector<size_t> sizes(n, ACount / n);
        for (size_t i = 0; i < ACount % n; ++i) ++sizes[i];
        return sizes;
      };
      std::vector<TNode> level;
      auto it = FBookMarks.begin();
      for (const size_t size : chunks(FBookMarks.size())) {
        auto from = it;
        std::advance(it, size);
        const std::string& first = from->first;
        const std::string& last = std::prev(it)->first;
        TPdfDictionary* leaf = NameTreeNode(xref, first, last);
        fill(leaf, from, it);
        level.push_back(TNode{leaf, first, last});
      }
      while (level.size() > kNameTreeFanOut) {
        std::vector<TNode> up;
        size_t at = 0;
        for (const size_t size : chunks(level.size())) {
          TPdfDictionary* node = NameTreeNode(xref, level[at].First, level[at + size - 1].Last);
          auto* kids = new TPdfArray(xref);
          for (size_t k = at; k < at + size; ++k) kids->AddNewItem(level[k].Dict);
          node->AddItem("Kids", kids);
          up.push_back(TNode{node, level[at].First, level[at + size - 1].Last});
          at += size;
        }
        level = std::move(up);
      }
      auto* kids = new TPdfArray(xref);
      for (const TNode& n : level) kids->AddNewItem(n.Dict);
      dests->AddItem("Kids", kids);
    }
    auto* tree = new TPdfDictionary(xref);
    tree->AddItem("Dests", dests);
    catalog->AddItem("Names", tree);
  }
  if (FMissingBookmarks.empty()) return;
  // A link to a bookmark that never came goes nowhere: it is taken off its
  // page, and the warning names (the first of) those bookmarks.
  const std::vector<std::string> missing = MissingBookMarks();
  size_t links = 0;
  for (auto& [name, waiting] : FMissingBookmarks)
    for (const TPdfWaitingLink& link : waiting) {
      ++links;
      if (TPdfArray* annots = link.Page ? link.Page->PdfArrayByName("Annots") : nullptr)
        annots->RemoveItem(link.Annotation);
    }
  FMissingBookmarks.clear();
  std::u16string list;
  constexpr size_t kNamed = 5;
  for (size_t i = 0; i < missing.size() && i < kNamed; ++i) list += (i ? u", \"" : u"\"") + U16(missing[i]) + u"\"";
  if (missing.size() > kNamed) list += u" and " + U16(std::to_string(missing.size() - kNamed)) + u" more";
  AddWarning(u"Links to bookmarks the document does not have are left out (" + U16(std::to_string(links)) + u"): " +
             list);
}

// ---- Metafile comment records -------------------------------------------------

std::string GDICommentBookmark(std::string_view ABookmarkName)
{
  std::string r = EngineComment(pgcBookmark);
  r += ABookmarkName;
  return r;
}

std::string GDICommentOutline(std::string_view ATitle, int32_t ALevel)
{
  std::string r = EngineComment(pgcOutline);
  r.push_back(char(uint8_t(ALevel)));
  r += ATitle;
  return r;
}

std::string GDICommentLink(std::string_view ABookmarkName, const TPdfIntRect& ARect, bool ANoBorder)
{
  std::string r = EngineComment(ANoBorder ? pgcLinkNoBorder : pgcLink);
  AppendLE32(r, ARect.Left);
  AppendLE32(r, ARect.Top);
  AppendLE32(r, ARect.Right);
  AppendLE32(r, ARect.Bottom);
  r += ABookmarkName;
  return r;
}

bool qelpdfinternal::EngineCommentData(std::string_view AComment, std::string_view& AData)
{
  const std::string_view mark = EngineCommentMark();
  if (AComment.size() <= mark.size() || AComment.substr(0, mark.size()) != mark) return false;
  AData = AComment.substr(mark.size());
  return true;
}
