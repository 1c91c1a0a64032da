/*
 * Exercises ParamMap, which ties option names to caller-owned variables, and the entries it holds.
 * The tests register entries through the chained Registrar, look them up by long or short name,
 * feed text to analyze() and then check the bound variables, the printed value and the exact text
 * sent to stderr. The last group compares whole help screens, blanks included, so a change in
 * column or wrapping rules shows up there. Each test builds its own maps and variables, so no
 * state passes from one test to another.
 */
#include <brela/param/param_map.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

// Line numbers in reports move with every edit; tests compare the rest of the line.
std::string maskLine(const std::string& text)
{
    return brela_test::maskLineNumbers(text, "param_map.cpp:", "L");
}

// with_default decides whether the current value is appended to each entry, as in "--port <Value>
// (=6001)".
std::string helpText(const ParamMap& map, bool with_default)
{
    std::ostringstream os;
    map.printHelp(os, with_default);
    return os.str();
}

// Walks parameters(), which keeps registration order, and not longNameMap(), which is sorted. The
// tests can therefore check order and content in one comparison.
std::vector<std::string> registeredNames(const ParamMap& map)
{
    std::vector<std::string> names;
    for (const ParamPtr& p : map.parameters()) {
        names.push_back(p->longName());
    }
    return names;
}

// One target for each kind of entry. The starting values matter: the printValues test expects 1,
// 0.5 and "text" in its output, so changing a default here breaks that test.
struct Bound
{
    int i = 1;
    double d = 0.5;
    bool b = false;
    bool nb = false;
    bool sw = false;
    bool nsw = false;
    std::string s = "text";
};

} // namespace

TEST(ParamMapTest, ChainedRegistrationBindsEveryKindAndFindsByBothNames)
{
    Bound v;
    ParamMap map("Group");
    // Each call in the chain registers one entry and returns the Registrar for the next call. The
    // bound type or the wrapper picks the kind: a plain bool pointer gives an option that takes a
    // value, BoolSwitch gives one that may stand alone.
    ParamMap::Registrar& r =
        map.add()("int", "i", &v.i, "")("double", "", &v.d, "")("bool", "b", &v.b, "")(
            "negate-bool", "", NegateBool(&v.nb), "")("switch", "s", BoolSwitch(&v.sw), "")(
            "negate-switch", "N", NegateSwitch(&v.nsw), "")("text", "t", &v.s, "");
    // The chain ends on the same Registrar object that add() hands out, so no call in between
    // returned a copy.
    EXPECT_EQ(&r, &map.add());

    EXPECT_EQ(registeredNames(map),
              (std::vector<std::string>{"int", "double", "bool", "negate-bool", "switch",
                                        "negate-switch", "text"}));
    EXPECT_EQ(map.findShortName("i"), map.findLongName("int"));
    EXPECT_EQ(map.findShortName("N"), map.findLongName("negate-switch"));
    // Lookup is exact and case-sensitive, and the two kinds of name are kept apart: "i" is no long
    // name and "int" is no short one. The empty short name finds nothing, although two of the
    // entries were registered with it.
    EXPECT_FALSE(map.findLongName("Int"));
    EXPECT_FALSE(map.findLongName("i"));
    EXPECT_FALSE(map.findShortName("int"));
    EXPECT_FALSE(map.findShortName(""));

    // The wrapper decides this, not the variable's type: all four entries are bound to a bool, but
    // the two built with a switch wrapper are the ones that report true.
    EXPECT_TRUE(map.findLongName("switch")->isSwitch());
    EXPECT_TRUE(map.findLongName("negate-switch")->isSwitch());
    EXPECT_FALSE(map.findLongName("bool")->isSwitch());
    EXPECT_FALSE(map.findLongName("negate-bool")->isSwitch());

    // The entries write through to the bound variables.
    ASSERT_TRUE(map.findShortName("i")->analyze("-7"));
    ASSERT_TRUE(map.findShortName("t")->analyze("other"));
    EXPECT_EQ(v.i, -7);
    EXPECT_EQ(v.s, "other");

    // Sorted byte-wise (upper case first), not in registration order.
    std::vector<std::string> sorted;
    for (const auto& kv : map.longNameMap()) {
        sorted.push_back(kv.first);
    }
    EXPECT_EQ(sorted, (std::vector<std::string>{"bool", "double", "int", "negate-bool",
                                                "negate-switch", "switch", "text"}));
}

