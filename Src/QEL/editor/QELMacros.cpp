/*
 * Records editor commands and typed characters. Both Add overloads test FRecording before
 * CheckSize, which empties a full list, so they cannot wipe a finished macro.
 */
#include "QEL/editor/QELMacros.h"

void TQELMacro::Add(TQELCommand ACmd)
{
  if (FRecording && CheckSize()) TObjectList<TQELMacroCmd>::Add(std::make_unique<TQELMacroCmd>(ACmd));
}

void TQELMacro::Add(TQELCommand ACmd, char16_t AChar)
{
  if (FRecording && CheckSize()) TObjectList<TQELMacroCmd>::Add(std::make_unique<TQELMacroCmdChar>(ACmd, AChar));
}

bool TQELMacro::CheckSize()
{
  if (Count() < FMaxSize) return true;
  Clear();
  FRecording = false;
  return false;
}

void TQELMacro::SetRecording(bool AValue)
{
  if (!FRecording) Clear();
  FRecording = AValue;
}
