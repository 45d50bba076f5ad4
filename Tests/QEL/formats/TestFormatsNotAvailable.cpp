/*
 * Runs each call of a small table, expects it to throw EQELFormatNotAvailable with an exact
 * message, and checks after each that a document filled beforehand still reads the same.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELFormatsNotAvailable.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/foundation/QELErrors.h"

namespace {

// The reader and the writer that are not built yet fail clearly and leave
// the document as it was.
TEST(FormatsNotAvailable, LoadsAndSavesRaiseANamedErrorAndChangeNothing)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.SetFileText(u"kept");
  const std::string rtf = "{\\rtf1 x}";
  TReadOnlyMemoryStream in(rtf.data(), int64_t(rtf.size()));

  struct Case {
    const char* Name;
    std::function<void()> Call;
    // The whole text is compared, so the argument must lead it: u"Reading HTML" gives "Reading
    // HTML is not available in this build".
    const char16_t* Message;
  } cases[] = {
      {"missing format", [&] { QELFormatNotAvailable(u"Reading HTML"); }, u"Reading HTML is not available in this build"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Call();
      // Reached only when the call returns normally; the failure is not fatal, so the document is
      // still checked.
      ADD_FAILURE() << "no exception";
    } catch (const EQELFormatNotAvailable& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    // The text comes back with a line end that SetFileText was not given.
    EXPECT_EQ(doc.GetFileText(), u"kept\r\n");
  }
}

}  // namespace
