// The picture store: recognising image files, keeping their bytes, sharing
// equal pictures, names, drawn canvases and metafiles.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELGraphics.h"
#include "TestSupport.h"

namespace {

std::string FileBytes(const std::u16string& AName) { return ReadFileBytes(AName); }

}  // namespace

// No extension is passed, so the kind can come only from the bytes. Each file gets a store of its
// own, which is why the user name is Picture1 every time.
TEST(PictureStore, SignatureTable)
{
  struct Case {
    const char* File;
    TQELPictureType Type;
    const char16_t* Ext;
    // Where this is false the size is not checked, though type, extension and bytes still are.
    bool Decoded;  // the platform bitmap shows it
  };
  const Case cases[] = {
      {"images/sample_24.bmp", aptBMP, u"bmp", true},  {"images/sample.jpg", aptJPG, u"jpeg", true},
      {"images/sample.png", aptPNG, u"png", true},     {"images/sample.gif", aptGIF, u"gif", true},
      {"pictures/sample87.gif", aptGIF, u"gif", false}, {"pictures/rect.emf", aptEMF, u"emf", false},
      {"pictures/rect.wmf", aptWMF, u"wmf", false},    {"pictures/rect_plain.wmf", aptWMF, u"wmf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    TQELPictures store;
    TMemoryStream src;
    src.LoadFromFile(qeltest::DataPath16(c.File));
    // Moved off the start on purpose: recognition must look at the beginning of the stream
    // wherever the caller left it, and the position is back at 0 afterwards.
    src.SetPosition(3);
    TQELPicture* pic = store.AddPicture(src);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(src.GetPosition(), 0);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(pic->GetOrigType(), c.Type);
    EXPECT_EQ(pic->Ext(), c.Ext);
    EXPECT_EQ(pic->FUserName, u"Picture1." + std::u16string(c.Ext));
    // This holds even for the EMF and WMF files here. They become metafile pictures when an
    // extension or file name comes with them, as in MetafilesKeepBytesAndHeaderSize.
    EXPECT_TRUE(pic->IsBitmap());  // typed by signature: held as a bitmap picture
    if (c.Decoded) {
      EXPECT_EQ(pic->GetWidth(), 37);
      EXPECT_EQ(pic->GetHeight(), 23);
    }

    // Written back byte for byte, never re-encoded.
    TMemoryStream out;
    pic->SaveToStream(out);
    EXPECT_EQ(out.AsString(), src.AsString());
    // Saving must leave the kept stream at its start for whoever reads it next.
    EXPECT_EQ(pic->GetOrigData().GetPosition(), 0);

    // Saved under its own extension: an EMF stays an .emf file.
    const std::u16string dir = U16(qeltest::TempDir());
    // With true the extension in the given name is replaced by the picture's own, so copy.dat
    // becomes for example copy.jpeg.
    pic->SaveToFile(dir + u"/copy.dat", true);
    EXPECT_EQ(FileBytes(dir + u"/copy." + c.Ext), src.AsString());
  }
}

TEST(PictureStore, UnknownStreamsAddNothing)
{
  TQELPictures store;
  TMemoryStream text;
  text.SetBytes("plain text, no picture", 22);
  EXPECT_EQ(store.AddPicture(text), nullptr);
  TMemoryStream tiny;
  // The length is given because the data contains a zero byte. Two bytes are fewer than a
  // signature needs, so the check must cope with a stream that ends early.
  tiny.SetBytes("\x01\x00", 2);
  EXPECT_EQ(store.AddPicture(tiny), nullptr);
  TMemoryStream empty;
  EXPECT_EQ(store.AddPicture(empty), nullptr);
  EXPECT_EQ(store.Count(), 0);

  // A TIFF is known by its bytes, whatever it is called.
  TMemoryStream tif;
  tif.LoadFromFile(qeltest::DataPath16("images/sample.tif"));
  TQELPicture* fromTif = store.AddPicture(tif, u"png");
  ASSERT_NE(fromTif, nullptr);
  // The bytes win over the png passed in, and the extension is answered as tiff although the file
  // is called .tif.
  EXPECT_EQ(fromTif->GetOrigType(), aptTIF);
  EXPECT_EQ(fromTif->Ext(), u"tiff");
}

// A blob may carry eight bytes before the image: four fixed ones and the image length. The store
// takes them off, so the kept data equals the plain bitmap file.
TEST(PictureStore, DataSetGraphicFieldHeader)
{
  const std::string bmp = FileBytes(qeltest::DataPath16("images/sample_24.bmp"));
  const uint32_t n = uint32_t(bmp.size());
  std::string blob = std::string("\x01\x00\x00\x01", 4);
  // The length goes in lowest byte first: 0x1234 would be written as 34 12 00 00.
  blob += char(n & 0xFF);
  blob += char((n >> 8) & 0xFF);
  blob += char((n >> 16) & 0xFF);
  blob += char((n >> 24) & 0xFF);
  blob += bmp;
  TMemoryStream src;
  src.SetBytes(blob);
  TQELPictures store;
  TQELPicture* pic = store.AddPicture(src);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetOrigType(), aptBMP);
  EXPECT_EQ(pic->GetOrigData().AsString(), bmp);
  EXPECT_EQ(pic->GetWidth(), 37);

  // A length that does not match the stream is no header.
  blob[4] = char(blob[4] + 1);
  // The lowest length byte was raised by one, or wrapped to 0 from 0xFF; either way it no longer
  // matches the bytes that follow. The blob is then taken as it stands, matches no signature, and
  // the store keeps its one picture.
  src.SetBytes(blob);
  EXPECT_EQ(store.AddPicture(src), nullptr);
  EXPECT_EQ(store.Count(), 1);
}

