/*
 * Checks the translation engine by loading small XML texts and applying them to windows and
 * controls that exist only in memory. Loaded writes the native and language texts to files, runs
 * the engine over both and collects its log lines. The lookup tests then query that engine
 * directly. The form tests point a FakeWindow at FakeControl objects, run a translation and read
 * back what the setters changed. A fake refuses properties and lists it was not given and reports
 * such columns as absent, so the results show which fallback the engine took.
 */
#include "app/TranslationEngine.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

using namespace zelvic;
using zelvic::test::TempDir;
using zelvic::test::WriteFile;

namespace {

std::string Lower(std::string_view s) {
    std::string r(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative char values,
    // which bytes of UTF-8 text can be.
    std::transform(r.begin(), r.end(), r.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return r;
}

// Text properties are matched without regard to case; only existing ones are set.
bool SetIn(std::map<std::string, std::string>& props, std::string_view prop,
           const std::string& value) {
    // Only the requested name is lowered, so the keys in the map must already be lower-case or
    // they are never found.
    auto it = props.find(Lower(prop));
    // Uses find rather than operator[], which would add the property. The false result tells the
    // engine that this control lacks it, so that it can try another name.
    if (it == props.end()) return false;
    it->second = value;
    return true;
}

// A control with the text properties, lists and column collections a test gives it.
struct FakeControl : ITranslatableComponent {
    std::string name;
    std::map<std::string, std::string> props; // lower-case name -> value
    // Keyed by list name. Unlike text properties, these names are matched exactly.
    std::map<std::string, std::vector<std::string>> lists;
    // The current titles of each collection the control has. A kind without an entry is absent,
    // which is not the same as a collection with no columns.
    std::map<TColumnKind, std::vector<std::string>> columns;
    // Pairs of kind and zero-based index whose title the control refuses.
    std::set<std::pair<TColumnKind, int>> failing;

    // The default caption "design" plays the text set at design time. A test that still finds it
    // knows that the engine left the control alone.
    explicit FakeControl(std::string n,
                         std::map<std::string, std::string> p = {{"caption", "design"}})
        : name(std::move(n)), props(std::move(p)) {}
    std::string ComponentName() const override { return name; }
    bool SetTextProperty(std::string_view prop, const std::string& value) override {
        return SetIn(props, prop, value);
    }
    bool SetStringList(std::string_view list, const std::vector<std::string>& texts) override {
        auto it = lists.find(std::string(list));
        if (it == lists.end()) return false;
        it->second = texts;
        return true;
    }
    int ColumnCount(TColumnKind kind) const override {
        auto it = columns.find(kind);
        // An absent kind gives -1 and an empty collection gives 0, so a caller can tell the two
        // apart.
        return it == columns.end() ? -1 : static_cast<int>(it->second.size());
    }
    void SetColumnTitle(TColumnKind kind, int index, const std::string& title) override {
        // Throws before the assignment, so a refused column keeps its old title.
        if (failing.count({kind, index})) throw std::runtime_error("refused");
        // at() throws std::out_of_range for an absent kind or an index past the end, so an engine
        // that ignores ColumnCount fails the test.
        columns.at(kind).at(static_cast<std::size_t>(index)) = title;
    }
    std::string Prop(const std::string& p) const { return props.at(p); }
};

struct FakeWindow : ITranslatableWindow {
    std::string name;
    std::map<std::string, std::string> props{{"caption", "design"}, {"hint", ""}};
    // Not owned. The controls are locals of the test and must live until the last translation of
    // this window.
    std::vector<FakeControl*> owned;

    explicit FakeWindow(std::string n) : name(std::move(n)) {}
    std::string ComponentName() const override { return name; }
    bool SetTextProperty(std::string_view prop, const std::string& value) override {
        return SetIn(props, prop, value);
    }
    // Hands out the controls in the order of the owned vector. Tests use that order to place a
    // control before the action linked to it.
    std::vector<ITranslatableComponent*> OwnedComponents() override {
        return {owned.begin(), owned.end()};
    }
};

// Wraps the body in one root element. The XML declaration has to be the very first text of a
// document, so nothing may be put in front of it.
std::string Doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language>" + body + "</language>";
}

// The indexes of MiscStrings have a gap, so an index and a position cannot be mixed up unnoticed:
// position 2 holds index 12.
const std::string kNative = Doc(R"(
  <metadata><name>Native</name><author>Us</author><language>English</language><modified>2026-12-01</modified></metadata>
  <forms>
    <form name="OptionsForm" caption="Options" hint="Settings">
      <objects>
        <object name="OKButton"><attributes><Caption>OK</Caption></attributes></object>
        <object name="CancelButton"><attributes><Caption>Cancel</Caption></attributes></object>
      </objects>
    </form>
  </forms>
  <categories>
    <category name="MiscStrings">
      <string index="1">one</string><string index="2">two</string><string index="12">twelve</string>
      <string index="13">thirteen</string>
    </category>
    <category name="MPEGA"><string index="1">Not scanned</string><string index="2">Good</string></category>
  </categories>)");

// Ten texts only, and a category of its own.
const std::string kPartial = Doc(R"(
  <metadata><name>Partial</name><language>Deutsch</language></metadata>
  <categories>
    <category name="MiscStrings">
      <string index="2">zwei</string><string index="1">eins</string><string index="3">drei</string>
      <string index="4">vier</string><string index="5">fünf</string><string index="6">sechs</string>
      <string index="7">sieben</string><string index="8">acht</string><string index="9">neun</string>
      <string index="10">zehn</string>
    </category>
    <category name="OwnOnly"><string index="1">eigen</string></category>
  </categories>)");

// Loads one pair of files and keeps everything a test inspects. The log is declared before the
// engine, so it exists before the engine can write to it and is destroyed after it.
struct Loaded {
    TempDir dir;
    std::vector<std::string> log;
    // The callback captures this, so a Loaded must stay where it was built: a copied or moved
    // engine would still log into the old object.
    TACTranslationEngine engine{[this](const std::string& s) { log.push_back(s); }};
    TTranslationLoadResult result;

    // A nullopt writes no file, but its path is still passed on, which gives the missing-file
    // case. An empty string writes an empty file, which is a different case.
    Loaded(const std::optional<std::string>& native, const std::optional<std::string>& language) {
        if (native) WriteFile(dir / "native.xml", *native);
        if (language) WriteFile(dir / "lang.xml", *language);
        result = engine.LoadTranslation((dir / "native.xml").string(), (dir / "lang.xml").string());
    }
    // Looks for the part anywhere in a line, so tests need not repeat the whole message.
    bool Logged(const std::string& part) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

TEST(TranslationEngine, ReadsFileWithCaseInsensitiveElementsAndRawText) {
    std::vector<std::string> log;
    TRTTranslationManager m;
    ASSERT_TRUE(m.LoadFromText(R"(<?xml version="1.0"?>
<Anything>
  <METADATA><Name>N</Name><Language>L</Language></METADATA>
  <Forms><MainForm name="Main" caption="C"><OBJECTS>
      <x name="List" action="True"><Attributes><Hint> a &amp; b </Hint>
        <ITEMS><i>one</i><i>two</i></ITEMS><Columns><c>File</c><c><![CDATA[<Artist>]]></c></Columns>
      </Attributes></x>
      <x name="Act" action="true"><unknown/></x>
  </OBJECTS></MainForm></Forms>
  <Categories><c name="Cat"><s index="7">  spaced
 text </s><s index="x">bad</s><s>none</s><s index="-3">neg</s><s index="+4">plus</s><s index="5 ">tail</s></c></Categories>
  <ignored><categories/></ignored>
</Anything>)",
                               "mem.xml", [&](const std::string& s) { log.push_back(s); }));
    EXPECT_EQ(m.Name(), "N");
    EXPECT_EQ(m.Language(), "L");
    EXPECT_EQ(m.Author(), ""); // missing metadata reads as empty
    TRTForm* form = m.Forms().Find("Main");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FCaption, "C");
    ASSERT_EQ(form->FComponents.size(), 2u);
    const TRTComponent& list = form->FComponents[0];
    EXPECT_FALSE(list.FHasAction); // only "true" marks an action
    EXPECT_TRUE(form->FComponents[1].FHasAction);
    // The Attributes element has three children, but ITEMS and Columns go to lists of their own,
    // which leaves Hint as the sole property.
    ASSERT_EQ(list.FProperties.size(), 1u);
    EXPECT_EQ(list.FProperties[0].FName, "Hint");
    // The entity is decoded and the blanks at both ends are kept.
    EXPECT_EQ(list.FProperties[0].FValue, " a & b ");
    EXPECT_EQ(list.FStrings, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(list.FColumns, (std::vector<std::string>{"File", "<Artist>"}));
    EXPECT_EQ(m.Forms().Find("main"), nullptr); // names are case-sensitive

    const TRTStringCategory* cat = m.Strings().Find("Cat");
    ASSERT_NE(cat, nullptr);
    std::vector<int> indexes;
    for (const auto& s : cat->FItems)
        indexes.push_back(s.FIndex);
    // In file order: "7" and "+4" are read as numbers and "-3" stays negative. "x", the missing
    // index and "5 " with its trailing blank all become -1, yet their texts stay in the list.
    EXPECT_EQ(indexes, (std::vector<int>{7, -1, -1, -3, 4, -1}));
    EXPECT_EQ(cat->FItems[0].FValue, "  spaced\n text ");
    EXPECT_EQ(cat->FindIndex(-1), nullptr); // a bad index is never found
    // The empty categories element inside the ignored one neither adds a category nor clears the
    // one already read.
    EXPECT_EQ(m.Strings().Items().size(), 1u);
    // Ignored parts are told to the translator.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "mem.xml: text without a usable index in category \"Cat\" ignored: bad",
                       "mem.xml: text without a usable index in category \"Cat\" ignored: none",
                       "mem.xml: text without a usable index in category \"Cat\" ignored: tail",
                       "mem.xml: unknown element <ignored> ignored"}));

    // A file full of mistakes gives a bounded number of lines.
    std::string many;
    for (int i = 0; i < 500; ++i)
        many += "<s index=\"?\">t</s>";
    // The lines of the first load must go, or they would count towards the limit checked below.
    log.clear();
    ASSERT_TRUE(m.LoadFromText("<l><categories><c name=\"C\">" + many + "</c></categories></l>",
                               "m.xml", [&](const std::string& s) { log.push_back(s); }));
    // Twenty lines are written in full and one sums up the rest: 500 - 20 = 480.
    ASSERT_EQ(log.size(), 21u);
    EXPECT_EQ(log.back(), "480 more parts of m.xml ignored");
}

