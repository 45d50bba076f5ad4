// The states of the HTML tokenizer that read text other than markup: the
// raw text of elements whose content is no markup ("script", "style",
// "textarea" ...) and the end of a comment. The scanner's HTML mode
// (xpgQELPXML.cpp) asks these on the bytes of the decoded page; a browser
// reads a page by the same rules, so "<p>" inside a script or a comment
// starts nothing.
#pragma once

#include <cstdint>
#include <string_view>

// How the text after an element's start tag is read.
enum class TXpgHtmlText : uint8_t {
  Data,        // markup: tags, comments, references
  RawText,     // up to the element's own end tag ("style", "textarea", "title" ...)
  ScriptData,  // as RawText, but an end tag inside "<!--" ... "-->" after a nested "<script" ends nothing
  PlainText,   // to the end of the page ("plaintext")
};

// The text state the start tag of the element AName (any case) opens. The
// content of "noscript" is raw text, as in a browser that runs scripts.
TXpgHtmlText XpgHtmlTextOf(std::string_view AName);

// Where the raw text of the element AName (read as AKind) that starts at P
// ends: the "<" of its end tag ("</" and the name in any case, then a
// blank, "/" or ">"), or E when the page ends first.
const char* XpgHtmlRawTextEnd(const char* P, const char* E, std::string_view AName, TXpgHtmlText AKind);

// A comment whose "<!--" ends at P (P is the first byte of its text): sets
// ATextEnd to the end of its text and returns where the comment ends. It
// ends at the first "-->" or "--!>"; "<!-->" and "<!--->" are empty
// comments; one never closed runs to E.
const char* XpgHtmlCommentEnd(const char* P, const char* E, const char*& ATextEnd);
