// The ASF attribute component and its program wrapper against mutagen: every
// attribute mutagen writes reads back with its type and value in file order;
// what we write reads back through mutagen and ffprobe with the audio
// unchanged; damaged headers read as far as they go and are never rewritten.

#include "support/ASFBytes.h"
#include "support/WMATestSupport.h"
#include "tags/TagRecords.h"
#include "tags/asf/ASFHeader.h"
#include "tags/asf/ASFMetadataManager.h"
#include "tags/asf/WMAManagerManaged.h"

#include <gtest/gtest.h>
#include <map>

namespace zelvic::test {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace asfbytes;

namespace {

// mutagen's type names for our data types.
std::string MutagenType(uint16_t dataType) {
    static const char* kNames[] = {"DWord", "Unicode", "ByteArray", "Bool",
                                   "QWord", "Word",    "GUID"};
    return dataType < 7 ? kNames[dataType] : "unknown";
}

// An attribute's value the way asf_tool.py dumps it.
json ValueJson(const TASFAttribute& a) {
    std::string hex;
    for (const unsigned char c : a.Value())
        hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    switch (a.DataType()) {
    case adtString:
        return a.StringValue();
    case adtBinary:
    case adtGUID:
        return hex;
    case adtBool:
        return a.BoolValue() ? 1 : 0;
    default:
        return a.QWordValue();
    }
}

void ExpectSameAttributes(const TASFMetadataManager& ours, const json& mutagen) {
    const json& list = mutagen["attributes"];
    ASSERT_EQ(ours.AttributeCount(), static_cast<int>(list.size()));
    for (int i = 0; i < ours.AttributeCount(); ++i) {
        const TASFAttribute& a = ours.Attribute(i);
        const json& m = list[static_cast<size_t>(i)];
        EXPECT_EQ(a.Name(), m["name"]) << i;
        EXPECT_EQ(MutagenType(a.DataType()), m["type"]) << a.Name();
        EXPECT_EQ(ValueJson(a), m["value"]) << a.Name();
        EXPECT_EQ(a.Stream, m["stream"]) << a.Name();
        EXPECT_EQ(a.Language, m["language"]) << a.Name();
    }
}

// Name -> the (type, value) pairs of that name in order: what a tag holds,
// whatever object each value sits in.
std::map<std::string, std::vector<json>> ByName(const json& dump) {
    std::map<std::string, std::vector<json>> out;
    for (const json& a : dump["attributes"])
        out[a["name"]].push_back({a["type"], a["value"]});
    return out;
}

// The header object's size as stored.
size_t HeaderSize(const std::string& file) {
    uint64_t size = 0;
    for (size_t i = 0; i < 8; ++i)
        size |= uint64_t(static_cast<uint8_t>(file[16 + i])) << (8 * i);
    return static_cast<size_t>(size);
}

constexpr TASFGuid kPadding = GuidFromText("1806D474-CADF-4509-A4BA-9AABCB96AAE8");

std::string Picture(int seed, size_t size) {
    std::string data = "\xFF\xD8\xFF\xE0";
    for (size_t i = 0; i < size; ++i)
        data += static_cast<char>((seed * 31 + i * 7) % 256);
    return data;
}

class ASFMutagen : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeWma(file);
        AsfTool({"write", file.string()});
        audio = DecodePcm(file);
        ASSERT_FALSE(audio.empty());
    }
    // ffprobe still reads the file, and the decoded audio is the same.
    void ExpectFileSound() {
        const auto probe = RunProcess({"ffprobe", "-v", "error", "-show_entries", "format=duration",
                                       "-of", "csv=p=0", file.string()});
        EXPECT_EQ(probe.exitCode, 0) << probe.err;
        EXPECT_TRUE(probe.err.empty()) << probe.err;
        EXPECT_NEAR(std::stod(probe.out.empty() ? "0" : probe.out), 3.0, 0.1);
        EXPECT_EQ(DecodePcm(file), audio) << "the audio changed";
    }

