/*
 * Holds an OPC package, a zip archive of parts linked by relationships, as a tree of items under a
 * nameless root. OpenRead loads the content types, then follows relationships down from the root,
 * parsing them through a cache that lives for that walk. Callers look items up by id, type or
 * target, and an item's place in the tree gives the archive name its data is read from. For
 * writing, OpenWrite comes first, items are created and their data goes into the archive, and
 * Close then adds the content types and relationships parts gathered meanwhile.
 */
#include "QEL/docx/QELReadWriteOPC5.h"

#include <exception>
#include <functional>
#include <utility>

#include "Platform/Deflate.h"
#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "Platform/Lists.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/docx/xpgQELParseContentType.h"
#include "QEL/docx/xpgQELParseOPC.h"
#include "QEL/xml/xpgQELPXML.h"

namespace {

const std::u16string kOpcRootType = u"__ROOT__";
const std::u16string kOpcContentTypesName = u"[Content_Types].xml";

// One trailing and one leading "/" removed.
std::u16string OpcStripSlashes(std::u16string S)
{
  if (!S.empty() && S.back() == u'/') S.pop_back();
  if (!S.empty() && S.front() == u'/') S.erase(0, 1);
  return S;
}

// Resolves the parent steps of a part name: every "/../" takes away the
// segment before it (nothing when there is none); a ".." at the very
// start, or at the very end, stays. Linear in the length of the name.
std::u16string OpcResolveParents(const std::u16string& S)
{
  if (S.find(u"/../") == std::u16string::npos) return S;
  // The segments are views into S, so nothing is copied until the result is joined below.
  std::vector<std::u16string_view> kept;
  const std::u16string_view all(S);
  size_t start = 0;
  size_t index = 0;
  for (;;) {
    const size_t slash = all.find(u'/', start);
    const bool last = slash == std::u16string_view::npos;
    const std::u16string_view seg = all.substr(start, last ? std::u16string_view::npos : slash - start);
    // For "word/../media/a.png", "word" is kept, ".." at index 1 takes it away, and the result is
    // "media/a.png". In "a/../../b" the second ".." finds nothing left to remove, which gives "b".
    if (seg == u".." && index > 0 && !last) {
      if (!kept.empty()) kept.pop_back();
    } else {
      kept.push_back(seg);
    }
    if (last) break;
    start = slash + 1;
    ++index;
  }
  std::u16string r;
  r.reserve(S.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) r += u'/';
    r += kept[i];
  }
  return r;
}

// Part names are compared without regard to the case of ASCII letters.
std::u16string OpcFold(std::u16string_view S)
{
  std::u16string r(S);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return r;
}

}  // namespace

// Turns a Strict relationship type into its Transitional form, so that the rest of the code
// compares against one set of names. A Strict type ending in "extendedProperties" comes out with
// the Transitional prefix and "extended-properties". Other types come back unchanged.
std::u16string OPCTransitionalRelType(std::u16string_view ARelType)
{
  constexpr std::u16string_view kStrict = u"http://purl.oclc.org/ooxml/officeDocument/relationships/";
  constexpr std::u16string_view kTransitional = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The kinds named differently in the two classes; all others keep their
  // name.
  constexpr std::pair<std::u16string_view, std::u16string_view> kRenamed[] = {
      {u"extendedProperties", u"extended-properties"},
      {u"customProperties", u"custom-properties"},
  };
  // The prefix alone, with no kind after it, is also returned as it is.
  if (ARelType.size() <= kStrict.size() || ARelType.substr(0, kStrict.size()) != kStrict)
    return std::u16string(ARelType);
  std::u16string_view kind = ARelType.substr(kStrict.size());
  for (const auto& [strict, transitional] : kRenamed)
    if (kind == strict) kind = transitional;
  std::u16string result(kTransitional);
  result += kind;
  return result;
}

// ---- TOPCItemList -----------------------------------------------------------------

int32_t TOPCItemList::Add(TOPCItem* AItem)
{
  // These are bare pointers to items that belong to their parents in the tree, so a list must not
  // be used once the tree has been cleared.
  FItems.push_back(AItem);
  return int32_t(FItems.size() - 1);
}

TOPCItem* TOPCItemList::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || size_t(AIndex) >= FItems.size()) ListIndexError(AIndex);
  return FItems[size_t(AIndex)];
}

// ---- TOPCItem ----------------------------------------------------------------------

TOPCItem::TOPCItem(TOPCContainer* AOwner, TOPCItem* AParent)
    : FOwner(AOwner),
      FParent(AParent),
      FIndex(AParent ? AParent->Count() : -1),
      FChilds(std::make_unique<THashedStringList>(true))
{
}

