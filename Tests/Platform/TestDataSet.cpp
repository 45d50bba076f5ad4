// The in-memory data set: cursor, edit states, typed fields, blobs.
#include <gtest/gtest.h>

#include "Platform/DataSet.h"
#include "Platform/DateTime.h"
#include "Platform/Streams.h"

namespace {

// Three people with a name, an age and a photo.
class RptClientDataSetTest : public ::testing::Test {
 protected:
  // Runs before each test, so changes made in one do not reach the next. The fields come before
  // CreateDataSet because an open data set refuses new ones. Photo is left unset, and First puts
  // the cursor back on Ann, where the tests begin.
  void SetUp() override {
    Ds.SetName(u"People");
    Ds.AddFieldDef(u"Name", ftString, 10);
    Ds.AddFieldDef(u"Age", ftInteger);
    Ds.AddFieldDef(u"Photo", ftBlob);
    Ds.CreateDataSet();
    // The element type is deduced from the first entry, the one that spells out std::pair; the
    // bare braces after it are converted to that type.
    for (auto [name, age] : {std::pair{u"Ann", 31}, {u"Bob", 42}, {u"Cy", 7}}) {
      Ds.Append();
      Ds.FieldByName(u"Name")->SetAsString(name);
      Ds.FieldByName(u"Age")->SetAsInteger(age);
      Ds.Post();
    }
    Ds.First();
  }
  TClientDataSet Ds;
};

TEST_F(RptClientDataSetTest, WalksForwardAndBackWithEofAndBof) {
  std::u16string seen;
  for (Ds.First(); !Ds.Eof(); Ds.Next()) seen += Ds.FieldByName(u"name")->GetAsString() + u";";
  EXPECT_EQ(seen, u"Ann;Bob;Cy;");
  EXPECT_EQ(Ds.FieldByName(u"Name")->GetAsString(), u"Cy");  // Next at the end does not move
  // Last sets Eof at once although the cursor stands on a real record, number 3, counting from 1.
  Ds.Last();
  EXPECT_TRUE(Ds.Eof());
  EXPECT_EQ(Ds.GetRecNo(), 3);
  // Two steps lead from record 3 to record 1, and arriving there does not set Bof. The third step
  // has nowhere to go: it sets Bof and stays on Ann.
  Ds.Prior();
  Ds.Prior();
  EXPECT_FALSE(Ds.Bof());
  Ds.Prior();
  EXPECT_TRUE(Ds.Bof());
  EXPECT_EQ(Ds.FieldByName(u"Name")->GetAsString(), u"Ann");
}

TEST_F(RptClientDataSetTest, FindFieldIgnoresCaseAndFieldByNameRaises) {
  EXPECT_EQ(Ds.FindField(u"AGE"), Ds.FindField(u"age"));
  EXPECT_NE(Ds.FindField(u"Age"), nullptr);
  EXPECT_EQ(Ds.FindField(u"Agee"), nullptr);
  EXPECT_THROW(Ds.FieldByName(u"Missing"), EDatabaseError);
}

TEST_F(RptClientDataSetTest, EditPostAndCancelFollowTheStates) {
  EXPECT_EQ(Ds.GetState(), dsBrowse);
  EXPECT_THROW(Ds.FieldByName(u"Age")->SetAsInteger(1), EDatabaseError);
  // Moves to Bob, whose stored age of 42 is what Cancel must bring back.
  Ds.Next();
  Ds.Edit();
  EXPECT_EQ(Ds.GetState(), dsEdit);
  Ds.FieldByName(u"Age")->SetAsInteger(43);
  EXPECT_EQ(Ds.FieldByName(u"Age")->GetAsInteger(), 43);  // the buffer is read while editing
  Ds.Cancel();
  EXPECT_EQ(Ds.GetState(), dsBrowse);
  EXPECT_EQ(Ds.FieldByName(u"Age")->GetAsInteger(), 42);
  Ds.Edit();
  Ds.FieldByName(u"Age")->SetAsString(u"44");
  Ds.Post();
  EXPECT_EQ(Ds.FieldByName(u"Age")->GetAsInteger(), 44);
  // Posting an edit replaces Bob's record in place and adds none.
  EXPECT_EQ(Ds.GetRecordCount(), 3);
  EXPECT_THROW(Ds.Post(), EDatabaseError);  // not editing
}

TEST_F(RptClientDataSetTest, MovingPostsAPendingEdit) {
  Ds.Edit();
  Ds.FieldByName(u"Name")->SetAsString(u"Anna");
  // Leaving the record posts the edit; First then returns to it to read the stored name.
  Ds.Next();
  Ds.First();
  EXPECT_EQ(Ds.FieldByName(u"Name")->GetAsString(), u"Anna");
}

TEST_F(RptClientDataSetTest, StringFieldKeepsItsSizeAndBlobGoesThroughStreams) {
  Ds.Edit();
  Ds.FieldByName(u"Name")->SetAsString(u"Bartholomew the Third");
  // The explicit length of 11 keeps the two zero bytes and the 0xFF after them; without it the
  // string would end at the first zero.
  std::string png("\x89PNG\r\n\x1a\n\0\0\xff", 11);
  TMemoryStream in;
  in.SetBytes(png);
  in.Seek(5, soBeginning);  // loading takes the whole stream, wherever it stands
  Ds.FieldByName(u"Photo")->LoadFromStream(in);
  Ds.Post();
  // The field was defined with size 10, so the longer name is cut to its first 10 characters
  // without an error.
  EXPECT_EQ(Ds.FieldByName(u"Name")->GetAsString(), u"Bartholome");
  TMemoryStream out;
  Ds.FieldByName(u"Photo")->SaveToStream(out);
  EXPECT_EQ(out.AsString(), png);
  EXPECT_TRUE(Ds.FieldByName(u"Photo")->IsBlob());
  EXPECT_FALSE(Ds.FieldByName(u"Photo")->IsNumeric());
}

TEST_F(RptClientDataSetTest, DeleteKeepsTheCursorOnARecord) {
  Ds.Last();
  // Cy was the last record, so the cursor falls back to Bob instead of moving forward.
  Ds.Delete();
  EXPECT_EQ(Ds.GetRecordCount(), 2);
  EXPECT_EQ(Ds.FieldByName(u"Name")->GetAsString(), u"Bob");
  Ds.EmptyDataSet();
  EXPECT_TRUE(Ds.IsEmpty());
  EXPECT_TRUE(Ds.Eof());
  EXPECT_THROW(Ds.Delete(), EDatabaseError);
}

TEST(RptDataSet, EditOnAnEmptyDataSetInserts) {
  TClientDataSet ds;
  ds.AddFieldDef(u"Total", ftFloat);
  ds.CreateDataSet();
  // There is no record to edit, so Edit starts a new one, and Post brings the count from 0 to 1.
  ds.Edit();
  EXPECT_EQ(ds.GetState(), dsInsert);
  ds.FieldByName(u"Total")->SetAsFloat(2.5);
  ds.Post();
  EXPECT_EQ(ds.GetRecordCount(), 1);
  EXPECT_DOUBLE_EQ(ds.FieldByName(u"Total")->GetAsFloat(), 2.5);
}

TEST(RptDataSet, ReadOnlyAndClosedDataSetsRefuse) {
  TClientDataSet ds;
  ds.AddFieldDef(u"A", ftInteger);
  EXPECT_THROW(ds.Edit(), EDatabaseError);  // closed
  EXPECT_THROW(ds.First(), EDatabaseError);
  ds.CreateDataSet();
  EXPECT_THROW(ds.AddFieldDef(u"B", ftInteger), EDatabaseError);  // open
  ds.SetReadOnly(true);
  // Both calls would be accepted on this open, empty data set if it were writable.
  EXPECT_THROW(ds.Append(), EDatabaseError);
  EXPECT_THROW(ds.Edit(), EDatabaseError);
}

// Typed writes and reads: what a text becomes in each field type.
TEST(RptDataSet, TextWrittenToTypedFieldsReadsBack) {
  struct Case {
    TFieldType Type;
    std::u16string Written;
    std::u16string AsString;
    double AsFloat;
  };
  // Dates count days from 1899-12-30, so 2026-12-13 is 46369 and 6:00, a quarter of a day, adds
  // 0.25. Blanks around an integer are ignored, and "1e3" is read as 1000.
  const Case cases[] = {
      {ftInteger, u" 12 ", u"12", 12},
      {ftLargeint, u"-9000000000", u"-9000000000", -9e9},
      {ftFloat, u"2.5", u"2.5", 2.5},
      {ftCurrency, u"1e3", u"1000", 1000},
      {ftBoolean, u"TRUE", u"True", 1},
      {ftBoolean, u"f", u"False", 0},
      {ftString, u"x;'\"y", u"x;'\"y", 0},
      {ftMemo, u"line1\nline2", u"line1\nline2", 0},
      {ftDate, u"2026-12-13", u"12/13/2026", 46369},
      {ftDateTime, u"2026-12-13T06:00", u"12/13/2026 6:00:00 AM", 46369.25},
      {ftInteger, u"", u"", 0},  // empty text is null
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Written.begin(), c.Written.end()));
    TClientDataSet ds;
    ds.AddFieldDef(u"F", c.Type);
    ds.CreateDataSet();
    ds.Append();
    ds.Fields(0)->SetAsString(c.Written);
    ds.Post();
    EXPECT_EQ(ds.Fields(0)->GetAsString(), c.AsString);
    // Text fields are not read as numbers here, so the 0 in their rows is a filler.
    if (c.Type != ftString && c.Type != ftMemo) {
      EXPECT_DOUBLE_EQ(ds.Fields(0)->GetAsFloat(), c.AsFloat);
    }
    EXPECT_EQ(ds.Fields(0)->IsNull(), c.Written.empty());
  }
}

