// The shipped language files: complete, consistent with each other, and
// installed beside the program.
#include "app/TranslationEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <set>

using namespace zelvic;

namespace {

// Both file paths below are built from this string when the program starts. Objects at namespace
// scope in one source file are initialised in the order they are defined, so this line has to stay
// above them. ZELVIC_SOURCE_DIR must be a string literal, because it is joined to the next literal
// by mere adjacency.
const std::string kSourceLanguages = ZELVIC_SOURCE_DIR "/data/Languages/";
const std::string kNative = kSourceLanguages + "native.xml";
const std::string kGerman = kSourceLanguages + "deutsch.xml";

// The conversions of a text, e.g. "ds" for "File %d of %s"; "%%" is no argument.
std::string Arguments(const std::string& text) {
    // One letter is collected for each conversion, in the order of the text. Two texts with equal
    // results can be filled from the same argument list.
    std::string sig;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        std::size_t j = i + 1;
        // Flags, width and precision are stepped over, so "%5.1f" gives just "f". The blank is a
        // flag too: "50% done" would count as a conversion "d", which is why a literal percent
        // sign in a language file has to be written "%%".
        while (j < text.size() &&
               std::string_view("-+ #0123456789.").find(text[j]) != std::string_view::npos)
            ++j;
        // For "%%" the scan stops at once on the second sign and adds nothing. A percent sign at
        // the very end leaves j at the size of the text, and the bounds check keeps it from being
        // read.
        if (j < text.size() && text[j] != '%') sig += text[j];
        // Continues behind the conversion letter. Without this jump the second sign of "%%" would
        // be taken as the start of another conversion, and "%%d" would wrongly give "d".
        i = j;
    }
    return sig;
}

// One text that is looked up by category and index. The same index can stand in several
// categories, as 13 does in MiscStrings and in Properties, so both are needed to name a text.
struct TTextUse {
    const char* Category;
    int Index;
    const char* Args; // the conversions the program fills in
};