TOPCItem::~TOPCItem() = default;

// Drops the data and the children but keeps name, path, type and target mode. That is why the
// container can clear its root and fill the same object again.
void TOPCItem::Clear()
{
  FData.reset();
  FChilds->Clear();
}

int32_t TOPCItem::Count() const
{
  return FChilds->Count();
}

// The cast relies on FChilds holding TOPCItem objects, as AddChild stores them.
TOPCItem* TOPCItem::GetItems(int32_t AIndex) const
{
  return static_cast<TOPCItem*>(FChilds->GetObjects(AIndex));
}

// The id is kept in the parent's list, not in the item. FIndex is the parent's child count at
// construction, so a child must be added right after it is constructed, with no sibling added in
// between. The root has no parent and gives an empty id.
std::u16string TOPCItem::GetId() const
{
  if (!FParent || FIndex < 0 || FIndex >= FParent->Count()) return u"";
  return FParent->FChilds->GetStrings(FIndex);
}

std::u16string TOPCItem::GetTarget() const
{
  return FPath.empty() ? FName : FPath + u"/" + FName;
}

// Splits at the last slash: "../media/image1.png" becomes path "../media" and name "image1.png".
// An external target is kept whole in FName, because its slashes are not package folders.
// FTargetMode must therefore be set before this is called.
void TOPCItem::SetTarget(const std::u16string& ATarget)
{
  if (FTargetMode == otmExternal) {
    FPath.clear();
    FName = ATarget;
    return;
  }
  const size_t slash = ATarget.rfind(u'/');
  if (slash == std::u16string::npos) {
    FPath.clear();
    FName = ATarget;
  } else {
    FPath = ATarget.substr(0, slash);
    FName = ATarget.substr(slash + 1);
  }
}

TOPCItem* TOPCItem::Find(const std::u16string& AId) const
{
  const int32_t i = FChilds->IndexOf(AId);
  return i < 0 ? nullptr : GetItems(i);
}

// An unknown id gives an empty string, not an error.
std::u16string TOPCItem::FindTarget(const std::u16string& AId) const
{
  const TOPCItem* item = Find(AId);
  return item ? item->GetTarget() : std::u16string();
}

// Compares the target text as the relationship gives it, unresolved, so a relative and an absolute
// spelling of the same part do not match.
TOPCItem* TOPCItem::FindByTarget(const std::u16string& ATarget) const
{
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i)->GetTarget() == ATarget) return GetItems(i);
  return nullptr;
}

// With AClearList false the matches are appended. The result tells whether the list holds anything
// at the end, so entries from an earlier call also make it true.
bool TOPCItem::FindByType(const std::u16string& ATypeName, TOPCItemList& AList, bool AClearList) const
{
  if (AClearList) AList.Clear();
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i)->FType == ATypeName) AList.Add(GetItems(i));
  return AList.Count() > 0;
}

// For types that may occur once at most: no match gives null, and a second match throws instead of
// picking one.
TOPCItem* TOPCItem::FindByType(const std::u16string& ATypeName) const
{
  TOPCItem* found = nullptr;
  for (int32_t i = 0; i < Count(); ++i) {
    if (GetItems(i)->FType != ATypeName) continue;
    if (found) throw EOPCError(u"OPC: only one item of type " + ATypeName + u" excpected");
    found = GetItems(i);
  }
  return found;
}

// Builds the part's name inside the archive, without a leading slash. A relative target counts
// from the folder of the parent item, whose own folder may in turn be relative to the item above
// it.
std::u16string TOPCItem::AbsoluteTarget() const
{
  if (!FPath.empty() && FPath.front() == u'/') return FPath.substr(1) + u"/" + FName;
  // The folders of the item and its ancestors, nearest first. An ancestor
  // whose folder is absolute ends the walk: what lies above it does not
  // change where it is.
  std::vector<std::u16string> folders;
  // The root has an empty FName, which ends the walk at the top. An item without a folder adds
  // nothing, but the walk goes on to its parent.
  for (const TOPCItem* cur = this; cur && !cur->FName.empty(); cur = cur->FParent) {
    if (cur->FPath.empty()) continue;
    folders.push_back(OpcStripSlashes(cur->FPath));
    if (cur->FPath.front() == u'/') break;
  }
  std::u16string s;
  // Joins the folders outermost first. An item "../media/image1.png" under "word/document.xml"
  // collects "../media" and "word", giving "word/../media/image1.png", which resolves to
  // "media/image1.png".
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) s += *it + u"/";
  s += OpcStripSlashes(FName);
  s = OpcResolveParents(s);
  if (!s.empty() && s.front() == u'/') s.erase(0, 1);
  return s;
}