TEST(RptDataSet, UnconvertibleTextRaisesAndLeavesTheValue) {
  // An integer field takes no fraction from text, although reading a float field as an integer
  // rounds. The last text has 20 digits, beyond the 64-bit maximum of about 9.2e18.
  const std::pair<TFieldType, std::u16string> cases[] = {
      {ftInteger, u"12a"}, {ftInteger, u"1.5"}, {ftFloat, u"1,5"},
      {ftBoolean, u"maybe"}, {ftDate, u"2026-13-01"}, {ftLargeint, u"99999999999999999999"}};
  for (const auto& [type, text] : cases) {
    TClientDataSet ds;
    ds.AddFieldDef(u"F", type);
    ds.CreateDataSet();
    ds.Append();
    EXPECT_THROW(ds.Fields(0)->SetAsString(text), EConvertError) << int(type);
    // The conversion fails before anything is stored, so the field of the new record is still
    // null.
    EXPECT_TRUE(ds.Fields(0)->IsNull());
  }
}

TEST(RptDataSet, IntegerReadsRoundAndRejectOutOfRange) {
  TClientDataSet ds;
  ds.AddFieldDef(u"F", ftFloat);
  ds.CreateDataSet();
  ds.Append();
  ds.Fields(0)->SetAsFloat(2.5);
  EXPECT_EQ(ds.Fields(0)->GetAsInteger(), 2);  // half to even
  // 3e10 is above the 32-bit maximum of 2147483647 but fits in 64 bits, so just the narrower read
  // raises; 1e300 fits neither.
  ds.Fields(0)->SetAsFloat(3e10);
  EXPECT_THROW(ds.Fields(0)->GetAsInteger(), EConvertError);
  EXPECT_EQ(ds.Fields(0)->GetAsLargeInt(), 30000000000);
  ds.Fields(0)->SetAsFloat(1e300);
  EXPECT_THROW(ds.Fields(0)->GetAsLargeInt(), EConvertError);
}