// Every numbered text the program asks for, with the arguments it passes.
std::vector<TTextUse> UsedTexts() {
    // An empty argument string is a demand as well: such a text must hold no conversion at all.
    // When the program starts to use a new text or passes other arguments, its entry here has to
    // change with it, since ExpectComplete looks only at what is listed.
    std::vector<TTextUse> uses = {
        // progress window, cancel question, open-file filter
        {"MiscStrings", 1, ""},
        {"MiscStrings", 2, ""},
        {"MiscStrings", 3, "ds"},
        {"MiscStrings", 4, "dd"},
        {"MiscStrings", 5, "ss"},
        {"MiscStrings", 6, "dd"},
        {"MiscStrings", 7, ""},
        {"MiscStrings", 8, ""},
        // main window messages and the empty list
        {"MiscStrings", 9, ""},
        {"MiscStrings", 10, ""},
        {"MiscStrings", 11, ""},
        {"MiscStrings", 12, ""},
        {"MiscStrings", 13, ""},
        {"MiscStrings", 14, ""},
        // AAC, MP4, M4A dialog captions and headers
        {"MiscStrings", 15, ""},
        {"MiscStrings", 16, ""},
        {"MiscStrings", 17, ""},
        {"MiscStrings", 18, ""},
        {"MiscStrings", 19, ""},
        {"MiscStrings", 20, ""},
        {"MiscStrings", 21, ""},
        // add folders, file properties
        {"MiscStrings", 24, ""},
        {"MiscStrings", 25, ""},
        {"MiscStrings", 26, ""},
        {"MiscStrings", 27, ""},
        {"MiscStrings", 28, "d"},
        {"MiscStrings", 29, "d"},
        {"MiscStrings", 30, "d"},
        {"MiscStrings", 31, ""},
        // pre-check and summary
        {"MiscStrings", 34, "d"},
        {"MiscStrings", 35, "ss"},
        {"MiscStrings", 36, "dd"},
        {"MiscStrings", 37, ""},
        {"MiscStrings", 38, ""},
        {"MiscStrings", 40, "d"},
        {"MiscStrings", 41, ""},
        {"MiscStrings", 42, ""},
        {"MiscStrings", 43, ""},
        {"MiscStrings", 44, ""},
        {"MiscStrings", 45, "dd"},
        // update check, progress headers, restart, folder picker
        {"MiscStrings", 46, ""},
        {"MiscStrings", 47, ""},
        {"MiscStrings", 48, ""},
        {"MiscStrings", 49, ""},
        {"MiscStrings", 50, ""},
        {"MiscStrings", 54, ""},
        {"MiscStrings", 55, ""},
        // pictures page and tag examiner
        {"MiscStrings", 66, ""},
        {"MiscStrings", 67, ""},
        {"MiscStrings", 68, ""},
        {"MiscStrings", 69, ""},
        {"MiscStrings", 70, ""},
        {"MiscStrings", 742, ""},
        {"MiscStrings", 743, ""},
        {"MiscStrings", 744, ""},
        // exception box, adding files, folder and file dialogs, files left out of a run
        {"MiscStrings", 201, ""},
        {"MiscStrings", 202, "s"},
        {"MiscStrings", 203, ""},
        {"MiscStrings", 204, "s"},
        {"MiscStrings", 205, "s"},
        {"MiscStrings", 206, "d"},
        {"MiscStrings", 207, ""},
        {"MiscStrings", 208, ""},
        {"MiscStrings", 209, ""},
        {"MiscStrings", 210, ""},
        {"MiscStrings", 211, "s"},
        {"MiscStrings", 212, ""},
        // update check and download
        {"MiscStrings", 220, ""},
        {"MiscStrings", 221, "s"},
        {"MiscStrings", 222, "s"},
        {"MiscStrings", 223, "s"},
        {"MiscStrings", 224, ""},
        {"MiscStrings", 225, "s"},
        {"MiscStrings", 226, ""},
        {"MiscStrings", 227, ""},
        {"MiscStrings", 240, "d"},
        {"MiscStrings", 241, "dd"},
        {"MiscStrings", 213, "s"},
        // properties window
        {"Properties", 13, "d"},
        {"Properties", 14, "ss"},
        {"Properties", 15, "s"},
        {"Properties", 16, "ss"},
    };
    // These ten indices are the ones that EveryUsedTextResolvesInEachFile compares word by word
    // with its own list, 56 being the first word and 65 the last.
    for (int i = 56; i <= 65; ++i) // description words
        uses.push_back({"MiscStrings", i, ""});
    for (int i = 1; i <= 12; ++i)
        uses.push_back({"Properties", i, ""});
    for (int i = 20; i <= 40; ++i) // picture types
        uses.push_back({"Properties", i, ""});
    // The gaps in this list are deliberate input to the check: a Formats index that is not named
    // here, such as 4 or 5, may be absent from a file without a failure.
    for (int i : {1, 2, 3, 6, 7, 8, 10, 12, 13})
        uses.push_back({"Formats", i, ""});
    for (int i = 1; i <= 36; ++i) {
        // Most indices of this category take no argument. The pointer stored in the entry refers
        // to a string literal, so it stays valid after the loop and after the vector is returned.
        const char* args = "";
        if (i == 9 || i == 17 || i == 25)
            args = "d";
        else if (i == 15 || i == 29)
            args = "dd";
        uses.push_back({"MPEGA", i, args});
    }
    return uses;
}

// Looks up each entry of UsedTexts in the given engine and checks the answer, then walks the
// report labels. The label what tells the three engines of the calling test apart in a failure
// message. An ASSERT in here leaves just this function, so the caller goes on with its next
// engine.
void ExpectComplete(const TACTranslationEngine& e, const std::string& what) {
    SCOPED_TRACE(what);
    for (const auto& use : UsedTexts()) {
        const std::string text = e.Lookup(use.Category, use.Index);
        // The trace carries the text that was found, so a failure of one of the four checks below
        // names the entry and shows its content.
        SCOPED_TRACE(std::string(use.Category) + " " + std::to_string(use.Index) + ": " + text);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, "<not found>");
        // A search backwards from position 0 can match only at the start, so this is a prefix
        // test. A text that has these words further on would pass.
        EXPECT_EQ(text.rfind("Missing category:", 0), std::string::npos);
        // Order counts, not just the number of conversions: a text that gives "sd" fails where
        // "ds" is expected, because the values would be handed to the wrong conversions.
        EXPECT_EQ(Arguments(text), use.Args);
    }
    // The report labels go into a style sheet unescaped.
    ASSERT_GT(e.StringCount("MP3AXSL"), 0);
    // The labels are reached by position from 0 up to the count, so this covers whatever the
    // category holds without a list of indices.
    for (int i = 0; i < e.StringCount("MP3AXSL"); ++i) {
        const std::string label = e.GetStringByIndex("MP3AXSL", i);
        EXPECT_FALSE(label.empty()) << i;
        // These two characters cannot stand raw in XML text: the one opens a reference, the other
        // a tag. A label with either would make the style sheet malformed.
        EXPECT_EQ(label.find_first_of("&<"), std::string::npos) << label;
    }
}

