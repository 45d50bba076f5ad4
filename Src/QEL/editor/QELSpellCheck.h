// Spell checking. Misspelt words are not kept in a list: they are marked in
// the document itself with the character property zociMisspelled, which the
// painter underlines and the editor's "clear" command removes again.
//
// TQELSpellChecker splits paragraphs into words, marks and counts them and
// times a run; it asks a back end, TQELSpellCheckerImpl, whose one real
// implementation is TQELSpellCheckerHunSpell over the system's Hunspell
// library. TQELSSDictionaries lists the dictionaries found in a folder.
//
// The Hunspell library is the system's libhunspell-1.7.so.0, opened with
// dlopen once per process and shared by every checker; without it the
// editor runs and its checker reports not ready. The "DLL path" of the
// options is kept because stored settings carry it; nothing is ever loaded
// from that folder. Dictionaries are only ever the fixed table's base names
// (".aff"/".dic") inside the dictionary folder: text from a user or a
// document never becomes a path. Words go to a dictionary in the
// dictionary's own encoding; a word that encoding cannot hold is misspelt.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Lists.h"
#include "Platform/Types.h"

class TStringList;
class TQELLogPara;
class TQELLogParas;

// One dictionary: its display name, its id (the file base name, also for
// the Debian files used in place of a missing table name) and full paths.
class TQELSSDictionary : public TObject {
 public:
  std::u16string FEnglishName;
  std::u16string FLocalName;  // not filled
  std::u16string FIdName;
  std::u16string FDictFilename;
  std::u16string FAffFilename;  // empty when the .aff file is missing
  bool FEnabled = false;
};

class TQELSSDictionaries : public TObjectList<TQELSSDictionary> {
 public:
  TQELSSDictionaries();

  // Adds, in the table's order, every dictionary of the table whose .dic
  // file lies in APath (empty: the system's hunspell folder). For "cz_CZ",
  // "sl_SL" and "de_DE_neu" the Debian files cs_CZ, sl_SI and de_DE are
  // taken when the table's own are missing, under the table's id. The list
  // is not cleared first.
  void AddAll(const std::u16string& APath);
  // The files FPath + ABaseName + ".dic" / ".aff". A base name that is no
  // plain file name (a delimiter, "." or "..", NUL, empty) adds nothing.
  TQELSSDictionary* Add(const std::u16string& AName, const std::u16string& ABaseName);
  // Nothing when ADictFilename is no regular file; otherwise a new enabled
  // entry, with the .aff path only when that file exists.
  TQELSSDictionary* Add(const std::u16string& AEnglishName, const std::u16string& ABaseName,
                        const std::u16string& ADictFilename, const std::u16string& AAffFilename);
  // The first entry whose id is exactly AIdName, else the first whose
  // display name is; nil when none.
  TQELSSDictionary* Find(const std::u16string& AIdName) const;
  // Appends the display names of the enabled entries.
  void FillStrings(TStringList* AStrings) const;
  // The dictionary folder with a trailing delimiter.
  const std::u16string& GetPath() const { return FPath; }

  // The folder used for an empty dictionary path.
  static const char16_t* const SystemFolder;
  // Entries of the table (display name, base name).
  static int32_t TableCount();
  static const char16_t* TableName(int32_t AIndex);
  static const char16_t* TableBaseName(int32_t AIndex);

 private:
  std::u16string FPath;
};

// The back end. The base class checks nothing: Initiate, CheckWord and
// GetSuggestions answer false.
class TQELSpellCheckerImpl : public TObject {
 public:
  explicit TQELSpellCheckerImpl(const std::u16string& ADLLPath);
  ~TQELSpellCheckerImpl() override;
  TQELSpellCheckerImpl(const TQELSpellCheckerImpl&) = delete;
  TQELSpellCheckerImpl& operator=(const TQELSpellCheckerImpl&) = delete;

  virtual bool Initiate(const std::u16string& ADictionary);
  virtual bool CheckWord(const std::u16string& AWord);
  // Appends the suggestions for AWord; true when there were any.
  virtual bool GetSuggestions(const std::u16string& AWord, TStringList* ASuggestions);

  const std::u16string& GetDLLPath() const { return FDLLPath; }
  void SetDLLPath(const std::u16string& AValue) { FDLLPath = AValue; }
  TQELSSDictionaries* GetDictionaries() const { return FDictionaries.get(); }
  const std::u16string& GetDefaultDict() const { return FDefaultDict; }
  const std::u16string& GetCurrDictionary() const { return FCurrDictionary; }
  bool GetReady() const { return FReady; }

