// Plain-text import: every line becomes a paragraph.
//
// Lines end with CR LF, CR or LF; a final line end gives no extra empty
// paragraph. The encoding comes from a byte-order mark (UTF-8, UTF-16 LE
// or BE); without one, UTF-16 by its NUL bytes (QELTextUtf16Order), else
// the text is read as UTF-8 when it is UTF-8 (the
// system code page of this platform) and otherwise byte by byte as
// Windows-1252. A text that is UTF-8 but for a few bad sequences (no more
// of them than well-formed characters beyond ASCII: a stray byte, a last
// character cut short) is read as UTF-8, each bad sequence one U+FFFD,
// with warning QELTextWarnBadUtf8 giving their count. Each line is appended as plain text, a TAB becoming a tab run
// and other control characters being dropped: nothing in the text is read
// as formatting.
//
// QELTextFileBytes is the other direction, the one text file every writer
// of plain text makes (the document component, the editor, qelconvert).
#pragma once

#include <string>
#include <string_view>

#include "QEL/document/QELImportDoc.h"

// The warning a text import records for bad UTF-8 sequences it replaced.
inline constexpr int32_t QELTextWarnBadUtf8 = 3642;

class TQELLogDocument;

// The byte order of UTF-16 text without a byte-order mark, told by its NUL
// bytes (the high bytes of its characters below U+0100, the line ends and
// spaces of every script): CP_UTF16LE when they stand in the second byte
// of each pair, CP_UTF16BE in the first. Text of a script whose
// characters hold no NUL byte (Chinese, Japanese) has few NULs but NUL and
// control bytes 8-bit text does not hold: such bytes are UTF-16 in the one
// byte order in which they read as text (every character assigned, no
// control but white space, nothing private, surrogates paired). 0 for
// bytes that are neither (a pair of NULs, 8-bit text, bytes that read as
// text both ways or neither). The first 4 KiB decide, for the load's
// decision and the import alike.
int QELTextUtf16Order(std::string_view ABytes);

class TQELImportText : public TQELImportDoc {
 public:
  explicit TQELImportText(TQELLogDocEditor* AEditor) : TQELImportDoc(AEditor) {}

  void LoadFromFile(const std::u16string& AFilename) override;
  void LoadFromFile(const std::u16string& AFilename, TQELLogParas* AParas) override;
  // Clears the editor unless AAppend, appends the lines to its body,
  // validates the body (one paragraph at least) and places the caret at
  // character 1 of the first paragraph.
  void LoadFromStream(TStream& AStream, bool AAppend) override;
  // Appends the lines to AParas (which keeps what it held); the editor's
  // body and caret are left alone. AAppend is not used.
  void LoadFromStream(TStream& AStream, TQELLogParas* AParas, bool AAppend) override;
};

// The body of ADoc as a text file: UTF-8 with a byte-order mark, the body's
// file text (CR LF after every paragraph and table row, a tab before every
// cell), after the default header and before the default footer when those
// hold text of the flow (TQELHeadersFooters::FInText); a body whose whole
// text is in text boxes (one paragraph holding floating boxes and nothing in
// its line) gives their text. Every character is kept, whatever its script.
std::string QELTextFileBytes(const TQELLogDocument& ADoc);