TEST(TranslationEngine, LoadLogsAndMetadata) {
    Loaded l(kNative, kPartial);
    ASSERT_TRUE(l.result.OK());
    EXPECT_TRUE(l.engine.Loaded());
    EXPECT_TRUE(l.Logged("Native: " + (l.dir / "native.xml").string()));
    EXPECT_TRUE(l.Logged("LanguageFile: " + (l.dir / "lang.xml").string()));
    EXPECT_TRUE(l.Logged("Before load native"));
    EXPECT_TRUE(l.Logged("After load native"));
    EXPECT_EQ(l.engine.NativeManager().Language(), "English");
    EXPECT_EQ(l.engine.LanguageManager().Language(), "Deutsch");
    EXPECT_EQ(l.engine.LanguageManager().Filename(), (l.dir / "lang.xml").string());
}

TEST(TranslationEngine, NumberedLookupPrefersLanguageAndFallsBack) {
    Loaded l(kNative, kPartial);
    // A const reference, so the test compiles only while lookups leave the engine unmodified as
    // far as its interface goes.
    const TACTranslationEngine& e = l.engine;
    EXPECT_EQ(e.MiscString(2), "zwei");
    EXPECT_EQ(e.MiscString(12), "twelve");      // not in the language file
    EXPECT_EQ(e.MPEGAString(2), "Good");        // category only native
    EXPECT_EQ(e.MiscString(99), "<not found>"); // in neither file
    // A lookup has three ways to fail. "<not found>" means the native file has the category but
    // not the number, an empty text means only the language file has the category, and "Missing
    // category" means neither has it.
    EXPECT_EQ(e.Lookup("OwnOnly", 2), "");      // category only in the language file
    EXPECT_EQ(e.Lookup("OwnOnly", 1), "eigen");
    EXPECT_EQ(e.MPEGAString(40), "<not found>");
    EXPECT_EQ(e.PropString(3), "Missing category:Properties id: 3");
    // Category names are compared exactly. The trailing blank makes this an unknown category, and
    // the message repeats it, hence the two blanks before "id".
    EXPECT_EQ(e.Lookup("MPEGA ", 40), "Missing category:MPEGA  id: 40");
    EXPECT_EQ(e.MiscString(-1), "<not found>");
}

