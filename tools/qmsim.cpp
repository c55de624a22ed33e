/*
 * Plays the queue manager's side of a channel auto-definition exit: it loads a module, builds
 * channel definitions and calls CE with them. Define turns a Channel into an MQCD, has ExitLists
 * attach the exit chains and goes through Call, as Init and Term do. Call hands the exit copies
 * cut to the length of each structure's version and copies them back, so what the exit leaves in
 * parms_ reaches the next call. Load must have succeeded before an ExitInstance calls the exit,
 * and the Module must outlive that instance.
 */
#include "tools/qmsim.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/fixed.hpp"
#include "exit/schema.hpp"

namespace qmsim {

namespace {

// The bytes a structure of a version has; a version this layer does not know gets
// the whole current structure.
std::size_t CxpLength(MQLONG version) {
  static constexpr std::size_t kLengths[] = {80, 92, MQCXP_LENGTH_3, MQCXP_LENGTH_4,
                                             MQCXP_LENGTH_5, MQCXP_LENGTH_6, MQCXP_LENGTH_7,
                                             MQCXP_LENGTH_8, MQCXP_LENGTH_9};
  // Version 2 reads kLengths[1], 92 bytes; version 0 or one above the current would index outside
  // the table.
  if (version < 1 || version > MQCXP_CURRENT_VERSION) return sizeof(MQCXP);
  return kLengths[version - 1];
}

std::size_t CdLength(MQLONG version) {
  static constexpr std::size_t kLengths[] = {
      MQCD_LENGTH_1, MQCD_LENGTH_2, MQCD_LENGTH_3, MQCD_LENGTH_4,  MQCD_LENGTH_5,  MQCD_LENGTH_6,
      MQCD_LENGTH_7, MQCD_LENGTH_8, MQCD_LENGTH_9, MQCD_LENGTH_10, MQCD_LENGTH_11, MQCD_LENGTH_12};
  if (version < 1 || version > MQCD_CURRENT_VERSION) return sizeof(MQCD);
  return kLengths[version - 1];
}

// A heap copy of exactly the first n bytes of a structure, as a queue manager
// passes it: the sanitizer build then sees any read beyond what the version has.
class ExactCopy {
 public:
  ExactCopy(void* whole, std::size_t n) : whole_(whole), n_(n), copy_(new unsigned char[n]) {
    std::memcpy(copy_.get(), whole, n);
  }
  // The exit's changes reach the caller's structure only here, so whole must still be valid. The
  // length is the one taken before the call, even if the exit changes Version, and bytes of the
  // original past it keep their values.
  ~ExactCopy() { std::memcpy(whole_, copy_.get(), n_); }
  template <typename T>
  T* as() {
    return reinterpret_cast<T*>(copy_.get());
  }

 private:
  void* whole_;
  std::size_t n_;
  std::unique_ptr<unsigned char[]> copy_;
};

}  // namespace

Module::~Module() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool Module::Load(const std::string& path, std::string* error) {
  // With RTLD_NOW an unresolved function fails here, with a message from dlerror, and not in the
  // middle of a later call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    if (error) *error = dlerror();
    return false;
  }
  ce_ = reinterpret_cast<MQ_CHANNEL_AUTO_DEF_EXIT*>(dlsym(handle_, "CE"));
  get_version_ = reinterpret_cast<char* (*)(char**, int)>(dlsym(handle_, "ZetGetVersion"));
  // handle_ stays set on this failure, so the destructor still closes the library, while loaded()
  // answers false because it looks at ce_.
  if (ce_ == nullptr) {
    if (error) *error = "module exports no CE";
    return false;
  }
  return true;
}

std::string Module::Version() const {
  if (get_version_ == nullptr) return "";
  char buffer[257] = {};
  char* p = buffer;
  // The module is told of 256 of the 257 zeroed bytes, so a version that fills them all still ends
  // in a null.
  get_version_(&p, 256);
  return buffer;
}

MQLONG AutoReasonFor(MQLONG channelType) {
  const AutoReasonRow* row = FindAutoReasonByChannelType(channelType);
  return row != nullptr ? row->reason : 0;
}

MQLONG ChannelTypeFromName(const std::string& name) {
  const AutoReasonRow* row = FindAutoReasonByTypeWord(name);
  return row != nullptr ? row->channelType : 0;
}

