/*
 * Decides whether a text is a web URL and which file on disk a reference in an HTML page may name.
 * URL parsing is left to the QELDecodeURL hook, whose result is then narrowed by scheme. A file
 * lookup builds a canonical path before it judges anything, so the checks see the real target and
 * not the spelling in the page. The output path is set only after the last check has passed.
 */
#include "QEL/foundation/QELHTMLUtils.h"

#include "Platform/Files.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELFramework.h"

bool G_QELHtmlAllowFileURL = false;

namespace {

bool StartsWithNoCase(std::u16string_view S, std::u16string_view APrefix)
{
  return S.size() >= APrefix.size() && SameText(S.substr(0, APrefix.size()), APrefix);
}

// A resolved candidate is handed out only when it is a regular file within
// the size cap.
bool AcceptFile(const std::u16string& ACanonical)
{
  if (ACanonical.empty() || !FileExists(ACanonical)) return false;
  const int64_t size = FileSize(ACanonical);
  // A negative size has to be refused here, because it would pass the limit test below; a file of
  // exactly the limit is accepted.
  if (size < 0) return false;
  if (size > QELLimit(TQELLimit::HtmlReferencedFileBytes)) {
    QELLimitHit(TQELLimit::HtmlReferencedFileBytes);
    QELLimitDropped(TQELLimit::HtmlReferencedFileBytes,
                    u"Files the page refers to that are larger than " +
                        IntToStr(QELLimit(TQELLimit::HtmlReferencedFileBytes)) +
                        u" bytes were not read (limit HtmlReferencedFileBytes)");
    return false;
  }
  return true;
}

}  // namespace

// ---- TQELURLParts ------------------------------------------------------------

void TQELURLParts::SetAsString(const std::u16string& S)
{
  // Everything is reset before the hook is tested, so a reused object keeps no parts of an earlier
  // URL.
  FValid = false;
  FScheme.clear();
  FHostName.clear();
  FUserName.clear();
  FPassword.clear();
  FUrlPath.clear();
  FExtraInfo.clear();
  if (!QELDecodeURL) return;
  FValid = QELDecodeURL(S, FScheme, FHostName, FUserName, FPassword, FUrlPath, FExtraInfo);
  FScheme = LowerCase(FScheme);
  // A refused scheme clears only FValid; the decoded parts stay filled, so callers must test
  // FValid before using them.
  if (FValid) FValid = FScheme == u"http" || FScheme == u"https";
}

std::u16string TQELURLParts::GetAsString() const
{
  return FScheme + u"://" + FHostName + FUrlPath;
}

bool IsURL(const std::u16string& S)
{
  TQELURLParts parts;
  parts.SetAsString(S);
  return parts.FValid;
}

// ---- Whitespace ----------------------------------------------------------------

bool IsHtmlWhitespace(char16_t C)
{
  return C == 0x0009 || C == 0x000C || C == 0x0020;
}

bool IsHtmlWhitespaceOrCRLF(char16_t C)
{
  return IsHtmlWhitespace(C) || C == 0x000A || C == 0x000D;
}

bool HtmlIsOnlyWhitespace(std::u16string_view S)
{
  for (char16_t c : S)
    if (!IsHtmlWhitespace(c)) return false;
  return true;
}

bool HtmlIsOnlyWhitespaceOrCRLF(std::u16string_view S)
{
  for (char16_t c : S)
    if (!IsHtmlWhitespaceOrCRLF(c)) return false;
  return true;
}

// ---- Files referenced by HTML --------------------------------------------------

bool HtmlFindFileOnDisk(const std::u16string& AHtmlFile, const std::u16string& ASrc, std::u16string& APath)
{
  // Cleared before the inputs are read, so APath must not be the same string object as ASrc or
  // AHtmlFile.
  APath.clear();
  constexpr std::u16string_view kFileScheme = u"file:///";

  if (StartsWithNoCase(ASrc, kFileScheme)) {
    if (!G_QELHtmlAllowFileURL) return false;
    // "file:///tmp/a.png" names the absolute path "/tmp/a.png".
    const std::u16string path = FileNameFromUrlPath(std::u16string_view(ASrc).substr(kFileScheme.size() - 1));
    if (path.find(u'\0') != std::u16string::npos) return false;
    const std::u16string canonical = CanonicalPath(path);
    if (!AcceptFile(canonical)) return false;
    APath = canonical;
    return true;
  }

  // A relative reference: the path part only (a query or fragment names no
  // file), percent escapes decoded.
  std::u16string_view ref(ASrc);
  // Cutting comes before decoding, so an escaped "%23" survives as a "#" in the file name.
  const size_t cut = ref.find_first_of(u"?#");
  if (cut != std::u16string_view::npos) ref = ref.substr(0, cut);
  const std::u16string rel = FileNameFromUrlPath(ref);
  // Tested after decoding, so a leading "%2F" is refused like a plain slash; "#top" leaves an
  // empty name and is refused too.
  if (rel.empty() || rel[0] == PathDelim || rel.find(u'\0') != std::u16string::npos) return false;

  // The folder is made canonical as well, since otherwise a page reached through a symbolic link
  // would not match its own files.
  const std::u16string folder = CanonicalPath(ExtractFileDir(ExpandFileName(AHtmlFile)));
  if (folder.empty()) return false;
  const std::u16string canonical = CanonicalPath(IncludeTrailingPathDelimiter(folder) + rel);
  // Containment is settled before AcceptFile, so a file outside the folder never counts as a limit
  // hit.
  if (canonical.empty() || !PathIsInside(canonical, folder)) return false;
  if (!AcceptFile(canonical)) return false;
  APath = canonical;
  return true;
}
