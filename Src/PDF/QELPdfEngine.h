// The PDF engine: an in-memory PDF file built from objects, drawn on through
// a canvas, and saved in one pass.
//
//  - Objects (null, booleans, numbers, reals, strings, names, arrays,
//    dictionaries, streams) and the writer TPdfWrite that turns them into
//    PDF syntax; TPdfXref numbers the indirect objects, TPdfTrailer writes
//    the cross-reference section and the end of the file.
//  - TPdfDocument owns everything of one file: catalog, information, page
//    tree, pages, fonts, images, links, bookmarks, outlines, the PDF/A-1
//    parts and the security handler, and one TPdfCanvas through which every
//    page's content is written.
//  - Fonts: the twelve standard Type 1 fonts, and installed TrueType fonts
//    written as a WinAnsi TrueType font plus an Identity-H Type 0 font for
//    everything outside code page 1252, with widths, ToUnicode maps and,
//    with PDF/A-1 or EmbeddedTTF, the font program reduced to what was used.
//    Fonts come from a TPdfFontProvider (PDF/QELPdfFontProvider.h).
//  - Images (deflated RGB or indexed bitmaps shared by content hash, JPEG
//    data passed through), RC4 security (40 or 128 bits), links and outlines.
//
// Ownership. An object stored in an array or a dictionary while it is direct
// belongs to that container. TPdfXref::AddObject makes an object indirect and
// takes it over; from then on containers store references to it. Wrappers
// (pages' text state, fonts, the catalog) point into the table and never own
// what they point to. A direct object is stored in exactly one container.
//
// Untrusted input: font files (tables are parsed with every offset checked;
// sizes capped by the limit FontFileBytes), bitmaps (sizes checked against
// ImagePixels and ImageSide) and JPEG data (markers walked inside the
// bytes). Errors raise EPdfInvalidOperation (misuse) or EPdfInvalidValue (a
// bad argument) with fixed English texts; nothing is rolled back.
//
// Numbers are written locale-free. Dates are written as given with a "Z":
// the engine itself always passes UTC ("now" is NowUTC()).
//
// Deterministic output: SetDeterministic(true) fixes the file identifier
// and every date the engine fills in itself and stores streams uncompressed,
// so that tests can compare the exact text of a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "PDF/QELPdfFontProvider.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Types.h"

class TQELBitmap;
class TPdfDocument;
class TPdfWrite;
class TPdfFont;
class TPdfFontTrueType;
class TPdfPage;
class TPdfCanvas;
class TPdfEncryption;
class TPdfXref;
class TPdfDestination;
class TPdfOutlineEntry;
class TPdfOutlineRoot;
class TPdfObjectStream;
class TPdfOptionalContentGroup;
class TEmfReader;

// ---- Exceptions -----------------------------------------------------------

class EPdfInvalidOperation : public QELException {
  using QELException::QELException;
};
class EPdfInvalidValue : public QELException {
  using QELException::QELException;
};

// ---- Basic types ----------------------------------------------------------

enum TPdfObjectType { otDirectObject, otIndirectObject, otVirtualObject };
enum TPdfFileFormat { pdf13, pdf14, pdf15, pdf16 };
enum TPdfCompressionMethod { cmNone, cmFlateDecode };
enum TPDFPaperSize { psA4, psA5, psA3, psA2, psA1, psA0, psLetter, psLegal, psUserDefined };
enum TPdfAddGlyphFont { fNone, fMain, fFallBack };

// A colour 0x00BBGGRR; a negative value names a system colour by its low byte.
using TPdfColor = int32_t;

struct TPdfRect {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
};
struct TPdfBox {
  float Left = 0;
  float Top = 0;
  float Width = 0;
  float Height = 0;
};

TPdfRect PdfRect(float ALeft, float ATop, float ARight, float ABottom);
// Right = Left + Width, Bottom = Top - Height.
TPdfRect PdfRect(const TPdfBox& ABox);
TPdfBox PdfBox(float ALeft, float ATop, float AWidth, float AHeight);
// Millimetres to points: round(MM x 2.8346456693).
int32_t PdfCoord(double AMM);
std::string UInt32ToPDFString(uint32_t AValue);
// UTF-8 to the ANSI code page (1252; "?" for what it lacks).
std::string RawUTF8ToPDFString(std::string_view AValue);
// True when a byte is a lead byte of the system's ANSI code page (never for
// code page 1252).
bool _HasMultiByteString(std::string_view AValue);
// Reverses the first AL code units of AW in place.
void L2R(char16_t* AW, size_t AL);

// ---- Objects --------------------------------------------------------------

class TPdfObject {
 public:
  TPdfObject() = default;
  virtual ~TPdfObject() = default;
  TPdfObject(const TPdfObject&) = delete;
  TPdfObject& operator=(const TPdfObject&) = delete;

  // A direct object writes its value, any other a reference "12 0 R".
  void WriteTo(TPdfWrite& W);
  // "n g obj", line feed, value, line feed, "endobj", line feed; only for an
  // indirect object (EPdfInvalidOperation "WriteValueTo").
  void WriteValueTo(TPdfWrite& W);
  // True when the value's first character separates it from a preceding token.
  virtual bool SpaceNotNeeded() const { return false; }

  TPdfObjectType GetObjectType() const { return FObjectType; }
  int32_t GetObjectNumber() const { return FObjectNumber; }
  // Above 0 makes the object indirect, anything else direct.
  void SetObjectNumber(int32_t AValue);
  int32_t GetGenerationNumber() const { return FGenerationNumber; }
  // Written only by the final save step, never by an early page flush.
  bool GetSaveAtTheEnd() const { return FSaveAtTheEnd; }
  void SetSaveAtTheEnd(bool AValue) { FSaveAtTheEnd = AValue; }
  void ForceSaveNow() { FSaveAtTheEnd = false; }

 protected:
  virtual void InternalWriteTo(TPdfWrite& W);
  // Makes this object the writer's current object when it is numbered (the
  // security handler keys strings and streams by it).
  void MakeCurrent(TPdfWrite& W);

  TPdfObjectType FObjectType = otDirectObject;
  int32_t FObjectNumber = -1;
  int32_t FGenerationNumber = 0;
  bool FSaveAtTheEnd = false;
};

class TPdfVirtualObject : public TPdfObject {
 public:
  explicit TPdfVirtualObject(int32_t AObjectId);

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
};

class TPdfNull : public TPdfObject {
 protected:
  void InternalWriteTo(TPdfWrite& W) override;
};

class TPdfBoolean : public TPdfObject {
 public:
  explicit TPdfBoolean(bool AValue) : FValue(AValue) {}
  bool GetValue() const { return FValue; }
  void SetValue(bool AValue) { FValue = AValue; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
  bool FValue;
};

class TPdfNumber : public TPdfObject {
 public:
  explicit TPdfNumber(int32_t AValue) : FValue(AValue) {}
  int32_t GetValue() const { return FValue; }
  void SetValue(int32_t AValue) { FValue = AValue; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
  int32_t FValue;
};

class TPdfReal : public TPdfObject {
 public:
  explicit TPdfReal(double AValue) : FValue(AValue) {}
  double GetValue() const { return FValue; }
  void SetValue(double AValue) { FValue = AValue; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
  double FValue;
};

// A byte string in the document's code page: "(" escaped ")" (encrypted
// with the document's security handler).
class TPdfText : public TPdfObject {
 public:
  explicit TPdfText(std::string AValue) : FValue(std::move(AValue)) {}
  const std::string& GetValue() const { return FValue; }
  void SetValue(std::string AValue) { FValue = std::move(AValue); }
  bool SpaceNotNeeded() const override { return true; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
  std::string FValue;
};

// UTF-8 text: a literal string when code page 1252 holds every character,
// else "<FEFF...>" UTF-16 hex (one encrypted string with a security handler).
class TPdfTextUTF8 : public TPdfObject {
 public:
  explicit TPdfTextUTF8(std::string AValue) : FValue(std::move(AValue)) {}
  const std::string& GetValue() const { return FValue; }
  void SetValue(std::string AValue) { FValue = std::move(AValue); }
  bool SpaceNotNeeded() const override { return true; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
  std::string FValue;
};

// UTF-16 text held as UTF-8, written as TPdfTextUTF8.
class TPdfTextString : public TPdfTextUTF8 {
 public:
  explicit TPdfTextString(std::u16string_view AValue);
  std::u16string GetValue() const;
  void SetValue(std::u16string_view AValue);
};

// Bytes written exactly as stored (a ready-made PDF value).
class TPdfRawText : public TPdfText {
 public:
  using TPdfText::TPdfText;
  bool SpaceNotNeeded() const override { return false; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
};

// A literal string, escaped, never encrypted (the O and U entries).
class TPdfClearText : public TPdfText {
 public:
  TPdfClearText(const void* ABuffer, size_t ALen);

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
};

// "/" + the escaped name.
class TPdfName : public TPdfText {
 public:
  using TPdfText::TPdfText;

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
};

// Resolves object numbers to indirect objects.
class TPdfObjectMgr {
 public:
  TPdfObjectMgr() = default;
  virtual ~TPdfObjectMgr() = default;
  TPdfObjectMgr(const TPdfObjectMgr&) = delete;
  TPdfObjectMgr& operator=(const TPdfObjectMgr&) = delete;
  virtual void AddObject(TPdfObject* AObject) = 0;
  virtual TPdfObject* GetObject(int32_t AObjectID) = 0;
};

class TPdfArray : public TPdfObject {
 public:
  explicit TPdfArray(TPdfObjectMgr* AObjectMgr = nullptr);
  TPdfArray(TPdfObjectMgr* AObjectMgr, const std::vector<int32_t>& AArray);
  // AArrayCount unsigned 16-bit numbers.
  TPdfArray(TPdfObjectMgr* AObjectMgr, const uint16_t* AArray, size_t AArrayCount);
  static std::unique_ptr<TPdfArray> CreateNames(TPdfObjectMgr* AObjectMgr, const std::vector<std::string>& ANames);
  static std::unique_ptr<TPdfArray> CreateReals(TPdfObjectMgr* AObjectMgr, const std::vector<double>& AValues);
  ~TPdfArray() override;

  // Stores AItem (taking over a direct one; an indirect one is referenced)
  // and answers its index; an item already there is not added again.
  int32_t AddItem(TPdfObject* AItem);
  // The same for an item made just now, which the array cannot hold yet:
  // stored without searching the array for it (arrays of many items are
  // filled in linear time).
  int32_t AddNewItem(TPdfObject* AItem);
  // The same at AIndex; nothing when the item is already there.
  void InsertItem(int32_t AIndex, TPdfObject* AItem);
  // The item; a reference is resolved (nil without an object manager).
  TPdfObject* Items(int32_t AIndex);
  // The stored item itself (a reference stays a reference).
  TPdfObject* RawItems(int32_t AIndex) { return FArray[size_t(AIndex)].get(); }
  int32_t ItemCount() const { return int32_t(FArray.size()); }
  // The first name item of that value, nil when none.
  TPdfObject* FindName(std::string_view AName);
  // Removes (and frees) the first name item of that value.
  bool RemoveName(std::string_view AName);
  // Removes AItem (for an indirect object: its reference); whether it was there.
  bool RemoveItem(TPdfObject* AItem);
  TPdfObjectMgr* GetObjectMgr() const { return FObjectMgr; }
  bool SpaceNotNeeded() const override { return true; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
  int32_t IndexOf(TPdfObject* AItem) const;
  std::unique_ptr<TPdfObject> Wrap(TPdfObject* AItem);

  std::vector<std::unique_ptr<TPdfObject>> FArray;
  TPdfObjectMgr* FObjectMgr;
};

class TPdfName;
class TPdfDictionary;

class TPdfDictionaryElement {
 public:
  // Raises EPdfInvalidValue "TPdfDictionaryElement" for a nil value. Takes
  // over AValue (a direct object; indirect ones are wrapped by the caller).
  TPdfDictionaryElement(const std::string& AKey, TPdfObject* AValue, bool AInternal = false);
  ~TPdfDictionaryElement();
  TPdfDictionaryElement(const TPdfDictionaryElement&) = delete;
  TPdfDictionaryElement& operator=(const TPdfDictionaryElement&) = delete;