TEST(PictureStore, UndecodableBytesStillMakeAPicture)
{
  std::string png = FileBytes(qeltest::DataPath16("images/sample.png"));
  // A PNG signature takes 8 bytes and the header chunk 25, so 40 bytes end 7 bytes into the next
  // chunk, before its type is complete.
  png.resize(40);  // signature and header, no image data
  TMemoryStream src;
  src.SetBytes(png);
  TQELPictures store;
  TQELPicture* pic = store.AddPicture(src, u".png");
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetWidth(), 0);
  // GetBitmap still gives an object, an empty one, so callers see a width of 0 instead of a null
  // pointer or an exception.
  EXPECT_EQ(static_cast<TQELPictureBMP*>(pic)->GetBitmap()->GetPixWidth(), 0);
  TMemoryStream out;
  pic->SaveToStream(out);
  EXPECT_EQ(out.AsString(), png);
}

TEST(PictureStore, ExtensionsAndFiles)
{
  TQELPictures store;
  TMemoryStream src;
  src.LoadFromFile(qeltest::DataPath16("images/sample.jpg"));
  // The bytes decide the kind; the name only where they say nothing.
  {
    TQELPictures other;
    TQELPicture* named = other.AddPicture(src, u"txt");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetOrigType(), aptJPG);
    TMemoryStream text;
    text.SetBytes("data", 4);
    EXPECT_EQ(other.AddPicture(text, u"txt"), nullptr);
  }
  // The third argument becomes the id name. A second call with the same id name returns the
  // picture already there, which is why the count below is 2 after four calls.
  TQELPicture* jpg = store.AddPicture(src, u"JPG", u"logo");
  ASSERT_NE(jpg, nullptr);
  EXPECT_EQ(jpg->FIdName, u"logo");
  EXPECT_EQ(store.AddPicture(src, u"jpg", u"logo"), jpg);

  const std::u16string png = qeltest::DataPath16("images/sample.png");
  // When adding by path, the path serves as the id name, so the same file is taken in once.
  TQELPicture* fromFile = store.AddPicture(png);
  EXPECT_EQ(fromFile->FIdName, png);
  EXPECT_EQ(fromFile->GetOrigType(), aptPNG);
  EXPECT_EQ(store.AddPicture(png), fromFile);
  EXPECT_EQ(store.Count(), 2);

  try {
    store.AddPicture(u"/nonexistent/x.png");
    FAIL();
  } catch (const QELException& e) {
    EXPECT_EQ(std::string(e.what()), "Can not find picture: /nonexistent/x.png");
  }
  const std::u16string dat = U16(qeltest::TempDir()) + u"/image.DAT";
  // The file has to exist, or the error above would come first. Its content matches no signature,
  // so the extension is asked, and the message shows it in lower case.
  WriteFileAtomic(dat, "data");
  try {
    store.AddPicture(dat);
    FAIL();
  } catch (const QELException& e) {
    EXPECT_EQ(std::string(e.what()), "Unknown picture type \".dat\"");
  }

  // Saving with the original extension: JPEG as .jpeg, also where the
  // model was told another kind (the bytes decide).
  const std::u16string dir = U16(qeltest::TempDir());
  jpg->SaveToFile(dir + u"/x.dat", true);
  EXPECT_TRUE(FileExists(dir + u"/x.jpeg"));
  // Only the declared type changes. The bytes are still JPEG, so the saved file gets .jpeg and the
  // user name keeps it as well.
  jpg->SetOrigType(aptPIC);
  jpg->SaveToFile(dir + u"/y.dat", true);
  EXPECT_TRUE(FileExists(dir + u"/y.jpeg"));
  EXPECT_EQ(jpg->FUserName, u"logo.jpeg");
}

