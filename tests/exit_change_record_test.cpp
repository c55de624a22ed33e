// The change record: which fields of a definition it sees per MQCD version, the one
// line naming each changed field with its new value, escaping, and a line cut to a
// small buffer.
#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/fixed.hpp"
#include "exit/change_record.hpp"

namespace {

// These values must agree with the text in kHead. They identify the channel and do not come from
// cd_, so the ConName in the head keeps the old value when a test changes the connection name.
const ChangeRecordIdentity kWho{"QM1", "TO.QM1", "10.1.2.3(1414)", "mqm"};
constexpr char kHead[] =
    "Changed automatic channel definition: QMgr='QM1' ChlName='TO.QM1' "
    "ConName='10.1.2.3(1414)' RemoteUserID='mqm' changes:";

// A version 4 definition with blank fields and exit lists of one entry each, as a
// queue manager proposes one.
class ChangeRecordTest : public ::testing::Test {
 protected:
  ChangeRecordTest() {
    // Clears the pointers and numbers as well as the text; the character fields are then set to
    // blanks one by one.
    std::memset(&cd_, 0, sizeof cd_);
    cd_.Version = MQCD_VERSION_4;
    SetField(cd_.ConnectionName, "10.1.2.3(1414)");
    SetField(cd_.MCAUserIdentifier, "");
    // f points to a whole array, so *f still carries its size and SetField can fill the full
    // width.
    for (auto* f : {&cd_.SecurityExit, &cd_.MsgExit, &cd_.SendExit, &cd_.ReceiveExit}) SetField(*f, "");
    for (auto* f : {&cd_.SecurityUserData, &cd_.MsgUserData, &cd_.SendUserData,
                    &cd_.ReceiveUserData}) {
      SetField(*f, "");
    }
    std::memset(names_, ' ', sizeof names_);
    std::memset(data_, ' ', sizeof data_);
    cd_.ExitNameLength = MQ_EXIT_NAME_LENGTH;
    cd_.ExitDataLength = MQ_EXIT_DATA_LENGTH;
    // Each list has a single entry, held in the fixture: index 0 for the message exit, 1 for send
    // and 2 for receive.
    cd_.MsgExitPtr = names_[0];
    cd_.SendExitPtr = names_[1];
    cd_.ReceiveExitPtr = names_[2];
    cd_.MsgUserDataPtr = data_[0];
    cd_.SendUserDataPtr = data_[1];
    cd_.ReceiveUserDataPtr = data_[2];
    // Has to come last: anything set in cd_ after this snapshot counts as a change.
    TakeDefinitionFields(cd_, &proposed_);
  }
  std::string Record(int* count = nullptr) {
    // Only the final side is taken afresh. A test that wants a different starting point takes
    // proposed_ again itself.
    TakeDefinitionFields(cd_, &final_);
    char line[CHANGE_RECORD_LINE_SIZE];
    const int n = FormatChangeRecord(line, kWho, proposed_, final_);
    if (count != nullptr) *count = n;
    return line;
  }

