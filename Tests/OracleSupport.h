// Outside programs as judges of the library's output: running them safely,
// failing clearly when one is missing, LibreOffice conversions through one
// cached batch, PDFBox's PDF/A preflight, and comparing texts after a
// stated normalisation with a readable diff.
//
// Every program named here is installed by Tools/install-deps.sh. A test
// that needs one asserts RequireProgram (or RequirePythonModule /
// RequireFile) first: a missing judge FAILS the test with the Debian
// package to install, it never skips.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qeltest {

// ---------------------------------------------------------------------------
// Running outside programs

struct ProgramOptions {
  // The whole run, output included. At the limit the program's process
  // group is killed (SIGKILL), so helpers it started die with it.
  std::chrono::milliseconds Timeout{std::chrono::seconds(60)};
  // Written to standard input, which is then closed; without it standard
  // input is /dev/null.
  std::optional<std::string> Stdin;
  // "NAME=value" entries added to the test's environment (replacing a
  // variable of the same name).
  std::vector<std::string> Env;
  // Working folder of the program; empty: the test's own.
  std::string WorkDir;
  // Bytes kept of each output stream; the rest is read and dropped, so a
  // runaway program cannot exhaust memory (OutputCut tells).
  std::size_t MaxOutput = std::size_t{256} << 20;
};

struct ProgramResult {
  std::string Command;      // the argument vector as one line, for messages
  bool Started = false;     // false: StartError says why (e.g. not found)
  std::string StartError;
  int ExitCode = -1;        // exit status when the program ended by itself
  int Signal = 0;           // signal that ended it, 0 when none
  bool TimedOut = false;    // killed at the time limit
  bool OutputCut = false;   // an output stream passed MaxOutput
  std::string Out;          // standard output
  std::string Err;          // standard error
  double Seconds = 0;       // wall time of the run

  // Started, ended by itself (no signal, no time-out) with exit status 0.
  bool Succeeded() const;
  // One paragraph for a failure message: command, how it ended, the tail
  // of standard error.
  std::string Describe() const;
};

// Runs AArgv[0] (searched on PATH unless it holds a '/') with the given
// arguments directly, without a shell, in a process group of its own.
// Standard output and error are captured separately while standard input
// is fed, all through one poll loop, so large outputs never deadlock.
ProgramResult RunProgram(const std::vector<std::string>& AArgv, const ProgramOptions& AOptions);
ProgramResult RunProgram(const std::vector<std::string>& AArgv,
                         std::chrono::milliseconds ATimeout = std::chrono::seconds(60),
                         const std::optional<std::string>& AStdin = std::nullopt);

// Full path of a program on PATH (or AName itself when it holds a '/' and
// is executable); empty when there is none.
std::string FindProgram(const std::string& AName);

// Assertion helpers for a test's judges; use as
//   ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
// On failure the message names the Debian package to install.
::testing::AssertionResult RequireProgram(const std::string& AName, const std::string& ADebianPackage);
// A module of Debian's own Python (DebianPython()).
::testing::AssertionResult RequirePythonModule(const std::string& AModule, const std::string& ADebianPackage);
// A data file a judge needs (a font, a dictionary, a jar).
::testing::AssertionResult RequireFile(const std::string& APath, const std::string& ADebianPackage);

// Debian's Python, which sees the python3-* packages: /usr/bin/python3, not
// whatever "python3" comes first on PATH (a developer's own interpreter
// does not have python3-docx and friends).
const std::string& DebianPython();

// The folder where judges keep results between runs (LibreOffice's output
// and profile, PDFBox's font cache): $QEL_ORACLE_CACHE, else the build
// tree's oracle-cache. Created on first use.
std::string OracleCacheDir();

// ---------------------------------------------------------------------------
// LibreOffice

struct ConvertedFile {
  std::string Input;
  std::string Output;  // path of the converted file (in the cache: read, never change it)
  std::string Error;   // why there is no output
  bool Ok() const { return Error.empty() && !Output.empty(); }
};

// Converts every file to ATarget (a LibreOffice --convert-to target such as
// "pdf", "odt", "txt:Text (encoded):UTF8") with one LibreOffice start,
// through Tools/lo_convert.py with the oracle cache: a file converted before
// (same bytes, same target) costs nothing. One result per input, in order.
// Pass all files of one target together: each call that has something to
// convert starts LibreOffice once, which takes seconds.
// ALocale (a tag such as "de-DE"): LibreOffice's locale setting for the run,
// which decides how formulas read and write numbers; empty: its default.
std::vector<ConvertedFile> LibreOfficeConvert(const std::vector<std::string>& AFiles, const std::string& ATarget,
                                              const std::string& ALocale = "");

// The target that writes PDF/A-1 (from Writer, Calc and Impress documents).
extern const char* const LibreOfficePdfA;

// ---------------------------------------------------------------------------
// PDFBox (Debian's libpdfbox2-java, run by the JRE)