    TempDir dir;
    fs::path file = dir / "tagged.wma";
    std::string audio;
};

} // namespace

TEST_F(ASFMutagen, ReadsEveryAttributeInFileOrderWithItsTypeAndValue) {
    TASFMetadataManager m;
    m.SetFileName(file.string());
    ASSERT_EQ(m.Read(), 35);
    ExpectSameAttributes(m, AsfDump(file));

    // Where mutagen put them: large values and GUIDs in the library, a
    // stream's attribute in the Metadata object, the title in its own object.
    for (int i = 0; i < m.AttributeCount(); ++i) {
        const TASFAttribute& a = m.Attribute(i);
        if (a.Name() == "WM/Big" || a.Name() == "WM/MediaClassPrimaryID") {
            EXPECT_EQ(a.Place, TASFPlace::Library) << a.Name();
        } else if (a.Name() == "WM/StreamOne") {
            EXPECT_EQ(a.Place, TASFPlace::Metadata);
        } else if (a.Name() == "Title") {
            EXPECT_EQ(a.Place, TASFPlace::ContentDescription);
        }
    }

    // The typed views of the binary attributes.
    std::vector<TASFPicture> pictures;
    for (int i = 0; i < m.AttributeCount(); ++i)
        if (auto p = m.Attribute(i).Picture()) pictures.push_back(*p);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].MIMEType, "image/png");
    EXPECT_EQ(pictures[0].PictureType, 4);
    EXPECT_EQ(pictures[1].MIMEType, "image/jpeg");
    EXPECT_EQ(pictures[1].Description, "Front \xC3\xA9");
    EXPECT_EQ(pictures[1].PictureType, 3);
    EXPECT_EQ(pictures[1].Data.size(), 150011u);
    for (int i = 0; i < m.AttributeCount(); ++i)
        if (auto t = m.Attribute(i).UserText()) {
            EXPECT_EQ(t->Description, "Mood note");
            EXPECT_EQ(t->Text, "calm");
        }
}

TEST_F(ASFMutagen, AnUnchangedRewriteKeepsEveryAttributeAndTheData) {
    const json before = AsfDump(file);
    const std::string bytes = ReadFile(file);
    TASFMetadataManager m;
    m.SetFileName(file.string());
    m.BeginEdit();
    m.WriteChanges();
    EXPECT_EQ(AsfDump(file)["attributes"], before["attributes"]);
    // Everything from the data object on is the same bytes.
    const std::string after = ReadFile(file);
    EXPECT_EQ(after.substr(HeaderSize(after)), bytes.substr(HeaderSize(bytes)));
    ExpectFileSound();
}

