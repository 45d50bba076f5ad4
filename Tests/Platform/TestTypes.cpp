// The exception root and the TPersistent base.
#include <gtest/gtest.h>

#include "Platform/QELException.h"
#include "Platform/Types.h"

namespace {

// Two empty subclasses supply distinct class names, because the inherited Assign fails with a
// message naming source and target. The second test checks that exceptions give their text as
// UTF-16 and as UTF-8, and that a limit error also carries a source and an offset.
class TShape : public TPersistent {};
class TBrush : public TPersistent {};

TEST(Types, AssignBaseRefusesWithBothClassNames) {
  TShape LShape;
  TBrush LBrush;
  try {
    LShape.Assign(&LBrush);
    FAIL();
  } catch (const EConvertError& E) {
    // Class names as the compiler spells them (local classes carry their scope).
    EXPECT_NE(E.Message().find(u"Cannot assign a "), std::u16string::npos);
    EXPECT_NE(E.Message().find(u"TBrush to a "), std::u16string::npos);
    EXPECT_NE(E.Message().find(u"TShape"), std::u16string::npos);
  }
  try {
    LShape.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& E) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // "nil" stands where the source's class name would be.
    EXPECT_EQ(E.Message().rfind(u"Cannot assign a nil to a ", 0), 0u);
  }
}

TEST(Types, ExceptionsCarryTheirTextInBothForms) {
  try {
    throw EReadError(u"Stream read error \u00E9");
  } catch (const QELException& E) {
    EXPECT_EQ(E.Message(), u"Stream read error \u00E9");
    EXPECT_STREQ(E.what(), "Stream read error \xC3\xA9");
  }
  EQELLimitError LLimit(u"Too deep", u"document.xml", 1234);
  EXPECT_EQ(LLimit.Message(), u"Too deep");
  EXPECT_EQ(LLimit.Source(), u"document.xml");
  EXPECT_EQ(LLimit.Offset(), 1234);
  EXPECT_THROW(QELAbstractError(), EAbstractError);
  try {
    QELAbstractError();
  } catch (const EAbstractError& E) {
    EXPECT_EQ(E.Message(), u"Abstract Error");
  }
}

}  // namespace
