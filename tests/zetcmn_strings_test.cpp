// String and path utilities of common/zetcmn.
#include "common/zetcmn/strings.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/zetio.hpp"
#include "tests/support.hpp"
#include "tests/zetcmn_guarded.hpp"

namespace {

using zetcmn_test::Guarded;

// ---- stptok ----------------------------------------------------------------------

// All tokens of text, as a caller's loop collects them; stops after 100 rounds so
// that a tokeniser that does not advance fails instead of hanging.
std::vector<std::string> Tokens(const char* text, std::size_t toklen, const char* brk,
                                bool* guardsIntact = nullptr) {
  std::vector<std::string> tokens;
  const char* p = text;
  for (int round = 0; round < 100; ++round) {
    // Each round gets a fresh buffer filled with X, so a terminator found in it was written by
    // this call and not by an earlier one.
    Guarded tok(toklen, 'X');
    // The returned pointer is where the next call resumes. Null means there was no further token,
    // and the buffer content is then not collected.
    p = stptok(p, tok.data(), toklen, brk);
    // The flag is only ever cleared, so the caller has to start it at true, and damage in one
    // round stays recorded. The check stands before the break so that the last call, which returns
    // null, is covered too.
    if (guardsIntact != nullptr && !tok.GuardsIntact()) *guardsIntact = false;
    if (p == nullptr) break;
    EXPECT_TRUE(tok.Terminated()) << "text '" << text << "' toklen " << toklen;
    tokens.push_back(tok.Text());
  }
  // A non-null pointer here means that 100 rounds did not reach the end of the text.
  EXPECT_EQ(p, nullptr) << "no end of tokens for '" << text << "' toklen " << toklen;
  return tokens;
}

TEST(Stptok, SplitsAtSeparators) {
  struct Case {
    const char* text;
    std::size_t toklen;
    const char* brk;
    std::vector<std::string> tokens;
  };
  // A token holds at most toklen - 1 characters, and separators are skipped only behind a token
  // that ended at one. With toklen 4, "abcdef;g" gives "abc" and then "def", which is full before
  // the separator is seen. The next call therefore starts at ";" and yields an empty token before
  // "g". Blanks are kept unless they are in the separator set, as " 10.2.*" shows.
  const Case cases[] = {
      {"10.1.*; 10.2.*", 256, ";", {"10.1.*", " 10.2.*"}},
      {";a", 256, ";", {"", "a"}},             // leading separator: one empty token
      {"a;;;b", 256, ";", {"a", "b"}},         // a run yields no empty token
      {"a;", 256, ";", {"a"}},                 // nor a trailing one
      {";;", 256, ";", {""}},
      {"", 256, ";", {}},
      {"abc", 256, ";", {"abc"}},
      {"a, b;c", 256, ";, ", {"a", "b", "c"}},  // any character of the set
      {"a:b", 256, "", {"a:b"}},               // no separators at all
      {"abcdef;g", 4, ";", {"abc", "def", "", "g"}},  // a full token consumes nothing
      {"abc", 4, ";", {"abc"}},                // exactly fills
      {"abcd", 4, ";", {"abc", "d"}},          // one past
      {"ab;c", 2, ";", {"a", "b", "", "c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tokens(c.text, c.toklen, c.brk), c.tokens)
        << "text '" << c.text << "' toklen " << c.toklen << " brk '" << c.brk << "'";
  }
}

TEST(Stptok, NullArgumentsAndDegenerateSizes) {
  char tok[8] = "XXXXXXX";
  // Any null argument gives null before the token is touched, which the unchanged X characters
  // confirm afterwards.
  EXPECT_EQ(stptok(nullptr, tok, sizeof tok, ";"), nullptr);
  EXPECT_EQ(stptok("a", nullptr, sizeof tok, ";"), nullptr);
  EXPECT_EQ(stptok("a", tok, sizeof tok, nullptr), nullptr);
  EXPECT_STREQ(tok, "XXXXXXX");

  // Size 0 has no room at all; size 1 only for the terminator.
  EXPECT_EQ(stptok("abc", tok, 0, ";"), nullptr);
  EXPECT_EQ(tok[0], 'X');
  // With room for the terminator alone no character can be taken. Returning the unchanged position
  // would keep a caller's loop running forever, so the result is null, though the token is still
  // terminated.
  EXPECT_EQ(stptok("abc", tok, 1, ";"), nullptr);
  EXPECT_EQ(tok[0], '\0');
  EXPECT_EQ(tok[1], 'X');
}

TEST(Stptok, NeverWritesOutsideToken) {
  const char* texts[] = {"abcdefg;hij", ";;x;yyyyyyyyy;", "a"};
  for (const char* text : texts) {
    // The sizes run from no room at all to more than the longest piece needs, so tokens are cut at
    // many different places.
    for (std::size_t toklen = 0; toklen <= 12; ++toklen) {
      bool intact = true;
      std::vector<std::string> tokens = Tokens(text, toklen, ";", &intact);
      EXPECT_TRUE(intact) << "text '" << text << "' toklen " << toklen;
      // The tokens together are the text without its separators.
      std::string joined;
      for (const auto& t : tokens) {
        // The extra 1 is the terminator. For sizes 0 and 1 there are no tokens and this loop does
        // not run.
        EXPECT_LE(t.size() + 1, toklen) << text;
        joined += t;
      }
      std::string expected;
      for (const char* p = text; *p != '\0'; ++p) {
        if (*p != ';') expected += *p;
      }
      // Below 2 stptok returns null at once and nothing is collected, so the joined text can equal
      // the source only from size 2 on.
      if (toklen >= 2) {
        EXPECT_EQ(joined, expected) << "text '" << text << "' toklen " << toklen;
      }
    }
  }
}

// ---- strrepl ---------------------------------------------------------------------

TEST(Strrepl, ReplacesFirstOccurrenceWhenItFits) {
  char buf[64] = "log%PID%.txt";
  char* next = strrepl(buf, sizeof buf, "%PID%", "01234");
  EXPECT_STREQ(buf, "log01234.txt");
  // The result points just behind the inserted text, which lets a caller go on from there without
  // looking at the new value again.
  EXPECT_STREQ(next, ".txt");

  char small[64] = "log%PID%.txt";
  // "log01234.txt" has 12 characters and needs 13 bytes. A replacement that does not fit gives
  // null and leaves the text as it was.
  EXPECT_EQ(strrepl(small, 12, "%PID%", "01234"), nullptr);
  EXPECT_STREQ(small, "log%PID%.txt");

  char none[64] = "log%PID%.txt";
  // Text that does not occur gives the buffer itself, which keeps this case apart from the null of
  // a refused replacement.
  EXPECT_EQ(strrepl(none, sizeof none, "%TID%", "1"), none);
  EXPECT_STREQ(none, "log%PID%.txt");

  char twice[64] = "%Q%%Q%";
  next = strrepl(twice, sizeof twice, "%Q%", "");  // only the first
  EXPECT_STREQ(twice, "%Q%");
  // The inserted text is empty and was put at the start, so the result equals the buffer, the same
  // value as for text not found. The pointer alone cannot tell these two apart.
  EXPECT_EQ(next, twice);

  char empty[64] = "abc";
  EXPECT_EQ(strrepl(empty, sizeof empty, "", "xyz"), empty);  // empty text never occurs
  EXPECT_STREQ(empty, "abc");
  // A null search text behaves like an empty one and finds nothing, whereas a null replacement or
  // a null buffer is refused with null.
  EXPECT_EQ(strrepl(empty, sizeof empty, nullptr, "xyz"), empty);
  EXPECT_EQ(strrepl(empty, sizeof empty, "b", nullptr), nullptr);
  EXPECT_STREQ(empty, "abc");
  EXPECT_EQ(strrepl(nullptr, 8, "b", "c"), nullptr);
}

TEST(Strrepl, BufferSizeAtAndAroundTheLimit) {
  struct Case {
    const char* text;
    const char* oldText;
    const char* newText;
    const char* result;
  };
  const Case cases[] = {
      {"log%PID%.txt", "%PID%", "01234", "log01234.txt"},
      {"log%PID%.txt", "%PID%", "0123456789", "log0123456789.txt"},  // grows
      {"log%PID%.txt", "%PID%", "7", "log7.txt"},                    // shrinks
      {"%PID%", "%PID%", "abcdefgh", "abcdefgh"},
  };
  for (const auto& c : cases) {
    const std::size_t needed = std::strlen(c.result) + 1;
    const std::size_t lowest = std::strlen(c.text) + 1;  // the text itself must fit
    // For the growing row the text needs 13 bytes and the result 18, so sizes 13 to 17 must refuse
    // and 18 and 19 must replace.
    for (std::size_t bufsiz = lowest; bufsiz <= needed + 1; ++bufsiz) {
      Guarded buf(bufsiz, c.text);
      char* next = strrepl(buf.data(), bufsiz, c.oldText, c.newText);
      const bool fits = bufsiz >= needed;
      // There is no partial result: the buffer holds either the complete replacement or the
      // untouched text.
      EXPECT_EQ(buf.Text(), fits ? c.result : c.text) << c.text << " bufsiz " << bufsiz;
      if (fits) {
        ASSERT_NE(next, nullptr) << c.text << " bufsiz " << bufsiz;
        // The expected position is the offset of the old text plus the length of the new one. For
        // "0123456789" in place of "%PID%" that is 3 + 10 = 13, the start of ".txt".
        EXPECT_EQ(next, buf.data() + (std::strstr(c.text, c.oldText) - c.text) +
                            std::strlen(c.newText));
      } else {
        EXPECT_EQ(next, nullptr) << c.text << " bufsiz " << bufsiz;
      }
      EXPECT_TRUE(buf.GuardsIntact()) << c.text << " bufsiz " << bufsiz;
    }
  }
}

// ---- TokenReplacement ------------------------------------------------------------

class TokenReplacementTest : public ::testing::Test {
 protected:
  // At this level TokenReplacement writes no entry line, so the tests on this fixture need no log
  // file.
  void SetUp() override { SetDefaultLogIniFileParms(&parms_, LOG_LEVEL_NORMAL, 0); }
  LogIniFileParms parms_{};
};

TEST_F(TokenReplacementTest, ReplacesEveryOccurrenceOnce) {
  struct Case {
    const char* text;
    const char* token;
    const char* value;
    const char* result;
  };
  // The search goes on behind each inserted value. Replacing the first token of "%QM%%QM%" by
  // "x%QM" leaves "x%QM%QM%", where a search from the start would find a token made of the value
  // and the next "%". Likewise "aaa" becomes "a" plus the remaining "a", and that pair is not
  // replaced again.
  const Case cases[] = {
      {"%QM%/%QM%.log", "%QM%", "QM1", "QM1/QM1.log"},
      {"%QM%/%QM%.log", "%QM%", "%QM%", "%QM%/%QM%.log"},  // the value is not expanded
      {"%QM%/%QM%.log", "%QM%", "", "/.log"},
      {"%QM%%QM%%QM%", "%QM%", "", ""},
      {"%QM%%QM%", "%QM%", "x%QM", "x%QMx%QM"},
      {"aaa", "aa", "a", "aa"},  // resumes after the inserted value
      {"plain.log", "%QM%", "QM1", "plain.log"},
      {"%QM%.log", "", "QM1", "%QM%.log"},  // an empty token never occurs
      {"", "%QM%", "QM1", ""},
  };
  for (const auto& c : cases) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s", c.text);
    TokenReplacement(buf, sizeof buf, c.token, c.value, &parms_);
    EXPECT_STREQ(buf, c.result) << "text '" << c.text << "' token '" << c.token << "' value '"
                                << c.value << "'";
  }
  TokenReplacement(nullptr, 512, "%QM%", "QM1", &parms_);  // tolerated
}

TEST_F(TokenReplacementTest, StopsAtFirstReplacementThatDoesNotFit) {
  // "%QM%/%QM%.log" has 13 characters; each "QMGR1" adds one.
  const std::string text = "%QM%/%QM%.log";
  struct Case {
    std::size_t bufsiz;
    const char* result;
  };
  // One replacement makes 14 characters and needs 15 bytes, two make 15 and need 16. Size 14
  // therefore changes nothing, and size 15 changes only the first token.
  const Case cases[] = {
      {14, "%QM%/%QM%.log"}, {15, "QMGR1/%QM%.log"}, {16, "QMGR1/QMGR1.log"},
      {17, "QMGR1/QMGR1.log"},
  };
  for (const auto& c : cases) {
    Guarded buf(c.bufsiz, text);
    TokenReplacement(buf.data(), c.bufsiz, "%QM%", "QMGR1", &parms_);
    EXPECT_EQ(buf.Text(), c.result) << "bufsiz " << c.bufsiz;
    EXPECT_TRUE(buf.Terminated()) << "bufsiz " << c.bufsiz;
    EXPECT_TRUE(buf.GuardsIntact()) << "bufsiz " << c.bufsiz;
  }
}

TEST_F(TokenReplacementTest, NeverWritesOutsideBuffer) {
  struct Case {
    const char* text;
    const char* token;
    const char* value;
  };
  const Case cases[] = {
      {"/var/%CHL%/%QM%/%CHL%.log", "%CHL%", "SYSTEM.DEF.SVRCONN"},
      {"%PID%%PID%%PID%%PID%", "%PID%", "123456"},
      {"%PID%%PID%%PID%%PID%", "%PID%", "1"},
  };
  for (const auto& c : cases) {
    // The result in a buffer with ample room serves as the reference for the tight sizes below.
    char full[512];
    std::snprintf(full, sizeof full, "%s", c.text);
    TokenReplacement(full, sizeof full, c.token, c.value, &parms_);
    const std::size_t lowest = std::strlen(c.text) + 1;
    for (std::size_t bufsiz = lowest; bufsiz <= std::strlen(full) + 2; ++bufsiz) {
      Guarded buf(bufsiz, c.text);
      TokenReplacement(buf.data(), bufsiz, c.token, c.value, &parms_);
      EXPECT_TRUE(buf.GuardsIntact()) << c.text << " bufsiz " << bufsiz;
      ASSERT_TRUE(buf.Terminated()) << c.text << " bufsiz " << bufsiz;
      // From this size on the result must be complete. For smaller sizes only the terminator and
      // the guards are checked, because how far the replacement gets depends on the row.
      if (bufsiz > std::strlen(full)) {
        EXPECT_EQ(buf.Text(), full) << c.text << " bufsiz " << bufsiz;
      }
    }
  }
}

TEST(TokenReplacementLog, WritesEntryLineOnlyAtDebugLevel) {
  testing_support::TempDir dir;
  const std::string log = dir.path() + "t.log";
  // Both levels write to the same file, so the single line found at the end shows that the verbose
  // call wrote nothing.
  for (int level : {LOG_LEVEL_VERBOSE, LOG_LEVEL_DEBUG}) {
    LogIniFileParms parms{};
    SetDefaultLogIniFileParms(&parms, level, 0);
    std::snprintf(parms.LogFile, sizeof parms.LogFile, "%s", log.c_str());
    char buf[32] = "%QM%.log";
    TokenReplacement(buf, sizeof buf, "%QM%", "QM1", &parms);
    EXPECT_STREQ(buf, "QM1.log");
  }
  const std::vector<std::string> lines = testing_support::ReadLines(log);
  // The lines below index the first entry, so a wrong count has to end the test here.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(testing_support::LogMessage(lines[0]), "TokenReplacement()");
  EXPECT_NE(lines[0].find("zetcmn("), std::string::npos) << lines[0];
}

// ---- ReplaceTokens ---------------------------------------------------------------

TEST_F(TokenReplacementTest, ReplaceTokensScansTheTemplateOnceAndNeverWhatAValueBrings) {
  struct Case {
    const char* what;
    const char* text;
    const char* a;  // value of "%A%"; null: not replaced
    const char* b;  // value of "%B%"
    const char* result;
  };
  // Only tokens of the original text count. In "%A%B%" the value "%" for the first token leaves
  // "%B%", made from the value and the rest of the text, and it must stay. An empty value removes
  // its token, while a null value leaves it in place, so the two are not interchangeable.
  const Case cases[] = {
      {"both tokens, every occurrence", "%A%/%B%/%A%", "1", "22", "1/22/1"},
      {"a value holding a later token stays", "/l/%A%/%B%", "%B%", "x", "/l/%B%/x"},
      {"a value holding an earlier token stays", "%A%%B%", "a", "%A%", "a%A%"},
      {"a value holding its own token stays", "%A%.log", "%A%", "x", "%A%.log"},
      {"halves of a value and the text do not join", "%A%B%", "%", "y", "%B%"},
      {"a null value leaves its token", "%A%-%B%", nullptr, "b", "%A%-b"},
      {"an empty value removes its token", "x%A%y%B%", "", "", "xy"},
      {"no token", "plain.log", "1", "2", "plain.log"},
  };
  for (const auto& c : cases) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s", c.text);
    // The count passed below must match this table. The order of its entries is not the order of
    // replacement: the text is worked through from left to right.
    const TokenValue table[] = {{"%A%", c.a}, {"%B%", c.b}};
    ReplaceTokens(buf, sizeof buf, table, 2, &parms_);
    EXPECT_STREQ(buf, c.result) << c.what;
  }
  ReplaceTokens(nullptr, 512, nullptr, 0, &parms_);  // tolerated
}

TEST_F(TokenReplacementTest, ReplaceTokensKeepsATokenThatNoLongerFitsAndGoesOnWithTheOthers) {
  // "%A%%B%%A%%B%" has 12 characters; "%A%" becomes 5 characters (+2 each), "%B%"
  // one (-2 each). The first "%A%" needs a buffer of 15; after it was refused, the
  // "%B%"s go on, and the second "%A%" stays even where the text has room for it
  // by then.
  const std::string text = "%A%%B%%A%%B%";
  struct Case {
    std::size_t bufsiz;
    const char* result;
  };
  // The text is changed in place, so its longest intermediate state decides, not the final length.
  // With both tokens replaced the result has 12 characters, but after the first "%A%" there are
  // 14, which needs 15 bytes. At 13 and 14 that token is refused and only the "%B%"s shrink,
  // giving 8 characters.
  const Case cases[] = {
      {13, "%A%b%A%b"},
      {14, "%A%b%A%b"},      // the second %A% would now fit in 14: it stays
      {15, "AAAAAbAAAAAb"},  // all fit
  };
  for (const auto& c : cases) {
    Guarded buf(c.bufsiz, text);
    const TokenValue table[] = {{"%A%", "AAAAA"}, {"%B%", "b"}};
    ReplaceTokens(buf.data(), c.bufsiz, table, 2, &parms_);
    EXPECT_EQ(buf.Text(), c.result) << "bufsiz " << c.bufsiz;
    EXPECT_TRUE(buf.Terminated()) << "bufsiz " << c.bufsiz;
    EXPECT_TRUE(buf.GuardsIntact()) << "bufsiz " << c.bufsiz;
  }
}

// ---- ReplaceString ---------------------------------------------------------------

// The whole result for an unbounded destination.
std::string Replaced(const char* src, const char* find, const char* repl) {
  // The filler means the string built below ends correctly only if ReplaceString wrote a
  // terminator.
  std::vector<char> dst(1024, 'X');
  ReplaceString(dst.data(), src, static_cast<int>(dst.size()), find, repl);
  return std::string(dst.data());
}

TEST(ReplaceString, ReplacesEveryOccurrence) {
  struct Case {
    const char* src;
    const char* find;
    const char* repl;
    std::string result;
  };
  // The scan goes from left to right and moves past each match, so in "aaa" the first two
  // characters become "b" and the third is copied.
  const Case cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {"a-b-c", "-", "", "abc"},
      {"a-b-c", "-", "<->", "a<->b<->c"},
      {"aaa", "aa", "b", "ba"},  // occurrences do not overlap
      {"%QM%", "%QM%", "QM1", "QM1"},
      {"abc", "x", "y", "abc"},
      {"abc", "", "y", "abc"},  // an empty search text replaces nothing
      {"", "x", "y", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Replaced(c.src, c.find, c.repl), c.result)
        << "src '" << c.src << "' find '" << c.find << "' repl '" << c.repl << "'";
  }
}