TEST(TranslationEngine, PositionLookupFollowsFileOrder) {
    Loaded l(kNative, kPartial);
    const TACTranslationEngine& e = l.engine;
    // Positions count from 0 in file order, whatever the index says. The language file lists index
    // 2 first, so position 0 is "zwei" while number 1 is still "eins".
    EXPECT_EQ(e.GetStringByIndex("MiscStrings", 0), "zwei");
    EXPECT_EQ(e.GetStringByIndex("MiscStrings", 1), "eins");
    EXPECT_EQ(e.MiscString(1), "eins");
    EXPECT_EQ(e.GetStringByIndex("MiscStrings", 10), ""); // past the end of the language category
    EXPECT_EQ(e.GetStringByIndex("MiscStrings", -1), "");
    EXPECT_EQ(e.GetStringByIndex("MPEGA", 1), "Good");
    EXPECT_EQ(e.GetStringByIndex("Nowhere", 0), "");
    // Counts the language category alone: ten, neither the four native texts nor a merged total.
    EXPECT_EQ(e.StringCount("MiscStrings"), 10);
    EXPECT_EQ(e.StringCount("MPEGA"), 2);
    // -1 marks a category that neither file has.
    EXPECT_EQ(e.StringCount("MP3AXSL"), -1);
    EXPECT_EQ(e.StringCountNative("MiscStrings"), 4);
    // The native variants do not look at the language file, so a category found only there counts
    // as absent.
    EXPECT_EQ(e.StringCountNative("OwnOnly"), -1);
    EXPECT_EQ(e.GetStringByIndexNative("MiscStrings", 0), "one");
}