TEST(RptDataSet, IsoDateTextRoundTrips) {
  struct Case {
    std::u16string Text;
    bool Valid;
    TFieldType Type;
  };
  // Valid texts are in the exact form the formatter writes, since they are compared after the
  // round trip. 1899-12-30 is day 0, so one second past it is a value of 1/86400 that must still
  // print its date. 2023 is no leap year, so its February 29 is refused.
  const Case cases[] = {
      {u"2026-12-13", true, ftDate},
      {u"1899-12-30 00:00:01", true, ftDateTime},
      {u"08:15:30", true, ftTime},
      {u"2024-02-29 23:59:59.250", true, ftDateTime},
      {u"2023-02-29", false, ftDate},
      {u"2026-12-13 25:00", false, ftDateTime},
      {u"2026/12/13", false, ftDate},
      {u"2026-12-13x", false, ftDate},
      {u"", false, ftDate},
  };
  for (const Case& c : cases) {
    TDateTime dt = -1;
    bool ok = TryISOTextToDateTime(c.Text, dt);
    EXPECT_EQ(ok, c.Valid) << std::string(c.Text.begin(), c.Text.end());
    if (ok) {
      // The type picks the parts to write, as the number alone cannot tell a time from a moment on
      // day 0.
      EXPECT_EQ(DateTimeToISOText(dt, c.Type), c.Text);
    }
  }
}

// Master and detail refer to each other, so whichever is destroyed first must remove itself from
// the other. Both orders are tried: the master goes first here, the detail in the block below.
TEST(RptDataSet, MasterKeepsNoDanglingDetails) {
  auto master = std::make_unique<TClientDataSet>();
  TClientDataSet detail;
  detail.SetMasterSource(master.get());
  EXPECT_EQ(master->GetDetailDataSets().size(), 1u);
  // detail already follows master, so the reverse link would close a circle and is refused.
  EXPECT_THROW(master->SetMasterSource(&detail), EDatabaseError);  // a loop
  master.reset();
  EXPECT_EQ(detail.GetMasterSource(), nullptr);
  {
    TClientDataSet m2;
    {
      // The inner scope destroys d2 while m2 is alive, and m2 must then list no details.
      TClientDataSet d2;
      d2.SetMasterSource(&m2);
    }
    EXPECT_TRUE(m2.GetDetailDataSets().empty());
  }
}

}  // namespace