TEST_F(ASFMutagen, ChangesWrittenThroughTheWrapperReadBackThroughMutagen) {
    TWMAManagerManaged w;
    ASSERT_TRUE(w.ReadFile(file.string()));
    EXPECT_EQ(w.PictureCount(), 2);
    EXPECT_EQ(w.GetAttributeByName("wm/tracknumber")->DataType, adtString);
    const std::string title = "\xE6\x96\xB0 \xF0\x9F\x8E\xB6 title";
    w.UpdateItem("Title", title, false);
    w.UpdateItem("WM/Genre", std::vector<std::string>{"Jazz", "Blues", "Soul"}, false);
    // One value for a name of two: the second goes rather than repeat it.
    w.UpdateItem("WM/Composer", "Solo", false);
    w.UpdateItem("Copyright", "", false);           // an empty text removes it
    w.UpdateItem("WM/Lyrics", "", true);            // preserved
    w.UpdateItem("WM/BeatsPerMinute", "99", false); // a number keeps its type: not written
    w.AddStringAttribute("Q9/Rating", "200");
    w.AddStringAttribute("WM/Huge", std::string(70000, 'h'));
    w.ClearAPIC();
    TQFDID3v2AttachedPictureField cover;
    cover.SetMIMEType("image/jpeg");
    cover.SetPictureType(3);
    cover.SetDescription("New \xE2\x98\x83");
    cover.SetData(Picture(5, 200000));
    w.AddPictureFromAPIC(cover);
    w.ApplyChanges(file.string());

    auto after = ByName(AsfDump(file));
    const auto text = [](const std::string& v) { return json{"Unicode", v}; };
    EXPECT_EQ(after["Title"], std::vector<json>{text(title)});
    EXPECT_EQ(after["WM/Genre"], (std::vector<json>{text("Jazz"), text("Blues"), text("Soul")}));
    EXPECT_EQ(after["WM/Composer"], std::vector<json>{text("Solo")});
    EXPECT_EQ(after.count("Copyright"), 0u);
    EXPECT_EQ(after["WM/Lyrics"],
              std::vector<json>{text("\xE7\xAC\xAC\xE4\xB8\x80\xE8\xA1\x8C\r\nSecond line")});
    EXPECT_EQ(after["Author"].size(), 2u);
    EXPECT_EQ(after["Q9/Rating"], std::vector<json>{text("200")});
    EXPECT_EQ(after["WM/Huge"], std::vector<json>{text(std::string(70000, 'h'))});
    // The track number is written as text; other numbers stay as the file had them.
    EXPECT_EQ(after["WM/TrackNumber"], std::vector<json>{text("7")});
    EXPECT_EQ(after["WM/BeatsPerMinute"], (std::vector<json>{{"DWord", 120}}));
    EXPECT_EQ(after["WM/EncodingTime"], (std::vector<json>{{"QWord", 132000000000000000}}));
    EXPECT_EQ(after["WM/MediaClassPrimaryID"],
              (std::vector<json>{{"GUID", "000102030405060708090a0b0c0d0e0f"}}));
    EXPECT_EQ(after["WM/Language"], std::vector<json>{text("de")});
    ASSERT_EQ(after["WM/Picture"].size(), 1u);

    TWMAManagerManaged again;
    ASSERT_TRUE(again.ReadFile(file.string()));
    ASSERT_EQ(again.PictureCount(), 1);
    const auto& p = *again.Attribute(again.GetFirstPictureIndex()).APIC;
    EXPECT_EQ(p.Data(), cover.Data());
    EXPECT_EQ(p.Description(), cover.Description());
    EXPECT_EQ(p.MIMEType(), "image/jpeg");
    EXPECT_EQ(again.GetAttributeByName("WM/Text")->TXXX->Content(), "calm");
    ExpectFileSound();
}

TEST(ASFList, UpdateItemAndRemoveFollowTheRulesOfTheList) {
    TempDir dir;
    const fs::path file = dir / "rules.wma";
    MakeWma(file, 1);
    AsfTool({"set", file.string(), "WM/Genre", "unicode", "Rock"});
    AsfTool({"set", file.string(), "Q9/Rating", "unicode", "5"});

    TWMAManagerManaged w;
    ASSERT_TRUE(w.ReadFile(file.string()));
    w.UpdateItem("WM/Genre", "", true);
    EXPECT_EQ(w.GetAttributeByName("WM/Genre")->StringContent, "Rock");
    w.UpdateItem("wm/genre", "", false);
    EXPECT_EQ(w.GetAttributeByName("WM/Genre")->StringContent, "");
    w.UpdateItem("WM/Genre", "Rock", false);

    // Only string attributes of the list and the fixed names leave the file:
    // a genre taken off the list stays, a rating taken off goes.
    w.RemoveAttribute("WM/Genre");
    w.RemoveAttribute("Q9/Rating");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    w.ApplyChanges(file.string());
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    auto after = ByName(AsfDump(file));
    EXPECT_EQ(after["WM/Genre"], (std::vector<json>{{"Unicode", "Rock"}}));
    EXPECT_EQ(after.count("Q9/Rating"), 0u);

    TWMAManagerManaged::ClearAllTags(file.string());
    EXPECT_TRUE(AsfDump(file)["attributes"].empty());
    EXPECT_FALSE(w.ReadFile(file.string()));
    EXPECT_FALSE(w.ErrorDuringLoad());
}