TEST(TranslationEngine, MissingFiles) {
    {
        Loaded l(std::nullopt, kPartial);
        EXPECT_EQ(l.result.Status, TTranslationLoadResult::tlsNativeMissing);
        EXPECT_EQ(l.result.Message, "File not found: " + (l.dir / "native.xml").string());
        EXPECT_FALSE(l.engine.Loaded());
        // The language file exists and holds "eins" for this number, but without native texts the
        // load fails and none of it is used.
        EXPECT_EQ(l.engine.MiscString(1), "Missing category:MiscStrings id: 1");
    }
    {
        Loaded l(kNative, std::nullopt); // no language file: native texts alone, no complaint
        EXPECT_TRUE(l.result.OK());
        EXPECT_EQ(l.engine.MiscString(1), "one");
        // With no language category to count, the four native texts are counted instead.
        EXPECT_EQ(l.engine.StringCount("MiscStrings"), 4);
    }
    {
        // An engine can also be built without a log callback.
        TACTranslationEngine e;
        // The macro is joined to the path at compile time, so the build must define it as a string
        // literal.
        EXPECT_TRUE(e.LoadTranslation(ZELVIC_SOURCE_DIR "/data/Languages/native.xml", "").OK());
        EXPECT_TRUE(e.LanguageManager().Filename().empty());
    }
}