  const std::string& GetKey() const;
  TPdfObject* GetValue() const { return FValue.get(); }
  bool GetIsInternal() const { return FIsInternal; }

 private:
  friend class TPdfDictionary;
  // The key as a name's text: a dictionary of many entries (a page's
  // links) holds no name object per entry.
  std::string FKey;
  std::unique_ptr<TPdfObject> FValue;
  bool FIsInternal;
};

class TPdfStream;
class TPdfBoolean;

class TPdfDictionary : public TPdfObject {
 public:
  explicit TPdfDictionary(TPdfObjectMgr* AObjectMgr = nullptr);
  ~TPdfDictionary() override;

  // Replaces an element of the same key; stores an indirect value as a
  // reference, takes over a direct one.
  void AddItem(const std::string& AKey, TPdfObject* AValue, bool AInternal = false);
  // A name value.
  void AddItem(const std::string& AKey, const std::string& AName);
  void AddItem(const std::string& AKey, const char* AName) { AddItem(AKey, std::string(AName)); }
  void AddItem(const std::string& AKey, int32_t AValue);
  void AddItemText(const std::string& AKey, const std::string& AValue);
  void AddItemTextUTF8(const std::string& AKey, const std::string& AValue);
  void AddItemTextString(const std::string& AKey, std::u16string_view AValue);
  void RemoveItem(const std::string& AKey);
  // Case-sensitive key, references resolved; nil when absent.
  TPdfObject* ValueByName(std::string_view AKey);
  TPdfNumber* PdfNumberByName(std::string_view AKey);
  TPdfText* PdfTextByName(std::string_view AKey);
  TPdfReal* PdfRealByName(std::string_view AKey);
  TPdfName* PdfNameByName(std::string_view AKey);
  TPdfDictionary* PdfDictionaryByName(std::string_view AKey);
  TPdfArray* PdfArrayByName(std::string_view AKey);
  TPdfBoolean* PdfBooleanByName(std::string_view AKey);
  std::string PdfTextValueByName(std::string_view AKey);
  std::string PdfTextUTF8ValueByName(std::string_view AKey);
  std::u16string PdfTextStringValueByName(std::string_view AKey);
  // The value of "Type" (empty when none).
  std::string getTypeOf();
  TPdfDictionaryElement* Items(int32_t AIndex) { return FArray[size_t(AIndex)].get(); }
  int32_t ItemCount() const { return int32_t(FArray.size()); }
  // "<<", the own and then ASecondary's elements that are not internal, ">>".
  void DirectWriteto(TPdfWrite& W, TPdfDictionary* ASecondary);
  // The elements that are not internal, without the brackets.
  void WriteElements(TPdfWrite& W);
  TPdfObjectMgr* GetObjectMgr() const { return FObjectMgr; }
  bool SpaceNotNeeded() const override { return true; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
  TPdfDictionaryElement* ElementByName(std::string_view AKey);

  std::vector<std::unique_ptr<TPdfDictionaryElement>> FArray;
  TPdfObjectMgr* FObjectMgr;
};

// A stream: attributes ("Length" first), optional secondary attributes
// written inside the same brackets, and the data collected by Writer().
class TPdfStream : public TPdfObject {
 public:
  // Joins ADoc's object table unless ADontAddToFXref.
  explicit TPdfStream(TPdfDocument* ADoc, bool ADontAddToFXref = false);
  ~TPdfStream() override;

  TPdfDictionary& GetAttributes() { return *FAttributes; }
  // The stream's writer; a finished stream is reopened first.
  TPdfWrite& GetWriter()
  {
    if (FFinished) Reopen();
    return *FWriter;
  }
  // The content is complete for now (a page that is done): its write buffer
  // is freed and, when the document compresses, its bytes are deflated at
  // once (at kPdfPageDeflateLevel). Writing to it again (GetWriter) inflates them first.
  void Finish();
  TPdfDictionary* GetSecondaryAttributes() const { return FSecondaryAttributes; }
  void SetSecondaryAttributes(TPdfDictionary* AValue) { FSecondaryAttributes = AValue; }
  bool GetDoNotEncrypt() const { return FDoNotEncrypt; }
  void SetDoNotEncrypt(bool AValue) { FDoNotEncrypt = AValue; }
  const std::string& GetFilter() const { return FFilter; }
  void SetFilter(std::string AValue) { FFilter = std::move(AValue); }
  TPdfDocument* GetDoc() const { return FDoc; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
  void Reopen();

  TPdfDocument* FDoc;
  std::unique_ptr<TPdfDictionary> FAttributes;
  TPdfDictionary* FSecondaryAttributes = nullptr;
  bool FDoNotEncrypt = false;
  std::string FFilter;
  // The data is written already deflated (zlib format) under FlateDecode.
  bool FDataDeflated = false;
  // Finish deflated the data.
  bool FFinished = false;
  std::unique_ptr<TMemoryStream> FData;
  std::unique_ptr<TPdfWrite> FWriter;
};

// Base of images, forms and object streams.
class TPdfXObject : public TPdfStream {
 public:
  using TPdfStream::TPdfStream;
};

class TPdfBinary : public TPdfObject {
 public:
  TPdfBinary();
  TMemoryStream& GetStream() { return FStream; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
  TMemoryStream FStream;
};

// ---- Object table and trailer ---------------------------------------------

class TPdfXrefEntry {
 public:
  // "n" for an object, "f" for the free entry made with nil.
  explicit TPdfXrefEntry(TPdfObject* AValue);
  ~TPdfXrefEntry();
  TPdfXrefEntry(const TPdfXrefEntry&) = delete;
  TPdfXrefEntry& operator=(const TPdfXrefEntry&) = delete;

  char GetEntryType() const { return FEntryType; }
  int64_t GetByteOffset() const { return FByteOffset; }
  void SetByteOffset(int64_t AValue) { FByteOffset = AValue; }
  int32_t GetGenerationNumber() const { return FGenerationNumber; }
  TPdfObject* GetValue() const { return FValue; }
  int32_t GetObjectStreamIndex() const { return FObjectStreamIndex; }
  void SetObjectStreamIndex(int32_t AValue) { FObjectStreamIndex = AValue; }
  // Writes the 20-byte classic table line.
  void SaveToPdfWrite(TPdfWrite& W);

  // The offset that marks an object moved into an object stream.
  static constexpr int64_t InObjectStream = 0xFFFFFFFF;

 private:
  char FEntryType;
  int64_t FByteOffset = -1;
  int32_t FGenerationNumber = 0;
  int32_t FObjectStreamIndex = -1;
  TPdfObject* FValue;  // owned when the type is 'n'
};

class TPdfXref : public TPdfObjectMgr {
 public:
  TPdfXref();
  ~TPdfXref() override;

  // Takes over a direct object, makes it indirect with the next number.
  // Raises EPdfInvalidOperation "AddObject" for nil or a numbered object.
  void AddObject(TPdfObject* AObject) override;
  TPdfObject* GetObject(int32_t AObjectID) override;
  TPdfXrefEntry* GetItem(int32_t AObjectID);
  int32_t GetItemCount() const { return int32_t(FXrefEntries.size()); }
  // "xref", "0 <count>", one 20-byte line per entry.
  void WriteTo(TPdfWrite& W);

 private:
  std::vector<std::unique_ptr<TPdfXrefEntry>> FXrefEntries;
};

class TPdfTrailer {
 public:
  explicit TPdfTrailer(TPdfObjectMgr* AObjectMgr);
  ~TPdfTrailer();
  TPdfTrailer(const TPdfTrailer&) = delete;
  TPdfTrailer& operator=(const TPdfTrailer&) = delete;

  TPdfDictionary& GetAttributes() { return *FAttributes; }
  int64_t GetXrefAddress() const { return FXrefAddress; }
  void SetXrefAddress(int64_t AValue) { FXrefAddress = AValue; }
  // The classic trailer, or the cross-reference stream after ToCrossReference.
  void WriteTo(TPdfWrite& W);
  // Switches to a cross-reference stream (and, without a security handler,
  // an object stream holding the dictionaries not written yet).
  void ToCrossReference(TPdfDocument* ADoc);
  TPdfStream* GetCrossReference() const { return FCrossReference; }
  TPdfObjectStream* GetObjectStream() const { return FObjectStream; }

 private:
  std::unique_ptr<TPdfDictionary> FAttributes;
  int64_t FXrefAddress = 0;
  TPdfStream* FCrossReference = nullptr;  // in the object table
  TPdfObjectStream* FObjectStream = nullptr;  // in the object table
  TPdfXref* FXRef = nullptr;
};

class TPdfObjectStream : public TPdfXObject {
 public:
  explicit TPdfObjectStream(TPdfDocument* ADoc);
  ~TPdfObjectStream() override;
  // Appends the value of AValue; answers its index in the stream.
  int32_t AddObject(TPdfObject* AValue);
  int32_t GetObjectCount() const { return FObjectCount; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;

 private:
  int32_t FObjectCount = 0;
  std::unique_ptr<TMemoryStream> FAddingData;
  std::unique_ptr<TPdfWrite> FAddingStream;
  std::vector<std::pair<int32_t, int64_t>> FObject;
};

// ---- Writer ---------------------------------------------------------------

// Turns values into PDF syntax through a fixed buffer; every offset in the
// file is a position of the destination stream. Every operation answers the
// writer so calls chain. Write errors of the destination propagate.
class TPdfWrite {
 public:
  // ADoc may be nil (no encryption, no code page); ADestStream is not owned.
  TPdfWrite(TPdfDocument* ADoc, TStream* ADestStream);
  ~TPdfWrite();
  TPdfWrite(const TPdfWrite&) = delete;
  TPdfWrite& operator=(const TPdfWrite&) = delete;