// Empty for a part at the top of the package, and for the root item itself.
std::u16string TOPCItem::AbsolutePath() const
{
  const std::u16string target = AbsoluteTarget();
  const size_t slash = target.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : target.substr(0, slash);
}

TOPCItem* TOPCItem::AddChild(const std::u16string& AId, std::unique_ptr<TOPCItem> AChild)
{
  // The pointer is taken before release() empties AChild and hands the item to the list.
  TOPCItem* child = AChild.get();
  FChilds->AddObject(AId, AChild.release());
  return child;
}

// If a child already has this target, it is returned as it stands and AType is not applied. One
// parent thus keeps a single relationship to a part that is requested twice.
TOPCItem* TOPCItem::AddNew(const std::u16string& AType, const std::u16string& ATarget)
{
  if (TOPCItem* existing = FindByTarget(ATarget)) return existing;
  auto child = std::make_unique<TOPCItem>(FOwner, this);
  child->FType = AType;
  child->SetTarget(ATarget);
  child->FState = opcsWrite;
  return AddChild(MakeId(), std::move(child));
}

// No search for an equal target is made here, so each call adds a relationship with its own entry,
// even for an address already present.
TOPCItem* TOPCItem::AddNewExternal(const std::u16string& AType, const std::u16string& ATarget)
{
  auto child = std::make_unique<TOPCItem>(FOwner, this);
  child->FType = AType;
  child->FTargetMode = otmExternal;
  child->SetTarget(ATarget);
  child->FState = opcsWrite;
  return AddChild(MakeId(), std::move(child));
}

// Marks this item and everything below it, so that CollectUnchecked leaves them out. A work list
// takes the place of recursion, so a deep tree does not use up the call stack.
void TOPCItem::CheckoutAll()
{
  std::vector<TOPCItem*> todo{this};
  while (!todo.empty()) {
    TOPCItem* item = todo.back();
    todo.pop_back();
    item->FCheckedOut = true;
    for (int32_t i = 0; i < item->Count(); ++i) todo.push_back(item->GetItems(i));
  }
}

TOPCItem* TOPCItem::Add(const TRelationshipRecord& ARecord)
{
  auto child = std::make_unique<TOPCItem>(FOwner, this);
  // The mode comes before SetTarget, which splits the target differently for external items. A
  // record without a mode counts as internal.
  child->FTargetMode = ARecord.HasTargetMode ? ARecord.TargetMode : otmInternal;
  child->FType = ARecord.Type;
  child->SetTarget(ARecord.Target);
  child->FText = ARecord.Text;
  return AddChild(ARecord.Id, std::move(child));
}

std::u16string TOPCItem::MakeId() const
{
  // The count is taken before the new child is added, so the first child gets "rId1" and the third
  // "rId3".
  return u"rId" + IntToStr(int64_t(Count()) + 1);
}

// For "word/document.xml" this gives "word/_rels/document.xml.rels". The root has neither path nor
// name, so it gives "/_rels/.rels", and dropping the slash leaves the package's own "_rels/.rels".
std::u16string TOPCItem::MakeFilename_rels() const
{
  std::u16string s = AbsolutePath() + u"/_rels/" + FName + u".rels";
  if (s.size() > 1 && s.front() == u'/') s.erase(0, 1);
  return s;
}

// Tells errors that mean one part cannot be read from the rest. ReadChilds may skip a part for the
// former and passes the others on.
bool OPCIsPartDamage(const QELException& AError)
{
  const QELException* e = &AError;
  return dynamic_cast<const EZipException*>(e) || dynamic_cast<const EDeflateError*>(e) ||
         dynamic_cast<const EOPCError*>(e) || dynamic_cast<const EXpgXMLError*>(e) ||
         dynamic_cast<const EConvertError*>(e) || dynamic_cast<const EStreamError*>(e) ||
         dynamic_cast<const EQELImageError*>(e);
}