 protected:
  std::u16string FDLLPath;
  std::unique_ptr<TQELSSDictionaries> FDictionaries;
  std::u16string FDefaultDict;
  std::u16string FCurrDictionary;
  bool FReady = false;
};

// Hunspell through the system library. Initiate(name): when the list holds
// dictionaries and the name differs from the current one (or nothing is
// open yet), or the name is empty, the open dictionary is closed and the
// named one is opened: a listed name (id or display name), else the
// default "en_GB"; an empty name reopens the current one when it is listed,
// else the default. Otherwise nothing is reopened. Ready always means a
// dictionary is open.
class TQELSpellCheckerHunSpell : public TQELSpellCheckerImpl {
 public:
  explicit TQELSpellCheckerHunSpell(const std::u16string& ADLLPath);
  ~TQELSpellCheckerHunSpell() override;

  bool Initiate(const std::u16string& ADictionary) override;
  bool CheckWord(const std::u16string& AWord) override;
  bool GetSuggestions(const std::u16string& AWord, TStringList* ASuggestions) override;

  // The library's handle of the open dictionary; nil when none.
  void* GetHunHandle() const { return FHunHandle; }
  // How many times a dictionary was opened by this back end.
  int32_t GetOpenCount() const { return FOpenCount; }
  // The open dictionary's encoding as the dictionary names it ("UTF-8",
  // "ISO8859-1", ...); empty when none is open.
  const std::string& GetDicEncoding() const { return FEncoding; }
  // Whether the system library could be loaded (tries once more when not).
  static bool LibraryAvailable();

  // Words longer than this (UTF-16 code units) are misspelt without asking
  // the library, which rejects them as well.
  static constexpr size_t MaxWordLength = 256;
  // Dictionary files larger than this are not opened.
  static constexpr int64_t MaxDictionaryFileSize = int64_t(256) << 20;

 private:
  void Close();
  // AWord in the dictionary's encoding; false when it cannot hold it.
  bool Encode(const std::u16string& AWord, std::string& ABytes);
  std::u16string Decode(const char* ABytes) const;

  void* FHunHandle = nullptr;
  int32_t FOpenCount = 0;
  std::string FEncoding;
  bool FUtf8 = false;
  struct TConverter;
  std::unique_ptr<TConverter> FConverter;
};

// Milliseconds of a monotonic clock.
using TQELSpellClock = std::function<int64_t()>;

class TQELSpellChecker : public TObject {
 public:
  explicit TQELSpellChecker(const std::u16string& ADLLPath);
  ~TQELSpellChecker() override;
  TQELSpellChecker(const TQELSpellChecker&) = delete;
  TQELSpellChecker& operator=(const TQELSpellChecker&) = delete;

  // Opens ADictionary in the back end; both counters start at 0 and, when
  // ready, the stopwatch starts. Returns whether the checker is ready.
  bool BeginCheck(const std::u16string& ADictionary);
  // When ready, checks every paragraph of AParas in reading order (table
  // cells included); returns whether ready.
  bool Check(TQELLogParas* AParas);
  // Checks and marks one paragraph; returns whether ready.
  bool Check(TQELLogParas* AParas, TQELLogPara* APara);
  void EndCheck();
  // Elapsed milliseconds of the last run (up to now while it runs).
  int64_t GetCheckTimeMS() const;
  // Whether AWord is correct; when it is not, the suggestions are filled.
  bool Check(const std::u16string& AWord);
  // The back end's suggestions appended to ASuggestions; true when any.
  bool Suggest(const std::u16string& AWord, TStringList* ASuggestions);
  bool IsDelimiter(char16_t AChar) const;

  TQELSpellCheckerImpl* GetSSImpl() const { return FSSImpl.get(); }
  bool GetReady() const { return FReady; }
  TStringList* GetSuggestions() const { return FSuggestions.get(); }
  const std::u16string& GetDelimiters() const { return FDelimiters; }
  int32_t GetWordCount() const { return FWordCount; }
  int32_t GetErrorCount() const { return FErrorCount; }

  // The stopwatch's clock; a test may put its own in.
  TQELSpellClock FClock;

 private:
  std::unique_ptr<TQELSpellCheckerImpl> FSSImpl;
  bool FReady = false;
  std::unique_ptr<TStringList> FSuggestions;
  std::u16string FDelimiters;
  int32_t FWordCount = 0;
  int32_t FErrorCount = 0;
  int64_t FStartMS = 0;
  int64_t FStopMS = 0;
  bool FRunning = false;
};