  TPdfWrite& Add(char c);
  // Decimal, no separator.
  TPdfWrite& Add(int32_t Value);
  TPdfWrite& Add(int64_t Value);
  TPdfWrite& AddWithSpace(int32_t Value);
  TPdfWrite& AddWithSpace(int64_t Value);
  // Zero-padded to ADigitCount digits (0 when negative), then one space.
  TPdfWrite& AddPadded(int64_t Value, int ADigitCount);
  // Two decimals, one trailing zero dropped, ".00" dropped whole.
  TPdfWrite& Add(double Value);
  // 0 and a space below 0.01 in absolute value; else as Add, then a space.
  TPdfWrite& AddWithSpace(double Value);
  // Exactly ADecimals decimals, then one space.
  TPdfWrite& AddWithSpace(double Value, int ADecimals);
  TPdfWrite& Add(std::string_view Text);
  TPdfWrite& Add(const char* Text) { return Add(std::string_view(Text)); }
  // Two upper-case hex digits per byte.
  TPdfWrite& AddHex(std::string_view Bin);
  TPdfWrite& AddHex4(uint32_t AWordValue);
  // Text of the document's code page as UTF-16 hex.
  TPdfWrite& AddToUnicodeHex(std::string_view Text);
  // Four hex digits per code unit, high byte first.
  TPdfWrite& AddUnicodeHex(const char16_t* PW, size_t WideCharCount);
  // "<FEFF" + hex + ">", or with a security handler the encrypted string as
  // one hex string.
  TPdfWrite& AddUnicodeHexText(const char16_t* PW, size_t WideCharCount);
  // A literal string's content, escaped, encrypted first with a security
  // handler.
  TPdfWrite& AddEscapeContent(std::string_view Text);
  // Literal escaping, never encrypted.
  TPdfWrite& AddEscape(std::string_view Text);
  // Content-stream text escaping; marks the bytes used in AFont.
  TPdfWrite& AddEscapeText(std::string_view Text, TPdfFont* AFont);
  TPdfWrite& AddEscapeName(std::string_view Text);
  // Red, green, blue as 0..1 fractions, each followed by a space.
  TPdfWrite& AddColorStr(TPdfColor Color);
  // ACount pixels of three bytes in memory order B, G, R, written R, G, B,
  // stepping APInc bytes per pixel.
  TPdfWrite& AddRGB(const uint8_t* P, int32_t APInc, int32_t ACount);
  // YYYY-MM-DDThh:mm:ss.
  TPdfWrite& AddIso8601(TDateTime ADateTime);
  // The low ABytesize bytes of AValue, most significant first.
  TPdfWrite& AddIntegerBin(int64_t AValue, int ABytesize);
  // Writes the buffer to the stream and empties it.
  TPdfWrite& Save();
  // Save, then frees the buffer until the next write: a finished stream
  // holds only its bytes.
  void Release();
  int64_t Position() const { return FDestStreamPosition + int64_t(FB); }
  // Everything written so far (the destination read back from 0, plus the
  // buffer).
  std::string ToPDFString();

  TPdfDocument* GetDoc() const { return FDoc; }
  TPdfAddGlyphFont GetAddGlyphFont() const { return FAddGlyphFont; }
  void SetAddGlyphFont(TPdfAddGlyphFont AValue) { FAddGlyphFont = AValue; }

 private:
  void Reserve(size_t ACount);
  void AddRaw(const char* AData, size_t ACount);
  // The buffer, made on the first write.
  char* Buffer()
  {
    if (!FTmp) FTmp = std::make_unique_for_overwrite<char[]>(kBufferSize);
    return FTmp.get();
  }

  static constexpr size_t kBufferSize = 16384;
  std::unique_ptr<char[]> FTmp;
  size_t FB = 0;
  TStream* FDestStream;
  int64_t FDestStreamPosition;
  uint32_t FCodePage;
  TPdfAddGlyphFont FAddGlyphFont = fNone;
  TPdfDocument* FDoc;
};

// ---- Dictionary wrappers, pages, catalog, information ---------------------

// A class that reads and writes one dictionary of the object table.
class TPdfDictionaryWrapper : public TPersistent {
 public:
  TPdfDictionaryWrapper() = default;
  TPdfDictionary* GetData() const { return FData; }
  // Also marks the dictionary to be written at the end of the save.
  void SetData(TPdfDictionary* AValue);
  // True when no dictionary is attached.
  bool HasData() const { return FData == nullptr; }

 protected:
  TPdfDictionary* FData = nullptr;
};

class TPdfPage : public TPdfDictionary {
 public:
  // With a document: "MediaBox" [0 0 W H] of its default size, resolved
  // through its table, written at the end; with nil no media box.
  explicit TPdfPage(TPdfDocument* ADoc);

  virtual void SetPageWidth(int32_t AValue);
  virtual void SetPageHeight(int32_t AValue);
  int32_t GetPageWidth();
  int32_t GetPageHeight();
  bool GetPageLandscape();
  void SetPageLandscape(bool AValue);

  float GetWordSpace() const { return FWordSpace; }
  // EPdfInvalidValue "SetWordSpace" when negative.
  void SetWordSpace(float AValue);
  float GetCharSpace() const { return FCharSpace; }
  // EPdfInvalidValue "SetCharSpace" unless -30 <= x <= 300.
  void SetCharSpace(float AValue);
  float GetFontSize() const { return FFontSize; }
  // EPdfInvalidValue "SetFontSize" unless 0 <= x <= 2000.
  void SetFontSize(float AValue);
  TPdfFont* GetFont() const { return FFont; }
  void SetFont(TPdfFont* AValue) { FFont = AValue; }
  float GetLeading() const { return FLeading; }
  // EPdfInvalidValue "SetLeading" unless 0 <= x <= 300.
  void SetLeading(float AValue);
  float GetHorizontalScaling() const { return FHorizontalScaling; }
  // Clamped to 10..300 (not a number: 10).
  void SetHorizontalScaling(float AValue);
  // The page's "Resources" entry AKey (nil when absent).
  TPdfDictionary* GetResources(std::string_view AKey);
  // The width of a byte string (document code page) with the page's font,
  // size and spacing.
  float TextWidth(std::string_view AText);
  // The 1-based position after the last character that fits AWidth.
  int32_t MeasureText(std::string_view AText, float AWidth);
  TPdfDocument* GetDoc() const { return FDoc; }

 protected:
  TPdfDocument* FDoc;
  TPdfArray* FMediaBox = nullptr;  // in this dictionary
  float FWordSpace = 0;
  float FCharSpace = 0;
  float FFontSize = 0;
  TPdfFont* FFont = nullptr;
  float FLeading = 0;
  float FHorizontalScaling = 0;
};

class TPdfInfo : public TPdfDictionaryWrapper {
 public:
  std::u16string GetAuthor();
  void SetAuthor(std::u16string_view AValue);
  TDateTime GetCreationDate();
  void SetCreationDate(TDateTime AValue);
  TDateTime GetModDate();
  void SetModDate(TDateTime AValue);
  std::u16string GetCreator();
  void SetCreator(std::u16string_view AValue);
  std::u16string GetTitle();
  void SetTitle(std::u16string_view AValue);
  std::u16string GetSubject();
  void SetSubject(std::u16string_view AValue);
  std::u16string GetKeywords();
  void SetKeywords(std::u16string_view AValue);
};

enum TPdfPageLayout { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum TPdfPageMode { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum TPdfViewerPreference { vpHideToolbar, vpHideMenubar, vpHideWindowUI, vpFitWindow, vpCenterWindow, vpEnforcePrintScaling };
// A set of TPdfViewerPreference: bit (1 << value).
using TPdfViewerPreferences = uint32_t;

class TPdfCatalog : public TPdfDictionaryWrapper {
 public:
  explicit TPdfCatalog(TPdfDocument* AOwner) : FOwner(AOwner) {}
  // Called when a save begins: "OpenAction" from the open action, or removed.
  void SaveOpenAction();
  TPdfDestination* GetOpenAction() const { return FOpenAction; }
  void SetOpenAction(TPdfDestination* AValue) { FOpenAction = AValue; }
  TPdfPageLayout GetPageLayout();
  void SetPageLayout(TPdfPageLayout AValue);
  TPdfPageMode GetPageMode();
  void SetPageMode(TPdfPageMode AValue);
  TPdfPageMode GetNonFullScreenPageMode();
  void SetNonFullScreenPageMode(TPdfPageMode AValue);
  TPdfViewerPreferences GetViewerPreference();
  void SetViewerPreference(TPdfViewerPreferences AValue);
  // EPdfInvalidOperation "GetPages" when missing.
  TPdfDictionary* GetPages();
  // Accepted only for a dictionary whose "Type" is /Pages.
  void SetPages(TPdfDictionary* AValue);

 private:
  TPdfDestination* FOpenAction = nullptr;  // owned by the document
  TPdfDocument* FOwner;
};

// "D:" YYYYMMDDhhmmss "Z": the value as given (the engine passes UTC).
std::string _DateTimeToPdfDate(TDateTime ADate);
// Reads "D:YYYYMMDDhhmmss" (at least 16 characters); raises EConvertError
// for a text too short or an impossible date or time.
TDateTime _PdfDateToDateTime(std::string_view AText);

// ---- Fonts ----------------------------------------------------------------

enum TPdfFontStyle { pfsBold, pfsItalic, pfsUnderline, pfsStrikeOut };
// A set of TPdfFontStyle: bit (1 << value).
using TPdfFontStyles = uint8_t;
constexpr TPdfFontStyles PdfStyle(TPdfFontStyle AStyle) { return TPdfFontStyles(1u << AStyle); }

class TPdfFont : public TPdfDictionaryWrapper {
 public:
  // The font dictionary becomes an indirect object of AXref.
  TPdfFont(TPdfXref* AXref, const std::string& AName);
  ~TPdfFont() override = default;

  // The width (1/1000 em) of the byte at 1-based APos; 0 here.
  virtual int32_t GetAnsiCharWidth(std::string_view AText, size_t APos);
  void AddUsedWinAnsiChar(uint8_t AChar) { FWinAnsiUsed[AChar >> 6] |= uint64_t(1) << (AChar & 63); }
  bool WinAnsiCharUsed(uint8_t AChar) const { return (FWinAnsiUsed[AChar >> 6] >> (AChar & 63)) & 1; }

  const std::string& GetName() const { return FName; }
  const std::string& GetShortCut() const { return FShortCut; }
  void SetShortCut(std::string AValue) { FShortCut = std::move(AValue); }
  int32_t GetAscent() const { return FAscent; }
  int32_t GetDescent() const { return FDescent; }
  uint16_t GetDefaultWidth() const { return FDefaultWidth; }
  bool GetUnicode() const { return FUnicode; }
  int32_t GetTrueTypeFontsIndex() const { return FTrueTypeFontsIndex; }
  int32_t GetFirstChar() const { return FFirstChar; }
  int32_t GetLastChar() const { return FLastChar; }
  // This font as a TrueType font, nil for the others: asked on every piece
  // of text measured or shown, so answered without a cast.
  TPdfFontTrueType* AsTrueType() const { return FAsTrueType; }

 protected:
  TPdfFontTrueType* FAsTrueType = nullptr;  // set by TPdfFontTrueType
  std::string FName;
  std::string FShortCut;
  int32_t FFirstChar = 0;
  int32_t FLastChar = 0;
  uint16_t FDefaultWidth = 0;
  int32_t FAscent = 0;
  int32_t FDescent = 0;
  bool FUnicode = false;
  int32_t FTrueTypeFontsIndex = 0;
  std::array<uint64_t, 4> FWinAnsiUsed{};
};

class TPdfFontWinAnsi : public TPdfFont {
 public:
  using TPdfFont::TPdfFont;
  int32_t GetAnsiCharWidth(std::string_view AText, size_t APos) override;
  // The width of byte AChar (>= 32), or the default width.
  int32_t WinAnsiWidth(uint8_t AChar) const;