// Reads this item's relationships part, adds a child for each record and descends into each child
// in turn. External items and parts without a relationships part are leaves. FReadPath holds the
// folded names of the relationships parts between the root and this call.
void TOPCItem::ReadChilds()
{
  TOPCContainer& c = *FOwner;
  if (FTargetMode == otmExternal || !c.FZIP) return;
  const std::u16string relsName = MakeFilename_rels();
  if (c.FZIP->Find(relsName) < 0) return;
  // A part on the current path keeps the relationships it was listed
  // with the first time: its relationships part is not read again here.
  const std::u16string folded = OpcFold(relsName);
  // Two parts that point at each other would otherwise recurse until a limit stopped them. The
  // repeated part still stands in the tree, as an item without children.
  for (const std::u16string& onPath : c.FReadPath)
    if (onPath == folded) return;
  const int64_t maxDepth = QELLimit(TQELLimit::PackageDepth);
  // The path size is the number of relationships parts already open above this one. With a limit
  // of 3, sizes 0 to 2 pass, the root being 0, and a part reached at size 3 throws.
  if (int64_t(c.FReadPath.size()) >= maxDepth) {
    QELLimitHit(TQELLimit::PackageDepth);
    throw EQELLimitError(u"Package relationships nest deeper than " + IntToStr(maxDepth) + u" parts (at " +
                             relsName + u")",
                         relsName, maxDepth);
  }
  const std::vector<TRelationshipRecord>* found = nullptr;
  // Damage is skipped only when a handler is set and the item is not the root. Without the root's
  // relationships no part could be reached, so an error there goes to the caller.
  if (c.FOnRelsSkipped && FParent) {
    try {
      // A part of no bytes is no relationships part, though the XML reader
      // takes it for an empty one.
      if (c.FZIP->OpenStream(relsName)->GetSize() == 0) throw EOPCError(u"The part is empty");
      found = &c.RelationshipsOf(relsName);
    } catch (const EQELLimitError&) {
      // A limit applies to the package as a whole, so it must not be taken for damage to one part.
      throw;
    } catch (const QELException& e) {
      if (!OPCIsPartDamage(e)) throw;
      c.FOnRelsSkipped(relsName, e.RaisedText());
      return;
    }
  } else {
    found = &c.RelationshipsOf(relsName);
  }
  // This refers to an entry inside FRelsCache, while the ReadChilds calls in the loop below add
  // further entries. The cache must be a container whose references survive insertion, and it must
  // not be cleared before the walk is over.
  const std::vector<TRelationshipRecord>& records = *found;
  // Takes the name off the path again on return and on an exception alike, so that siblings are
  // checked against their own ancestors and not against each other.
  struct TPathGuard {
    explicit TPathGuard(std::vector<std::u16string>& APath, const std::u16string& AName) : Path(APath)
    {
      Path.push_back(AName);
    }
    ~TPathGuard() { Path.pop_back(); }
    std::vector<std::u16string>& Path;
  } guard(c.FReadPath, folded);
  // A part reached from several parents gets an item, and a subtree, under each of them. The tree
  // can thus grow far larger than the archive, and FItemCount, which runs over the whole tree,
  // bounds it.
  const int64_t maxItems = QELLimit(TQELLimit::PackageItems);
  for (const TRelationshipRecord& r : records) {
    // Tested before counting: with a limit of N, N items are added and the next one throws.
    if (c.FItemCount >= maxItems) {
      QELLimitHit(TQELLimit::PackageItems);
      throw EQELLimitError(u"Package has more than " + IntToStr(maxItems) + u" relationships (at " + relsName + u")",
                           relsName, maxItems);
    }
    ++c.FItemCount;
    TOPCItem* child = Add(r);
    child->ReadChilds();
  }
}

// Writes one relationships part for this item, then does the same for each child. An item without
// children writes nothing, which ReadChilds later takes as a leaf.
void TOPCItem::WriteChilds()
{
  if (Count() == 0) return;
  {
    // The inner block frees the document and its buffer before the recursion, so they do not pile
    // up with each level.
    xpgQELParseOPC::TXPGDocOPC doc;
    if (!FOwner->FXmlns.empty()) doc.FRoot->FRootAttributes->AddNameValue(u"xmlns", FOwner->FXmlns);
    xpgQELParseOPC::TCT_Relationships* rels = doc.FRoot->Create_Relationships();
    for (int32_t i = 0; i < Count(); ++i) {
      const TOPCItem* child = GetItems(i);
      xpgQELParseOPC::TCT_Relationship* r = rels->FRelationshipXpgList->Add();
      // The mode is set for external targets alone; when it is absent, Add reads the relationship
      // as internal.
      if (child->FTargetMode == otmExternal) r->FTargetMode = xpgQELParseOPC::sttmExternal;
      r->FTarget = child->GetTarget();
      r->FType = child->FType;
      r->FId = child->GetId();
    }
    TMemoryStream ms;
    doc.SaveToStream(ms);
    FOwner->FZIP->Write(MakeFilename_rels(), ms);
  }
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->WriteChilds();
}

// ---- TOPC_ContentTypes -----------------------------------------------------------