// Three engines are loaded: English alone, German alone and German over English. Loading each
// alone matters, because in the combined engine a text missing from the German file could be
// covered by the English one and stay unnoticed.
TEST(LanguageFiles, EveryUsedTextResolvesInEachFile) {
    TACTranslationEngine native;
    ASSERT_TRUE(native.LoadTranslation(kNative, "").OK());
    ExpectComplete(native, "native");
    EXPECT_EQ(native.NativeManager().Language(), "English");

    TACTranslationEngine german; // the translation on its own, without fallback
    ASSERT_TRUE(german.LoadTranslation(kGerman, "").OK());
    ExpectComplete(german, "deutsch alone");
    EXPECT_EQ(german.NativeManager().Language(), "Deutsch");

    // With both files given the second one must win, so the two texts below have to come out in
    // German although the native file has them too.
    TACTranslationEngine both;
    ASSERT_TRUE(both.LoadTranslation(kNative, kGerman).OK());
    EXPECT_EQ(both.MiscString(1), "Möchten Sie die Konvertierung wirklich abbrechen?");
    EXPECT_EQ(both.MiscString(56), "Variable Bitrate");
    // The words of the settings descriptions start in English as the job model
    // has them, so the native file changes nothing.
    const char* words[] = {"Variable bitrate",
                           "Constant bitrate",
                           "normalize volume (track)",
                           "normalize volume (album)",
                           "Fast mode",
                           "High quality",
                           "channels",
                           "quality",
                           "Compression",
                           "normalize volume"};
    // Word i belongs to index 56 + i, so "Fast mode", at position 4, is text 60. A word inserted
    // in the middle would shift the indices of those after it.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(native.MiscString(56 + i), words[i]);
}

// The two files are walked side by side and compared by position. Categories, texts, forms,
// components and properties must therefore stand in the same order in both, not just be present.
TEST(LanguageFiles, TranslationMatchesNativeInShape) {
    TRTTranslationManager native, german;
    // The shipped files have nothing the reader ignores.
    const TTranslationLog noNotes = [](const std::string& line) { ADD_FAILURE() << line; };
    ASSERT_TRUE(native.LoadFromFile(kNative, noNotes));
    ASSERT_TRUE(german.LoadFromFile(kGerman, noNotes));

    // The sizes are asserted before each loop that uses one index for both files. If they
    // differed, going on would read past the end of the shorter list.
    ASSERT_EQ(native.Strings().Items().size(), german.Strings().Items().size());
    for (std::size_t c = 0; c < native.Strings().Items().size(); ++c) {
        const auto& n = native.Strings().Items()[c];
        const auto& g = german.Strings().Items()[c];
        SCOPED_TRACE(n.FName);
        EXPECT_EQ(n.FName, g.FName);
        ASSERT_EQ(n.FItems.size(), g.FItems.size());
        // The set is made anew for each category, since an index has to be unique only within its
        // own category.
        std::set<int> seen;
        for (std::size_t i = 0; i < n.FItems.size(); ++i) {
            SCOPED_TRACE(n.FItems[i].FIndex);
            EXPECT_EQ(n.FItems[i].FIndex, g.FItems[i].FIndex);
            EXPECT_NE(n.FItems[i].FIndex, -1);
            EXPECT_TRUE(seen.insert(n.FItems[i].FIndex).second) << "index used twice";
            // UsedTexts covers the texts that are asked for by the program, while this compares
            // the conversions of each text in the files, listed there or not.
            EXPECT_EQ(Arguments(n.FItems[i].FValue), Arguments(g.FItems[i].FValue))
                << g.FItems[i].FValue;
        }
    }

    ASSERT_EQ(native.Forms().Items().size(), german.Forms().Items().size());
    for (std::size_t f = 0; f < native.Forms().Items().size(); ++f) {
        const auto& n = native.Forms().Items()[f];
        const auto& g = german.Forms().Items()[f];
        SCOPED_TRACE(n.FName);
        EXPECT_EQ(n.FName, g.FName);
        // Only the German caption has to be filled. The native one is not checked, so an empty
        // native caption fails here only through its German counterpart.
        EXPECT_FALSE(g.FCaption.empty());
        ASSERT_EQ(n.FComponents.size(), g.FComponents.size());
        for (std::size_t i = 0; i < n.FComponents.size(); ++i) {
            const auto& nc = n.FComponents[i];
            const auto& gc = g.FComponents[i];
            SCOPED_TRACE(nc.FName);
            EXPECT_EQ(nc.FName, gc.FName);
            EXPECT_EQ(nc.FHasAction, gc.FHasAction);
            // Items and column titles are translated, so their words differ and only their number
            // can be compared. A missing one would leave the translated control with fewer entries
            // than the native one.
            EXPECT_EQ(nc.FStrings.size(), gc.FStrings.size());
            EXPECT_EQ(nc.FColumns.size(), gc.FColumns.size());
            ASSERT_EQ(nc.FProperties.size(), gc.FProperties.size());
            for (std::size_t p = 0; p < nc.FProperties.size(); ++p) {
                EXPECT_EQ(nc.FProperties[p].FName, gc.FProperties[p].FName);
                // An empty German value would pass the name check above and still leave the user
                // with a blank text, so it is refused here.
                EXPECT_FALSE(gc.FProperties[p].FValue.empty());
            }
        }
    }
}