  MQCD cd_;
  char names_[3][MQ_EXIT_NAME_LENGTH];
  char data_[3][MQ_EXIT_DATA_LENGTH];
  char wide_[1025];  // an entry of the widest width read, and one more byte
  DefinitionFields proposed_;
  DefinitionFields final_;
};

TEST_F(ChangeRecordTest, AnUnchangedDefinitionHasNoRecord) {
  // Starts at -1 so that the 0 expected below can only come from the call.
  int count = -1;
  EXPECT_EQ(Record(&count), "");
  EXPECT_EQ(count, 0);
  // Rewriting a field with the value it had is no change.
  SetField(cd_.ConnectionName, "10.1.2.3(1414)");
  EXPECT_EQ(Record(&count), "");
}

TEST_F(ChangeRecordTest, NamesEachChangedFieldWithItsNewValueInOrder) {
  // The fields are set in another order than the record names them: ConName is changed last and
  // reported first, so the order comes from the field table and not from the changes.
  SetField(cd_.SecurityExit, "/opt/exits/scy(Entry)");
  SetField(cd_.SecurityUserData, "d1");
  SetField(cd_.MCAUserIdentifier, "app1");
  SetField(cd_.ConnectionName, "10.9.9.9(1415)");
  int count = 0;
  EXPECT_EQ(Record(&count), std::string(kHead) +
                                " ConName='10.9.9.9(1415)' MCAUser='app1'"
                                " ScyExit='/opt/exits/scy(Entry)' ScyData='d1'");
  EXPECT_EQ(count, 4);
}

TEST_F(ChangeRecordTest, BlankingAFieldIsAChangeToTheEmptyValue) {
  SetField(cd_.MCAUserIdentifier, "app1");
  // Makes app1 the proposed value, so that the blank set next differs from it.
  TakeDefinitionFields(cd_, &proposed_);
  SetField(cd_.MCAUserIdentifier, "");
  EXPECT_EQ(Record(), std::string(kHead) + " MCAUser=''");
}

TEST_F(ChangeRecordTest, SeesEveryFieldOfItsTable) {
  // bytes points into the fixture, so writing through a row changes the definition itself. The
  // order of the rows does not matter, since each is tried alone.
  struct {
    char* bytes;
    std::size_t width;
    const char* name;
  } const fields[] = {
      {cd_.ConnectionName, sizeof cd_.ConnectionName, "ConName"},
      {cd_.MCAUserIdentifier, sizeof cd_.MCAUserIdentifier, "MCAUser"},
      {cd_.SecurityExit, sizeof cd_.SecurityExit, "ScyExit"},
      {cd_.SecurityUserData, sizeof cd_.SecurityUserData, "ScyData"},
      {cd_.MsgExit, sizeof cd_.MsgExit, "MsgExit"},
      {cd_.MsgUserData, sizeof cd_.MsgUserData, "MsgData"},
      {cd_.SendExit, sizeof cd_.SendExit, "SendExit"},
      {cd_.SendUserData, sizeof cd_.SendUserData, "SendData"},
      {cd_.ReceiveExit, sizeof cd_.ReceiveExit, "RcvExit"},
      {cd_.ReceiveUserData, sizeof cd_.ReceiveUserData, "RcvData"},
      {names_[0], sizeof names_[0], "MsgExit[1]"},
      {data_[0], sizeof data_[0], "MsgData[1]"},
      {names_[1], sizeof names_[1], "SendExit[1]"},
      {data_[1], sizeof data_[1], "SendData[1]"},
      {names_[2], sizeof names_[2], "RcvExit[1]"},
      {data_[2], sizeof data_[2], "RcvData[1]"},
  };
  // Stops the build when a field is added to the record without a row here.
  static_assert(sizeof fields / sizeof fields[0] == CHANGE_RECORD_FIELD_COUNT);
  for (const auto& f : fields) {
    // Built with an explicit width because the fields are blank-padded and need no terminator.
    std::string saved(f.bytes, f.width);
    // The last byte of the field, so that the whole width is seen.
    f.bytes[f.width - 1] = 'Z';
    // Blanks before the Z are part of the value and must all appear; only trailing blanks are
    // dropped from a record.
    EXPECT_EQ(Record(), std::string(kHead) + " " + f.name + "='" + saved.substr(0, f.width - 1) +
                            "Z'")
        << f.name;
    // Puts the old bytes back, or the next row's record would name this field as well.
    std::memcpy(f.bytes, saved.data(), f.width);
  }
}

TEST_F(ChangeRecordTest, LooksOnlyAtWhatTheDefinitionsVersionHas) {
  // Version 3: no exit lists, whatever the addresses say.
  cd_.Version = MQCD_VERSION_3;
  // Taken again under the new version, so that both snapshots cover the same set of fields and the
  // version itself causes no difference.
  TakeDefinitionFields(cd_, &proposed_);
  // The list pointer is still set and its entry now differs, so a reader that went by the pointer
  // alone would report MsgExit[1].
  std::memcpy(names_[0], "changed", 7);
  SetField(cd_.MsgExit, "msg");
  EXPECT_EQ(Record(), std::string(kHead) + " MsgExit='msg'");
  // Version 1: neither the connection name nor the MCA user.
  cd_.Version = MQCD_VERSION_1;
  // The msg value set above is now on the proposed side, which leaves the two fields below as the
  // only differences.
  TakeDefinitionFields(cd_, &proposed_);
  SetField(cd_.MCAUserIdentifier, "app1");
  SetField(cd_.ConnectionName, "elsewhere");
  EXPECT_EQ(Record(), "");
}

TEST_F(ChangeRecordTest, ListEntriesOfNoAddressOrAWidthOutOfRangeAreNotRead) {
  cd_.MsgExitPtr = nullptr;
  struct {
    // Widths from 1 to 1024 are read; zero, a negative width and 1025 are the nearest values
    // outside.
    MQLONG width;
    bool seen;
  } const cases[] = {{0, false}, {-1, false}, {1, true}, {1024, true}, {1025, false}};
  // The buffer has 1025 bytes, so the first refused width still lies within it.
  cd_.SendExitPtr = wide_;
  for (const auto& c : cases) {
    // Blanks within the entry's width, other bytes past it: a read past the entry
    // would show them.
    std::memset(wide_, 'y', sizeof wide_);
    // A negative width is caught before the conversion to size_t, which would turn -1 into a huge
    // count.
    std::memset(wide_, ' ', c.width > 0 ? std::min<std::size_t>(c.width, sizeof wide_) : 0);
    cd_.ExitNameLength = c.width;
    TakeDefinitionFields(cd_, &proposed_);
    wide_[0] = 'x';
    EXPECT_EQ(Record(), c.seen ? std::string(kHead) + " SendExit[1]='x'" : "") << c.width;
    wide_[0] = ' ';
  }
}

TEST_F(ChangeRecordTest, ValuesAndNamesAreEscaped) {
  SetField(cd_.MCAUserIdentifier, "a\nb\\c");
  TakeDefinitionFields(cd_, &final_);
  // The names in the head are escaped like the values: the escape byte becomes \x1B, the newline
  // in the user \x0A, and a backslash is doubled. Record uses kWho, so the formatter is called
  // directly here.
  const ChangeRecordIdentity who{"QM1", "TO\x1b.QM1", "10.1.2.3(1414)", "mqm"};
  char line[CHANGE_RECORD_LINE_SIZE];
  ASSERT_EQ(FormatChangeRecord(line, who, proposed_, final_), 1);
  EXPECT_STREQ(line,
               "Changed automatic channel definition: QMgr='QM1' ChlName='TO\\x1B.QM1' "
               "ConName='10.1.2.3(1414)' RemoteUserID='mqm' changes: MCAUser='a\\x0Ab\\\\c'");
}

TEST_F(ChangeRecordTest, TheLongestLineFitsAndASmallBufferIsCut) {
  // Every field changed to control bytes: each byte escapes to four.
  std::memset(cd_.ConnectionName, '\x01', sizeof cd_.ConnectionName);
  std::memset(cd_.MCAUserIdentifier, '\x01', sizeof cd_.MCAUserIdentifier);
  for (auto* f : {&cd_.SecurityExit, &cd_.MsgExit, &cd_.SendExit, &cd_.ReceiveExit}) {
    std::memset(*f, '\x01', sizeof *f);
  }
  for (auto* f : {&cd_.SecurityUserData, &cd_.MsgUserData, &cd_.SendUserData,
                  &cd_.ReceiveUserData}) {
    std::memset(*f, '\x01', sizeof *f);
  }
  std::memset(names_, '\x01', sizeof names_);
  std::memset(data_, '\x01', sizeof data_);
  TakeDefinitionFields(cd_, &final_);
  // The widths of the MQ fields for queue manager, channel, connection and user, so the head is at
  // its longest too.
  const std::string q(48, '\x01');
  const std::string c(20, '\x01');
  const std::string n(264, '\x01');
  const std::string u(12, '\x01');
  const ChangeRecordIdentity who{q, c, n, u};
  char line[CHANGE_RECORD_LINE_SIZE];
  ASSERT_EQ(FormatChangeRecord(line, who, proposed_, final_), CHANGE_RECORD_FIELD_COUNT);
  const std::string whole(line);
  // The line ends in a complete escape and its closing quote, so CHANGE_RECORD_LINE_SIZE was large
  // enough and nothing was cut.
  EXPECT_EQ(whole.substr(whole.size() - 5), "\\x01'");
  EXPECT_EQ(whole.find("..."), std::string::npos);

  // The edges of the cut: 1 has room for the terminator only, 4 for "..." and the terminator,
  // whole.size() is one short because of the terminator, and one more holds the whole line.
  for (std::size_t cap : {std::size_t{1}, std::size_t{4}, std::size_t{40}, std::size_t{200},
                          whole.size(), whole.size() + 1}) {
    // Eight guard bytes follow the cap, so a write past it shows.
    std::string buffer(cap + 8, '#');
    FormatChangeRecordBytes(buffer.data(), cap, who, proposed_, final_);
    EXPECT_EQ(buffer.substr(cap), std::string(8, '#')) << cap;  // nothing written beyond
    const std::string got(buffer.c_str());
    // A length below cap means that the terminator was written inside the buffer; without it the
    // string would run on into the guard bytes.
    ASSERT_LT(got.size(), cap) << cap;
    if (cap > whole.size()) {
      EXPECT_EQ(got, whole);
    } else if (cap >= 4) {
      EXPECT_EQ(got.substr(got.size() - 3), "...") << cap;
    }
  }
}

}  // namespace