MQCD MakeDefinition(const Channel& channel, ExitLists* lists) {
  MQCD cd;
  // Numbers not set below stay 0 and the list addresses stay null unless Attach fills them.
  std::memset(&cd, 0, sizeof(cd));
  // Every character field blank, as a queue manager hands them out.
  SetField(cd.ChannelName, channel.name);
  cd.Version = channel.cd_version;
  cd.ChannelType = channel.type;
  cd.TransportType = 2;  // TCP
  SetField(cd.Desc, "");
  SetField(cd.QMgrName, channel.qmgr);
  SetField(cd.XmitQName, "");
  SetField(cd.ShortConnectionName, channel.conname);
  SetField(cd.MCAName, "");
  SetField(cd.ModeName, "");
  SetField(cd.TpName, "");
  char* base = reinterpret_cast<char*>(&cd);
  for (std::size_t i = 0; i < kExitPairCount; ++i) {
    const ExitPairRow& pair = kExitPairs[i];
    // Row i means the same exit pair in both tables, which the header's static_assert checks; the
    // schema row gives the field's byte offset and size within the MQCD.
    const ExitSetting& proposed = channel.*kChannelExits[i].fixed;
    SetFieldBytes(base + pair.exit.field.offset, pair.exit.field.size, proposed.exit);
    SetFieldBytes(base + pair.data.field.offset, pair.data.field.size, proposed.data);
  }
  SetField(cd.UserIdentifier, "");
  SetField(cd.Password, "");
  SetField(cd.MCAUserIdentifier, channel.mca_user);
  SetField(cd.ConnectionName, channel.conname);
  SetField(cd.RemoteUserIdentifier, channel.remote_user);
  SetField(cd.RemotePassword, "");
  SetField(cd.MsgRetryExit, "");
  SetField(cd.MsgRetryUserData, "");
  cd.StrucLength = static_cast<MQLONG>(CdLength(channel.cd_version));
  cd.ExitNameLength = channel.exit_name_length;
  cd.ExitDataLength = channel.exit_data_length;
  SetField(cd.SSLCipherSpec, "");
  SetField(cd.LocalAddress, "");
  SetField(cd.CertificateLabel, "");
  // Attach reads cd.Version, so this comes after it is set. The addresses lead to heap blocks that
  // lists owns, so they stay right when cd is returned by value.
  if (lists != nullptr) lists->Attach(channel, &cd);
  return cd;
}

std::string ExitLists::List::Entry(std::size_t i) const {
  // With width 128 and two entries the block has 256 bytes: i = 1 ends exactly at 256 and is
  // returned, i = 2 would need 384 and gives "". A list never built has width 0 and gives "" too.
  if ((i + 1) * width > bytes.size()) return "";
  return std::string(bytes.data() + i * width, width);
}

std::string ExitLists::Name(Chain chain, std::size_t i) const {
  return names_[static_cast<int>(chain)].Entry(i);
}

std::string ExitLists::Data(Chain chain, std::size_t i) const {
  return data_[static_cast<int>(chain)].Entry(i);
}

void ExitLists::Attach(const Channel& channel, MQCD* definition) {
  if (definition->Version < MQCD_VERSION_4) return;
  auto widthOf = [](MQLONG declared, std::size_t standard) {
    // A declared 65536 is used as it is; 0 or 65537 falls back to the standard width, while the
    // length field in the definition keeps the declared value.
    return declared > 0 && declared <= kMaxSimulatedWidth ? static_cast<std::size_t>(declared)
                                                          : standard;
  };
  auto build = [](List& list, std::size_t width, const std::vector<ExitSetting>& chain,
                  std::string ExitSetting::*text) -> MQPTR {
    list.width = width;
    // This replaces the block of an earlier Attach, so a definition built before with the same
    // ExitLists must no longer follow its addresses.
    list.bytes.assign(chain.size() * width, ' ');
    if (chain.empty()) return nullptr;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      // Entries lie end to end without separators: at width 128 the third starts at byte 256.
      SetFieldBytes(list.bytes.data() + i * width, width, chain[i].*text);
    }
    return list.bytes.data();
  };
  for (std::size_t i = 0; i < kExitPairCount; ++i) {
    const ExitPairRow& pair = kExitPairs[i];
    if (kChannelExits[i].chain == nullptr) continue;
    const std::vector<ExitSetting>& chain = channel.*kChannelExits[i].chain;
    definition->*pair.listCount.member = static_cast<MQLONG>(chain.size());
    definition->*pair.exit.list.member =
        build(names_[i], widthOf(channel.exit_name_length, pair.exit.field.size), chain,
              &ExitSetting::exit);
    definition->*pair.data.list.member =
        build(data_[i], widthOf(channel.exit_data_length, pair.data.field.size), chain,
              &ExitSetting::data);
  }
}