 protected:
  std::unique_ptr<std::array<uint16_t, 224>> FWinAnsiWidth;  // bytes 32..255
};

class TPdfFontType1 : public TPdfFontWinAnsi {
 public:
  // AWidthArray: ascent, descent, then the widths of bytes 32..255 (226
  // values), or nil for the Courier defaults.
  TPdfFontType1(TPdfXref* AXref, const std::string& AName, const int16_t* AWidthArray);
};

// What the licence of a font (the fsType of its OS/2 table) lets a PDF
// carry: a subset, only the whole font (no subsetting), or nothing
// (restricted-licence embedding, or bitmaps only, which an outline PDF font
// cannot use). Preview-and-print and editable fonts may be subset; a font
// without an OS/2 table counts as installable.
enum TPdfFontEmbedding { pfeSubset, pfeWhole, pfeRestricted, pfeBitmapOnly };
TPdfFontEmbedding PdfFontEmbedding(TPdfFontFace& AFace);
// Why a font of that licence is not embedded, for messages ("" when it is).
std::u16string PdfFontEmbeddingReason(TPdfFontEmbedding AValue);

// The "Flags" of a font descriptor, so that a reader without the font picks
// a face like it: FixedPitch (1) when the font is monospaced (the post
// table's isFixedPitch, or a monospaced panose), Serif (2) by the OS/2
// family class (classes 1-5 and 7) or, for an unclassified font, its panose
// serif style, Script (8) for script classes, Symbolic (4) for a symbol font
// and Nonsymbolic (32) otherwise, Italic (64) for a slanted face (an italic
// angle, the OS/2 italic bit or the head's italic style) or an italic style
// asked for (AItalic). Tables that are missing or too short say nothing.
enum : int32_t {
  pdfFlagFixedPitch = 1,
  pdfFlagSerif = 2,
  pdfFlagSymbolic = 4,
  pdfFlagScript = 8,
  pdfFlagNonsymbolic = 32,
  pdfFlagItalic = 64
};
int32_t PdfFontDescriptorFlags(TPdfFontFace* AFace, bool ASymbol, bool AFixedPitch, bool AItalic);

// A character used in a TrueType font: its width (1/1000 em) and glyph.
struct TPdfUsedWide {
  uint16_t Width = 0;
  uint16_t Glyph = 0;
};

class TPdfFontTrueType : public TPdfFontWinAnsi {
 public:
  // The WinAnsi half when AWinAnsiFont is nil, else the Unicode half of it.
  TPdfFontTrueType(TPdfDocument* ADoc, int32_t AFontIndex, TPdfFontStyles AStyle, const TPdfLogFont& ALogFont,
                   TPdfFontTrueType* AWinAnsiFont);
  ~TPdfFontTrueType() override;

  // The Unicode half of a WinAnsi half (made once).
  void CreateAssociatedUnicodeFont();
  // Index of the character in the WinAnsi half's used list (added when new).
  int32_t FindOrAddUsedWideChar(char16_t AWideChar);
  // A glyph in, a glyph of the used list out (0 when no character maps to it).
  uint16_t GetAndMarkGlyphAsUsed(uint16_t AGlyph);
  // Width (1/1000 em); a character outside code page 1252 joins the used list.
  int32_t GetWideCharWidth(char16_t AWideChar);
  bool WideCharUsed() const { return !FUsedWideChar.empty(); }
  // Widths, descendant font, ToUnicode map, embedding (at save).
  void PrepareForSaving();

  TPdfFontStyles GetStyle() const { return FStyle; }
  bool GetFixedWidth() const { return FFixedWidth; }
  bool GetIsSymbolFont() const { return FIsSymbolFont; }
  const TPdfLogFont& GetLogFont() const { return FLogFont; }
  const TPdfTextMetric& GetTextMetric() const { return FM; }
  const TPdfOutlineTextMetric& GetOutlineTextMetric() const { return FOTM; }
  TPdfFontTrueType* GetUnicodeFont() const { return FUnicodeFont; }
  TPdfFontTrueType* GetWinAnsiFont() const { return FWinAnsiFont; }
  TPdfDictionary* GetFontDescriptor() const { return FFontDescriptor; }
  TPdfStream* GetFontFile2() const { return FFontFile2; }
  TPdfFontFace* GetFace() const { return FHGDI.get(); }
  const std::vector<char16_t>& GetUsedWideChar() const { return FUsedWideChar; }
  const std::vector<TPdfUsedWide>& GetUsedWide() const { return FUsedWide; }
  TPdfDocument* GetDoc() const { return FDoc; }
  // True once the Unicode half has shown glyphs on a page or form: the
  // font's file is then embedded, since glyph numbers mean nothing in
  // another copy of the font.
  bool GetShowsGlyphNumbers() const { return FUnicodeFont && FUnicodeFont->FOnPage; }
  // What the font's licence allows. A font that may not be embedded is
  // never embedded: it shows only WinAnsi text, by character, and its
  // other characters count as missing from it (glyph 0, width 0), so they
  // are measured and drawn in the fallback fonts.
  TPdfFontEmbedding GetEmbedding() const { return FEmbedding; }
  bool GetMayEmbed() const { return FEmbedding == pfeSubset || FEmbedding == pfeWhole; }

 private:
  friend class TPdfTTF;
  friend class TPdfCanvas;
  void PrepareUnicodeHalf();
  void PrepareWinAnsiHalf();
  void Embed();
  // Index of AWideChar in this half's lists, -1 when absent.
  int32_t FindWideChar(char16_t AWideChar) const;

  TPdfFontStyles FStyle;
  TPdfDocument* FDoc;
  std::vector<char16_t> FUsedWideChar;  // sorted
  std::vector<TPdfUsedWide> FUsedWide;  // parallel to FUsedWideChar
  std::shared_ptr<TPdfFontFace> FHGDI;  // shared by both halves
  bool FFixedWidth = false;
  TPdfDictionary* FFontDescriptor = nullptr;
  TPdfStream* FFontFile2 = nullptr;
  TPdfFontTrueType* FUnicodeFont = nullptr;
  TPdfFontTrueType* FWinAnsiFont = nullptr;
  bool FIsSymbolFont = false;
  TPdfLogFont FLogFont;
  TPdfTextMetric FM;
  TPdfOutlineTextMetric FOTM;
  bool FOnPage = false;  // this half is in the font resources of a page or form
  TPdfFontEmbedding FEmbedding = pfeSubset;
  // Shaping data of the face (the complex-script path), made on first use.
  std::shared_ptr<void> FShaper;
};

// Reads a font's character map, advance widths and header into the Unicode
// half of a TrueType font. Every table offset is checked; an unreadable or
// unsupported table leaves the lists empty.
class TPdfTTF {
 public:
  explicit TPdfTTF(TPdfFontTrueType* AUnicodeTTF);

  // The tables as 16-bit words in machine order.
  std::vector<uint16_t> fcmap, fhead, fhhea, fhmtx;
};

// True with the index when the family is one of the known collection
// members and AIndex is below ACount.
bool FontCollectionIndex(std::string_view AName, int32_t& AIndex, int32_t ACount);

// ---- Canvas ---------------------------------------------------------------

enum TLineCapStyle { lcButt_End, lcRound_End, lcProjectingSquareEnd };
enum TLineJoinStyle { ljMiterJoin, ljRoundJoin, ljBevelJoin };
enum TTextRenderingMode {
  trFill, trStroke, trFillThenStroke, trInvisible, trFillClipping, trStrokeClipping, trFillStrokeClipping, trClipping
};
enum TPdfAlignment { paLeftJustify, paRightJustify, paCenter };
enum TPdfCanvasArcType { acArc, acArcTo, acArcAngle, acPie, acChoord };
enum TPdfCanvasRenderMetaFileTextPositioning {
  tpKerningFromAveragePosition, tpSetTextJustification, tpExactTextCharacterPositining
};
enum TPdfCanvasRenderMetaFileTextClipping { tcClipReference, tcClipExplicit, tcAlwaysClip, tcNeverClip };

struct TPdfPointF {
  float X = 0;
  float Y = 0;
};
struct TPdfPointI {
  int32_t X = 0;
  int32_t Y = 0;
};
struct TPdfSizeI {
  int32_t cx = 0;
  int32_t cy = 0;
};
// A Windows world transform.
struct TPdfXForm {
  float eM11 = 1;
  float eM12 = 0;
  float eM21 = 0;
  float eM22 = 1;
  float eDx = 0;
  float eDy = 0;
};
void IdentityXForm(TPdfXForm& AXForm);
// a then b.
TPdfXForm MultiplyXForm(const TPdfXForm& A, const TPdfXForm& B);
// eM11, eM22, eDx, eDy of a transform, or 1, 1, 0, 0 without one.
void XFormScaleOffset(const TPdfXForm* AXForm, float& AScaleX, float& AScaleY, float& AOffsetX, float& AOffsetY);

// Writes the content stream of the current page. Every operator does
// nothing while the canvas has no content stream.
class TPdfCanvas {
 public:
  explicit TPdfCanvas(TPdfDocument* APdfDoc);
  virtual ~TPdfCanvas() = default;
  TPdfCanvas(const TPdfCanvas&) = delete;
  TPdfCanvas& operator=(const TPdfCanvas&) = delete;

  // Current page, its "Font" resources and its "Contents" stream.
  virtual void SetPage(TPdfPage* APage);
  // EPdfInvalidOperation "GetPage" without a page.
  TPdfPage* GetPage();
  // EPdfInvalidOperation "GetDoc" without a document.
  TPdfDocument* GetDoc();
  // The document, nil without one.
  TPdfDocument* GetDocOrNil() const { return FDoc; }
  TPdfStream* GetContents() const { return FContents; }

  // Graphics state and paths.
  void GSave();
  void GRestore();
  void ConcatToCTM(double a, double b, double c, double d, double e, double f, int ADecimals = 6);
  void SetFlat(int32_t AFlatness);
  void SetLineCap(TLineCapStyle ALineCap);
  void SetLineJoin(TLineJoinStyle ALineJoin);
  void SetDash(const std::vector<double>& AArray, int32_t APhase);
  void SetLineWidth(double AWidth);
  void SetMiterLimit(double AMiterLimit);
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveToC(double x1, double y1, double x2, double y2, double x3, double y3);
  void CurveToV(double x2, double y2, double x3, double y3);
  void CurveToY(double x1, double y1, double x3, double y3);
  void Rectangle(double x, double y, double width, double height);
  void Closepath();
  void NewPath();
  void Stroke();
  void ClosePathStroke();
  void Fill();
  void EoFill();
  void FillStroke();
  void ClosepathFillStroke();
  void EofillStroke();
  void ClosepathEofillStroke();
  void Clip();
  void EoClip();

  // Text state; the spacing setters write only what changes.
  void SetCharSpace(float ACharSpace);
  void SetWordSpace(float AWordSpace);
  void SetHorizontalScaling(float AHScaling);
  void SetLeading(float ALeading);
  void SetFontAndSize(std::string_view AFontShortcut, float ASize);
  void SetTextRenderingMode(TTextRenderingMode AMode);
  void SetTextRise(float ARise);
  void BeginText();
  void EndText();
  void MoveTextPoint(double tx, double ty);
  void SetTextMatrix(double a, double b, double c, double d, double x, double y);
  void MoveToNextLine();
  void ExecuteXObject(std::string_view AName);

  // Colours.
  void SetRGBFillColor(TPdfColor AValue);
  void SetRGBStrokeColor(TPdfColor AValue);
  void SetCMYKFillColor(int32_t C, int32_t M, int32_t Y, int32_t K);
  void SetCMYKStrokeColor(int32_t C, int32_t M, int32_t Y, int32_t K);