// AddIfNotHas compares content. A store without an equal picture makes its own copy, never the
// other store's object; a later call finds that copy and returns it.
TEST(PictureStore, EqualPicturesAreSharedOnce)
{
  TMemoryStream src;
  src.LoadFromFile(qeltest::DataPath16("images/sample.png"));
  TQELPictures a, b;
  TQELPicture* inA = a.AddPicture(src, u"png");
  // Set before copying, so that the copy can be seen to take the target along and be found by it.
  inA->FTarget = u"media/image1.png";
  TQELPicture* inB = b.AddIfNotHas(inA);
  ASSERT_NE(inB, inA);
  EXPECT_EQ(b.Count(), 1);
  EXPECT_TRUE(inB->Equal(inA));
  EXPECT_EQ(inB->FTarget, u"media/image1.png");
  EXPECT_EQ(inB->GetWidth(), 37);  // the bitmap comes along
  EXPECT_EQ(b.AddIfNotHas(inA), inB);
  EXPECT_EQ(b.Count(), 1);
  EXPECT_EQ(b.FindEqData(inA), inB);
  EXPECT_EQ(b.FindByTarget(u"media/image1.png"), inB);

  // A GIF copies as a GIF.
  TQELPicture* gif = a.AddPicture(qeltest::DataPath16("images/sample.gif"));
  TQELPicture* gifCopy = b.AddIfNotHas(gif);
  EXPECT_TRUE(gifCopy->Equal(gif));
  EXPECT_EQ(gifCopy->GetOrigType(), aptGIF);

  // A metafile copies as a metafile.
  TMemoryStream emf;
  emf.LoadFromFile(qeltest::DataPath16("pictures/rect.emf"));
  TQELPicture* meta = a.AddPicture(emf, u"emf");
  TQELPicture* metaCopy = b.AddIfNotHas(meta);
  // The copy must be a metafile too, not a bitmap picture that merely holds the same bytes.
  EXPECT_FALSE(metaCopy->IsBitmap());
  EXPECT_EQ(metaCopy->GetWidth(), meta->GetWidth());
  EXPECT_TRUE(metaCopy->Equal(meta));
}

TEST(PictureStore, MakeIdName)
{
  TQELPictures store;
  TMemoryStream src;
  src.LoadFromFile(qeltest::DataPath16("images/sample.gif"));
  // The same bytes are added twice on purpose: AddPicture without an id name does not look for
  // equal content, so two entries with different names result.
  store.AddPicture(src, u"gif");
  store.AddPicture(src, u"gif");
  EXPECT_EQ(store.GetItems(0)->FIdName, u"Picture1");
  EXPECT_EQ(store.GetItems(1)->FIdName, u"Picture2");
  // The constructor proposes the count plus one, here 2 + 1 = 3, without entering the picture in
  // the store. A name already present is kept by MakeIdName as long as no stored picture uses it.
  TQELPictureBMP fresh(&store);
  EXPECT_EQ(fresh.FIdName, u"Picture3");
  fresh.MakeIdName();
  EXPECT_EQ(fresh.FIdName, u"Picture3");

  TQELPictures other;
  // Two pictures make the next proposal Picture3, and one of them already has that name. The
  // constructor does not notice; MakeIdName does and moves on to Picture4. The emptied user name
  // is filled with the same text.
  other.AddPicture(src, u"gif")->FIdName = u"Picture3";
  other.AddPicture(src, u"gif")->FIdName = u"a.png";
  TQELPictureBMP clash(&other);
  EXPECT_EQ(clash.FIdName, u"Picture3");
  clash.FUserName.clear();
  clash.MakeIdName();
  EXPECT_EQ(clash.FIdName, u"Picture4");
  EXPECT_EQ(clash.FUserName, u"Picture4");

  TQELPictureBMP unnamed(&other);
  unnamed.FIdName.clear();
  unnamed.MakeIdName();
  // clash uses Picture4 as well, but it was never added to the store, so the name still counts as
  // free.
  EXPECT_EQ(unnamed.FIdName, u"Picture4");  // count + 1 is taken: the next free one
}

TEST(PictureStore, LookupsAndRemove)
{
  TQELPictures store;
  TMemoryStream src;
  src.LoadFromFile(qeltest::DataPath16("images/sample.png"));
  TQELPicture* p = store.AddPicture(src, u"png");
  p->FRId = u"rId7";
  EXPECT_EQ(store.Find(u"Picture1.png"), p);
  // The search by user name distinguishes upper and lower case.
  EXPECT_EQ(store.Find(u"picture1.png"), nullptr);
  EXPECT_EQ(store.FindByIdName(u"Picture1"), p);
  EXPECT_EQ(store.FindByRId(u"rId7"), p);
  EXPECT_EQ(store.Find(p), 0);
  EXPECT_EQ(store.Last(), p);
  EXPECT_THROW(store.GetItems(1), EListError);

  // A picture still shown by a graphic stays.
  auto graphic = std::make_unique<TQELGraphicPicture>(p);
  EXPECT_EQ(p->GetRefCount(), 1);
  // The graphic holds a reference, so this call changes nothing. Once the graphic is gone the
  // count is 0 and the same call takes the picture out.
  store.Remove(p);
  EXPECT_EQ(store.Count(), 1);
  graphic.reset();
  EXPECT_EQ(p->GetRefCount(), 0);
  store.Remove(p);
  EXPECT_EQ(store.Count(), 0);
}