ExitInstance::ExitInstance(const Module& module, MQLONG cxpVersion, CallingPattern pattern)
    : module_(module), pattern_(pattern) {
  // Done once per instance: Call sets only the id, reason and response, so the exit user area
  // carries over from one call to the next.
  std::memset(&parms_, 0, sizeof(parms_));
  std::memcpy(parms_.StrucId, MQCXP_STRUC_ID, 4);
  parms_.Version = cxpVersion;
  parms_.ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT;
  SetField(parms_.ExitData, "");
  SetField(parms_.PartnerName, "");
  SetField(parms_.SSLCertUserid, "");
  std::memcpy(parms_.RemoteProduct, "MQMM", 4);
  std::memcpy(parms_.RemoteVersion, "09040000", 8);
}

MQLONG ExitInstance::Call(MQLONG exitId, MQLONG reason, MQCD* definition) {
  parms_.ExitId = exitId;
  parms_.ExitReason = reason;
  parms_.ExitResponse = 12345;  // a value CE never answers, to see that it did
  {
    // The inner block ends the copies' lives, and so writes them back, before ExitResponse is read
    // below; without it the caller would always get 12345.
    ExactCopy parms(&parms_, CxpLength(parms_.Version));
    if (definition != nullptr) {
      ExactCopy cd(definition, CdLength(definition->Version));
      module_.CallCE(parms.as<MQCXP>(), cd.as<MQCD>());
    } else {
      module_.CallCE(parms.as<MQCXP>(), nullptr);
    }
  }
  parms_.ExitId = MQXT_CHANNEL_AUTO_DEF_EXIT;
  return parms_.ExitResponse;
}

MQLONG ExitInstance::Init(const std::string& qmgr, const std::string& channel) {
  if (pattern_ == CallingPattern::kNoInit) return MQXCC_OK;
  Channel c;
  c.qmgr = qmgr;
  c.name = channel;
  MQCD cd = MakeDefinition(c);
  return Call(MQXT_CHANNEL_AUTO_DEF_EXIT, MQXR_INIT, &cd);
}

MQLONG ExitInstance::Define(const Channel& channel, MQCD* definition, MQLONG reason,
                            ExitLists* lists) {
  // The lists must outlive the call; without a caller's lists they live until the
  // end of this function and their addresses are not handed out.
  ExitLists local;
  MQCD cd = MakeDefinition(channel, lists != nullptr ? lists : &local);
  SetField(parms_.PartnerName, channel.partner);
  // A type without a row in the reason table leaves 0 here, and the exit is still called with that
  // reason.
  if (reason == 0) reason = AutoReasonFor(channel.type);
  MQLONG response = Call(MQXT_CHANNEL_AUTO_DEF_EXIT, reason, &cd);
  // The local lists die on return, so their addresses are cleared before the definition is copied
  // out. The ExitsDefined counts stay as the exit left them.
  if (lists == nullptr && cd.Version >= MQCD_VERSION_4) {
    for (const ExitPairRow& pair : kExitPairs) {
      if (!HasExitList(pair)) continue;
      cd.*pair.exit.list.member = nullptr;
      cd.*pair.data.list.member = nullptr;
    }
  }
  if (definition != nullptr) *definition = cd;
  return response;
}

MQLONG ExitInstance::Term() {
  if (pattern_ == CallingPattern::kNoInit) return MQXCC_OK;
  MQCD cd = MakeDefinition(Channel{});
  return Call(MQXT_CHANNEL_AUTO_DEF_EXIT, MQXR_TERM, &cd);
}

}  // namespace qmsim