void TOPC_ContentTypes::AddDefault(const std::u16string& AExtension, const std::u16string& AContentType)
{
  // The first entry for an extension stays. The map holds positions in FItems, which defaults and
  // overrides share, so removing or reordering entries there would break both maps.
  if (FDefaults.count(AExtension)) return;
  auto item = std::make_unique<TOPC_ContentTypeDefault>();
  item->FExtension = AExtension;
  item->FContentType = AContentType;
  FDefaults.emplace(AExtension, int32_t(FItems.size()));
  FItems.push_back(std::move(item));
}

void TOPC_ContentTypes::AddOverride(const std::u16string& APartName, const std::u16string& AContentType)
{
  std::u16string name = APartName;
  // Override names are stored with a leading slash: "word/document.xml" is filed as
  // "/word/document.xml". As with defaults, the first entry for a name stays.
  if (!name.empty() && name.front() != u'/') name.insert(0, 1, u'/');
  if (FOverrides.count(name)) return;
  auto item = std::make_unique<TOPC_ContentTypeOverride>();
  item->FPartName = name;
  item->FContentType = AContentType;
  FOverrides.emplace(name, int32_t(FItems.size()));
  FItems.push_back(std::move(item));
}

int32_t TOPC_ContentTypes::FindDefault(const std::u16string& AExtension) const
{
  const auto it = FDefaults.find(AExtension);
  return it == FDefaults.end() ? -1 : it->second;
}

// Adds no slash of its own, so the caller must pass the name with the leading one. Gives -1 when
// there is no entry.
int32_t TOPC_ContentTypes::FindOverride(const std::u16string& APartName) const
{
  const auto it = FOverrides.find(APartName);
  return it == FOverrides.end() ? -1 : it->second;
}

TOPC_ContentType* TOPC_ContentTypes::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || size_t(AIndex) >= FItems.size()) ListIndexError(AIndex);
  return FItems[size_t(AIndex)].get();
}

void TOPC_ContentTypes::Clear()
{
  // All three go together, since the maps hold positions in FItems.
  FItems.clear();
  FDefaults.clear();
  FOverrides.clear();
}

// Extensions already registered keep their type. The "rels" entry is what covers the relationships
// parts, for which WriteChilds adds no override.
void TOPC_ContentTypes::SetDefaultDOCX()
{
  AddDefault(u"rels", u"application/vnd.openxmlformats-package.relationships+xml");
  AddDefault(u"xml", u"application/xml");
  AddDefault(u"jpeg", u"image/jpeg");
  AddDefault(u"png", u"image/png");
  AddDefault(u"bmp", u"image/bmp");
  AddDefault(u"wmf", u"image/x-wmf");
  AddDefault(u"emf", u"image/x-emf");
  AddDefault(u"gif", u"image/gif");
  AddDefault(u"tiff", u"image/tiff");
}

void TOPC_ContentTypes::SetDefaultXLSX()
{
  AddDefault(u"rels", u"application/vnd.openxmlformats-package.relationships+xml");
  AddDefault(u"xml", u"application/xml");
  AddDefault(u"vml", u"application/vnd.openxmlformats-officedocument.vmlDrawing");
  // This gives every "bin" part the printer settings type unless an override names another, so
  // other binary parts need a content type passed to ItemCreate.
  AddDefault(u"bin", u"application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings");
  AddDefault(u"jpeg", u"image/jpeg");
  AddDefault(u"png", u"image/png");
  AddDefault(u"wmf", u"image/x-wmf");
  AddDefault(u"emf", u"image/x-emf");
}

// ---- TOPCContainer -------------------------------------------------------------------

TOPCContainer::TOPCContainer()
    : FRoot(std::make_unique<TOPCItem>(this, nullptr)), FContentTypes(std::make_unique<TOPC_ContentTypes>())
{
  // Name and path stay empty: that ends the walk in AbsoluteTarget and leads the root to
  // "_rels/.rels".
  FRoot->FType = kOpcRootType;
}

TOPCContainer::~TOPCContainer()
{
  // The tree and the content types before the back end whose archive
  // their streams may still refer to.
  FRoot.reset();
  FContentTypes.reset();
  FZIP.reset();
}

// The root object itself survives, so pointers to it stay good while those to its children do not.
// The archive and the open state are not touched.
void TOPCContainer::Clear()
{
  FRoot->Clear();
  FContentTypes->Clear();
}

