// qmsim: a simulated queue manager for the channel auto-definition exit. It loads a
// talvek module with the dynamic loader as a queue manager does, keeps one MQCXP per
// exit instance (so the exit user area survives between calls) and calls CE for
// initialisation, the automatic-definition reasons and termination. Shared by the
// tests, the demo and the administrator's dry run.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "exit/schema.hpp"
#include "mq/mqi.hpp"

namespace qmsim {

// A loaded exit module. Unloaded when the object goes.
class Module {
 public:
  Module() = default;
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Loads path with RTLD_NOW and looks up CE (required) and ZetGetVersion.
  bool Load(const std::string& path, std::string* error);
  bool loaded() const { return ce_ != nullptr; }

  void CallCE(MQCXP* parms, MQCD* definition) const { ce_(parms, definition); }
  // The version the module reports, or "" when it exports no ZetGetVersion.
  std::string Version() const;

 private:
  void* handle_ = nullptr;
  MQ_CHANNEL_AUTO_DEF_EXIT* ce_ = nullptr;
  char* (*get_version_)(char**, int) = nullptr;
};

// An exit name and its user data, as a definition carries them.
struct ExitSetting {
  std::string exit;
  std::string data;
};

// What a partner brings when it starts a channel without a definition, and what the
// queue manager's template proposes for it.
struct Channel {
  std::string name;
  MQLONG type = MQCHT_RECEIVER;
  std::string qmgr = "QM1";
  std::string conname;
  std::string remote_user;
  std::string partner;
  MQLONG cd_version = MQCD_CURRENT_VERSION;
  // Proposed by the template: the MCA user and the fixed exit fields.
  std::string mca_user;
  ExitSetting security, message, send, receive;
  // MQCD version 4 and up: the chains of message, send and receive exits, entry by
  // entry, each entry exit_name_length (exit_data_length) bytes wide. They are built
  // only where an ExitLists is given; an empty chain has null list addresses.
  std::vector<ExitSetting> message_chain, send_chain, receive_chain;
  MQLONG exit_name_length = MQ_EXIT_NAME_LENGTH;
  MQLONG exit_data_length = MQ_EXIT_DATA_LENGTH;
};

// Where a Channel keeps each exit pair of kExitPairs, in its order: the fixed fields
// and, for a pair with an exit list, the chain of its entries.
struct ChannelExits {
  ExitSetting Channel::*fixed;
  std::vector<ExitSetting> Channel::*chain;  // null for a pair without an exit list
};
inline constexpr ChannelExits kChannelExits[] = {
    {&Channel::security, nullptr},
    {&Channel::message, &Channel::message_chain},
    {&Channel::send, &Channel::send_chain},
    {&Channel::receive, &Channel::receive_chain},
};

// A chain of exits, by the row of its exit pair in kExitPairs.
enum class Chain : std::size_t { kMessage = 1, kSend = 2, kReceive = 3 };

constexpr bool ChannelExitsMatchSchema() {
  if (std::size(kChannelExits) != kExitPairCount) return false;
  for (std::size_t i = 0; i < kExitPairCount; ++i) {
    if ((kChannelExits[i].chain != nullptr) != HasExitList(kExitPairs[i])) return false;
  }
  const auto matches = [](Chain c, std::string_view key, std::vector<ExitSetting> Channel::*chain) {
    const auto i = static_cast<std::size_t>(c);
    return kExitPairs[i].exit.key == key && kChannelExits[i].chain == chain;
  };
  return std::string_view(kExitPairs[0].exit.key) == kScyExitKey &&
         kChannelExits[0].fixed == &Channel::security &&
         matches(Chain::kMessage, kMsgExitKey, &Channel::message_chain) &&
         matches(Chain::kSend, kSendExitKey, &Channel::send_chain) &&
         matches(Chain::kReceive, kRcvExitKey, &Channel::receive_chain);
}
static_assert(ChannelExitsMatchSchema(), "a channel keeps every exit pair, in the schema's order");

// The exit lists that an MQCD of version 4 and up addresses, kept alive by this
// object. Each list is one heap block of exactly its entries (so the sanitizer
// build sees a write past it). A width of 0 or less, or above kMaxSimulatedWidth, is
// declared to the exit as given while the block keeps the standard width (128 for
// names, 32 for data): a test then sees that the exit wrote nothing into it.
class ExitLists {
 public:
  static constexpr MQLONG kMaxSimulatedWidth = 65536;

  // Builds the lists of the channel's chains and points the list addresses and the
  // ExitsDefined counts of definition at them. Does nothing below version 4.
  void Attach(const Channel& channel, MQCD* definition);
  // Entry i of a chain's name or data list, its whole width as the exit left it;
  // "" when there is no such entry.
  std::string Name(Chain chain, std::size_t i) const;
  std::string Data(Chain chain, std::size_t i) const;

 private:
  struct List {
    std::vector<char> bytes;
    std::size_t width = 0;
    std::string Entry(std::size_t i) const;
  };
  List names_[kExitPairCount];  // by row of kExitPairs; empty for a pair without a list
  List data_[kExitPairCount];
};

// The automatic-definition reason a queue manager uses for a channel type, or 0
// for a type that is never defined automatically.
MQLONG AutoReasonFor(MQLONG channelType);
// The channel type named "CLUSSDR", "CLUSRCVR", "RCVR"/"RECEIVER" or "SVRCONN"; 0
// when unknown.
MQLONG ChannelTypeFromName(const std::string& name);

// A channel definition as the queue manager proposes it: blank-padded fields. With
// lists (and version 4 and up) the exit lists of the channel's chains are attached;
// without, the list addresses are null.
MQCD MakeDefinition(const Channel& channel, ExitLists* lists = nullptr);


// How a queue manager calls the exit: MQXR_INIT, the automatic definitions and
// MQXR_TERM on one instance, or only the automatic-definition reason, each on an
// exit user area that no initialisation has filled.
enum class CallingPattern { kWithInit, kNoInit };

// One exit instance: the MQCXP that the queue manager keeps for it.
class ExitInstance {
 public:
  explicit ExitInstance(const Module& module, MQLONG cxpVersion = MQCXP_CURRENT_VERSION,
                        CallingPattern pattern = CallingPattern::kWithInit);
  ExitInstance(const Module& module, CallingPattern pattern)
      : ExitInstance(module, MQCXP_CURRENT_VERSION, pattern) {}

  // MQXR_INIT with a definition that names qmgr (and channel, if given). Without
  // initialisation (CallingPattern::kNoInit) no call is made: MQXCC_OK.
  MQLONG Init(const std::string& qmgr = "QM1", const std::string& channel = "");
  // The automatic-definition call for the channel; the reason follows its type
  // unless one is given. definition receives the definition as the exit left it;
  // its list addresses point into lists, or are null when no lists are given.
  MQLONG Define(const Channel& channel, MQCD* definition = nullptr, MQLONG reason = 0,
                ExitLists* lists = nullptr);
  // Any call, as given.
  MQLONG Call(MQLONG exitId, MQLONG reason, MQCD* definition);
  // MQXR_TERM; without initialisation no call is made: MQXCC_OK.
  MQLONG Term();

  MQCXP& parms() { return parms_; }
  // The exit's record of its decision in the last call (exit/schema.hpp): the rule
  // that refused the channel or, under AuditOnly, would have. Zero after any call
  // but an automatic definition.
  AdmissionDecision decision() const { return DecisionOf(parms_); }

 private:
  const Module& module_;
  MQCXP parms_;
  CallingPattern pattern_;
};

}  // namespace qmsim
