// The macro recorder: the commands and typed characters given while it
// records, kept in order so that the editor engine can play them back.
#pragma once

#include <cstdint>
#include <memory>

#include "Platform/Lists.h"
#include "QEL/foundation/QELKeys.h"

enum TQELMacroItemType : uint8_t { amitCommand = 0, amitChar = 1 };

// One recorded command.
class TQELMacroCmd : public TObject {
 public:
  explicit TQELMacroCmd(TQELCommand ACmd) : FCmd(ACmd) {}
  virtual TQELMacroItemType Type_() const { return amitCommand; }

  TQELCommand FCmd;
};

// One typed character (recorded with zocInsertCharAtCaret).
class TQELMacroCmdChar : public TQELMacroCmd {
 public:
  TQELMacroCmdChar(TQELCommand ACmd, char16_t AChar) : TQELMacroCmd(ACmd), FChar(AChar) {}
  TQELMacroItemType Type_() const override { return amitChar; }

  char16_t FChar;
};

// An owning list of recorded entries, never longer than FMaxSize. Adding
// does nothing while the macro does not record.
class TQELMacro : public TObjectList<TQELMacroCmd> {
 public:
  TQELMacro() : TObjectList<TQELMacroCmd>(true) {}

  TQELMacroCmd* GetItems(int32_t AIndex) const { return TObjectList<TQELMacroCmd>::GetItems(AIndex); }

  void Add(TQELCommand ACmd);
  void Add(TQELCommand ACmd, char16_t AChar);
  // True while there is room for one more entry. A full macro is emptied
  // and stops recording: the entry being added is dropped.
  bool CheckSize();

  bool GetRecording() const { return FRecording; }
  // Switching on from off empties the list first, so a new recording
  // replaces the previous macro; switching off keeps what was recorded.
  void SetRecording(bool AValue);

  int32_t FMaxSize = 32767;

 private:
  bool FRecording = false;
};