  // Fonts. SetPDFFont makes AFont current at ASize (nothing when it already
  // is). The first SetFont picks an installed family by name with the
  // replacements the engine knows (see the .cpp); ACharSet < 0 means the
  // document's, AForceTTF >= 0 forces a family index and then only answers
  // the font. The second form is the drawing device's: a logical font.
  void SetPDFFont(TPdfFont* AFont, float ASize);
  TPdfFont* SetFont(const std::string& AName, float ASize, TPdfFontStyles AStyle, int32_t ACharSet = -1,
                    int32_t AForceTTF = -1, bool AIsFixedWidth = false);
  TPdfFont* SetFont(void* ADC, const TPdfLogFont& ALogFont, float ASize);

  // Text.
  void TextOut(double X, double Y, std::string_view AText);
  void TextOutW(double X, double Y, std::u16string_view AText);
  void ShowText(std::string_view AText, bool ANextLine = false);
  void ShowText(std::u16string_view AText, bool ANextLine = false);
  void ShowGlyph(const uint16_t* AGlyphs, int32_t ACount);
  void TextRect(const TPdfRect& ARect, std::string_view AText, TPdfAlignment AAlignment, bool AClipping);
  void MultilineTextRect(const TPdfRect& ARect, std::string_view AText, bool AWordWrap);
  // The next word of S from the 1-based AIndex (up to and including a
  // space or a CR LF pair); AIndex moves past it.
  static std::string GetNextWord(std::string_view S, size_t& AIndex);
  float TextWidth(std::string_view AText);
  float UnicodeTextWidth(std::u16string_view AText);
  int32_t MeasureText(std::string_view AText, float AWidth);

  // Shapes (paths left open for the caller to paint, RoundRect closed).
  void Ellipse(double x, double y, double width, double height);
  void RoundRect(double x1, double y1, double x2, double y2, double cx, double cy);

  // XObjects registered with the document.
  void DrawXObject(double X, double Y, double AWidth, double AHeight, std::string_view AXObjectName);
  void DrawXObjectEx(double X, double Y, double AWidth, double AHeight, double ClipX, double ClipY,
                     double ClipWidth, double ClipHeight, std::string_view AXObjectName);

  // Coordinate helpers of metafile rendering.
  float ViewOffsetX(float x) const;
  float ViewOffsetY(float y) const;
  float I2X(float x) const;
  float I2Y(float y);
  void MoveToI(float x, float y);
  void LineToI(float x, float y);
  void CurveToCI(float x1, float y1, float x2, float y2, float x3, float y3);
  void RoundRectI(float x1, float y1, float x2, float y2, float cx, float cy);
  void PointI(float x, float y);
  // Maps Left, Top, Right - 1, Bottom - 1; ANormalize orders the edges.
  TPdfRect RectI(const TPdfIntRect& ARect, bool ANormalize);
  TPdfBox BoxI(const TPdfIntRect& ARect, bool ANormalize);
  // An elliptical arc of the box cut at the angles of the radial points.
  void ARCI(float left, float top, float right, float bottom, float x1, float y1, float x2, float y2,
            bool ACounterClockwise, TPdfCanvasArcType AType, TPdfPointF& APosition);
  float GetWorldFactorX() const { return FWorldFactorX; }
  float GetWorldFactorY() const { return FWorldFactorY; }

  // Metafile rendering state (public fields: the renderer drives them).
  float FOffsetX = 0, FOffsetY = 0, FOffsetXDef = 0, FOffsetYDef = 0;
  float FWorldFactorX = 1, FWorldFactorY = 1, FWorldOffsetX = 0, FWorldOffsetY = 0;
  float FAngle = 0, FWorldCos = 1, FWorldSin = 0, FDevScaleX = 1, FDevScaleY = 1;
  TPdfSizeI FWinSize{1, 1}, FViewSize{1, 1};
  TPdfPointI FWinOrg, FViewOrg;
  int32_t FMappingMode = 1;
  TPdfIntRect FEmfBounds;
  TPdfPointF FPrinterPxPerInch;
  bool FNewPath = false;
  bool fRightToLeftText = false;
  TPdfCanvasRenderMetaFileTextPositioning fUseMetaFileTextPositioning = tpSetTextJustification;
  TPdfCanvasRenderMetaFileTextClipping fUseMetaFileTextClipping = tcClipReference;
  float fKerningHScaleBottom = 99;
  float fKerningHScaleTop = 101;

  float GetFactor() const { return FFactor; }

  // Optional content: "/OC /oc<n> BDC" naming the group in the page's
  // "Properties" resources, or "/OC BMC" without a group; "EMC" ends it.
  // Nothing unless the canvas has a content stream and the document uses
  // optional content.
  void BeginMarkedContent(TPdfOptionalContentGroup* AGroup = nullptr);
  void EndMarkedContent();

  // Where the canvas draws: the page (for its text state and height), the
  // font resources fonts are added to, the content stream and the factor
  // from logical units to points. Forms point a canvas at their own
  // stream and put the previous target back afterwards.
  struct TTarget {
    TPdfPage* Page = nullptr;
    TPdfDictionary* FontList = nullptr;
    TPdfStream* Contents = nullptr;
    float Factor = 1;
  };
  TTarget GetTarget() const { return TTarget{FPage, FPageFontList, FContents, FFactor}; }
  void SetTarget(const TTarget& ATarget);

  // Replays a metafile's records onto the canvas: offsets XOff, YOff in
  // points, ScaleX and ScaleY (ScaleY 0: ScaleX) times the canvas factor
  // from the metafile's device units to points. The replay keeps the
  // graphics state balanced; a damaged record ends it with EEmfError after
  // the state has been restored.
  void RenderMetaFile(const TEmfReader& MF, float ScaleX = 1, float ScaleY = 0, float XOff = 0, float YOff = 0,
                      TPdfCanvasRenderMetaFileTextPositioning TextPositioning = tpSetTextJustification,
                      float KerningHScaleBottom = 99, float KerningHScaleTop = 101,
                      TPdfCanvasRenderMetaFileTextClipping TextClipping = tcClipReference);

 private:
  friend class TPdfDocument;
  friend class TPdfEnum;
  TPdfWrite* W();
  void EnsureFont();
  void PrepareXObject(std::string_view AXObjectName);
  void ShowUnicode(std::u16string_view AText, bool ANextLine);
  bool ShowShaped(std::u16string_view AText, bool ANextLine);
  void ShowPlain(std::u16string_view AText, bool& ANextLine);
  void FlushGlyphs(bool& ANextLine);
  // Shows AShown (a string operand in the current font) for the characters
  // AText that no font can show, inside a marked-content span whose
  // ActualText holds AText: text extraction and search read the
  // characters, not the missing glyph.
  void ShowMissing(std::u16string_view AText, std::string_view AShown, bool& ANextLine);
  // The font to show AChar with when AMain lacks it: the document's
  // fallback family, else the family the font provider falls back to for
  // AChar; nil when fallback is off or no family maps it. AGlyph receives
  // AChar's glyph there (0 when none).
  TPdfFontTrueType* FallBackFont(TPdfFontTrueType* AMain, char16_t AChar, uint16_t& AGlyph);
  void AddGlyphs(const uint16_t* AGlyphs, size_t ACount, const uint8_t* AZeroWidth);
  void ArcSegments(double cx, double cy, double rx, double ry, double a1, double a2);

  TPdfStream* FContents = nullptr;
  TPdfPage* FPage = nullptr;
  TPdfDictionary* FPageFontList = nullptr;
  TPdfDocument* FDoc;
  float FFactor = 0.75f;
  float FFactorX = 0.75f;
  float FFactorY = 0.75f;
  std::string FPreviousRasterFontName;
  int32_t FPreviousRasterFontIndex = -1;
  // ShowPlain's buffers (nothing else writes them).
  std::vector<int32_t> FPlainCodes;
  std::string FPlainBytes;
};

// ---- Images ---------------------------------------------------------------

enum TPdfPixelFormat { pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// A device-independent bitmap as the engine stores it: rows top first, each
// row padded to a multiple of 4 bytes with zero bytes; 24-bit pixels are
// B, G, R; 32-bit B, G, R, X; 16-bit 5-6-5 and 15-bit 5-5-5 little-endian
// words; 1 and 4 bits per pixel with the leftmost pixel in the high bits.
// The palette (1, 4 and 8 bits per pixel) holds colours 0x00RRGGBB.
class TPdfBitmap {
 public:
  TPdfBitmap() = default;
  // Raises EQELImageError (Platform/Linux/QELImageCodecs_Linux.h) beyond the
  // limits ImagePixels and ImageSide, and for a size of 0.
  TPdfBitmap(int32_t AWidth, int32_t AHeight, TPdfPixelFormat AFormat);

  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  TPdfPixelFormat GetPixelFormat() const { return FPixelFormat; }
  int32_t BitsPerPixel() const;
  size_t RowBytes() const { return FRowBytes; }
  uint8_t* ScanLine(int32_t ARow) { return FPixels.data() + size_t(ARow) * FRowBytes; }
  const uint8_t* ScanLine(int32_t ARow) const { return FPixels.data() + size_t(ARow) * FRowBytes; }
  std::vector<uint32_t>& Palette() { return FPalette; }
  const std::vector<uint32_t>& Palette() const { return FPalette; }
  // A 24-bit bitmap marked transparent gets a colour-key mask of this
  // colour (0x00RRGGBB).
  bool Transparent = false;
  uint32_t TransparentColor = 0;

  // The pixels of a back-end bitmap as 24 bits per pixel; transparent parts
  // are put on white (PDF 1.3 images have no alpha).
  static TPdfBitmap FromQELBitmap(TQELBitmap& ABitmap);

 private:
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TPdfPixelFormat FPixelFormat = pf24bit;
  size_t FRowBytes = 0;
  std::vector<uint8_t> FPixels;
  std::vector<uint32_t> FPalette;
};

class TPdfImage : public TPdfXObject {
 public:
  // An image from a bitmap: indexed (1, 4, 8 bits, EPdfInvalidValue
  // "TPdfImage" when an 8-bit palette does not hold 256 entries) or RGB;
  // JPEG-encoded when the document's ForceJPEGCompression is set.
  TPdfImage(TPdfDocument* ADoc, const TPdfBitmap& AImage, bool ADontAddToFXref);
  // An RGB image of AWidth x AHeight pixels whose rows ARow writes (3 bytes
  // a pixel, red first), deflated row by row as they come when the document
  // compresses its streams, so its raw pixels are never held whole.
  TPdfImage(TPdfDocument* ADoc, int32_t AWidth, int32_t AHeight,
            const std::function<void(int32_t ARow, uint8_t* ARGB)>& ARow, bool ADontAddToFXref);
  // JPEG file data stored unchanged (an image without entries when no start
  // of frame is found). The image belongs to ADoc's object table unless
  // ADontAddToFXref, when the caller owns it (and usually hands it to
  // AddXObject). The file form reads at most ImageStreamBytes bytes.
  static TPdfImage* CreateJpegDirect(TPdfDocument* ADoc, const TMemoryStream& AJpegFile, bool ADontAddToFXref);
  static TPdfImage* CreateJpegDirect(TPdfDocument* ADoc, const std::u16string& AJpegFileName, bool ADontAddToFXref);

