// Dates and times read from display text with a TFormatSettings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Platform/DateTime.h"
#include "Platform/DateTimeText.h"
#include "Platform/Strings.h"

TEST(DateTimeText, Table)
{
  TFormatSettings us;
  TFormatSettings de;
  de.ShortDateFormat = u"dd.MM.yyyy";
  de.DateSeparator = u'.';
  TFormatSettings iso;
  iso.ShortDateFormat = u"yyyy-MM-dd";
  iso.DateSeparator = u'-';
  // Value counts when Ok is true; the rows that must fail carry a 0 there that is not compared.
  struct Case {
    const char16_t* Text;
    const TFormatSettings* FS;
    bool Ok;
    double Value;
  };
  const double noon = 0.5;
  // 36527 is 2000-01-02. The US format reads 1/2 as month and day, the German one 2.1 as day and
  // month, so mixing up the order would give a different number. In 12:00:00.5 the addition comes
  // to 0.5 / 86400, half a second in days.
  const Case cases[] = {
      {u"1/2/2000", &us, true, 36527},
      {u" 1/2/2000 ", &us, true, 36527},
      {u"2.1.2000", &de, true, 36527},
      {u"2000-01-02", &iso, true, 36527},
      {u"12/30/1899", &us, true, 0},
      {u"2/29/2001", &us, false, 0},
      {u"13/1/2000", &us, false, 0},
      {u"1/2/2000x", &us, false, 0},
      {u"1//2000", &us, false, 0},
      {u"1/2/", &us, false, 0},
      {u"12:00", &us, true, noon},
      {u"12:00:00.5", &us, true, noon + 0.5 / 86400e3 * 1000},
      {u"6:00 PM", &us, true, 0.75},
      {u"12:00 am", &us, true, 0},
      {u"12:30 PM", &us, true, 0.5 + 30.0 / 1440},
      {u"13:00 PM", &us, false, 0},
      {u"25:00", &us, false, 0},
      {u"1/2/2000 12:00", &us, true, 36527.5},
      {u"1/2/200012:00", &us, false, 0},
      {u"", &us, false, 0},
      {u"abc", &us, false, 0},
      {u"1", &us, false, 0},
      {u"9999999999/1/1", &us, false, 0},
      {u"1/1/10000", &us, false, 0},
  };
  for (const Case& c : cases) {
    TDateTime v = -1;
    EXPECT_EQ(TryStrToDateTime(c.Text, v, *c.FS), c.Ok) << U8(c.Text);
    if (c.Ok) {
      // The tolerance is a billionth of a day, about 0.09 milliseconds.
      EXPECT_NEAR(v, c.Value, 1e-9) << U8(c.Text);
    }
  }
}

TEST(DateTimeText, DateAndTimeAlone)
{
  TDateTime v;
  EXPECT_TRUE(TryStrToDate(u"1/2/2000", v));
  EXPECT_EQ(v, 36527);
  // Each single-kind function refuses text of the other kind, and the date one also refuses a date
  // followed by a time.
  EXPECT_FALSE(TryStrToDate(u"12:00", v));
  EXPECT_FALSE(TryStrToDate(u"1/2/2000 12:00", v));
  EXPECT_TRUE(TryStrToTime(u"12:00", v));
  EXPECT_EQ(v, 0.5);
  EXPECT_FALSE(TryStrToTime(u"1/2/2000", v));
}

TEST(DateTimeText, TwoPartsAndShortYears)
{
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  TDateTime v;
  ASSERT_TRUE(TryStrToDate(u"3/4", v));
  EXPECT_EQ(v, EncodeDate(y, 3, 4)) << "day and month of the current year";
  // Two-digit years fall into the 50-year window around the current year.
  ASSERT_TRUE(TryStrToDate(u"1/1/" + IntToStr((y + 10) % 100), v));
  EXPECT_EQ(v, EncodeDate(y + 10, 1, 1));
  // In 2024, for example, this is 84: 2084 would lie 60 years ahead, outside the window, so it has
  // to mean 1984.
  ASSERT_TRUE(TryStrToDate(u"1/1/" + IntToStr((y + 60) % 100), v));
  EXPECT_EQ(v, EncodeDate(y - 40, 1, 1));
}
