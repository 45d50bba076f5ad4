// URL services of the Linux platform layer: splitting URLs, file URLs, and
// starting the desktop's opener (xdg-open) without a shell.
//
// Which URLs a program may open is the caller's policy; QELLinuxURLMayOpen
// answers the default one (web and mail only).
#pragma once

#include <string>
#include <vector>

// RFC 3986 split of an absolute URL with an authority ("scheme://...").
// AHostName keeps the port ("host:8080"); AExtraInfo is the query and
// fragment, starting with "?" or "#"; nothing is percent-decoded. False, with
// every part empty, for anything else (no "scheme://", a bad scheme, a bad
// host or port, blanks or control characters).
bool QELLinuxDecodeURL(const std::u16string& AURL, std::u16string& AScheme, std::u16string& AHostName,
                       std::u16string& AUserName, std::u16string& APassword, std::u16string& AUrlPath,
                       std::u16string& AExtraInfo);
// "file://" + the absolute path, percent-encoded as UTF-8.
std::u16string QELLinuxPathToUrl(const std::u16string& APath);
// True when the default opener may open AURL: its scheme is http, https or
// mailto (any case) and it holds no control characters.
bool QELLinuxURLMayOpen(const std::u16string& AURL);
// Starts the program AArgv[0] (looked up on PATH) with the arguments of
// AArgv: no shell, so nothing in an argument is interpreted. The child gets
// none of our open files, a clean signal state and its own session; it is
// remembered until QELLinuxReapChildren collects it. Collects ended children
// first; answers whether the program started. An empty AArgv starts nothing.
bool QELLinuxStartOpener(const std::vector<std::string>& AArgv);
// Collects opener processes that have ended (never waits); answers how many
// are still running.
int QELLinuxReapChildren();