// Damaged headers: what can be read is read, nothing outside the data is
// touched, and a file that cannot be rewritten safely stays as it was.
struct TDamage {
    const char* Name;
    std::string Bytes;
    int Attributes; // read as far as the damage
    bool Writable;  // a rewrite is safe
};

class ASFDamage : public ::testing::TestWithParam<TDamage> {};

std::vector<TDamage> DamageCases() {
    const std::vector<TDescriptor> two = {{"One", 0, Utf16z("1")}, {"Two", 3, LE(2, 4)}};
    auto audio = AudioObjects();
    const auto with = [&](std::vector<std::string> extra, int64_t count = -1) {
        std::vector<std::string> objects = audio;
        objects.insert(objects.end(), extra.begin(), extra.end());
        return File(objects, count);
    };
    std::vector<TDescriptor> many;
    for (int i = 0; i < 10000; ++i)
        many.push_back({"N" + std::to_string(i), 3, LE(uint64_t(i), 4)});
    // An ECDO whose second value claims 5000 bytes.
    std::string pastEnd = ExtendedContent(two);
    pastEnd.replace(pastEnd.size() - 6, 2, LE(5000, 2));
    // A picture whose data length exceeds the attribute.
    std::string picture = "\x03" + LE(999999, 4) + Utf16z("image/png") + Utf16z("") + "abc";
    // A name of an odd number of bytes.
    std::string odd = ExtendedContent({{"Odd", 0, Utf16z("v")}});
    odd.replace(24 + 2, 2, LE(7, 2));
    odd.erase(24 + 4 + 7, 1);
    odd.replace(16, 8, LE(odd.size(), 8));
    std::string tooSmall = with({ExtendedContent(two)});
    tooSmall.replace(30 + 16, 8, LE(10, 8)); // the first object's size
    std::string header = with({ExtendedContent(two)});
    header.replace(16, 8, LE(header.size() * 2, 8));
    return {
        {"Sound", with({ExtendedContent(two)}), 2, true},
        {"ObjectSizeBelow24", tooSmall, 0, false},
        {"ObjectLargerThanTheFile", with({ExtendedContent(two, -1), Object(kPadding, "", 1 << 30)}),
         2, false},
        {"HeaderCountLies", with({ExtendedContent(two)}, 99), 2, false},
        {"HeaderLargerThanTheFile", header, 2, false},
        {"ValuePastItsObject", with({pastEnd}), 1, false},
        {"OddUtf16Name", with({odd}), 1, true},
        {"PictureDataPastTheAttribute", with({ExtendedContent({{"WM/Picture", 1, picture}})}), 1,
         true},
        {"TenThousandAttributes", with({ExtendedContent(many)}), 10000, true},
        {"CountBeyondTheDescriptors", with({ExtendedContent(two, 60000)}), 2, false},
    };
}

