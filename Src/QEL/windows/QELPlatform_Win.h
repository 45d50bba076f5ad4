// The in-process clipboard of the back end (TQELClipboardWin).
//
// It holds the data of each format by the format ids of the desktop
// clipboards documents come from: the predefined text, bitmap and metafile
// formats, and formats registered by name ("Rich Text Format", "HTML
// Format", the private marker "QEL Writer"). Data are stored the way those
// clipboards carry them (UTF-16 text with a terminating NUL, a BMP without
// its file header, the CF_HTML description), so data another program would
// place can be put here with SetData and read back through the usual
// getters.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QEL/foundation/QELFramework.h"

class TQELClipboardWin : public TQELClipboard {
 public:
  // Predefined format ids.
  static constexpr int32_t CF_TEXT = 1;
  static constexpr int32_t CF_METAFILEPICT = 3;
  static constexpr int32_t CF_DIB = 8;
  static constexpr int32_t CF_UNICODETEXT = 13;
  static constexpr int32_t CF_ENHMETAFILE = 14;
  // Registered format ids start here.
  static constexpr int32_t CF_FIRST_REGISTERED = 0xC000;

  TQELClipboardWin() = default;

  // Unicode text (CF_UNICODETEXT), else ANSI text (CF_TEXT, CP1252); empty
  // unless acfText may be pasted.
  std::u16string GetAsText() override;
  void SetAsText(const std::u16string& AText) override;
  // A BMP file rebuilt from the CF_DIB data (its bits offset counts the
  // header, the colour masks and the palette).
  std::unique_ptr<TStream> GetAsStreamBMP() override;
  // Stores the DIB of a BMP file; a stream holding another image format
  // the back end decodes is converted to a BMP first; anything else is
  // ignored.
  void SetAsStreamBMP(TStream& AStream) override;
  std::unique_ptr<TStream> GetAsStreamRTF() override;
  void SetAsStreamRTF(TStream& AStream) override;
  // Enhanced-metafile bytes.
  std::unique_ptr<TStream> GetAsStreamWMF() override;
  void SetAsStreamWMF(TStream& AStream) override;
  // The HTML document between the StartHTML and EndHTML offsets of the
  // CF_HTML header, else the text from "<html" on, else all of it.
  std::u16string GetAsHTML() override;
  // Stores AText as a CF_HTML description.
  void SetAsHTML(const std::u16string& AText) override;
  // GetAsHTML as ASCII bytes: every character outside ASCII becomes a
  // numeric character reference, so the text survives whatever encoding
  // the reader assumes.
  std::unique_ptr<TStream> GetAsStreamHTML() override;
  // Reads UTF-8 HTML (a byte-order mark is honoured) from the stream's start.
  void SetAsStreamHTML(TStream& AStream) override;
  // GetAsText as UTF-8 with a byte-order mark.
  std::unique_ptr<TStream> GetAsStreamText() override;
  // Reads text from the stream's start: UTF-8 or UTF-16 after a byte-order
  // mark, else UTF-8.
  void SetAsStreamText(TStream& AStream) override;
  bool HasFormat(int32_t AFormatId) override;
  bool HasFormat(const std::u16string& AFormatName) override;
  TQELHasClipboardFormat Formats() override;
  bool IsInternal() override;
  void OpenRead() override;
  void OpenWrite() override;
  void Close() override;

  // ---- what another program would do -------------------------------------
  // The id of a registered format (registered now when new); names are
  // compared ignoring case.
  int32_t RegisterFormat(const std::u16string& AName);
  // The id of a registered format, -1 when it is not registered.
  int32_t FindFormat(const std::u16string& AName) const;
  void SetData(int32_t AFormatId, std::string ABytes);
  // False when the format is absent.
  bool GetData(int32_t AFormatId, std::string& ABytes) const;
  // Empties the clipboard.
  void Clear() { FData.clear(); }
  bool IsOpen() const { return FOpen; }

 private:
  // Writes the private marker with the current write id, then counts up.
  void TagClipboard();
  bool Has(int32_t AFormatId) const { return AFormatId >= 0 && FData.count(AFormatId) > 0; }
  bool HasNamed(const std::u16string& AName) const { return Has(FindFormat(AName)); }

  std::map<int32_t, std::string> FData;
  std::vector<std::u16string> FRegistered;  // index + CF_FIRST_REGISTERED = id
  bool FOpen = false;
};