TEST(TranslationEngine, MalformedFilesAreReportedAndHoldNothing) {
    // The garbage text is built with an explicit length because it starts with a zero byte. Built
    // from the bare literal it would be empty and repeat the first case.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"truncated", kNative.substr(0, kNative.size() / 2)},
        {"mismatched", Doc("<categories><category name=\"MiscStrings\"><string "
                           "index=\"1\">x</strin></category></categories>")},
        {"two roots", Doc("") + "<second/>"},
        {"garbage", std::string("\x00\xff\xfe<\x01\x80 ]]>", 11)},
        {"bad utf8", Doc("<categories><category name=\"MiscStrings\"><string "
                         "index=\"1\">\xc3\x28</string></category></categories>")},
        {"undefined entity", Doc("<categories><category name=\"MiscStrings\"><string "
                                 "index=\"1\">&nope;</string></category></categories>")},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        // As the language file: reported, then the native texts are used alone.
        Loaded asLanguage(kNative, text);
        EXPECT_TRUE(asLanguage.result.OK());
        EXPECT_EQ(asLanguage.engine.MiscString(1), "one");
        // Some of these texts hold a complete opening part before the error. Nothing read up to
        // that point may remain, or half a language file would mix with the native texts.
        EXPECT_EQ(asLanguage.engine.LanguageManager().Strings().Items().size(), 0u);
        EXPECT_TRUE(asLanguage.Logged("Code: "));
        // As the native file: no texts at all, and the caller is told.
        Loaded asNative(text, std::nullopt);
        // An unreadable native file has a status of its own, apart from the one for a missing
        // file.
        EXPECT_EQ(asNative.result.Status, TTranslationLoadResult::tlsNativeUnreadable);
        EXPECT_EQ(asNative.engine.MiscString(1), "Missing category:MiscStrings id: 1");
    }
    // The report's shape.
    std::vector<std::string> log;
    TRTTranslationManager m;
    EXPECT_FALSE(m.LoadFromText("<a>\n  <b></c>\n</a>", "broken.xml",
                                [&](const std::string& s) { log.push_back(s); }));
    ASSERT_EQ(log.size(), 1u);
    // rfind with position 0 matches only at the start of the line, so this is a prefix test.
    EXPECT_EQ(log[0].rfind("Code: 76  Pos: ", 0), 0u) << log[0];
    // The wrong closing tag stands on the second line of the text.
    EXPECT_NE(log[0].find("  Line: 2  Col: "), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("\nName: broken.xml\nMessage: "), std::string::npos) << log[0];
}

TEST(TranslationEngine, TranslateUsesOneFormEntryWithoutPerControlFallback) {
    const std::string language = Doc(R"(<forms><form name="OptionsForm" caption="Optionen">
        <objects><object name="OKButton"><attributes><caption>Gut</caption></attributes></object></objects>
      </form></forms>)");
    Loaded l(kNative, language);
    FakeWindow w("OptionsForm");
    FakeControl ok("OKButton"), cancel("CancelButton");
    w.owned = {&ok, &cancel};
    // The language file has an entry for this form, so that entry alone is used. The native one is
    // not consulted, even for controls the language entry leaves out.
    l.engine.Translate(w);
    EXPECT_EQ(w.props["caption"], "Optionen");
    EXPECT_EQ(w.props["hint"], ""); // the entry's hint, empty
    EXPECT_EQ(ok.Prop("caption"), "Gut");
    EXPECT_EQ(cancel.Prop("caption"), "design"); // not the native "Cancel"

    FakeWindow unknown("NoSuchForm");
    // The same control is used again. It still has its design caption, so a change made for the
    // unknown form would show.
    unknown.owned = {&cancel};
    l.engine.Translate(unknown);
    EXPECT_EQ(unknown.props["caption"], "design");
    EXPECT_EQ(cancel.Prop("caption"), "design");
}