// Class path of PDFBox, its tools and its PDF/A preflight with what they
// need (fontbox, xmpbox, commons-logging, activation, JAXB API).
std::string PdfBoxClassPath();
// java and every jar of the class path.
::testing::AssertionResult RequirePdfBox();
// "java" with the options the PDFBox runs use (quick start, headless, font
// cache in the oracle cache), ready for "-cp", PdfBoxClassPath(), ...
std::vector<std::string> JavaCommand();

struct PdfaReport {
  bool Valid = false;
  std::vector<std::string> Errors;  // "code: details" per finding
  std::string Failure;              // the check itself could not run
};
// Validates APdf as PDF/A-1b with PDFBox's preflight. A file that is not
// even a PDF is reported invalid (its syntax errors in Errors).
PdfaReport PdfaPreflight(const std::string& APdf);
// Many files with one Java start (which takes about a second); one report
// per file, in order.
std::vector<PdfaReport> PdfaPreflight(const std::vector<std::string>& APdfs);

// One font pdffonts (poppler-utils) lists for a PDF.
struct PdfFontRow {
  std::string Name;      // the base font name as written, a subset's tag included
  std::string Type;      // "TrueType", "CID TrueType", "Type 1" ...
  std::string Encoding;  // "WinAnsi", "Identity-H" ...
  bool Embedded = false, Subset = false, Unicode = false;  // emb, sub, uni
  std::string Line;      // the whole row, for messages
  // The name without a subset's tag ("ABCDEF+Arial" -> "Arial").
  std::string PlainName() const;
  // The tag of a subset's name ("ABCDEF"); empty for a name without one.
  std::string Tag() const;
};
// The fonts of APdf, in pdffonts' order; a failure of pdffonts fails the
// test asking (and gives no rows).
std::vector<PdfFontRow> PdfFonts(const std::string& APdf);

// ---------------------------------------------------------------------------
// Comparing texts

// One of the two texts a comparison gets.
enum class TextSide { None, Expected, Actual };

// What NormalizeText changes. Line ends ("\r\n", "\r") always become "\n",
// and a final line end does not make an extra empty line; every other rule
// is off unless a test turns it on for what its judge does, so that a
// comparison is exact by default:
//   qeltest::TextsMatch(loText, ours, {.DropBom = true, .TrimLines = true})
struct TextNormalization {
  bool DropBom = false;           // U+FEFF at the very start (LibreOffice's text export writes one)
  bool Nfc = false;               // Unicode normalisation form C
  bool AsciiPunctuation = false;  // typographic quotes, apostrophes and dashes to ' " -
  bool SpecialSpaces = false;     // form feed, vertical tab, NBSP and other Unicode spaces to a space
  bool CollapseSpaces = false;    // runs of spaces and tabs to one space
  bool TrimLines = false;         // blanks at the start and end of each line
  bool DropEmptyLines = false;    // lines that are empty (after trimming)
  // List labels at line starts (see DropListLabels), dropped before the
  // other rules from the judge's text only: the side given here. A judge
  // that writes the labels our model keeps apart (LibreOffice's text
  // export) needs it; our own text keeps whatever it has. A judge's line
  // that the other text has as it is (label and all: typed numbers) stays.
  TextSide DropListLabelsFrom = TextSide::None;

  // Only the line ends are unified (the same as {}).
  static TextNormalization Exact();
  // Every rule on, labels off: the loosest comparison there is.
  static TextNormalization All();
  // The switched-on rules as a short list, for messages.
  std::string Describe() const;
};

// AText (UTF-8; invalid bytes become U+FFFD) after the rules of AOptions
// (DropListLabelsFrom aside: it needs two texts).
std::string NormalizeText(const std::string& AText, const TextNormalization& AOptions = {});

// AText with a list label dropped from the start of each line that has one:
// blanks, then a number or one to five letters followed by "." or ")"
// ("1.", "a)", "iv.") or a bullet (• ◦ ▪ · U+F0B7 ● ■ ✓ – - o), then at
// least one blank or tab; the label, the blanks around it and the tabs
// after it go. Lines for which AKeep answers true stay as they are.
std::string DropListLabels(const std::string& AText,
                           const std::function<bool(const std::string&)>& AKeep = nullptr);

// Passes when both texts are equal after NormalizeText; on failure the
// message shows the rules and a line diff of the normalised texts:
//   EXPECT_TRUE(qeltest::TextsMatch(expected, actual, {.TrimLines = true}));
::testing::AssertionResult TextsMatch(const std::string& AExpected, const std::string& AActual,
                                      const TextNormalization& AOptions = {});

// A line diff of two texts ("-" expected only, "+" actual only, " " both)
// in hunks with AContext equal lines around each change, at most
// AMaxLines lines (then a count of what was left out). Control characters
// are shown escaped, trailing blanks as "\s"/"\t". Empty when equal.
std::string LineDiff(const std::string& AExpected, const std::string& AActual, int AContext = 3,
                     std::size_t AMaxLines = 80);

}  // namespace qeltest