TEST(ParamMapTest, RefusedRegistrationsReportAndLeaveTheMapUnchanged)
{
    // One registration that must be refused by a map already holding "first" with short name "f".
    // The message is the complete stderr output, with source line numbers masked.
    struct Case
    {
        const char* long_name;
        const char* short_name;
        const char* message;
    };
    // The rows cover an empty long name, '=' in either name, a lone '-' as either name, and a
    // clash on either name. The last row shows that a clash on the short name alone refuses the
    // whole entry: "fresh" is unused, but it must not be added under its long name either.
    const Case cases[] = {
        {"", "e",
         "param_map.cpp:L ***ERROR*** ParamMap::add(). Empty parameter name! parameter "
         "was not registered.\n"},
        {"a=b", "",
         " ***ERROR***  the option name [a=b] or [] contains an illegal character '='.\n"},
        {"fresh", "x=",
         " ***ERROR***  the option name [fresh] or [x=] contains an illegal "
         "character '='.\n"},
        {"-", "", " ***ERROR***  '-' cannot be used as the option name.\n"},
        {"fresh", "-", " ***ERROR***  '-' cannot be used as the option name.\n"},
        {"first", "", " ***ERROR***  the option name [first] or [] has already been registered.\n"},
        {"fresh", "f",
         " ***ERROR***  the option name [fresh] or [f] has already been "
         "registered.\n"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("long=[") + c.long_name + "] short=[" + c.short_name + "]");
        int first = 1;
        int other = 2;
        // A new map for each row, so that one row's outcome cannot affect the next.
        ParamMap map;
        map.add()("first", "f", &first, "");

        // Capturing begins after the valid registration, so the text compared below comes from the
        // refused one.
        testing::internal::CaptureStderr();
        ParamMap::Registrar& r = map.add()(c.long_name, c.short_name, &other, "");
        EXPECT_EQ(maskLine(testing::internal::GetCapturedStderr()), c.message);
        // A refused registration still returns the Registrar, so the remaining calls of a chain go
        // on.
        EXPECT_EQ(&r, &map.add());

        EXPECT_EQ(registeredNames(map), std::vector<std::string>{"first"});
        EXPECT_EQ(map.longNameMap().size(), 1u);
        ASSERT_TRUE(map.findShortName("f"));
        // The first binding stays in force.
        ASSERT_TRUE(map.findLongName("first")->analyze("9"));
        EXPECT_EQ(first, 9);
        // In the row that repeats "first", a replaced binding would have sent the 9 here. The
        // value 2 shows that the new pointer was dropped.
        EXPECT_EQ(other, 2);
    }
}

