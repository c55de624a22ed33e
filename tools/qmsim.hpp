// qmsim: a simulated queue manager for the channel auto-definition exit. It loads a
// talvek module with the dynamic loader as a queue manager does, keeps one MQCXP per
// exit instance (so the exit user area survives between calls) and calls CE for
// initialisation, the automatic-definition reasons and termination. Shared by the
// tests, the demo and the administrator's dry run.
#pragma once

#include <string>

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

// What a partner brings when it starts a channel without a definition.
struct Channel {
  std::string name;
  MQLONG type = MQCHT_RECEIVER;
  std::string qmgr = "QM1";
  std::string conname;
  std::string remote_user;
  std::string partner;
  MQLONG cd_version = MQCD_CURRENT_VERSION;
};

// The automatic-definition reason a queue manager uses for a channel type, or 0
// for a type that is never defined automatically.
MQLONG AutoReasonFor(MQLONG channelType);
// The channel type named "CLUSSDR", "CLUSRCVR", "RCVR"/"RECEIVER" or "SVRCONN"; 0
// when unknown.
MQLONG ChannelTypeFromName(const std::string& name);

// A channel definition as the queue manager proposes it: blank-padded fields.
MQCD MakeDefinition(const Channel& channel);


// One exit instance: the MQCXP that the queue manager keeps for it.
class ExitInstance {
 public:
  explicit ExitInstance(const Module& module, MQLONG cxpVersion = MQCXP_CURRENT_VERSION);

  // MQXR_INIT with a definition that names qmgr (and channel, if given).
  MQLONG Init(const std::string& qmgr = "QM1", const std::string& channel = "");
  // The automatic-definition call for the channel; the reason follows its type
  // unless one is given. definition receives the definition as the exit left it.
  MQLONG Define(const Channel& channel, MQCD* definition = nullptr, MQLONG reason = 0);
  // Any call, as given.
  MQLONG Call(MQLONG exitId, MQLONG reason, MQCD* definition);
  MQLONG Term();

  MQCXP& parms() { return parms_; }

 private:
  const Module& module_;
  MQCXP parms_;
};

}  // namespace qmsim
