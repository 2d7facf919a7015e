/*
 * Checks the base classes for tag fields and the iterator over a field list, with no file format
 * involved. Two small field classes fill in the pure virtual methods, and the tests set values
 * directly. A field's content decides whether it exists, and that in turn decides whether it
 * yields XML.
 */
#include "tags/AbstractTagClass.h"
#include "tags/AbstractTagIterator.h"

#include <gtest/gtest.h>

namespace zelvic::test {

namespace {

// Loading and saving do nothing here; the class name is needed because ToString prints it.
class TextField : public TQFDAbstractTextField {
  public:
    using TQFDAbstractTextField::TQFDAbstractTextField;
    void LoadFromStream(ByteReader&, bool) override {}
    void SaveToStream(TQFDStream&) override {}
    const char* ClassName() const override { return "TextField"; }
};

class ValueField : public TQFDAbstractValueField {
  public:
    using TQFDAbstractValueField::TQFDAbstractValueField;
    void LoadFromStream(ByteReader&, bool) override {}
    void SaveToStream(TQFDStream&) override {}
    const char* ClassName() const override { return "ValueField"; }
};

} // namespace

TEST(TagModel, FieldsExistByTheirContent) {
    TextField t("TIT2", true);
    EXPECT_FALSE(t.Exists()); // created as existing, but empty
    EXPECT_EQ(t.ToXML(), "");
    t.SetValue("a&b");
    EXPECT_TRUE(t.Exists());
    EXPECT_EQ(t.ToXML(), "  <TagField name=\"TIT2\" content=\"a&amp;b\"/>");
    EXPECT_EQ(t.ToString(), "Key: TIT2, Content: a&b, Class: TextField, Exists: True");

    ValueField v("trkn", true);
    v.SetValueAsString("abc");
    // Text that is not a number leaves -1, which counts as no value.
    EXPECT_EQ(v.Content(), -1);
    EXPECT_FALSE(v.Exists());
    v.SetValueAsString("7");
    EXPECT_TRUE(v.Exists());
    // The key was given in lower case and comes out in upper case.
    EXPECT_EQ(v.ToXML(), "  <TagField name=\"TRKN\" content=\"7\"/>");
}

TEST(TagModel, IteratorWalksAndFindsKeysIgnoringCase) {
    TTagFieldList list;
    list.push_back(std::make_unique<TextField>("TPE1", true));
    list.push_back(std::make_unique<TextField>("TIT2", true));
    TAbstractTagIterator it(list);
    EXPECT_EQ(it.GetCount(), 2);
    // Looking up the last item must not move the walking position, as the loop below still starts
    // at TPE1.
    EXPECT_EQ(it.GetIteratorItemByKey("tit2"), list[1].get());
    EXPECT_FALSE(it.ItemExists("TALB"));
    std::vector<std::string> keys;
    while (it.HasNextItem())
        keys.push_back(it.GetNextItem()->Key());
    EXPECT_EQ(keys, (std::vector<std::string>{"TPE1", "TIT2"}));
    // Past the end the iterator returns null until First rewinds it.
    EXPECT_EQ(it.GetNextItem(), nullptr);
    it.First();
    EXPECT_TRUE(it.HasNextItem());
}

} // namespace zelvic::test