TEST(ParamMapTest, NullBindingsAreRefusedWithoutCreatingAnEntry)
{
    ParamMap map;
    testing::internal::CaptureStderr();
    // The casts give each null a pointer type; a bare nullptr would not say which kind of entry is
    // meant. All six refusals happen in one chain, so the report also proves that a null binding
    // does not stop the calls after it.
    map.add()("int", "", static_cast<int*>(nullptr),
              "")("dbl", "", static_cast<double*>(nullptr),
                  "")("text", "", static_cast<std::string*>(nullptr), "")(
        "flag", "", static_cast<bool*>(nullptr), "")("neg", "", NegateBool(nullptr),
                                                     "")("nsw", "", NegateSwitch(nullptr), "");
    // With no entry there is no option name to report, so this case has a message of its own.
    map.add(ParamPtr());
    EXPECT_EQ(maskLine(testing::internal::GetCapturedStderr()),
              "***ERROR*** detected null pointer for the option int\n"
              "***ERROR*** detected null pointer for the option dbl\n"
              "***ERROR*** detected null pointer for the option text\n"
              "***ERROR*** detected null pointer for the option flag\n"
              "***ERROR*** detected null pointer for the option neg\n"
              "***ERROR*** detected null pointer for the option nsw\n"
              "param_map.cpp:L ***ERROR*** ParamMap::add(). detected null ParamPtr.\n");
    // Both views are checked, since an entry left in just one of them would make listing and
    // lookup disagree.
    EXPECT_TRUE(map.parameters().empty());
    EXPECT_TRUE(map.longNameMap().empty());
}

