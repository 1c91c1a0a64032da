#include <brela/param/param_map.h>
#include <brela/param/rcss_param_parser.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using brela::ParamMap;
using brela::RCSSParamParser;

namespace {

const std::string UNSET = "<unset>";
const std::string HEAD = "***ERROR*** RCSSParamParser. ";

// Text entries keep the value text exactly as the parser hands it over.
struct Target
{
    std::string a = UNSET;
    std::string b = UNSET;
    std::string x = UNSET;
    int n = -1;
    ParamMap map;

    Target() { map.add()("a", "", &a, "")("b", "", &b, "")("x", "", &x, "")("n", "", &n, ""); }
};

struct SplitCase
{
    const char* msg;
    bool result;
    std::string a;
    std::string b;
    std::string x;
    std::string err; // whole standard error output
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << '[' << c.msg << ']';
}

class RCSSParamParserSplit : public testing::TestWithParam<SplitCase>
{};

TEST_P(RCSSParamParserSplit, AppliesWhatTheMessageHolds)
{
    const SplitCase& c = GetParam();
    Target t;

    testing::internal::CaptureStderr();
    RCSSParamParser parser(c.msg);
    const bool result = parser.parse(t.map);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.a, t.a);
    EXPECT_EQ(c.b, t.b);
    EXPECT_EQ(c.x, t.x);
    EXPECT_EQ(c.err, err);
}

const SplitCase SPLIT_CASES[] = {
    {"(server_param (a 1)(b 2.5))", true, "1", "2.5", UNSET, ""},
    // leading blanks, text between pairs, no final parenthesis
    {"  ( server_param (a 1) junk\n(b 2.5)", true, "1", "2.5", UNSET, ""},
    {"(server_param)", false, UNSET, UNSET, UNSET, ""},
    {"(server_param )", false, UNSET, UNSET, UNSET, ""},
    // a later pair of the same name wins
    {"(p (a 1)(a 2))", true, "2", UNSET, UNSET, ""},
    // a value up to the parenthesis keeps its inner blanks
    {"(p (x one two))", true, UNSET, UNSET, "one two", ""},
    // double quotes protect parentheses and blanks; text before the quote is dropped
    {"(p (x \"a) (b\")(a 1))", true, "1", UNSET, "a) (b", ""},
    {"(p (x junk\"v\"))", true, UNSET, UNSET, "v", ""},
    {"(p (x \"\"))", true, UNSET, UNSET, "", ""},
    // a backslash does not protect the closing double quote while splitting
    {"(p (x \"a\\\"b\"))", true, UNSET, UNSET, "a\\", ""},
    // apostrophes are removed only in pairs and do not protect while splitting
    {"(p (x 'a)b'))", true, UNSET, UNSET, "'a", ""},
    {"(p (x 'it\\'s'))", true, UNSET, UNSET, "it's", ""},
    {"(p (x 'a\\\\'b'))", true, UNSET, UNSET, "a'b", ""},
    {"(p (x '))", true, UNSET, UNSET, "", ""},
    {"(p (x ab'))", true, UNSET, UNSET, "ab'", ""},
    // only the blank character ends a name
    {"(p (a\t1)(b 2))", true, UNSET, UNSET, UNSET,
     HEAD + "unknown parameter name or invalid value. name=[a\t1)(b] value=[2]\n"},
    // a pair without a value swallows the next one
    {"(p (a)(b 1))", true, UNSET, UNSET, UNSET,
     HEAD + "unknown parameter name or invalid value. name=[a)(b] value=[1]\n"},
    {"(p (a 1)(zz 3)(b 2))", true, "1", "2", UNSET,
     HEAD + "unknown parameter name or invalid value. name=[zz] value=[3]\n"},
    {"(p ( 1)(a 2))", true, "2", UNSET, UNSET,
     HEAD + "unknown parameter name or invalid value. name=[] value=[1]\n"},
    // split failures apply nothing, not even the pairs before the fault
    {"server_param (a 1)", false, UNSET, UNSET, UNSET,
     HEAD + "Failed to parse parameter type name. server_param (a 1)\n"},
    {"", false, UNSET, UNSET, UNSET, HEAD + "Failed to parse parameter type name. \n"},
    {"(", false, UNSET, UNSET, UNSET, HEAD + "Failed to parse parameter type name. (\n"},
    {"(p (a 1)(b", false, UNSET, UNSET, UNSET,
     HEAD + "Failed to parse parameter name. (p (a 1)(b\n"},
    {"(p (a 1)(b 2", false, UNSET, UNSET, UNSET,
     HEAD + "Failed to parse parameter value for [b] in (p (a 1)(b 2\n"},
    {"(p (a 1)(x \"abc)(b 2))", false, UNSET, UNSET, UNSET,
     HEAD + "Failed to parse string parameter value for [x] in (p (a 1)(x \"abc)(b 2))\n"},
};

INSTANTIATE_TEST_SUITE_P(Messages, RCSSParamParserSplit, testing::ValuesIn(SPLIT_CASES));

TEST(RCSSParamParser, TypeNameIsCutAfter31Characters)
{
    // the search for pairs starts inside an over-long type name
    Target t;
    const std::string msg = "(" + std::string(31, 't') + "(a 1)(b 2))";
    RCSSParamParser parser(msg.c_str());
    EXPECT_TRUE(parser.parse(t.map));
    EXPECT_EQ("1", t.a);
    EXPECT_EQ("2", t.b);
}

TEST(RCSSParamParser, RejectedValueLeavesFieldAndOthersAreApplied)
{
    Target t;
    t.n = 7;

    testing::internal::CaptureStderr();
    // two blanks after the name give a value with a leading blank, which a number refuses
    RCSSParamParser parser("(p (n  1)(a 1)(n x)(b 2))");
    const bool result = parser.parse(t.map);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(result);
    EXPECT_EQ(7, t.n);
    EXPECT_EQ("1", t.a);
    EXPECT_EQ("2", t.b);
    // the entry may report first; the parser's own line closes each rejection
    const std::string first =
        HEAD + "unknown parameter name or invalid value. name=[n] value=[ 1]\n";
    const std::string second =
        HEAD + "unknown parameter name or invalid value. name=[n] value=[x]\n";
    const std::string::size_type p1 = err.find(first);
    ASSERT_NE(std::string::npos, p1) << err;
    EXPECT_NE(std::string::npos, err.find(second, p1 + first.size())) << err;
    EXPECT_EQ(err.size() - second.size(), err.rfind(second)) << err;
}

TEST(RCSSParamParser, NullMessageIsATypeNameFailure)
{
    Target t;
    testing::internal::CaptureStderr();
    RCSSParamParser parser(nullptr);
    EXPECT_FALSE(parser.parse(t.map));
    EXPECT_EQ(HEAD + "Failed to parse parameter type name. \n",
              testing::internal::GetCapturedStderr());
}

} // namespace
