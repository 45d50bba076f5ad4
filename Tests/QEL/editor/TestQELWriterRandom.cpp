// Ten thousand seeded random keys, characters, clicks, drags, wheel turns
// and ruler drags on a real document: the control must come through clean
// (the suite runs under AddressSanitizer and UndefinedBehaviorSanitizer),
// keep its document consistent and still save it.
#include "QEL/editor/QELWriterVcl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "Platform/QELException.h"
#include "QEL/document/QELLogParas.h"
#include "TestQELWriterSupport.h"
#include "TestSupport.h"

namespace {

class WriterRandomInput : public qelwritertest::WriterFixture {
 protected:
  void SetUp() override
  {
    qelwritertest::WriterFixture::SetUp();
    // A smaller window paints faster; the input reaches every part of it.
    W->SetBounds(0, 0, 360, 260);
  }
};

TEST_F(WriterRandomInput, TenThousandKeysAndClicksOnACorpusDocument)
{
  W->LoadFromFile(qeltest::DataPath16("corpus/docx/oxpt-HC031-Complicated-Document.docx"));
  W->GetSysOptions()->SetGraphicEmoticons(true);
  W->AddEmoticon(u":)", -9786);
  std::mt19937 rng(20261213);
  auto pick = [&rng](int32_t ALow, int32_t AHigh) {
    return std::uniform_int_distribution<int32_t>(ALow, AHigh)(rng);
  };
  // Keys with and without Shift and Ctrl: moves, deletion, new paragraphs,
  // formatting, undo, tabs, escape, and letters.
  const uint16_t keys[] = {0x08, 0x09, 0x0D, 0x1B, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2E,
                           'A',  'B',  'I',  'U',  'Z',  'Y',  'L',  'E',  'R',  'J',  0x20, 0x6B, 0x6D};
  const char16_t chars[] = {u'a', u'b', u' ', u':', u')', u'\u00e9', u'1', u'.', u'\t', u'x'};
  int32_t errors = 0;
  for (int32_t i = 0; i < 10000; ++i) {
    const int32_t kind = pick(0, 99);
    try {
      if (kind < 35) {
        Key(keys[pick(0, int32_t(std::size(keys)) - 1)], pick(0, 3) == 0, pick(0, 5) == 0);
      } else if (kind < 60) {
        W->HandleChar(chars[pick(0, int32_t(std::size(chars)) - 1)]);
      } else if (kind < 78) {
        Click(pick(-10, W->GetWidth() + 10), pick(-10, W->GetHeight() + 10));
      } else if (kind < 86) {
        // A drag, possibly out of the view, with time passing.
        W->HandleMouseDown(TQELLinuxMouseButton::Left, uint16_t(pick(0, 1)), pick(0, W->GetWidth()),
                           pick(0, W->GetHeight()));
        W->HandleMouseMove(0, pick(-50, W->GetWidth() + 50), pick(-80, W->GetHeight() + 80));
        Advance(pick(0, 350));
        W->HandleMouseUp(TQELLinuxMouseButton::Left, 0, pick(0, W->GetWidth()), pick(0, W->GetHeight()));
      } else if (kind < 91) {
        W->HandleMouseWheel(pick(-3, 3) * 120, 0, 100, 100);
      } else if (kind < 96) {
        // A ruler drag anywhere on either ruler.
        TRuler* r = pick(0, 1) ? W->GetHorizRule() : W->GetVertRuler();
        if (r) {
          const int32_t x = pick(0, r->GetWidth()), y = pick(0, r->GetHeight());
          r->HandleMouseDown(TQELLinuxMouseButton::Left, 0, x, y);
          r->HandleMouseMove(0, x + pick(-60, 60), y + pick(-30, 30));
          r->HandleMouseUp(TQELLinuxMouseButton::Left, 0, x + pick(-60, 60), y + pick(-30, 30));
        }
      } else if (kind < 98) {
        // An open form-field list gets a click or Escape.
        if (TQELListBox* box = W->GetListBox()) {
          if (pick(0, 1))
            box->HandleMouseUp(TQELLinuxMouseButton::Left, 0, 5, pick(0, 99));
          else
            box->HandleKeyUp(qelwritertest::kVkEscape, 0);
        }
        QELLinuxProcessMessages();
      } else {
        Advance(pick(0, 600));
      }
    } catch (const QELException&) {
      // A command may refuse (a clear error); the control must stay usable.
      ++errors;
    }
  }
  QELLinuxProcessMessages();
  EXPECT_LT(errors, 100);
  EXPECT_GT(Main()->GetLogParas()->Count(), 0);
  const std::string path = SaveDocx("random.docx");
  EXPECT_GT(qeltest::ReadFile(path).size(), 1000u);
}

}  // namespace