TEST(ReplaceString, NullArgumentsAndSizes) {
  // The counter picks which argument is null: 0 the source, 1 the search text, 2 the replacement.
  for (int which = 0; which < 3; ++which) {
    Guarded dst(8, 'X');
    ReplaceString(dst.data(), which == 0 ? nullptr : "a", 8, which == 1 ? nullptr : "a",
                  which == 2 ? nullptr : "b");
    // A null argument gives an empty string by writing a single NUL. The rest stays as it was,
    // unlike a normal call, which pads the destination to its end.
    EXPECT_EQ(dst.Raw(), std::string(1, '\0') + "XXXXXXX") << which;
  }
  // The length is a signed int, so a negative value can arrive; like 0, it means that not even a
  // terminator may be written.
  for (int dstLen : {0, -1}) {
    Guarded dst(4, 'X');
    ReplaceString(dst.data(), "abc", dstLen, "b", "c");
    EXPECT_EQ(dst.Raw(), "XXXX") << dstLen;
    EXPECT_TRUE(dst.GuardsIntact()) << dstLen;
  }
  ReplaceString(nullptr, "abc", 8, "b", "c");  // tolerated
}

TEST(ReplaceString, CutsToDestinationAndPadsWithNul) {
  struct Case {
    const char* src;
    const char* find;
    const char* repl;
  };
  const Case cases[] = {
      {"abcdef", "x", "y"},            // no occurrence: a bounded copy
      {"abcdef", "", "y"},             // empty search text
      {"a-b-c-d", "-", "<=>"},         // grows
      {"a--b--c", "--", ""},           // shrinks
      {"%QM%/%QM%.log", "%QM%", "QMGR1"},
  };
  for (const auto& c : cases) {
    // The uncut result is the reference, and each destination size must hold its longest prefix
    // that leaves room for a terminator.
    const std::string full = Replaced(c.src, c.find, c.repl);
    for (int dstLen = 0; dstLen <= static_cast<int>(full.size()) + 2; ++dstLen) {
      Guarded dst(static_cast<std::size_t>(dstLen), 'X');
      ReplaceString(dst.data(), c.src, dstLen, c.find, c.repl);
      EXPECT_TRUE(dst.GuardsIntact()) << c.src << " dstLen " << dstLen;
      // With size 0 only the guards matter. The unsigned subtractions below would wrap around and
      // ask for a huge padding string.
      if (dstLen == 0) continue;
      const std::size_t kept = std::min(full.size(), static_cast<std::size_t>(dstLen) - 1);
      // The raw content is compared so that the padding counts too: "abcdef" gives "abc" and one
      // NUL in 4 bytes, and "abcdef" and two NULs in 8.
      EXPECT_EQ(dst.Raw(), full.substr(0, kept) + std::string(dstLen - kept, '\0'))
          << c.src << " dstLen " << dstLen;
    }
  }
}

