// URL and HTML helpers shared by the HTML reader and the hyperlink commands:
// recognising a web URL and taking it apart, HTML whitespace tests, and
// resolving an image reference of an HTML file to a file on disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A URL taken apart by the back end's QELDecodeURL hook.
class TQELURLParts {
 public:
  TQELURLParts() = default;

  // Clears all parts and decodes S. Valid only when the hook decodes it and
  // its scheme (lower-cased) is "http" or "https". Without an installed hook
  // nothing is valid.
  void SetAsString(const std::u16string& S);
  // Scheme + "://" + host name + path; user name, password and the extra
  // information (query, fragment) are left out.
  std::u16string GetAsString() const;

  bool FValid = false;
  std::u16string FScheme;
  std::u16string FHostName;
  std::u16string FUserName;
  std::u16string FPassword;
  std::u16string FUrlPath;
  std::u16string FExtraInfo;
};

// True when S is an http or https URL (see TQELURLParts::SetAsString).
bool IsURL(const std::u16string& S);

// U+0009, U+000C and U+0020; a zero-width space (U+200B) is a character of
// the text, as a browser takes it.
bool IsHtmlWhitespace(char16_t C);
// IsHtmlWhitespace plus U+000A and U+000D.
bool IsHtmlWhitespaceOrCRLF(char16_t C);
// Every character passes the test (True for the empty text).
bool HtmlIsOnlyWhitespace(std::u16string_view S);
bool HtmlIsOnlyWhitespaceOrCRLF(std::u16string_view S);

// Host opt-in (off by default): lets HtmlFindFileOnDisk follow "file:///"
// references to absolute paths anywhere on disk. Documents from outside
// should not steer the reader to arbitrary files, so only a host that trusts
// its documents turns this on.
extern bool G_QELHtmlAllowFileURL;

// Resolves the reference ASrc of the HTML file AHtmlFile to a file on disk.
// ASrc is a relative URL reference: its query and fragment are dropped, its
// percent escapes decoded, and it is taken relative to the folder of
// AHtmlFile. The answer is True with APath the canonical path when the file
// is a regular file inside that folder (after resolving "..", and symbolic
// links) of at most HtmlReferencedFileBytes bytes (the limit in
// Platform/QELLimits.h; a larger file counts a hit of it). Absolute paths
// and everything outside the folder are refused (False, APath empty).
// "file:///" references are followed only with G_QELHtmlAllowFileURL.
bool HtmlFindFileOnDisk(const std::u16string& AHtmlFile, const std::u16string& ASrc, std::u16string& APath);