// Button appears twice on purpose, first as a control and later as an action. The other entries
// each carry one kind of text, for the fakes of the same name in the tests below.
const std::string kMainForm = Doc(R"(<forms><form name="Main" caption="Main window">
  <objects>
    <object name="Button"><attributes><Caption>own text</Caption></attributes></object>
    <object name="AddAction" action="true"><attributes><Caption>Add</Caption><Hint>Adds</Hint><Shortcut>Ins</Shortcut></attributes></object>
    <object name="Button" action="true"><attributes><Caption>shadowed</Caption></attributes></object>
    <object name="Old"><attributes><CaptionW>wide</CaptionW></attributes></object>
    <object name="Combo"><attributes><items><i>a</i><i>b</i></items></attributes></object>
    <object name="Pages"><attributes><items><i>p1</i></items></attributes></object>
    <object name="List"><attributes><columns><c>File</c><c>Artist</c><c>Title</c></columns></attributes></object>
    <object name="Grid"><attributes><columns><c>G1</c></columns></attributes></object>
    <object name="Ex"><attributes><columns><c>X1</c><c>X2</c><c>X3</c></columns></attributes></object>
    <object name="BadAction" action="true"><attributes><columns><c>A</c><c>B</c></columns></attributes></object>
    <object name="BadList"><attributes><columns><c>A</c><c>B</c></columns></attributes></object>
  </objects></form></forms>)");

TEST(TranslationEngine, TranslateActionsFirstThenControls) {
    Loaded l(kMainForm, std::nullopt);
    FakeWindow w("Main");
    // The button is linked to the action in the window: setting the action's
    // caption moves it to the button, as a real action link does.
    struct LinkedAction : FakeControl {
        // Not owned, and must outlive the action.
        FakeControl* target;
        LinkedAction(std::string n, FakeControl* t)
            : FakeControl(std::move(n), {{"caption", ""}, {"hint", ""}}), target(t) {}
        bool SetTextProperty(std::string_view p, const std::string& v) override {
            // The result is dropped because the button has no hint. What counts for the engine is
            // whether the action itself has the property.
            target->SetTextProperty(p, v);
            return FakeControl::SetTextProperty(p, v);
        }
    };
    FakeControl button("Button");
    LinkedAction action("AddAction", &button);
    w.owned = {&button, &action}; // the control comes first in the window
    // Actions have to be handled first. In window order the button would get "own text" and then
    // lose it to "Add", passed on by the action. With actions first, its own text is written last
    // and stays.
    l.engine.Translate(w);
    EXPECT_EQ(w.props["caption"], "Main window");
    EXPECT_EQ(action.Prop("caption"), "Add");
    EXPECT_EQ(action.Prop("hint"), "Adds");        // "Shortcut" is no text property of it: skipped
    EXPECT_EQ(button.Prop("caption"), "own text"); // its own (first, non-action) entry wins
}