// ---- Builders and paths ----------------------------------------------------------

TEST(Xstrcat, OverwritesWithConcatenation) {
  char buf[16] = "zzz";
  // The old content "zzz" must vanish, since the function builds a new string and does not append.
  // A null pointer ends the argument list, and without it the call would read arguments that were
  // never passed. No size is passed either, so the caller has to provide the room.
  EXPECT_EQ(xstrcat(buf, "a", "bc", nullptr), buf);
  EXPECT_STREQ(buf, "abc");
  EXPECT_STREQ(xstrcat(buf, "/var/", "", "mqm", "/", nullptr), "/var/mqm/");
  EXPECT_STREQ(xstrcat(buf, nullptr), "");
  EXPECT_STREQ(xstrcat(buf, "a", nullptr, "b", nullptr), "a");  // up to the first null
}

TEST(AddTrailingSlashToPath, AppendsOnlyWhenMissing) {
  // An empty path stays empty: adding a slash would turn "no path" into the root directory.
  const std::pair<std::string, std::string> cases[] = {
      {"/var/mqm/exits64", "/var/mqm/exits64/"},
      {"/var/mqm/exits64/", "/var/mqm/exits64/"},
      {"", ""},
      {"/", "/"},
      {"a", "a/"},
  };
  for (const auto& [in, out] : cases) {
    // Two extra bytes leave room for the slash and the terminator. The function gets no size, so
    // this room is the caller's duty.
    Guarded buf(in.size() + 2, in);
    AddTrailingSlashToPath(buf.data());
    EXPECT_EQ(buf.Text(), out) << "'" << in << "'";
    EXPECT_TRUE(buf.GuardsIntact()) << "'" << in << "'";
  }
}