TEST(PictureStore, DrawnCanvasesAreSharedByName)
{
  TQELPictures store;
  TQELGraphicBMPCanvas* c = store.AddIfNotHas(u"Barcode72x36", 96, 48);
  EXPECT_EQ(c->GetWidth(), 96);
  EXPECT_EQ(c->FUpdate, agbcuOnce);
  EXPECT_EQ(c->GetOrigData().GetSize(), 0);
  // The name alone decides: the existing 96 x 48 canvas comes back and the size 10 x 10 is
  // ignored.
  EXPECT_EQ(store.AddIfNotHas(u"Barcode72x36", 10, 10), c);
  EXPECT_EQ(c->GetRefCount(), 1);
  EXPECT_EQ(store.Count(), 1);

  TMemoryStream src;
  src.LoadFromFile(qeltest::DataPath16("images/sample.png"));
  store.AddPicture(src, u"png", u"photo");
  try {
    // The name belongs to a picture read from a file. It cannot be returned as a canvas, so the
    // call raises an error instead of adding a second picture under that name.
    store.AddIfNotHas(u"photo", 1, 1);
    FAIL();
  } catch (const QELException& e) {
    EXPECT_EQ(std::string(e.what()), "Picture is not BMP Canvas");
  }
}

TEST(PictureStore, MetafilesKeepBytesAndHeaderSize)
{
  // QELScreenPPIX can be unset, so it is tested before the call. With 96 the one inch by half an
  // inch below is 96 x 48 pixels.
  const int32_t ppi = QELScreenPPIX ? QELScreenPPIX() : 96;
  TQELPictures store;
  for (const char* file : {"pictures/rect.emf", "pictures/rect.wmf"}) {
    SCOPED_TRACE(file);
    TQELPicture* pic = store.AddPicture(qeltest::DataPath16(file));
    EXPECT_FALSE(pic->IsBitmap());
    EXPECT_FALSE(pic->FUnsupported);  // the platform paints metafiles
    // One inch by half an inch.
    EXPECT_EQ(pic->GetWidth(), ppi);
    EXPECT_EQ(pic->GetHeight(), ppi / 2);
    EXPECT_NE(static_cast<TQELGraphicMetafile*>(pic)->GetHandle(), nullptr);
  }
  // A header cut short leaves the size unknown, the bytes intact.
  std::string emf = FileBytes(qeltest::DataPath16("pictures/rect.emf"));
  // An EMF header takes at least 88 bytes with its signature at offset 40, so this cut ends before
  // the signature.
  emf.resize(30);
  TMemoryStream src;
  src.SetBytes(emf);
  TQELPicture* cut = store.AddPicture(src, u"emf");
  EXPECT_EQ(cut->GetWidth(), 0);
  EXPECT_EQ(cut->GetOrigData().AsString(), emf);
}

// The graphic shares ownership of its picture, so the picture survives the store. The store's end
// has to clear FOwner, or the picture would point to a destroyed store.
TEST(PictureStore, GraphicsOutliveTheirStore)
{
  std::unique_ptr<TQELGraphicPicture> graphic;
  {
    TQELPictures store;
    graphic = std::make_unique<TQELGraphicPicture>(store.AddPicture(qeltest::DataPath16("images/sample.png")));
  }
  ASSERT_NE(graphic->GetPicture(), nullptr);
  EXPECT_EQ(graphic->GetPicture()->FOwner, nullptr);
  EXPECT_EQ(graphic->GetPicture()->GetWidth(), 37);
  // Without an owner there are no names to compare with; the call must simply come through.
  graphic->GetPicture()->MakeIdName();
}

TEST(PictureStore, FileFilter)
{
  // The text before the bar is the description, the part after it the patterns. Both spell out the
  // same list, so an added extension has to appear in each.
  EXPECT_EQ(QELKnownImageFileFormatsFilter(),
            u"Image files(*.bmp;*.jpg;*.jpeg;*.wmf;*.emf;*.png;*.tif;*.tiff)|"
            u"*.bmp;*.jpg;*.jpeg;*.wmf;*.emf;*.png;*.tif;*.tiff");
}