void TOPCContainer::OpenRead(TStream& AStream, bool AUseAlternateZip)
{
  if (FState != opcsClosed) throw EOPCError(u"OPC is allready open");
  FZIP.reset();
  FZIP = XLSCreateZipArchive(AUseAlternateZip);
  Clear();
  // The state changes before anything is loaded. If loading throws, the container still counts as
  // open, and Close must be called before another OpenRead.
  FState = opcsRead;
  FZIP->LoadFromStream(AStream);
  ReadContentTypes();
  FRelsCache.clear();
  FReadPath.clear();
  FItemCount = 0;
  try {
    FRoot->ReadChilds();
  } catch (...) {
    FRelsCache.clear();
    throw;
  }
  FRelsCache.clear();
}

// Unlike OpenRead, this keeps the present tree and content types, and Close writes them out; call
// Clear first for an empty package. AStream must outlive the writing, as the parts are added after
// this call.
void TOPCContainer::OpenWrite(TStream& AStream, bool AUseAlternateZip)
{
  FZIP.reset();
  FZIP = XLSCreateZipArchive(AUseAlternateZip);
  FState = opcsWrite;
  FZIP->SaveToStream(AStream);
}

// The state is reset first, so a second Close does nothing, even if the first one threw. After
// reading, only the state changes. After writing, the content types and relationships go in last,
// because each created item may add to them.
void TOPCContainer::Close()
{
  const TOPCState state = FState;
  FState = opcsClosed;
  if (state == opcsWrite && FZIP) {
    WriteContentTypes();
    FRoot->WriteChilds();
    FZIP->Close();
  }
}

// Changes the item's state only; a data stream is handed back separately through ItemCloseStream.
void TOPCContainer::ItemClose(TOPCItem* AItem)
{
  if (!AItem || (AItem->FState != opcsRead && AItem->FState != opcsWrite))
    throw EOPCError(u"Close on not open OPC Item.");
  AItem->FState = opcsClosed;
}

// Gives null when the owner is null or has no child of the type; several children of the type make
// FindByType throw.
TOPCItem* TOPCContainer::ItemOpenRead(TOPCItem* AOwner, const std::u16string& AType)
{
  if (!AOwner) return nullptr;
  TOPCItem* item = AOwner->FindByType(AType);
  if (item) item->FState = opcsRead;
  return item;
}

TOPCItem* TOPCContainer::ItemOpenRead(TOPCItem* AOwner, const std::u16string& AType, const std::u16string& AId)
{
  if (!AOwner) return nullptr;
  TOPCItem* item = AOwner->Find(AId);
  if (!item) return nullptr;
  // A missing id gives null above, but an id that leads to another type is an error.
  if (item->FType != AType) throw EOPCError(u"OPC Item is not of excpected type \"" + AType + u"\"");
  item->FState = opcsRead;
  return item;
}

// Guards every access to part data: besides external items it turns away a null item and a
// container without an archive. The null test must stay first, since the next one reads the item.
void TOPCContainer::CheckExternal(TOPCItem* AItem) const
{
  if (!AItem) throw EOPCError(u"OPC Item is missing");
  if (AItem->FTargetMode == otmExternal)
    throw EOPCError(u"OPC Item \"" + AItem->GetTarget() + u"\" is external: it has no data in the package");
  if (!FZIP) throw EOPCError(u"OPC is not open");
}

std::unique_ptr<TStream> TOPCContainer::ItemOpenStream(TOPCItem* AItem)
{
  CheckExternal(AItem);
  std::unique_ptr<TStream> s = FZIP->OpenStream(AItem->AbsoluteTarget());
  // Marked only once the stream is open. If opening throws, the item stays unchecked and
  // SaveUnchecked can still find it.
  if (FAutoCheckout) AItem->Checkout();
  return s;
}

std::unique_ptr<TStream> TOPCContainer::ItemReadStream(TOPCItem* AItem)
{
  CheckExternal(AItem);
  std::unique_ptr<TStream> s = FZIP->ReadStream(AItem->AbsoluteTarget());
  if (FAutoCheckout) AItem->Checkout();
  return s;
}

TOPCItem* TOPCContainer::ItemCreate(TOPCItem* AOwner, const std::u16string& AType, const std::u16string& ATarget,
                                    const std::u16string& AContentType)
{
  if (!AOwner) throw EOPCError(u"OPC Item is missing");
  TOPCItem* item = AOwner->AddNew(AType, ATarget);
  // Needed because AddNew may return an existing item, whose state it leaves alone;
  // ItemCreateStream and ItemWrite demand opcsWrite.
  item->FState = opcsWrite;
  // Registered under the resolved archive name. With no content type given, the part relies on the
  // default for its extension.
  if (!AContentType.empty()) FContentTypes->AddOverride(item->AbsoluteTarget(), AContentType);
  return item;
}