  int32_t GetPixelWidth() const { return FPixelWidth; }
  int32_t GetPixelHeight() const { return FPixelHeight; }
  const std::array<uint32_t, 4>& GetHash() const { return FHash; }
  void SetHash(const std::array<uint32_t, 4>& AValue) { FHash = AValue; }

 private:
  friend class TPdfDocument;
  struct TJpegTag {};
  TPdfImage(TPdfDocument* ADoc, bool ADontAddToFXref, TJpegTag);
  void LoadJpeg(const uint8_t* AData, size_t ASize);

  int32_t FPixelHeight = 0;
  int32_t FPixelWidth = 0;
  std::array<uint32_t, 4> FHash{};
};

// The content fingerprint of a bitmap (palette, then every row).
std::array<uint32_t, 4> PdfBitmapHash(const TPdfBitmap& AImage);

// ---- Security -------------------------------------------------------------

enum TPdfEncryptionLevel { elNone, elRC4_40, elRC4_128 };
enum TPdfEncryptionPermission {
  epPrinting, epGeneralEditing, epContentCopy, epAuthoringComment, epFillingForms, epContentExtraction,
  epDocumentAssembly, epPrintingHighResolution
};
// A set of TPdfEncryptionPermission: bit (1 << value).
using TPdfEncryptionPermissions = uint8_t;

class TPdfEncryption {
 public:
  // Raises EPdfInvalidOperation "<class> expect a non void owner password"
  // for an empty owner password. The passwords are not kept: what the keys
  // need is derived here and the copies wiped.
  TPdfEncryption(TPdfEncryptionLevel ALevel, TPdfEncryptionPermissions APermissions,
                 std::u16string_view AUserPassword, std::u16string_view AOwnerPassword, const char16_t* AClassName);
  virtual ~TPdfEncryption() = default;
  TPdfEncryption(const TPdfEncryption&) = delete;
  TPdfEncryption& operator=(const TPdfEncryption&) = delete;

  // A TPdfEncryptionRC4MD5 for elRC4_40 and elRC4_128, nil otherwise.
  static std::unique_ptr<TPdfEncryption> New(TPdfEncryptionLevel ALevel, std::u16string_view AUserPassword,
                                             std::u16string_view AOwnerPassword,
                                             TPdfEncryptionPermissions APermissions);
  // Encrypts ACount bytes for the document's current object (in place when
  // both pointers are equal).
  virtual void EncodeBuffer(const uint8_t* ABufIn, uint8_t* ABufOut, size_t ACount) = 0;
  // Keys and the encryption dictionary; the base only stores the document.
  virtual void AttachDocument(TPdfDocument* ADoc);

  TPdfEncryptionLevel GetLevel() const { return FLevel; }
  int32_t GetFlags() const { return FFlags; }
  TPdfEncryptionPermissions GetPermissions() const { return FPermissions; }
  const std::string& GetInternalKey() const { return FInternalKey; }

 protected:
  TPdfEncryptionLevel FLevel;
  int32_t FFlags = 0;
  std::string FInternalKey;
  TPdfEncryptionPermissions FPermissions;
  TPdfDocument* FDoc = nullptr;
};

class TPdfEncryptionRC4MD5 : public TPdfEncryption {
 public:
  TPdfEncryptionRC4MD5(TPdfEncryptionLevel ALevel, TPdfEncryptionPermissions APermissions,
                       std::u16string_view AUserPassword, std::u16string_view AOwnerPassword);
  ~TPdfEncryptionRC4MD5() override;
  void EncodeBuffer(const uint8_t* ABufIn, uint8_t* ABufOut, size_t ACount) override;
  void AttachDocument(TPdfDocument* ADoc) override;

  const std::array<uint8_t, 32>& GetUserPass() const { return FUserPass; }
  const std::array<uint8_t, 32>& GetOwnerPass() const { return FOwnerPass; }

 private:
  int32_t FLastObjectNumber = -1;
  int32_t FLastGenerationNumber = -1;
  std::array<uint8_t, 32> FUserPass{};   // U
  std::array<uint8_t, 32> FOwnerPass{};  // O
  std::array<uint8_t, 32> FPaddedUser{};  // wiped with the handler
  std::vector<uint8_t> FLastRC4Key;  // the current object's key, wiped with the handler
};

// ---- Links, bookmarks and outlines -----------------------------------------

enum TPdfAnnotationSubType { asTextNotes, asLink };
enum TPdfAnnotationBorder { abSolid, abDashed, abBeveled, abInset, abUnderline };
enum TPdfDestinationType { dtXYZ, dtFit, dtFitH, dtFitV, dtFitR, dtFitB, dtFitBH, dtFitBV };
enum TPdfGDIComment { pgcOutline, pgcBookmark, pgcLink, pgcLinkNoBorder };

// An annotation dictionary held compactly: its type, subtype, print flag,
// border, rectangle and, for a link to a bookmark, destination are written
// by the object itself (not held as elements), followed by the elements
// added to it (a link's action). A document of very many links keeps a few
// dozen bytes a link instead of a dozen objects.
class TPdfAnnotation : public TPdfDictionary {
 public:
  TPdfAnnotation(TPdfObjectMgr* AObjectMgr, TPdfAnnotationSubType AType, const TPdfRect& ARect,
                 TPdfAnnotationBorder ABorderStyle, int32_t ABorderWidth);
  TPdfAnnotationSubType GetSubType() const { return FSubType; }
  const TPdfRect& GetRect() const { return FRect; }
  // "Dest": the destination's array as it stands when the file is written;
  // nil writes none.
  TPdfDestination* GetDest() const { return FDest; }
  void SetDest(TPdfDestination* AValue) { FDest = AValue; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;

 private:
  TPdfRect FRect;
  TPdfDestination* FDest = nullptr;
  int32_t FBorderWidth;
  TPdfAnnotationSubType FSubType;
  TPdfAnnotationBorder FBorderStyle;
};

class TPdfDestination {
 public:
  // A destination on the document's current page (EPdfInvalidOperation
  // "TPdfDestination" without document, "GetPage" without a page).
  explicit TPdfDestination(TPdfDocument* APdfDoc);
  ~TPdfDestination();
  TPdfDestination(const TPdfDestination&) = delete;
  TPdfDestination& operator=(const TPdfDestination&) = delete;

  // [page-reference /Type values...]; a new array the caller owns.
  std::unique_ptr<TPdfArray> GetValue();
  TPdfDestinationType GetDestinationType() const { return FType; }
  void SetDestinationType(TPdfDestinationType AValue) { FType = AValue; }
  int32_t GetLeft() const { return FValues[0]; }
  void SetLeft(int32_t AValue) { SetElement(0, AValue); }
  int32_t GetTop() const { return FValues[1]; }
  void SetTop(int32_t AValue) { SetElement(1, AValue); }
  int32_t GetRight() const { return FValues[2]; }
  void SetRight(int32_t AValue) { SetElement(2, AValue); }
  int32_t GetBottom() const { return FValues[3]; }
  void SetBottom(int32_t AValue) { SetElement(3, AValue); }
  float GetZoom() const { return FZoom; }
  // 0..10: EPdfInvalidValue "Zoom<0" / "Zoom>10".
  void SetZoom(float AValue);
  TPdfPage* GetPage() const { return FPage; }
  int32_t GetPageWidth();
  int32_t GetPageHeight();

 private:
  void SetElement(int AIndex, int32_t AValue) { FValues[AIndex] = AValue < 0 ? -1 : AValue; }
  TPdfDocument* FDoc;
  TPdfPage* FPage;
  TPdfDestinationType FType = dtXYZ;
  std::array<int32_t, 4> FValues{};
  float FZoom = 1.0f;
};

class TPdfOutlineEntry : public TPdfDictionaryWrapper {
 public:
  // EPdfInvalidValue "CreateEntry" for a nil parent (not for the root). A
  // TopPosition of 0 or more makes an XYZ destination on the current page.
  TPdfOutlineEntry(TPdfOutlineEntry* AParent, int32_t ATopPosition);
  ~TPdfOutlineEntry() override = default;

  TPdfOutlineEntry* AddChild(int32_t ATopPosition = -1);
  // Writes the links of this entry's subtree (iteratively: any depth).
  virtual void Save();

  TPdfOutlineEntry* GetParent() const { return FParent; }
  TPdfOutlineEntry* GetNext() const { return FNext; }
  TPdfOutlineEntry* GetPrev() const { return FPrev; }
  TPdfOutlineEntry* GetFirst() const { return FFirst; }
  TPdfOutlineEntry* GetLast() const { return FLast; }
  TPdfDestination* GetDest() const { return FDest; }
  void SetDest(TPdfDestination* AValue) { FDest = AValue; }
  const std::u16string& GetTitle() const { return FTitle; }
  void SetTitle(std::u16string AValue) { FTitle = std::move(AValue); }
  bool GetOpened() const { return FOpened; }
  void SetOpened(bool AValue) { FOpened = AValue; }
  int32_t GetCount() const { return FCount; }
  int32_t GetLevel() const { return FLevel; }
  void SetLevel(int32_t AValue) { FLevel = AValue; }

 protected:
  struct TRootTag {};
  TPdfOutlineEntry(TPdfDocument* ADoc, TRootTag);
  void SaveOwn();

  TPdfOutlineEntry* FParent = nullptr;
  TPdfOutlineEntry* FNext = nullptr;
  TPdfOutlineEntry* FPrev = nullptr;
  TPdfOutlineEntry* FFirst = nullptr;
  TPdfOutlineEntry* FLast = nullptr;
  TPdfDestination* FDest = nullptr;  // owned by the document
  TPdfDocument* FDoc;
  std::u16string FTitle;
  bool FOpened = false;
  int32_t FCount = 0;
  int32_t FLevel = 0;
};

class TPdfOutlineRoot : public TPdfOutlineEntry {
 public:
  explicit TPdfOutlineRoot(TPdfDocument* ADoc);
  void Save() override;
};

// The comment records by which a metafile carries bookmarks, outlines and
// links (UTF-8 names, no terminator). Each opens with the engine's mark, 16
// bytes drawn at random once in each process, then the kind byte: a
// comment a document's picture brings along (Word writes comments whose
// first byte is 1 or 2) cannot carry the mark, and the replay takes only
// marked comments as the engine's. The records therefore mean something
// only to the process that made them.
std::string GDICommentBookmark(std::string_view ABookmarkName);
std::string GDICommentOutline(std::string_view ATitle, int32_t ALevel);
std::string GDICommentLink(std::string_view ABookmarkName, const TPdfIntRect& ARect, bool ANoBorder);

// ---- Document -------------------------------------------------------------

// ICC colour profile of the PDF/A-1 output intent (560 bytes).
const std::string& PdfOutputIntentProfile();

class TPdfDocument {
 public:
  // AEncryption becomes the document's. Raises EPdfInvalidOperation "PDF/A-1
  // not allowed when encryption is enabled" for APDFA1 with a handler.
  // AFontProvider nil: QELPdfDefaultFontProvider().
  explicit TPdfDocument(bool AUseOutlines = false, uint32_t ACodePage = 0, bool APDFA1 = false,
                        std::unique_ptr<TPdfEncryption> AEncryption = nullptr,
                        std::shared_ptr<TPdfFontProvider> AFontProvider = nullptr);
  virtual ~TPdfDocument();
  TPdfDocument(const TPdfDocument&) = delete;
  TPdfDocument& operator=(const TPdfDocument&) = delete;