INSTANTIATE_TEST_SUITE_P(Headers, ASFDamage, ::testing::ValuesIn(DamageCases()),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST_P(ASFDamage, ReadsWhatIsThereAndRewritesOnlyASoundHeader) {
    const TDamage& d = GetParam();
    TempDir dir;
    const fs::path file = dir / "damaged.wma";
    WriteFile(file, d.Bytes);

    TASFMetadataManager m;
    m.SetFileName(file.string());
    EXPECT_EQ(m.Read(), d.Attributes);
    for (int i = 0; i < m.AttributeCount(); ++i)
        EXPECT_FALSE(m.Attribute(i).Picture()) << "a picture beyond its attribute";

    if (d.Writable) {
        m.BeginEdit();
        m.AddAttribute(TASFAttribute("Added", adtString, "yes"));
        m.WriteChanges();
        TASFMetadataManager again;
        again.SetFileName(file.string());
        EXPECT_EQ(again.Read(), d.Attributes + 1);
        EXPECT_EQ(again.Attribute(again.AttributeCount() - 1).StringValue(), "yes");
        EXPECT_EQ(ReadFile(file).substr(ReadFile(file).size() - 126),
                  d.Bytes.substr(d.Bytes.size() - 126));
    } else {
        try {
            m.BeginEdit();
            ADD_FAILURE() << "a damaged header was taken for writing";
        } catch (const EQFDAudioFile& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadFile(file), d.Bytes);
    }
}

TEST(ASFWrite, OnlyAnASFFileWithItsDataObjectIsWritten) {
    TempDir dir;
    std::string noData = File(AudioObjects());
    noData.replace(HeaderSize(noData), 16, std::string(16, 'z'));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not asf.wma", std::string(4000, 'x')},
        {"no data object.wma", noData},
        {"empty.wma", ""},
    };
    for (const auto& [name, bytes] : cases) {
        const fs::path file = dir / name;
        WriteFile(file, bytes);
        TWMAManagerManaged w;
        EXPECT_FALSE(w.ReadFile(file.string()));
        w.AddStringAttribute("Title", "x");
        try {
            w.ApplyChanges(file.string());
            ADD_FAILURE() << name << " was written";
        } catch (const EQFDAudioFile& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadFile(file), bytes) << name;
    }
    // Reading a file that is not ASF is an error of the load; a missing one too.
    TWMAManagerManaged w;
    EXPECT_FALSE(w.ReadFile((dir / "not asf.wma").string()));
    EXPECT_TRUE(w.ErrorDuringLoad());
    EXPECT_FALSE(w.ReadFile((dir / "missing.wma").string()));
    EXPECT_TRUE(w.ErrorDuringLoad());
}

// A value added to a name whose values sit in a later object goes after them,
// never into an earlier object from where it would read back first.
TEST(ASFWrite, ValuesOfANameKeepTheirOrder) {
    const TASFGuid extension = GuidFromText("ABD3D211-A9BA-11CF-8EE6-00C00C205365");
    const std::string name = Utf16z("WM/Genre"), pop = Utf16z("Pop");
    const std::string library =
        Object(asf::kMetadataLibrary, LE(1, 2) + LE(1, 2) + LE(0, 2) + LE(name.size(), 2) +
                                          LE(0, 2) + LE(pop.size(), 4) + name + pop);
    const std::string bytes = File({Object(
        asf::kHeaderExtension, Guid(extension) + LE(6, 2) + LE(library.size(), 4) + library)});
    TASFHeader h;
    ASSERT_TRUE(h.Parse(bytes.substr(0, HeaderSize(bytes))));
    h.Attributes().push_back(TASFAttribute("WM/Genre", adtString, "Jazz"));
    h.Attributes().push_back(TASFAttribute("Title", adtString, "T"));
    TASFHeader again;
    ASSERT_TRUE(again.Parse(h.Render(0)));
    std::vector<std::string> values;
    for (const TASFAttribute& a : again.Attributes())
        values.push_back(a.Name() + "=" + a.StringValue());
    EXPECT_EQ(values, (std::vector<std::string>{"Title=T", "WM/Genre=Pop", "WM/Genre=Jazz"}));
}

TEST(ASFWrite, AFileChangedWhileEditedIsNotReplaced) {
    TempDir dir;
    const fs::path file = dir / "changed.wma";
    WriteFile(file, File(AudioObjects()));
    TASFMetadataManager m;
    m.SetFileName(file.string());
    m.BeginEdit();
    m.AddAttribute(TASFAttribute("Title", adtString, "mine"));
    std::string theirs = ReadFile(file);
    theirs[40] ^= 1;
    WriteFile(file, theirs);
    EXPECT_THROW(m.WriteChanges(), EQFDFileWrite);
    EXPECT_EQ(ReadFile(file), theirs);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "a temporary file was left";
}

} // namespace zelvic::test