TEST(ParamMapTest, NamesAreScopedToOneMapAndEmptyShortNamesCoexist)
{
    int a = 0;
    int b = 0;
    ParamMap first;
    ParamMap second;
    testing::internal::CaptureStderr();
    // All four have an empty short name, which must not count as a duplicate. The chain also shows
    // that two entries may share one variable, and that a dash inside a name or a leading digit is
    // accepted without a report.
    first.add()("alpha", "", &a, "")("beta", "", &b, "")("trainer-config", "", &a, "")("9lives", "",
                                                                                       &b, "");
    // "alpha" is already taken in the first map, but the duplicate check looks at one map at a
    // time.
    second.add()("alpha", "a", &b, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(first.parameters().size(), 4u);
    EXPECT_EQ(second.parameters().size(), 1u);
    // Equal names in two maps still lead to two separate entries.
    EXPECT_NE(first.findLongName("alpha"), second.findLongName("alpha"));

    // Entries built by the caller go through the same checks.
    EXPECT_EQ(&first.add(ParamPtr(new ParamGeneric<int>("gamma", "g", &a, ""))), &first.add());
    EXPECT_TRUE(first.findShortName("g"));
}

TEST(ParamMapTest, RemoveClearsAllThreeContainersAndKeepsTheOrderOfTheRest)
{
    int a = 0;
    int b = 0;
    int c = 0;
    ParamMap map;
    // "c" has no short name on purpose: the calls below must neither match it by an empty string
    // nor disturb other short names when it goes.
    map.add()("a", "x", &a, "")("b", "y", &b, "")("c", "", &c, "");

    // An unknown long name is ignored. The empty string is ignored too and does not match "c"
    // through its empty short name.
    map.remove("unknown");
    map.remove("");
    EXPECT_EQ(registeredNames(map), (std::vector<std::string>{"a", "b", "c"}));

    // Removal goes by long name but has to drop the entry from the ordered list, the long-name
    // index and the short-name index. A leftover in either index would keep "b" or "y" findable
    // and block their reuse.
    map.remove("b");
    EXPECT_EQ(registeredNames(map), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(map.findLongName("b"));
    EXPECT_FALSE(map.findShortName("y"));
    EXPECT_EQ(map.longNameMap().size(), 2u);
    EXPECT_TRUE(map.findShortName("x"));

    // Both names are free again.
    testing::internal::CaptureStderr();
    // A name that is registered again goes to the end of the order, not back to its former place:
    // a, c, b.
    map.add()("b", "y", &c, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(registeredNames(map), (std::vector<std::string>{"a", "c", "b"}));

    // Removing an entry without a short name must leave the short-name index alone, so "y" is
    // still found afterwards.
    map.remove("c");
    EXPECT_EQ(registeredNames(map), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(map.findShortName("y"));
}

TEST(ParamMapTest, LongNamePredicateMatchesExactly)
{
    int v = 0;
    // The predicate compares long names, so the short name "n" does not match, and neither does a
    // different case.
    const ParamPtr p(new ParamGeneric<int>("name", "n", &v, ""));
    EXPECT_TRUE(LongNamePredicate("name")(p));
    EXPECT_FALSE(LongNamePredicate("n")(p));
    EXPECT_FALSE(LongNamePredicate("Name")(p));
    // A null entry yields false and is not dereferenced, so the predicate can run over a list that
    // contains nulls.
    EXPECT_FALSE(LongNamePredicate("name")(ParamPtr()));
}

TEST(ParamEntityTest, AnalyzeConvertsOrReportsAndKeepsTheValue)
{
    // Common start of the conversion report. The rejected text and "]" follow, so the two blanks
    // before the bracket are part of the comparison.
    const std::string bad_cast = "bad lexical cast: source type value could not be interpreted "
                                 "as target  [";
    // The kind doubles as the long name under which the entry is registered below, and so selects
    // the entry that receives the text.
    struct Case
    {
        const char* kind;
        const char* text;
        bool accepted;
        const char* printed; // the value printed afterwards
        std::string message;
    };
    // Conversion must use up the whole text, so "4x", " 4" and "1.5.2" fail. 2147483648 is one
    // more than a 32-bit int can hold and leaves the 7 in place. An empty text depends on the
    // kind: numbers reject it with a report, bool rejects it silently, text stores it, and a
    // switch takes it as on. For "range", 10 is a valid int but above 9, so it is refused without
    // a report, while 2147483648 already fails in the conversion and is reported.
    const Case cases[] = {
        {"int", "42", true, "42", ""},
        {"int", "-3", true, "-3", ""},
        {"int", "4x", false, "7", bad_cast + "4x]\n"},
        {"int", " 4", false, "7", bad_cast + " 4]\n"},
        {"int", "2147483648", false, "7", bad_cast + "2147483648]\n"},
        {"int", "", false, "7", bad_cast + "]\n"},
        {"double", "2.5", true, "2.5", ""},
        {"double", "1e3", true, "1000", ""},
        {"double", "1.5.2", false, "0.25", bad_cast + "1.5.2]\n"},
        {"double", "1e999", false, "0.25", bad_cast + "1e999]\n"},
        {"text", "'quoted value'", true, "\"'quoted value'\"", ""},
        {"text", "", true, "\"\"", ""},
        {"bool", "true", true, "true", ""},
        {"bool", "on", true, "true", ""},
        {"bool", "1", true, "true", ""},
        {"bool", "yes", true, "true", ""},
        {"bool", "no", true, "false", ""},
        {"bool", "", false, "false", ""},
        {"bool", "True", false, "false",
         "param_map.cpp:L ***ERROR*** Unexpected value string: type bool. [True]\n"},
        {"bool", "YES", false, "false",
         "param_map.cpp:L ***ERROR*** Unexpected value string: type bool. [YES]\n"},
        {"bool", "on ", false, "false",
         "param_map.cpp:L ***ERROR*** Unexpected value string: type bool. [on ]\n"},
        {"negate-bool", "true", true, "true", ""},
        {"negate-bool", "off", true, "false", ""},
        {"negate-bool", "", false, "false", ""},
        {"switch", "", true, "on", ""},
        {"switch", "yes", true, "on", ""},
        {"switch", "off", true, "off", ""},
        {"switch", "Off", false, "off",
         "param_map.cpp:L ***ERROR*** Unexpected value string: type switch. [Off]\n"},
        {"negate-switch", "", true, "on", ""},
        {"negate-switch", "0", true, "off", ""},
        // A ranged whole number: the bounds are in, a value out of range leaves the old one.
        {"range", "-1", true, "-1", ""},
        {"range", "9", true, "9", ""},
        {"range", "10", false, "3", ""},
        {"range", "-2", false, "3", ""},
        {"range", "2147483648", false, "3", bad_cast + "2147483648]\n"},
        {"range", "x", false, "3", bad_cast + "x]\n"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " [" + c.text + "]");
        // These starting values are what the rejected rows expect to see printed: 7, 0.25 and, for
        // the range, 3.
        int i = 7;
        double d = 0.25;
        std::string s = "old";
        // Start from the state that differs from the one a good text would give.
        bool b = false;
        bool nb = true;
        bool sw = false;
        bool nsw = false;
        int r = 3;
        ParamMap map;
        map.add()("int", "", &i, "")("double", "", &d, "")("text", "", &s, "")("bool", "", &b, "")(
            "negate-bool", "", NegateBool(&nb), "")("switch", "", BoolSwitch(&sw), "")(
            "negate-switch", "", NegateSwitch(&nsw), "")("range", "", IntRange(&r, -1, 9), "");
        const ParamPtr p = map.findLongName(c.kind);
        // Stops at a kind with no matching entry, which would otherwise be a null dereference on
        // the next use.
        ASSERT_TRUE(p);

        testing::internal::CaptureStderr();
        EXPECT_EQ(p->analyze(c.text), c.accepted);
        EXPECT_EQ(maskLine(testing::internal::GetCapturedStderr()), c.message);
        std::ostringstream os;
        // Printing goes through the entry and not the variable, so negated kinds show their own
        // sense, and text appears in double quotes with any quotes of its own kept.
        p->printValue(os);
        EXPECT_EQ(os.str(), c.printed);
    }
}

// What the report of a rejected value says the option takes.
TEST(ParamEntityTest, EveryKindNamesTheValuesItAccepts)
{
    int i = 0;
    double d = 0.0;
    std::string s;
    bool b = false;
    bool sw = false;
    int r = 1;
    ParamMap map;
    map.add()("int", "", &i, "")("double", "", &d, "")("text", "", &s, "")("bool", "", &b, "")(
        "switch", "", BoolSwitch(&sw), "")("range", "", IntRange(&r, 1, 65535), "");
    // The wording matches what analyze() takes: a switch also accepts nothing, a bool does not.
    // The range text is built from the bounds given to IntRange, here 1 and 65535.
    const std::pair<const char*, const char*> expected[] = {
        {"int", "a whole number"},
        {"double", "a number"},
        {"text", "any text"},
        {"bool", "one of true, on, 1, yes, false, off, 0, no"},
        {"switch", "nothing, or one of true, on, 1, yes, false, off, 0, no"},
        {"range", "a whole number from 1 to 65535"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(map.findLongName(e.first)->acceptedValues(), e.second) << e.first;
    }
    // An owner may say it more precisely.
    map.findLongName("double")->setAcceptedValues("a number at least 1 and below 14");
    EXPECT_EQ(map.findLongName("double")->acceptedValues(), "a number at least 1 and below 14");
}

TEST(ParamEntityTest, NegatedEntriesStoreTheInverseAndPrintInTheirOwnSense)
{
    bool nb = false;
    ParamGeneric<bool> negate_bool("quiet", "", NegateBool(&nb), "");
    // The variable starts as false and stays false, because "true" is stored as its inverse.
    // Printing inverts it again and gives "true", the text the user typed.
    ASSERT_TRUE(negate_bool.analyze("true"));
    EXPECT_FALSE(nb);
    std::ostringstream os;
    negate_bool.printValue(os);
    EXPECT_EQ(os.str(), "true");

    // A stored true means that the negated switch is off, so "off" is printed before anything is
    // parsed. The empty text then turns the switch on, which stores false.
    bool nsw = true;
    ParamSwitch negate_switch("no-log", "", NegateSwitch(&nsw), "");
    std::ostringstream os2;
    negate_switch.printValue(os2);
    EXPECT_EQ(os2.str(), "off");
    ASSERT_TRUE(negate_switch.analyze(""));
    EXPECT_FALSE(nsw);
}

TEST(ParamEntityTest, PrintFormatAndValueForms)
{
    int i = -12;
    double d = 1.0 / 3.0;
    double big = 1234567.0;
    bool b = true;
    bool sw = true;
    std::string empty;
    std::string s = "a b";
    // What one entry prints as its syntax and as its value. The short name appears in brackets if
    // there is one, and "<Value>" is left out for switches.
    struct Case
    {
        ParamPtr param;
        const char* format;
        const char* value;
    };
    // Reals use the stream's default of six significant digits: 1/3 becomes 0.333333, and 1234567,
    // with seven digits before the point, switches to 1.23457e+06. A short name may be longer than
    // one character. The stream test below picks rows 1 and 3 by index, so new rows belong at the
    // end.
    const Case cases[] = {
        {ParamPtr(new ParamGeneric<int>("int", "i", &i, "")), "--int [ -i ] <Value>", "-12"},
        {ParamPtr(new ParamGeneric<double>("third", "", &d, "")), "--third <Value>", "0.333333"},
        {ParamPtr(new ParamGeneric<double>("big", "", &big, "")), "--big <Value>", "1.23457e+06"},
        {ParamPtr(new ParamGeneric<bool>("flag", "f", &b, "")), "--flag [ -f ] <Value>", "true"},
        {ParamPtr(new ParamSwitch("sw", "long-short", &sw, "")), "--sw [ -long-short ]", "on"},
        {ParamPtr(new ParamSwitch("sw", "", &sw, "")), "--sw", "on"},
        {ParamPtr(new ParamGeneric<std::string>("empty", "", &empty, "")), "--empty <Value>",
         "\"\""},
        {ParamPtr(new ParamGeneric<std::string>("text", "", &s, "")), "--text <Value>", "\"a b\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::ostringstream format;
        c.param->printFormat(format);
        EXPECT_EQ(format.str(), c.format);
        std::ostringstream value;
        c.param->printValue(value);
        EXPECT_EQ(value.str(), c.value);
    }

    // The value uses the caller's stream settings; a bool leaves it in boolalpha form.
    std::ostringstream os;
    // Three digits turn 1/3 into 0.333, which shows that printValue() does not set a precision
    // itself. The last word is "false" and not 0, because printing the bool left boolalpha
    // switched on in the stream.
    os.precision(3);
    cases[1].param->printValue(os);
    cases[3].param->printValue(os);
    os << ' ' << false;
    EXPECT_EQ(os.str(), "0.333true false");

    const ParamGeneric<int> described("n", "", &i, "help text");
    EXPECT_EQ(described.description(), "help text");
    // A null description is accepted and becomes an empty string.
    EXPECT_EQ(ParamGeneric<int>("n", "", &i, nullptr).description(), "");
}

TEST(ParamMapTest, PrintValuesListsRegistrationOrder)
{
    Bound v;
    // The flag is bound through NegateBool, so a stored true must be listed as "false".
    v.nb = true;
    // Neither the group name nor the description "desc" may show up in this output; each line is
    // just the long name, a tab and the value.
    ParamMap map("ignored");
    map.add()("zeta", "z", &v.i, "desc")("alpha", "", &v.d, "")("flag", "", NegateBool(&v.nb), "")(
        "sw", "", BoolSwitch(&v.sw), "")("text", "", &v.s, "");
    std::ostringstream os;
    map.printValues(os);
    EXPECT_EQ(os.str(), "zeta\t1\nalpha\t0.5\nflag\tfalse\nsw\toff\ntext\t\"text\"\n");

    std::ostringstream none;
    // An empty map writes nothing at all here, unlike printHelp(), which still writes a newline.
    ParamMap().printValues(none);
    EXPECT_EQ(none.str(), "");
}

TEST(ParamMapHelpTest, ShortEntriesUseTheMinimumColumn)
{
    int port = 6001;
    bool help = false;
    bool verbose = true;
    ParamMap map("System options");
    map.add()("help", "h", BoolSwitch(&help), "print help message.")("port", "", &port, "")(
        "verbose", "", &verbose, "log everything");

    // Descriptions start at column 23; every description line ends with a blank.
    EXPECT_EQ(helpText(map, false), "\n"
                                    " System options:\n"
                                    "  --help [ -h ]        print help message. \n"
                                    "  --port <Value>\n"
                                    "  --verbose <Value>    log everything \n");

    ParamMap unnamed;
    unnamed.add()("port", "", &port, "");
    // Without a group name the title line is dropped, but the leading newline stays.
    EXPECT_EQ(helpText(unnamed, true), "\n  --port <Value> (=6001)\n");
    EXPECT_EQ(helpText(ParamMap(), true), "\n");
}

TEST(ParamMapHelpTest, WideEntriesMoveTheColumnAndDescriptionsWrapAtEighty)
{
    std::string host = "localhost";
    double wait = 5.0;
    bool flag = false;
    ParamMap map("Trainer options");
    // The texts probe how words are split. Tab and newline separate words just as a blank does, so
    // "seconds\tto\nwait" prints as "seconds to wait". Two blanks in a row enclose an empty word,
    // which keeps the double gap. The URL has no place to break and runs past the limit in one
    // piece.
    map.add()("host", "H", &host,
              "server host name to connect to, given as a name or a dotted address, "
              "resolved once at start")("wait", "", &wait, "seconds\tto\nwait")(
        "flag", "", &flag, "two  blanks make an empty word")(
        "url", "", &host,
        "https://a.very.long.example/with/a/path/that/alone/passes/the/end/of/the/line/x");

    // The widest entry text, "  --host [ -H ] <Value> (="localhost")", has 38 characters, so
    // descriptions start at column 39; a word may end exactly at column 80.
    const auto column = [](const std::string& entry) {
        return entry + std::string(39 - entry.size(), ' ');
    };
    const std::string indent(39, ' ');
    // The first host line ends at 39 + 40 = 79, and a blank plus "a" would reach 81, so "a" moves
    // down. The second line ends at 39 + 41 = 80 exactly and keeps "once". The blank written after
    // each word does not count towards the limit.
    EXPECT_EQ(helpText(map, true),
              "\n Trainer options:\n" + column("  --host [ -H ] <Value> (=\"localhost\")") +
                  "server host name to connect to, given as \n" + indent +
                  "a name or a dotted address, resolved once \n" + indent + "at start \n" +
                  column("  --wait <Value> (=5)") + "seconds to wait \n" +
                  column("  --flag <Value> (=false)") + "two  blanks make an empty word \n" +
                  column("  --url <Value> (=\"localhost\")") +
                  "https://a.very.long.example/with/a/path/that/alone/passes/the/end/of/the/line/x "
                  "\n");
}

TEST(ParamMapHelpTest, VeryWideEntryBreaksTheLineAfterItsPadding)
{
    // A 76-character name makes the column 89 wide, so a short entry pads past 74 blanks,
    // breaks the line there and starts its description at column 0.
    int v = 0;
    // The entry is 2 + 2 + 76 + 8 = 88 characters wide, counting the indent, the dashes, the name
    // and " <Value>"; one more blank gives column 89.
    const std::string name(76, 'n');
    ParamMap map;
    map.add()(name, "", &v, "wide")("a", "", &v, "short entry");
    // "  --a <Value>" has 13 characters, so 89 - 13 = 76 blanks follow it, while the long entry
    // needs a single blank and stays on its line. After the break "short" starts at column 0, yet
    // the next word still goes to a new line with the full indent of 89.
    EXPECT_EQ(helpText(map, false), "\n  --" + name + " <Value> wide \n" + "  --a <Value>" +
                                        std::string(76, ' ') + "\nshort \n" + std::string(89, ' ') +
                                        "entry \n");
}