TOPCItem* TOPCContainer::ItemCreateExternal(TOPCItem* AOwner, const std::u16string& AType,
                                            const std::u16string& ATarget)
{
  if (!AOwner) throw EOPCError(u"OPC Item is missing");
  TOPCItem* item = AOwner->AddNewExternal(AType, ATarget);
  item->FState = opcsWrite;
  return item;
}

// The caller writes to the stream and then gives it back through ItemCloseStream. Folder and name
// are passed separately, the folder already resolved.
std::unique_ptr<TStream> TOPCContainer::ItemCreateStream(TOPCItem* AItem)
{
  if (!AItem || AItem->FState != opcsWrite) throw EOPCError(u"OPC Item is not opened for writing.");
  CheckExternal(AItem);
  return FZIP->CreateStream(AItem->AbsolutePath(), AItem->FName);
}

void TOPCContainer::ItemCloseStream(TOPCItem* AItem, std::unique_ptr<TStream> AStream)
{
  (void)AItem;
  if (!FZIP) throw EOPCError(u"OPC is not open");
  FZIP->CloseStream(std::move(AStream));
}

void TOPCContainer::ItemWrite(TOPCItem* AItem, TStream& AStream)
{
  if (!AItem || AItem->FState != opcsWrite) throw EOPCError(u"OPC Item is not opened for writing.");
  CheckExternal(AItem);
  FZIP->Write(AItem->AbsolutePath(), AItem->FName, AStream);
}

// Gives the content types part as a plain stream, or null when there is no archive or no such
// part.
std::unique_ptr<TStream> TOPCContainer::ReadContentType()
{
  if (!FZIP || FZIP->Find(kOpcContentTypesName) < 0) return nullptr;
  return FZIP->OpenStream(kOpcContentTypesName);
}

void TOPCContainer::ReadContentTypes()
{
  std::unique_ptr<TStream> s = FZIP->OpenStream(kOpcContentTypesName);
  xpgQELParseContentType::TXPGDocContentType doc;
  QELNamingPart(kOpcContentTypesName, [&] { doc.LoadFromStream(*s); });
  const xpgQELParseContentType::TCT_Types* types = doc.GetTypes();
  // A document without a Types element leaves the list empty and is not an error.
  if (!types) return;
  for (int32_t i = 0; i < types->FDefaultXpgList->Count(); ++i) {
    const auto* d = types->FDefaultXpgList->GetItems(i);
    FContentTypes->AddDefault(d->FExtension, d->FContentType);
  }
  for (int32_t i = 0; i < types->FOverrideXpgList->Count(); ++i) {
    const auto* o = types->FOverrideXpgList->GetItems(i);
    FContentTypes->AddOverride(o->FPartName, o->FContentType);
  }
}

void TOPCContainer::WriteContentTypes()
{
  xpgQELParseContentType::TXPGDocContentType doc;
  doc.FRoot->FRootAttributes->AddNameValue(u"xmlns", std::u16string(QELOPCDocx::kContentTypesNamespace));
  xpgQELParseContentType::TCT_Types* types = doc.FRoot->Create_Types();
  for (int32_t i = 0; i < FContentTypes->Count(); ++i) {
    const TOPC_ContentType* ct = FContentTypes->GetItems(i);
    // Defaults and overrides lie mixed in FItems, and the cast sorts them into the document's two
    // lists. Order within each kind is kept.
    if (const auto* d = dynamic_cast<const TOPC_ContentTypeDefault*>(ct)) {
      auto* item = types->FDefaultXpgList->Add();
      item->FExtension = d->FExtension;
      item->FContentType = d->FContentType;
    } else if (const auto* o = dynamic_cast<const TOPC_ContentTypeOverride*>(ct)) {
      auto* item = types->FOverrideXpgList->Add();
      item->FPartName = o->FPartName;
      item->FContentType = o->FContentType;
    }
  }
  TMemoryStream ms;
  doc.SaveToStream(ms);
  FZIP->Write(kOpcContentTypesName, ms);
}