  // Start again from an empty document / free the object graph.
  void NewDoc();
  void FreeDoc();
  // A new page of the default size, made current on the canvas.
  virtual TPdfPage* AddPage();
  // EPdfInvalidOperation "GetPage" when no page was ever added.
  virtual void SaveToStream(TStream& AStream, TDateTime AForceModDate = 0);
  // Writes the file; False when anything failed (the file may be partial).
  bool SaveToFile(const std::u16string& AFileName);
  void SaveToStreamDirectBegin(TStream& AStream, TDateTime AForceModDate = 0);
  virtual void SaveToStreamDirectPageFlush(bool AFlushCurrentPageNow = false);
  void SaveToStreamDirectEnd();

  // XObjects. RegisterXObject takes over a direct object (adding it to the
  // table); AddXObject takes over AXObject in every case, freeing it when
  // it raises.
  int32_t RegisterXObject(TPdfObject* AObject, const std::string& AName);
  int32_t AddXObject(const std::string& AName, TPdfXObject* AXObject);
  TPdfObject* GetXObject(std::string_view AName);
  int32_t GetXObjectIndex(std::string_view AName);
  std::string GetXObjectImageName(const std::array<uint32_t, 4>& AHash, int32_t AWidth, int32_t AHeight);
  // The image XObject name of a bitmap, shared between identical bitmaps;
  // with ADrawAt drawn at once (clipped to AClipRc when given).
  std::string CreateOrGetImage(const TPdfBitmap& B, const TPdfBox* ADrawAt = nullptr,
                               const TPdfBox* AClipRc = nullptr);
  // The same for a back-end bitmap, read row by row: no copy of its pixels
  // is made.
  std::string CreateOrGetImage(TQELBitmap* B, const TPdfBox* ADrawAt = nullptr, const TPdfBox* AClipRc = nullptr);
  // The image XObject name of JPEG file data stored as it is (DCTDecode),
  // shared between identical files; empty when the data is not a JPEG a PDF
  // reader decodes as it stands (a baseline, extended or progressive frame
  // of 8-bit samples with one or three components), which the caller then
  // decodes into a bitmap.
  std::string CreateOrGetJpegImage(std::string_view AJpeg);
  // The image XObject name of PNG file data whose compressed samples a PDF
  // reader decodes as they stand (8-bit grey or RGB, or a palette of 1 to 8
  // bits; one image, not interlaced, opaque, sRGB): its image data become the
  // stream under FlateDecode with the PNG predictors, shared between
  // identical files. Empty when the data is anything else, damaged, or more
  // pixels than may be decoded, which the caller then decodes into a bitmap.
  std::string CreateOrGetPngImage(std::string_view APng);

  // Links, bookmarks, outlines.
  // The annotation joins the current page's "Annots" (written at the end).
  TPdfAnnotation* CreateAnnotation(TPdfAnnotationSubType AType, const TPdfRect& ARect,
                                   TPdfAnnotationBorder ABorderStyle = abSolid, int32_t ABorderWidth = 1);
  TPdfDictionary* CreateLink(const TPdfRect& ARect, const std::string& ABookmarkName,
                             TPdfAnnotationBorder ABorderStyle = abSolid, int32_t ABorderWidth = 1);
  // A link with a URI action; the address is written as a real PDF string
  // (escaped, and encrypted with a security handler).
  TPdfDictionary* CreateHyperLink(const TPdfRect& ARect, const std::string& AUrl,
                                  TPdfAnnotationBorder ABorderStyle = abSolid, int32_t ABorderWidth = 1);
  // Destinations, annotations and links belong to a page of this document:
  // with the canvas on another page (a form's) they raise
  // EPdfInvalidOperation "GetPage", so that nothing keeps a page the
  // document does not own.
  TPdfDestination* CreateDestination();
  // The canvas's current page when it is one of this document's pages;
  // EPdfInvalidOperation "GetPage" otherwise.
  TPdfPage* GetOwnPage();
  // Also a named destination of the file (the catalog's "Names" "Dests"),
  // so that links from outside reach it by its name.
  void CreateBookMark(int32_t ATopPosition, const std::string& ABookmarkName);
  bool HasBookMark(const std::string& ABookmarkName) const { return FBookMarks.count(ABookmarkName) > 0; }
  // Links waiting for the bookmark AAlias jump to the bookmark ABookmarkName
  // (which exists) instead; AAlias becomes no bookmark of its own.
  void AliasBookMark(const std::string& AAlias, const std::string& ABookmarkName);
  // The names links wait for that no bookmark has (yet).
  std::vector<std::string> MissingBookMarks() const;
  TPdfOutlineEntry* CreateOutline(std::u16string_view ATitle, int32_t ALevel, double ATopPosition);

  // Optional content (layers). Nil without UseOptionalContent. The group
  // joins "OCGs", the display order ("Order": at the top level, or in the
  // array after AParentContentGroup, made when missing; nowhere when the
  // parent is not in the order) and, when not AVisible, "OFF".
  TPdfOptionalContentGroup* CreateOptionalContentGroup(TPdfOptionalContentGroup* AParentContentGroup,
                                                       std::u16string_view ATitle, bool AVisible);
  // Groups of which at most one is shown at a time (nil entries skipped).
  void CreateOptionalContentRadioGroup(const std::vector<TPdfOptionalContentGroup*>& AContentGroups);

  // Fonts.
  void RegisterFont(TPdfFont* AFont);
  TPdfFont* GetRegisteredNotTrueTypeFont(std::string_view AName);
  TPdfFontTrueType* GetRegisteredTrueTypeFont(int32_t AFontIndex, TPdfFontStyles AStyle, uint8_t ACharSet);
  TPdfFontTrueType* GetRegisteredTrueTypeFont(const TPdfLogFont& ALogFont);
  int32_t GetTrueTypeFontIndex(std::string_view AName);
  std::string TTFFontPostcriptName(int32_t AFontIndex, TPdfFontStyles AStyle, TPdfFont* AFont);
  const std::vector<std::string>& GetTrueTypeFonts() const { return FTrueTypeFonts; }
  TPdfFontProvider& GetFontProvider() { return *FFontProvider; }
  // The advance of AText in the units of ALogFont's height (for fitting
  // font sizes); 0 when no font matches.
  double MeasureTextExtent(const TPdfLogFont& ALogFont, std::u16string_view AText);

  // EPdfInvalidOperation "TPdfDocument.Document is null".
  [[noreturn]] static void RaiseInvalidOperation();

  // Properties.
  TPdfInfo* GetInfo();
  TPdfCatalog* GetRoot() const { return FRoot; }
  TPdfOutlineRoot* GetOutlineRoot();
  TPdfCanvas* GetCanvas() const { return FCanvas.get(); }
  TPdfXref* GetXref() const { return FXref.get(); }
  TPdfTrailer* GetTrailer() const { return FTrailer.get(); }
  TPDFPaperSize GetDefaultPaperSize() const { return FDefaultPaperSize; }
  void SetDefaultPaperSize(TPDFPaperSize AValue);
  uint32_t GetDefaultPageWidth() const { return FDefaultPageWidth; }
  void SetDefaultPageWidth(uint32_t AValue);
  uint32_t GetDefaultPageHeight() const { return FDefaultPageHeight; }
  void SetDefaultPageHeight(uint32_t AValue);
  bool GetDefaultPageLandscape() const { return FDefaultPageWidth > FDefaultPageHeight; }
  void SetDefaultPageLandscape(bool AValue);
  TPdfCompressionMethod GetCompressionMethod() const { return FCompressionMethod; }
  void SetCompressionMethod(TPdfCompressionMethod AValue) { FCompressionMethod = AValue; }
  bool GetStandardFontsReplace() const { return FStandardFontsReplace; }
  void SetStandardFontsReplace(bool AValue);
  bool GetEmbeddedTTF() const { return FEmbeddedTTF; }
  void SetEmbeddedTTF(bool AValue) { FEmbeddedTTF = AValue; }
  bool GetEmbeddedWholeTTF() const { return FEmbeddedWholeTTF; }
  void SetEmbeddedWholeTTF(bool AValue) { FEmbeddedWholeTTF = AValue; }
  // Family names never embedded (case-sensitive).
  std::vector<std::string>& GetEmbeddedTTFIgnore() { return FEmbeddedTTFIgnore; }
  bool GetUseUniscribe() const { return FUseUniscribe; }
  void SetUseUniscribe(bool AValue) { FUseUniscribe = AValue; }
  int32_t GetForceJPEGCompression() const { return FForceJPEGCompression; }
  void SetForceJPEGCompression(int32_t AValue) { FForceJPEGCompression = AValue; }
  bool GetForceNoBitmapReuse() const { return FForceNoBitmapReuse; }
  void SetForceNoBitmapReuse(bool AValue) { FForceNoBitmapReuse = AValue; }
  bool GetUseFontFallBack() const { return FUseFontFallBack; }
  void SetUseFontFallBack(bool AValue) { FUseFontFallBack = AValue; }
  int32_t GetFontFallBackIndex() const { return FFontFallBackIndex; }
  std::u16string GetFontFallBackName() const;
  void SetFontFallBackName(std::u16string_view AValue);
  bool GetGeneratePDF15File() const { return FFileFormat > pdf14; }
  void SetGeneratePDF15File(bool AValue);
  TPdfFileFormat GetFileFormat() const { return FFileFormat; }
  // Raises the format to at least AValue.
  void RaiseFileFormat(TPdfFileFormat AValue)
  {
    if (FFileFormat < AValue) FFileFormat = AValue;
  }
  bool GetUseOptionalContent() const { return FUseOptionalContent; }
  // Both call NewDoc: everything added so far is discarded.
  void SetUseOptionalContent(bool AValue);
  bool GetPDFA1() const { return FPDFA1; }
  void SetPDFA1(bool AValue);
  // Fixed file identifier and dates, streams uncompressed (for tests that
  // compare exact output); calls NewDoc.
  bool GetDeterministic() const { return FDeterministic; }
  void SetDeterministic(bool AValue);
  int32_t GetScreenLogPixels() const { return FScreenLogPixels; }
  int32_t GetCharSet() const { return FCharSet; }
  uint32_t GetCodePage() const { return FCodePage; }
  TPdfEncryption* GetEncryption() const { return FEncryption.get(); }
  const std::array<uint8_t, 16>& GetFileID() const { return FFileID; }
  TPdfDictionary* GetEncryptionObject() const { return FEncryptionObject; }
  void SetEncryptionObject(TPdfDictionary* AValue) { FEncryptionObject = AValue; }
  int32_t GetCurrentObjectNumber() const { return FCurrentObjectNumber; }
  int32_t GetCurrentGenerationNumber() const { return FCurrentGenerationNumber; }
  void SetCurrentObject(int32_t ANumber, int32_t AGeneration)
  {
    FCurrentObjectNumber = ANumber;
    FCurrentGenerationNumber = AGeneration;
  }
  const std::vector<TPdfPage*>& GetRawPages() const { return FRawPages; }
  const std::vector<std::unique_ptr<TPdfFont>>& GetFontList() const { return FFontList; }
  // Grows whenever a font is registered or the fonts are freed: a font
  // found by a request stays the answer to it while this stays the same.
  uint64_t GetFontsVersion() const { return FFontsVersion; }
  // What the document had to do differently from what it was asked (a
  // font whose licence forbids embedding it), one text each, in order.
  const std::vector<std::u16string>& GetWarnings() const { return FWarnings; }
  // Adds AText unless it is there already.
  void AddWarning(const std::u16string& AText);
  // The installed family (index into GetTrueTypeFonts()) that text asked
  // in family AIndex and style AStyle is drawn in under PDF/A-1: AIndex
  // itself when its licence lets it be embedded, else the first face
  // fontconfig substitutes for it whose licence does (else the fallback
  // family's), with a warning. Raises EPdfInvalidOperation when no
  // installed family may be embedded.
  int32_t EmbeddableFontIndex(int32_t AIndex, TPdfFontStyles AStyle);
  // A tag for a font subset: six upper-case letters made from the subset's
  // data, different from every tag given before in this file.
  std::string NewSubsetTag(std::string_view AData);
  TPdfArray* GetXObjectList() const { return FXObjectList.get(); }
  TPdfStream* GetMetaData() const { return FMetaData; }
  // The date used for "now" (UTC; fixed in deterministic mode).
  TDateTime NowForDocument() const;