// Looks the forms up by name in the native file alone. TranslationMatchesNativeInShape requires
// the same forms in the German file, so together the two tests cover both languages.
TEST(LanguageFiles, EveryWindowHasAFormEntry) {
    TRTTranslationManager native;
    ASSERT_TRUE(native.LoadFromFile(kNative, {}));
    for (const char* form :
         {"QRTMainForm",       "TranscodeProgressForm", "SmallProgressForm", "DownloadProgressForm",
          "AddFolderForm",     "MP3SettingsForm",       "FLACSettingsForm",  "OggSettingsForm",
          "MPCSettingsForm",   "WAVPackSettingsForm",   "AACSettingsForm",   "WMASettingsForm",
          "PrecheckForm",      "TranscodeSummaryForm",  "OptionsForm",       "LanguageSelectForm",
          "ProxyForm",         "BrowseForFolderForm",   "UpdateCheckForm",   "MPEGAnalyzeForm",
          "FilePropertiesForm"})
        EXPECT_NE(native.Forms().Find(form), nullptr) << form;
    // The main list's column titles, in column order.
    TRTForm* main = native.Forms().Find("QRTMainForm");
    // The pointer is used on the lines that follow, so a missing form must end the test here
    // instead of being read through null.
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->FindComponent("FileList"), nullptr);
    // The whole vector is compared, so a title that is moved, added or left out fails just as a
    // changed word does.
    EXPECT_EQ(main->FindComponent("FileList")->FColumns,
              (std::vector<std::string>{"Filename", "Artist", "Title", "Album", "Length", "Bitrate",
                                        "Size", "Format"}));
}

// Compares each installed file with its source byte for byte, so an outdated copy beside the
// program fails. After that it checks the order of the elements by their positions in the source
// text.
TEST(LanguageFiles, InstalledBesideTheProgramWithLanguageNameInPlace) {
    for (const std::string name : {"native.xml", "deutsch.xml"}) {
        const std::string source = test::ReadFile(kSourceLanguages + name);
        EXPECT_EQ(test::ReadFile(std::string(ZELVIC_BIN_DIR "/Languages/") + name), source) << name;
        // The options dialog shows the third element of the first one (the
        // language name), so metadata leads with name, author, language.
        const auto metadata = source.find("<metadata>");
        // The searches below start at this position. Without the tag there would be no sensible
        // place to start from, so the test stops.
        ASSERT_NE(metadata, std::string::npos);
        EXPECT_LT(metadata, source.find("<forms>"));
        // Starting at the metadata tag keeps a tag of the same name further up in the file from
        // being taken for the one that is meant.
        const auto nameAt = source.find("<name>", metadata);
        const auto authorAt = source.find("<author>", metadata);
        const auto languageAt = source.find("<language>", metadata);
        // A tag that is not found has the position npos, the largest value there is. Each of the
        // three stands once on the left of a comparison, where npos can never be less, so a
        // missing tag fails as well as a misplaced one.
        EXPECT_LT(nameAt, authorAt);
        EXPECT_LT(authorAt, languageAt);
        EXPECT_LT(languageAt, source.find("</metadata>"));
    }
}

} // namespace