TEST(PrefixPathToFileName, PutsPrefixInFront) {
  char name[64] = "talvek.log";
  // The name is rewritten in its own buffer, which must hold prefix, name and terminator together.
  PrefixPathToFileName(name, "/var/mqm/exits64/");
  EXPECT_STREQ(name, "/var/mqm/exits64/talvek.log");

  char bare[64] = "";
  PrefixPathToFileName(bare, "/x/");
  EXPECT_STREQ(bare, "/x/");

  char same[64] = "n";
  PrefixPathToFileName(same, "");
  EXPECT_STREQ(same, "n");
}

TEST(PrefixPathToFileName, KeepsAtMost559CharactersOfTheName) {
  const std::string prefix = "/d/";
  // The lengths lie on both sides of the limit: 558 and 559 are kept whole, 560 loses its last
  // character, and 2000 is cut to 559.
  for (std::size_t len : {558u, 559u, 560u, 2000u}) {
    const std::string name(len, 'n');
    // The buffer has room for the uncut name, so any shortening comes from the function's own
    // limit and not from a lack of space.
    Guarded buf(prefix.size() + len + 1, name);
    PrefixPathToFileName(buf.data(), prefix.c_str());
    EXPECT_EQ(buf.Text(), prefix + std::string(std::min<std::size_t>(len, 559), 'n')) << len;
    EXPECT_TRUE(buf.GuardsIntact()) << len;
  }
}

}  // namespace