 protected:
  // The page object AddPage adds (documents with their own page class).
  virtual TPdfPage* NewPageObject();

 private:
  friend class TPdfCanvas;
  friend class TPdfFontTrueType;
  friend class TPdfTrailer;
  friend class TPdfOutlineEntry;
  void CreateInfo();
  void MakeFileID();
  std::string BuildXmp();
  void WriteObjectsNotYetWritten(bool AOnlyNotAtTheEnd);
  template <class T>
  T* AddHelper(std::unique_ptr<T> AObject);

  TPdfCatalog* FRoot = nullptr;
  TPdfDictionary* FCurrentPages = nullptr;
  TPdfArray* FOutputIntents = nullptr;
  TPdfStream* FMetaData = nullptr;
  std::unique_ptr<TPdfCanvas> FCanvas;
  std::unique_ptr<TPdfTrailer> FTrailer;
  std::unique_ptr<TPdfXref> FXref;
  TPdfInfo* FInfo = nullptr;
  std::vector<std::unique_ptr<TPdfFont>> FFontList;
  uint64_t FFontsVersion = 0;
  std::vector<std::unique_ptr<TObject>> FObjectList;
  std::vector<std::unique_ptr<TPdfDestination>> FDestinations;
  TPdfOutlineRoot* FOutlineRoot = nullptr;
  TPdfDictionary* FStructTree = nullptr;
  std::unique_ptr<TPdfArray> FXObjectList;
  uint32_t FDefaultPageWidth = 595;
  uint32_t FDefaultPageHeight = 842;
  TPDFPaperSize FDefaultPaperSize = psA4;
  TPdfCompressionMethod FCompressionMethod = cmFlateDecode;
  bool FUseOutlines;
  bool FUseOptionalContent = false;
  int32_t FCharSet = 0;
  uint32_t FCodePage = 1252;
  std::vector<std::string> FTrueTypeFonts;
  std::string FTrueTypeFontLastName;
  int32_t FTrueTypeFontLastIndex = -1;
  int32_t FScreenLogPixels = 96;
  TPdfPointF FPrinterPxPerInch;
  bool FStandardFontsReplace = false;
  bool FEmbeddedTTF = false;
  bool FEmbeddedWholeTTF = false;
  std::vector<std::string> FEmbeddedTTFIgnore;
  std::vector<TPdfPage*> FRawPages;
  bool FUseUniscribe = false;
  int32_t FForceJPEGCompression = 0;
  bool FForceNoBitmapReuse = false;
  bool FUseFontFallBack = true;
  int32_t FFontFallBackIndex = -1;
  // Bookmarks by name (byte order: the order of the named destinations).
  std::map<std::string, TPdfDestination*> FBookMarks;
  // Links waiting for a bookmark, by its name, with the page that shows them.
  struct TPdfWaitingLink {
    TPdfAnnotation* Annotation;
    TPdfPage* Page;
  };
  std::unordered_map<std::string, std::vector<TPdfWaitingLink>> FMissingBookmarks;
  // Called when a save begins: the named destinations, and links whose
  // bookmark never came taken off their pages (a link that goes nowhere is
  // no link), with a warning naming them.
  void SaveBookMarks();
  TPdfOutlineEntry* FLastOutline = nullptr;
  TPdfFileFormat FFileFormat = pdf13;
  bool FPDFA1;
  bool FDeterministic = false;
  std::unique_ptr<TPdfWrite> FSaveToStreamWriter;
  std::unique_ptr<TPdfEncryption> FEncryption;
  std::array<uint8_t, 16> FFileID{};
  TPdfDictionary* FEncryptionObject = nullptr;
  int32_t FCurrentObjectNumber = 0;
  int32_t FCurrentGenerationNumber = 0;
  std::shared_ptr<TPdfFontProvider> FFontProvider;
  // Faces kept for MeasureTextExtent, by request.
  std::vector<std::pair<TPdfLogFont, std::shared_ptr<TPdfFontFace>>> FMeasureFaces;
  std::vector<std::u16string> FWarnings;
  std::set<std::string> FSubsetTags;
  // EmbeddableFontIndex's answers, by family index and bold/italic style.
  std::map<std::pair<int32_t, TPdfFontStyles>, int32_t> FEmbeddableIndex;
};

// ---- Module services --------------------------------------------------------

// The system's paper (libpaper's rules) as a paper size; psUserDefined when
// it is none of the named ones.
TPDFPaperSize CurrentPrinterPaperSize();
// Pixels per inch of the default printer: 300 x 300 (no printer is queried).
TPdfPointI CurrentPrinterRes();
// A whole table of AFace as 16-bit words in machine order, one word longer
// than the table; empty when it cannot be read.
std::vector<uint16_t> ReadFontTableWords(TPdfFontFace& AFace, uint32_t ATableTag);

// ---- Optional content and forms ---------------------------------------------

// A layer: an indirect dictionary /OCG with its "Name".
class TPdfOptionalContentGroup : public TPdfDictionary {
 public:
  using TPdfDictionary::TPdfDictionary;
};

// A reusable drawing with a canvas of its own. The stream does not join the
// object table: register it with the document (AddXObject, which takes it
// over) and draw it with DrawXObject. Drawing ends with CloseCanvas (or
// with the form's end).
class TPdfFormWithCanvas : public TPdfXObject {
 public:
  TPdfFormWithCanvas(TPdfDocument* ADoc, int32_t AW, int32_t AH);
  ~TPdfFormWithCanvas() override;
  // Nil after CloseCanvas.
  TPdfCanvas* GetCanvas() const { return FCanvas.get(); }
  void CloseCanvas();
  TPdfDictionary* GetFontList() const { return FFontList; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;

 private:
  TPdfDictionary* FFontList;  // inside the form's resources
  std::unique_ptr<TPdfPage> FPage;
  std::unique_ptr<TPdfCanvas> FCanvas;
};

// Adds the fonts of a form XObject to a page's font resources (nothing for
// other XObjects): a page that shows a form names every font it uses.
void PdfAddFormFonts(TPdfObject* AXObject, TPdfDictionary* APageFontList);

// ---- Metafiles ------------------------------------------------------------------

// A form XObject drawn from a metafile: BBox [0 0 W H] with the metafile's
// width and height in device units, one unit a point. The stream does not
// join the object table (register it with AddXObject). The metafile is
// replayed through ADoc's canvas, which is pointed back at its page after
// (also when the replay fails).
class TPdfForm : public TPdfXObject {
 public:
  TPdfForm(TPdfDocument* ADoc, const TEmfReader& AMetaFile);
  TPdfDictionary* GetFontList() const { return FFontList; }

 private:
  TPdfDictionary* FFontList;  // inside the form's resources
};

class TEmfRecorder;

// A page of TPdfDocumentGDI: what was drawn on its recording canvas, kept
// as a compressed metafile until the document is saved.
class TPdfPageGDI : public TPdfPage {
 public:
  explicit TPdfPageGDI(TPdfDocument* ADoc);
  ~TPdfPageGDI() override;

  // The recording canvas, made on first use (size: page in points x
  // screen pixels per inch / 72).
  TEmfRecorder& CreateVCLCanvas();
  // Ends the recording: the metafile is compressed and kept.
  void FlushVCLCanvas();
  bool HasVCLCanvas() const { return fVCLCurrentCanvas != nullptr; }
  // The recorded metafiles, oldest first; ATake empties the page's list.
  std::vector<std::string> GetVCLMetaFiles(bool ATake = false);
  TPdfSizeI GetVCLCanvasSize() const { return fVCLCanvasSize; }

 private:
  // One compressed metafile per recording (a page opened again after its
  // recording ended records a further one, replayed after the first).
  std::vector<std::string> fVCLMetaFileCompressed;
  TPdfSizeI fVCLCanvasSize;
  std::unique_ptr<TEmfRecorder> fVCLCurrentCanvas;
};

// A PDF document drawn through recording canvases: each page records
// drawing calls as a metafile, replayed onto the page's PDF canvas when the
// document is saved.
class TPdfDocumentGDI : public TPdfDocument {
 public:
  explicit TPdfDocumentGDI(bool AUseOutlines = false, uint32_t ACodePage = 0, bool APDFA1 = false,
                           std::unique_ptr<TPdfEncryption> AEncryption = nullptr,
                           std::shared_ptr<TPdfFontProvider> AFontProvider = nullptr);

  // Ends the current page's recording, then adds a page.
  TPdfPage* AddPage() override;
  // The current page's recording canvas (EPdfInvalidOperation "GetPage"
  // without a page).
  TEmfRecorder& GetVCLCanvas();
  // 0 x 0 without a page.
  TPdfSizeI GetVCLCanvasSize();
  // Replays every page's metafile, then writes the file.
  void SaveToStream(TStream& AStream, TDateTime AForceModDate = 0) override;
  void SaveToStreamDirectPageFlush(bool AFlushCurrentPageNow = false) override;

  TPdfCanvasRenderMetaFileTextPositioning GetUseMetaFileTextPositioning() const { return fUseMetaFileTextPositioning; }
  void SetUseMetaFileTextPositioning(TPdfCanvasRenderMetaFileTextPositioning AValue) { fUseMetaFileTextPositioning = AValue; }
  TPdfCanvasRenderMetaFileTextClipping GetUseMetaFileTextClipping() const { return fUseMetaFileTextClipping; }
  void SetUseMetaFileTextClipping(TPdfCanvasRenderMetaFileTextClipping AValue) { fUseMetaFileTextClipping = AValue; }
  float GetKerningHScaleBottom() const { return fKerningHScaleBottom; }
  void SetKerningHScaleBottom(float AValue) { fKerningHScaleBottom = AValue; }
  float GetKerningHScaleTop() const { return fKerningHScaleTop; }
  void SetKerningHScaleTop(float AValue) { fKerningHScaleTop = AValue; }

 protected:
  TPdfPage* NewPageObject() override;

 private:
  void RenderPage(TPdfPageGDI* APage);

  TPdfCanvasRenderMetaFileTextPositioning fUseMetaFileTextPositioning = tpSetTextJustification;
  TPdfCanvasRenderMetaFileTextClipping fUseMetaFileTextClipping = tcClipReference;
  float fKerningHScaleTop = 101.0f;
  float fKerningHScaleBottom = 99.0f;
};