TEST(TranslationEngine, TranslateCaptionWItemsAndColumns) {
    Loaded l(kMainForm, std::nullopt);
    FakeWindow w("Main");
    // Two controls share one entry but differ in the property they offer: the first has caption,
    // the second captionw.
    FakeControl old("Old"), oldWide("Old", {{"captionw", ""}});
    FakeControl combo("Combo"), pages("Pages"), list("List"), grid("Grid"), ex("Ex");
    // Offers two lists that could take the items. Only "items" may be filled, and "tabs" has to
    // stay empty.
    combo.lists = {{"items", {"x"}}, {"tabs", {}}};
    // Has no "items" list, so the engine must go on to "lines".
    pages.lists = {{"lines", {"x", "y"}}};
    // The entry has three titles but the header has two columns, so "Title" is dropped. The plain
    // columns are there to show that one collection at most is translated.
    list.columns = {{TColumnKind::ckHeaderColumns, {"", ""}}, {TColumnKind::ckColumns, {"c"}}};
    // The opposite case: one title for two columns, so the second keeps its old title.
    grid.columns = {{TColumnKind::ckColumns, {"", "keep"}}};
    ex.columns = {{TColumnKind::ckItemsEx, {"", "", ""}}};
    ex.failing = {{TColumnKind::ckItemsEx, 1}};
    // The wide control must come before the plain one used further down. Translating the plain one
    // renames the stored property, after which the wide one would get nothing.
    w.owned = {&oldWide, &combo, &pages, &list, &grid, &ex};
    l.engine.Translate(w);
    EXPECT_EQ(oldWide.Prop("captionw"), "wide");
    EXPECT_EQ(combo.lists["items"], (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(combo.lists["tabs"].empty());
    // The list is replaced as a whole: two old lines become the single new one.
    EXPECT_EQ(pages.lists["lines"], (std::vector<std::string>{"p1"}));
    EXPECT_EQ(list.columns[TColumnKind::ckHeaderColumns],
              (std::vector<std::string>{"File", "Artist"}));
    EXPECT_EQ(list.columns[TColumnKind::ckColumns], (std::vector<std::string>{"c"})); // header wins
    EXPECT_EQ(grid.columns[TColumnKind::ckColumns], (std::vector<std::string>{"G1", "keep"}));
    // A refused extended item is logged and the others still get their titles.
    EXPECT_EQ(ex.columns[TColumnKind::ckItemsEx], (std::vector<std::string>{"X1", "", "X3"}));
    EXPECT_TRUE(l.Logged("Exception: ItemsEx translation: refused. Index: 1"));

    // A control without "CaptionW" gets "Caption", and the entry keeps that name.
    FakeWindow w2("Main");
    w2.owned = {&old};
    l.engine.Translate(w2);
    EXPECT_EQ(old.Prop("caption"), "wide");
    // A new control with the same property as the first one. It is refused this time because the
    // engine still holds the changed entry from the call before.
    FakeControl oldWide2("Old", {{"captionw", "design"}});
    w2.owned = {&oldWide2};
    l.engine.Translate(w2);
    EXPECT_EQ(oldWide2.Prop("captionw"), "design"); // renamed for good
}

TEST(TranslationEngine, ColumnFailuresPropagateOnlyFromActions) {
    Loaded l(kMainForm, std::nullopt);
    FakeWindow w("Main");
    FakeControl badList("BadList"), badAction("BadAction"), button("Button");
    badList.columns = {{TColumnKind::ckHeaderColumns, {"", ""}}};
    // The second column fails, so the first has already been set when the error comes.
    badList.failing = {{TColumnKind::ckHeaderColumns, 1}};
    // The button follows the failing control, so its text shows that the loop went on.
    w.owned = {&badList, &button};
    EXPECT_NO_THROW(l.engine.Translate(w)); // a control's failure is ignored
    // The title set before the failure is not taken back.
    EXPECT_EQ(badList.columns[TColumnKind::ckHeaderColumns][0], "A");
    EXPECT_EQ(button.Prop("caption"), "own text");

    badAction.columns = {{TColumnKind::ckHeaderColumns, {"", ""}}};
    badAction.failing = {{TColumnKind::ckHeaderColumns, 1}};
    // Same columns and same failure as above, but the entry is marked as an action, so the error
    // reaches the caller.
    w.owned = {&badAction};
    try {
        l.engine.Translate(w);
        FAIL() << "no error";
    } catch (const ETranslationError& e) {
        // The refusal arrives as an ETranslationError that names the component and the zero-based
        // column.
        EXPECT_STREQ(e.what(), "Error translating columns: BadAction, index: 1");
    }
}

TEST(TranslationEngine, TranslateColumnsByNameSetsOnlyColumns) {
    Loaded l(kMainForm, std::nullopt);
    // The window's own name matches no entry. The form is chosen by the name passed to the call.
    FakeWindow w("SomethingElse");
    FakeControl list("List"), button("Button"), combo("Combo");
    // Four columns for three titles, so the last one has to stay empty.
    list.columns = {{TColumnKind::ckHeaderColumns, {"", "", "", ""}}};
    combo.lists = {{"items", {"x"}}};
    w.owned = {&list, &button, &combo};
    l.engine.TranslateColumnsByName(w, "Main");
    EXPECT_EQ(list.columns[TColumnKind::ckHeaderColumns],
              (std::vector<std::string>{"File", "Artist", "Title", ""}));
    // The entry has a caption for this button and items for the combo box, but this call leaves
    // both alone, and the window caption as well.
    EXPECT_EQ(button.Prop("caption"), "design");
    EXPECT_EQ(combo.lists["items"], (std::vector<std::string>{"x"}));
    EXPECT_EQ(w.props["caption"], "design");
    // A form name without an entry is no error.
    EXPECT_NO_THROW(l.engine.TranslateColumnsByName(w, "Nothing"));
}

} // namespace