// Parses a relationships part once per walk and returns the stored records afterwards. The key
// ignores ASCII case, as part names do. A part that fails to parse is not stored, so it is tried,
// and reported, again for each parent that leads to it.
const std::vector<TOPCItem::TRelationshipRecord>& TOPCContainer::RelationshipsOf(const std::u16string& ARelsName)
{
  const std::u16string key = OpcFold(ARelsName);
  auto it = FRelsCache.find(key);
  if (it != FRelsCache.end()) return it->second;
  std::vector<TOPCItem::TRelationshipRecord> records;
  {
    std::unique_ptr<TStream> s = FZIP->OpenStream(ARelsName);
    xpgQELParseOPC::TXPGDocOPC doc;
    QELNamingPart(ARelsName, [&] { doc.LoadFromStream(*s); });
    // A Relationship standing at the top, outside Relationships, adds
    // nothing.
    if (const xpgQELParseOPC::TCT_Relationships* rels = doc.GetRelationships()) {
      const auto& list = *rels->FRelationshipXpgList;
      records.reserve(size_t(list.Count()));
      for (int32_t i = 0; i < list.Count(); ++i) {
        const xpgQELParseOPC::TCT_Relationship* r = list.GetItems(i);
        TOPCItem::TRelationshipRecord rec;
        rec.Id = r->FId;
        rec.Type = OPCTransitionalRelType(r->FType);
        rec.Target = r->FTarget;
        rec.Text = r->FContent;
        // A mode that is absent stays marked as absent, and Add settles it. Of the modes that are
        // set, all but the internal one count as external.
        if (r->FTargetMode != xpgQELParseOPC::TST_TargetModeNotSet) {
          rec.HasTargetMode = true;
          rec.TargetMode = r->FTargetMode == xpgQELParseOPC::sttmInternal ? otmInternal : otmExternal;
        }
        records.push_back(std::move(rec));
      }
    }
  }
  return FRelsCache.emplace(key, std::move(records)).first->second;
}

// Copies the part's bytes into memory on the item, along with its content type when an override
// names one. External items and parts the archive lacks are passed over.
void TOPCContainer::SaveItemData(TOPCItem* AItem)
{
  if (!AItem || AItem->FTargetMode == otmExternal || !FZIP) return;
  const std::u16string name = AItem->AbsoluteTarget();
  if (FZIP->Find(name) < 0) return;
  try {
    std::unique_ptr<TStream> s = FZIP->ReadStream(name);
    auto data = std::make_unique<TMemoryStream>();
    data->LoadFromStream(*s);
    AItem->FData = std::move(data);
    // AbsoluteTarget gives no leading slash, but overrides are filed with one.
    const int32_t i = FContentTypes->FindOverride(u"/" + name);
    if (i >= 0) AItem->FContent = FContentTypes->GetItems(i)->FContentType;
  } catch (const std::exception&) {
    // A part that cannot be read ends up without data, and SaveUnchecked carries on with the next.
    AItem->FData.reset();
  }
}

void TOPCContainer::CollectUnchecked(TOPCItemList& AList)
{
  // Depth first, children in order, without recursion.
  std::vector<std::pair<TOPCItem*, int32_t>> stack{{FRoot.get(), 0}};
  while (!stack.empty()) {
    // Both names refer into the stack's last entry. The emplace_back below may move the entries,
    // so neither may be used after it; next is advanced before that.
    auto& [item, next] = stack.back();
    if (next >= item->Count()) {
      stack.pop_back();
      continue;
    }
    TOPCItem* child = item->GetItems(next++);
    // A checked-out item is left out of the list, but its children are still visited.
    if (!child->FCheckedOut && !child->FName.empty()) AList.Add(child);
    stack.emplace_back(child, 0);
  }
}

// AList also receives the external items, though no data is loaded for them. It is not cleared
// first, so entries already in it are processed too.
void TOPCContainer::SaveUnchecked(TOPCItemList& AList)
{
  CollectUnchecked(AList);
  for (int32_t i = 0; i < AList.Count(); ++i)
    if (AList.GetItems(i)->FTargetMode == otmInternal) SaveItemData(AList.GetItems(i));
}

void TOPCContainer::DebugDump(const std::u16string& AFilename)
{
  TStringList lines;
  std::vector<std::pair<TOPCItem*, int32_t>> stack{{FRoot.get(), 0}};
  while (!stack.empty()) {
    auto& [item, next] = stack.back();
    if (next >= item->Count()) {
      stack.pop_back();
      continue;
    }
    TOPCItem* child = item->GetItems(next++);
    // The root's children are met at stack size 1 and get no indent; their children, at size 2,
    // get two spaces.
    const std::u16string indent(2 * (stack.size() - 1), u' ');
    // An external target is no archive name, so it is printed as it is instead of being resolved
    // against its parents.
    const std::u16string absolute =
        child->FTargetMode == otmExternal ? child->GetTarget() : child->AbsoluteTarget();
    lines.Add(indent + child->GetTarget() + u" (" + absolute + u")");
    stack.emplace_back(child, 0);
  }
  lines.SaveToFile(AFilename);
}
