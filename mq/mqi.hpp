// Our own layer for the IBM MQ channel-exit interface: the basic types, the channel
// exit parameters MQCXP (versions 1 to 9), the channel definition MQCD (versions 1
// to 12) and the constants this suite uses. Layouts are those IBM MQ publishes for
// 64-bit Linux (LP64); every offset and every version length is checked below.
// A field exists only when the structure's Version is at least the version noted
// beside it: read nothing beyond what Version guarantees.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Fixes the binary contract between a channel exit and the IBM MQ queue manager: fixed-width type
// names, two structures passed by pointer, the signature of the auto-definition entry point, and
// the numeric codes that travel in their fields. The queue manager hands the exit an MQCXP that
// says why it was called and an MQCD that describes the channel; the exit answers by writing into
// the same memory. Nothing here runs, because the constants are compile-time values and the
// closing assertions stop the build when a field moves. A new field therefore touches several
// places together: the structure, its offset assertion, the version and length constants, and for
// MQCD also the row table in mqcd_fields.hpp.
typedef std::int32_t MQLONG;
typedef std::uint32_t MQULONG;
typedef std::int64_t MQINT64;
// A 32-bit integer, not a C++ bool, so it takes four bytes in a structure. It and MQHCONN are the
// same type as MQLONG, so overloads and type traits cannot tell the three apart.
typedef MQLONG MQBOOL;
typedef MQLONG MQHCONN;
typedef char MQCHAR;
typedef unsigned char MQBYTE;
typedef void* MQPTR;
typedef void* PMQVOID;

// Channel exit parameters. Offsets on LP64 and the version that added each field.
struct MQCXP {
  // Four characters with no terminating NUL. MQCXP_STRUC_ID is a string literal of five bytes, so
  // compare exactly four with memcmp; strcmp would run on into Version.
  MQCHAR StrucId[4];                        //     0  v1
  MQLONG Version;                           //     4  v1
  MQLONG ExitId;                            //     8  v1
  MQLONG ExitReason;                        //    12  v1
  // ExitResponse, ExitResponse2 and Feedback are where an exit leaves its answer, using the
  // MQXCC_*, MQXR2_* and MQFB_* values below.
  MQLONG ExitResponse;                      //    16  v1
  MQLONG ExitResponse2;                     //    20  v1
  MQLONG Feedback;                          //    24  v1
  MQLONG MaxSegmentLength;                  //    28  v1
  // Binary storage, hence MQBYTE: it may hold zero bytes, so copy it by its 16-byte length and not
  // as a string.
  MQBYTE ExitUserArea[16];                  //    32  v1
  MQCHAR ExitData[32];                      //    48  v1
  MQLONG MsgRetryCount;                     //    80  v2
  MQLONG MsgRetryInterval;                  //    84  v2
  MQLONG MsgRetryReason;                    //    88  v2
  MQLONG HeaderLength;                      //    92  v3
  MQCHAR PartnerName[48];                   //    96  v3
  MQLONG FAPLevel;                          //   144  v3
  MQLONG CapabilityFlags;                   //   148  v3
  MQLONG ExitNumber;                        //   152  v3
  // The only version 5 field. Version 4 added none, which is why the lengths for versions 3 and 4
  // are both 156 and this field starts exactly there.
  MQLONG ExitSpace;                         //   156  v5
  MQCHAR SSLCertUserid[12];                 //   160  v6
  // Gives the number of bytes behind the pointer that follows, so use the two together and expect
  // no terminating NUL. It ends at 172 + 4 = 176, a multiple of 8, so the pointer needs no padding
  // before it.
  MQLONG SSLRemCertIssNameLength;           //   172  v6
  MQPTR SSLRemCertIssNamePtr;               //   176  v6
  MQPTR SecurityParms;                      //   184  v6
  MQLONG CurHdrCompression;                 //   192  v6
  MQLONG CurMsgCompression;                 //   196  v6
  MQHCONN Hconn;                            //   200  v7
  MQBOOL SharingConversations;              //   204  v7
  // Ends at 212, but the pointer after it needs a multiple of 8, so the compiler leaves 212 to 215
  // unused and places pEntryPoints at 216.
  MQLONG MCAUserSource;                     //   208  v8
  // 4 bytes of padding at 212
  MQPTR pEntryPoints;                       //   216  v8
  MQCHAR RemoteProduct[4];                  //   224  v9
  MQCHAR RemoteVersion[8];                  //   228  v9
  // 4 bytes of tail padding at 236
};

// Channel definition. Offsets on LP64 and the version that added each field.
struct MQCD {
  // The definition opens with the channel name and carries no structure identifier, so there is no
  // eye-catcher to test as there is in MQCXP. Like the other MQCHAR arrays it is padded with
  // blanks and may fill its whole width, so bound every read by the array size.
  MQCHAR ChannelName[20];                   //     0  v1
  // Sits at offset 20 in every version, so it can be read first and then decides which later
  // fields may be touched.
  MQLONG Version;                           //    20  v1
  MQLONG ChannelType;                       //    24  v1
  MQLONG TransportType;                     //    28  v1
  MQCHAR Desc[64];                          //    32  v1
  MQCHAR QMgrName[48];                      //    96  v1
  MQCHAR XmitQName[48];                     //   144  v1
  // Room for 20 characters only. The 264-byte ConnectionName exists from version 2 on, so a
  // version 1 definition has nothing but this short form.
  MQCHAR ShortConnectionName[20];           //   192  v1
  MQCHAR MCAName[20];                       //   212  v1
  MQCHAR ModeName[8];                       //   232  v1
  MQCHAR TpName[64];                        //   240  v1
  MQLONG BatchSize;                         //   304  v1
  MQLONG DiscInterval;                      //   308  v1
  MQLONG ShortRetryCount;                   //   312  v1
  MQLONG ShortRetryInterval;                //   316  v1
  MQLONG LongRetryCount;                    //   320  v1
  MQLONG LongRetryInterval;                 //   324  v1
  MQCHAR SecurityExit[128];                 //   328  v1
  // Holds a single exit name in place. From version 4 on, lists of message, send and receive exits
  // are reached through the pointers further down.
  MQCHAR MsgExit[128];                      //   456  v1
  MQCHAR SendExit[128];                     //   584  v1
  MQCHAR ReceiveExit[128];                  //   712  v1
  MQLONG SeqNumberWrap;                     //   840  v1
  MQLONG MaxMsgLength;                      //   844  v1
  MQLONG PutAuthority;                      //   848  v1
  MQLONG DataConversion;                    //   852  v1
  MQCHAR SecurityUserData[32];              //   856  v1
  MQCHAR MsgUserData[32];                   //   888  v1
  MQCHAR SendUserData[32];                  //   920  v1
  MQCHAR ReceiveUserData[32];               //   952  v1
  // User identifiers stored in place are limited to 12 characters. Longer ones need the version 6
  // pointer and length pairs.
  MQCHAR UserIdentifier[12];                //   984  v2
  MQCHAR Password[12];                      //   996  v2
  MQCHAR MCAUserIdentifier[12];             //  1008  v2
  MQLONG MCAType;                           //  1020  v2
  MQCHAR ConnectionName[264];               //  1024  v2
  MQCHAR RemoteUserIdentifier[12];          //  1288  v2
  MQCHAR RemotePassword[12];                //  1300  v2
  MQCHAR MsgRetryExit[128];                 //  1312  v3
  MQCHAR MsgRetryUserData[32];              //  1440  v3
  MQLONG MsgRetryCount;                     //  1472  v3
  MQLONG MsgRetryInterval;                  //  1476  v3
  MQLONG HeartbeatInterval;                 //  1480  v4
  MQLONG BatchInterval;                     //  1484  v4
  MQLONG NonPersistentMsgSpeed;             //  1488  v4
  MQLONG StrucLength;                       //  1492  v4
  // The distance in bytes from one name to the next in the exit lists, as ExitDataLength is for
  // the user data lists. Step through a list with these values and not with the constants 128 and
  // 32, since the sender's entry size is what counts.
  MQLONG ExitNameLength;                    //  1496  v4
  MQLONG ExitDataLength;                    //  1500  v4
  // Number of entries in the list behind MsgExitPtr and in the matching one behind MsgUserDataPtr;
  // the next two counts do the same for the send and receive exits. Check the count before
  // following a pointer.
  MQLONG MsgExitsDefined;                   //  1504  v4
  MQLONG SendExitsDefined;                  //  1508  v4
  MQLONG ReceiveExitsDefined;               //  1512  v4
  // 4 bytes of padding at 1516
  MQPTR MsgExitPtr;                         //  1520  v4
  MQPTR MsgUserDataPtr;                     //  1528  v4
  MQPTR SendExitPtr;                        //  1536  v4
  MQPTR SendUserDataPtr;                    //  1544  v4
  MQPTR ReceiveExitPtr;                     //  1552  v4
  MQPTR ReceiveUserDataPtr;                 //  1560  v4
  MQPTR ClusterPtr;                         //  1568  v5
  MQLONG ClustersDefined;                   //  1576  v5
  MQLONG NetworkPriority;                   //  1580  v5
  // Length in bytes of the identifier behind LongMCAUserIdPtr. Both lengths come before both
  // pointers, so the two 4-byte values fill 1584 to 1591 and the pointers fall on 1592 and 1600
  // without padding.
  MQLONG LongMCAUserIdLength;               //  1584  v6
  MQLONG LongRemoteUserIdLength;            //  1588  v6
  MQPTR LongMCAUserIdPtr;                   //  1592  v6
  MQPTR LongRemoteUserIdPtr;                //  1600  v6
  MQBYTE MCASecurityId[40];                 //  1608  v6
  MQBYTE RemoteSecurityId[40];              //  1648  v6
  MQCHAR SSLCipherSpec[32];                 //  1688  v7
  MQPTR SSLPeerNamePtr;                     //  1720  v7
  MQLONG SSLPeerNameLength;                 //  1728  v7
  MQLONG SSLClientAuth;                     //  1732  v7
  MQLONG KeepAliveInterval;                 //  1736  v7
  MQCHAR LocalAddress[48];                  //  1740  v7
  MQLONG BatchHeartbeat;                    //  1788  v7
  // Two entries of 4 bytes take 1792 to 1799 and the sixteen of MsgCompList take 1800 to 1863.
  // Changing either array size would move every field after it.
  MQLONG HdrCompList[2];                    //  1792  v8
  MQLONG MsgCompList[16];                   //  1800  v8
  MQLONG CLWLChannelRank;                   //  1864  v8
  MQLONG CLWLChannelPriority;               //  1868  v8
  MQLONG CLWLChannelWeight;                 //  1872  v8
  MQLONG ChannelMonitoring;                 //  1876  v8
  MQLONG ChannelStatistics;                 //  1880  v8
  // Starts at 1884, inside the 1888 bytes of a version 8 definition, where the same four bytes are
  // only tail padding. Test Version for this field; a length test would accept padding as a value.
  MQLONG SharingConversations;              //  1884  v9
  MQLONG PropertyControl;                   //  1888  v9
  MQLONG MaxInstances;                      //  1892  v9
  MQLONG MaxInstancesPerClient;             //  1896  v9
  MQLONG ClientChannelWeight;               //  1900  v9
  MQLONG ConnectionAffinity;                //  1904  v9
  // The same overlap as at SharingConversations: version 9 data ends at 1908 and is padded to
  // 1912, so these bytes belong to a version 9 structure but mean something only from version 10.
  MQLONG BatchDataLimit;                    //  1908  v10
  MQLONG UseDLQ;                            //  1912  v10
  MQLONG DefReconnect;                      //  1916  v10
  MQCHAR CertificateLabel[64];              //  1920  v11
  // Ends at 1988, and the pointers' 8-byte alignment rounds the size up to 1992. Another 4-byte
  // field would fit in that padding and leave sizeof unchanged, so the size assertion alone would
  // not notice it.
  MQLONG SPLProtection;                     //  1984  v12
  // 4 bytes of tail padding at 1988
};

// A pointer to a writable structure. Writing const PMQCXP makes the pointer constant and not what
// it points to; for a read-only view use const MQCXP*.
typedef MQCXP* PMQCXP;
typedef MQCD* PMQCD;

// The exit entry point's type, as the queue manager calls it.
typedef void MQ_CHANNEL_AUTO_DEF_EXIT(PMQCXP pChannelExitParms, PMQCD pChannelDefinition);

}  // extern "C"

// ---- Field sizes ----------------------------------------------------------------
inline constexpr int MQ_CHANNEL_NAME_LENGTH = 20;
// The arrays in the structures spell their widths as literals, so these constants must be kept
// equal to them by hand: 48 here matches QMgrName[48].
inline constexpr int MQ_Q_MGR_NAME_LENGTH = 48;
// The width of ConnectionName, not of ShortConnectionName, which has only 20 bytes.
inline constexpr int MQ_CONN_NAME_LENGTH = 264;
inline constexpr int MQ_USER_ID_LENGTH = 12;
// The width of the exit names held inside MQCD. Names in the pointed-to lists are spaced by
// ExitNameLength.
inline constexpr int MQ_EXIT_NAME_LENGTH = 128;
inline constexpr int MQ_EXIT_DATA_LENGTH = 32;
inline constexpr int MQ_EXIT_USER_AREA_LENGTH = 16;
inline constexpr int MQ_PARTNER_NAME_LENGTH = 48;

// ---- Structure identifiers, versions and lengths ---------------------------------
inline constexpr char MQCXP_STRUC_ID[] = "CXP ";
inline constexpr MQLONG MQCXP_VERSION_1 = 1;
inline constexpr MQLONG MQCXP_VERSION_2 = 2;
inline constexpr MQLONG MQCXP_VERSION_3 = 3;
inline constexpr MQLONG MQCXP_VERSION_4 = 4;
inline constexpr MQLONG MQCXP_VERSION_5 = 5;
inline constexpr MQLONG MQCXP_VERSION_6 = 6;
inline constexpr MQLONG MQCXP_VERSION_7 = 7;
inline constexpr MQLONG MQCXP_VERSION_8 = 8;
inline constexpr MQLONG MQCXP_VERSION_9 = 9;
// Changes together with MQCXP_CURRENT_LENGTH. It is the newest layout declared here, while the
// structure an exit receives may carry a lower Version.
inline constexpr MQLONG MQCXP_CURRENT_VERSION = 9;
// Not a multiple of 8, which is correct: the first pointer arrives with version 6, so up to
// version 5 the structure needs only 4-byte alignment.
inline constexpr MQLONG MQCXP_LENGTH_3 = 156;
inline constexpr MQLONG MQCXP_LENGTH_4 = 156;
inline constexpr MQLONG MQCXP_LENGTH_5 = 160;
inline constexpr MQLONG MQCXP_LENGTH_6 = 200;
inline constexpr MQLONG MQCXP_LENGTH_7 = 208;
inline constexpr MQLONG MQCXP_LENGTH_8 = 224;
// The last field ends at 228 + 8 = 236, and the 8-byte alignment pads the structure to 240.
inline constexpr MQLONG MQCXP_LENGTH_9 = 240;
inline constexpr MQLONG MQCXP_CURRENT_LENGTH = 240;

inline constexpr MQLONG MQCD_VERSION_1 = 1;
inline constexpr MQLONG MQCD_VERSION_2 = 2;
inline constexpr MQLONG MQCD_VERSION_3 = 3;
inline constexpr MQLONG MQCD_VERSION_4 = 4;
inline constexpr MQLONG MQCD_VERSION_5 = 5;
inline constexpr MQLONG MQCD_VERSION_6 = 6;
inline constexpr MQLONG MQCD_VERSION_7 = 7;
inline constexpr MQLONG MQCD_VERSION_8 = 8;
inline constexpr MQLONG MQCD_VERSION_9 = 9;
inline constexpr MQLONG MQCD_VERSION_10 = 10;
inline constexpr MQLONG MQCD_VERSION_11 = 11;
inline constexpr MQLONG MQCD_VERSION_12 = 12;
inline constexpr MQLONG MQCD_CURRENT_VERSION = 12;
inline constexpr MQLONG MQCD_LENGTH_1 = 984;
inline constexpr MQLONG MQCD_LENGTH_2 = 1312;
inline constexpr MQLONG MQCD_LENGTH_3 = 1480;
inline constexpr MQLONG MQCD_LENGTH_4 = 1568;
inline constexpr MQLONG MQCD_LENGTH_5 = 1584;
// Use the length that belongs to Version when copying. A version 6 definition has 1688 bytes, so
// copying sizeof(MQCD), which is 1992, would read 304 bytes beyond its end.
inline constexpr MQLONG MQCD_LENGTH_6 = 1688;
inline constexpr MQLONG MQCD_LENGTH_7 = 1792;
// Includes four bytes of tail padding: the last version 8 field ends at 1884. Version 9 is padded
// in the same way, from 1908 to 1912.
inline constexpr MQLONG MQCD_LENGTH_8 = 1888;
inline constexpr MQLONG MQCD_LENGTH_9 = 1912;
inline constexpr MQLONG MQCD_LENGTH_10 = 1920;
inline constexpr MQLONG MQCD_LENGTH_11 = 1984;
inline constexpr MQLONG MQCD_LENGTH_12 = 1992;
inline constexpr MQLONG MQCD_CURRENT_LENGTH = 1992;

// ---- Exit identifiers (MQXT_*) ----------------------------------------------------
inline constexpr MQLONG MQXT_API_CROSSING_EXIT = 1;
inline constexpr MQLONG MQXT_API_EXIT = 2;
inline constexpr MQLONG MQXT_CHANNEL_SEC_EXIT = 11;
inline constexpr MQLONG MQXT_CHANNEL_MSG_EXIT = 12;
inline constexpr MQLONG MQXT_CHANNEL_SEND_EXIT = 13;
inline constexpr MQLONG MQXT_CHANNEL_RCV_EXIT = 14;
inline constexpr MQLONG MQXT_CHANNEL_MSG_RETRY_EXIT = 15;
// The ExitId that goes with the MQ_CHANNEL_AUTO_DEF_EXIT entry point. An exit can compare it
// before trusting that the other parameters have the meaning it expects.
inline constexpr MQLONG MQXT_CHANNEL_AUTO_DEF_EXIT = 16;
inline constexpr MQLONG MQXT_CLUSTER_WORKLOAD_EXIT = 20;
inline constexpr MQLONG MQXT_PUBSUB_ROUTING_EXIT = 21;
inline constexpr MQLONG MQXT_PUBLISH_EXIT = 22;
inline constexpr MQLONG MQXT_PRECONNECT_EXIT = 23;

// ---- Exit reasons (MQXR_*) --------------------------------------------------------
inline constexpr MQLONG MQXR_BEFORE = 1;
inline constexpr MQLONG MQXR_AFTER = 2;
inline constexpr MQLONG MQXR_CONNECTION = 3;
inline constexpr MQLONG MQXR_BEFORE_CONVERT = 4;
// Initialisation and termination are shared by several kinds of exit, so ExitReason has to be read
// together with ExitId.
inline constexpr MQLONG MQXR_INIT = 11;
inline constexpr MQLONG MQXR_TERM = 12;
inline constexpr MQLONG MQXR_MSG = 13;
inline constexpr MQLONG MQXR_XMIT = 14;
inline constexpr MQLONG MQXR_SEC_MSG = 15;
inline constexpr MQLONG MQXR_INIT_SEC = 16;
inline constexpr MQLONG MQXR_RETRY = 17;
// The automatic definition reasons are not consecutive: 18 and 19 here, then 27 and 28 below.
// Compare them one by one, because a test for 18 to 28 would also take in the workload and batch
// reasons 20 to 26.
inline constexpr MQLONG MQXR_AUTO_CLUSSDR = 18;
inline constexpr MQLONG MQXR_AUTO_RECEIVER = 19;
inline constexpr MQLONG MQXR_CLWL_OPEN = 20;
inline constexpr MQLONG MQXR_CLWL_PUT = 21;
inline constexpr MQLONG MQXR_CLWL_MOVE = 22;
inline constexpr MQLONG MQXR_CLWL_REPOS = 23;
inline constexpr MQLONG MQXR_CLWL_REPOS_MOVE = 24;
inline constexpr MQLONG MQXR_END_BATCH = 25;
inline constexpr MQLONG MQXR_ACK_RECEIVED = 26;
inline constexpr MQLONG MQXR_AUTO_SVRCONN = 27;
inline constexpr MQLONG MQXR_AUTO_CLUSRCVR = 28;
inline constexpr MQLONG MQXR_SEC_PARMS = 29;
inline constexpr MQLONG MQXR_PUBLICATION = 30;
inline constexpr MQLONG MQXR_PRECONNECT = 31;

// ---- Feedback codes (MQFB_*): the range left to applications ----------------------
inline constexpr MQLONG MQFB_NONE = 0;
// Both ends belong to the range, so 65536 and 999999999 are themselves usable codes.
inline constexpr MQLONG MQFB_APPL_FIRST = 65536;
inline constexpr MQLONG MQFB_APPL_LAST = 999999999;

// ---- Exit responses (MQXCC_*) and secondary responses (MQXR2_*) ---------------------
inline constexpr MQLONG MQXCC_OK = 0;
// Apart from MQXCC_OK, which is zero, the responses are negative. From an automatic definition
// exit this one means that the channel is not to be defined.
inline constexpr MQLONG MQXCC_SUPPRESS_FUNCTION = -1;
inline constexpr MQLONG MQXCC_SKIP_FUNCTION = -2;
inline constexpr MQLONG MQXCC_SEND_AND_REQUEST_SEC_MSG = -3;
inline constexpr MQLONG MQXCC_SEND_SEC_MSG = -4;
inline constexpr MQLONG MQXCC_SUPPRESS_EXIT = -5;
inline constexpr MQLONG MQXCC_CLOSE_CHANNEL = -6;
inline constexpr MQLONG MQXCC_REQUEST_ACK = -7;
inline constexpr MQLONG MQXCC_FAILED = -8;

// Several independent choices are packed into one number, and each choice has its own default of
// 0. Add one value from each group: MQXR2_USE_EXIT_BUFFER with MQXR2_CONTINUE_CHAIN gives 4 + 8 =
// 12.
inline constexpr MQLONG MQXR2_PUT_WITH_DEF_ACTION = 0;
inline constexpr MQLONG MQXR2_PUT_WITH_DEF_USERID = 1;
inline constexpr MQLONG MQXR2_PUT_WITH_MSG_USERID = 2;
// Zero cannot be tested with a bit mask. The agent buffer is chosen when the bit of
// MQXR2_USE_EXIT_BUFFER is clear, and the other zero defaults work the same way.
inline constexpr MQLONG MQXR2_USE_AGENT_BUFFER = 0;
inline constexpr MQLONG MQXR2_USE_EXIT_BUFFER = 4;
inline constexpr MQLONG MQXR2_DEFAULT_CONTINUATION = 0;
// This and MQXR2_SUPPRESS_CHAIN are alternatives for one choice, so set at most one of them.
inline constexpr MQLONG MQXR2_CONTINUE_CHAIN = 8;
inline constexpr MQLONG MQXR2_SUPPRESS_CHAIN = 16;
inline constexpr MQLONG MQXR2_STATIC_CACHE = 0;
inline constexpr MQLONG MQXR2_DYNAMIC_CACHE = 32;

// ---- Channel types (MQCHT_*) --------------------------------------------------------
inline constexpr MQLONG MQCHT_SENDER = 1;
inline constexpr MQLONG MQCHT_SERVER = 2;
inline constexpr MQLONG MQCHT_RECEIVER = 3;
inline constexpr MQLONG MQCHT_REQUESTER = 4;
// A selector for every type and not the type of a real channel, though it lies in the middle of
// the numbers. A loop or range check from 1 to 11 has to allow for it.
inline constexpr MQLONG MQCHT_ALL = 5;
inline constexpr MQLONG MQCHT_CLNTCONN = 6;
inline constexpr MQLONG MQCHT_SVRCONN = 7;
inline constexpr MQLONG MQCHT_CLUSRCVR = 8;
inline constexpr MQLONG MQCHT_CLUSSDR = 9;
inline constexpr MQLONG MQCHT_MQTT = 10;
inline constexpr MQLONG MQCHT_AMQP = 11;

// ---- API-exit environments, caller types ---------------------------------------------
inline constexpr MQLONG MQXE_OTHER = 0;
inline constexpr MQLONG MQXE_MCA = 1;
inline constexpr MQLONG MQXE_MCA_SVRCONN = 2;
inline constexpr MQLONG MQXE_COMMAND_SERVER = 3;
inline constexpr MQLONG MQXE_MQSC = 4;
inline constexpr MQLONG MQXE_MCA_CLNTCONN = 5;
// A separate family from MQXE_*: the value 1 is also MQXE_MCA, so the number alone does not say
// which one is meant.
inline constexpr MQLONG MQXACT_EXTERNAL = 1;
inline constexpr MQLONG MQXACT_INTERNAL = 2;

inline constexpr MQLONG MQCF_NONE = 0;
// A bit in CapabilityFlags. Test it with a mask, so that other bits set beside it do not change
// the result.
inline constexpr MQLONG MQCF_DIST_LISTS = 1;

// ---- Layout checks: every field offset, every version length --------------------------
static_assert(sizeof(MQLONG) == 4 && sizeof(MQHCONN) == 4 && sizeof(MQBOOL) == 4);
// The layout depends on 8-byte pointers. With 4-byte ones the fields after the first pointer would
// shift, and this message names the cause ahead of the offset failures.
static_assert(sizeof(MQPTR) == 8 && alignof(MQPTR) == 8, "LP64 layout expected");
// Each offset also checks the width of what lies before it: if ExitData grew from 32 to 36 bytes,
// MsgRetryCount would move from 80 to 84 and the build would stop.
static_assert(offsetof(MQCXP, StrucId) == 0);
static_assert(offsetof(MQCXP, Version) == 4);
static_assert(offsetof(MQCXP, ExitId) == 8);
static_assert(offsetof(MQCXP, ExitReason) == 12);
static_assert(offsetof(MQCXP, ExitResponse) == 16);
static_assert(offsetof(MQCXP, ExitResponse2) == 20);
static_assert(offsetof(MQCXP, Feedback) == 24);
static_assert(offsetof(MQCXP, MaxSegmentLength) == 28);
static_assert(offsetof(MQCXP, ExitUserArea) == 32);
static_assert(offsetof(MQCXP, ExitData) == 48);
static_assert(offsetof(MQCXP, MsgRetryCount) == 80);
static_assert(offsetof(MQCXP, MsgRetryInterval) == 84);
static_assert(offsetof(MQCXP, MsgRetryReason) == 88);
static_assert(offsetof(MQCXP, HeaderLength) == 92);
static_assert(offsetof(MQCXP, PartnerName) == 96);
static_assert(offsetof(MQCXP, FAPLevel) == 144);
static_assert(offsetof(MQCXP, CapabilityFlags) == 148);
static_assert(offsetof(MQCXP, ExitNumber) == 152);
static_assert(offsetof(MQCXP, ExitSpace) == 156);
static_assert(offsetof(MQCXP, SSLCertUserid) == 160);
static_assert(offsetof(MQCXP, SSLRemCertIssNameLength) == 172);
static_assert(offsetof(MQCXP, SSLRemCertIssNamePtr) == 176);
static_assert(offsetof(MQCXP, SecurityParms) == 184);
static_assert(offsetof(MQCXP, CurHdrCompression) == 192);
static_assert(offsetof(MQCXP, CurMsgCompression) == 196);
static_assert(offsetof(MQCXP, Hconn) == 200);
static_assert(offsetof(MQCXP, SharingConversations) == 204);
static_assert(offsetof(MQCXP, MCAUserSource) == 208);
static_assert(offsetof(MQCXP, pEntryPoints) == 216);
static_assert(offsetof(MQCXP, RemoteProduct) == 224);
static_assert(offsetof(MQCXP, RemoteVersion) == 228);
// Covers the end of the structure, which no offset reaches, including the tail padding.
static_assert(sizeof(MQCXP) == MQCXP_LENGTH_9);
static_assert(alignof(MQCXP) == 8);
static_assert(offsetof(MQCD, ChannelName) == 0);
static_assert(offsetof(MQCD, Version) == 20);
static_assert(offsetof(MQCD, ChannelType) == 24);
static_assert(offsetof(MQCD, TransportType) == 28);
static_assert(offsetof(MQCD, Desc) == 32);
static_assert(offsetof(MQCD, QMgrName) == 96);
static_assert(offsetof(MQCD, XmitQName) == 144);
static_assert(offsetof(MQCD, ShortConnectionName) == 192);
static_assert(offsetof(MQCD, MCAName) == 212);
static_assert(offsetof(MQCD, ModeName) == 232);
static_assert(offsetof(MQCD, TpName) == 240);
static_assert(offsetof(MQCD, BatchSize) == 304);
static_assert(offsetof(MQCD, DiscInterval) == 308);
static_assert(offsetof(MQCD, ShortRetryCount) == 312);
static_assert(offsetof(MQCD, ShortRetryInterval) == 316);
static_assert(offsetof(MQCD, LongRetryCount) == 320);
static_assert(offsetof(MQCD, LongRetryInterval) == 324);
static_assert(offsetof(MQCD, SecurityExit) == 328);
static_assert(offsetof(MQCD, MsgExit) == 456);
static_assert(offsetof(MQCD, SendExit) == 584);
static_assert(offsetof(MQCD, ReceiveExit) == 712);
static_assert(offsetof(MQCD, SeqNumberWrap) == 840);
static_assert(offsetof(MQCD, MaxMsgLength) == 844);
static_assert(offsetof(MQCD, PutAuthority) == 848);
static_assert(offsetof(MQCD, DataConversion) == 852);
static_assert(offsetof(MQCD, SecurityUserData) == 856);
static_assert(offsetof(MQCD, MsgUserData) == 888);
static_assert(offsetof(MQCD, SendUserData) == 920);
static_assert(offsetof(MQCD, ReceiveUserData) == 952);
static_assert(offsetof(MQCD, UserIdentifier) == 984);
static_assert(offsetof(MQCD, Password) == 996);
static_assert(offsetof(MQCD, MCAUserIdentifier) == 1008);
static_assert(offsetof(MQCD, MCAType) == 1020);
static_assert(offsetof(MQCD, ConnectionName) == 1024);
static_assert(offsetof(MQCD, RemoteUserIdentifier) == 1288);
static_assert(offsetof(MQCD, RemotePassword) == 1300);
static_assert(offsetof(MQCD, MsgRetryExit) == 1312);
static_assert(offsetof(MQCD, MsgRetryUserData) == 1440);
static_assert(offsetof(MQCD, MsgRetryCount) == 1472);
static_assert(offsetof(MQCD, MsgRetryInterval) == 1476);
static_assert(offsetof(MQCD, HeartbeatInterval) == 1480);
static_assert(offsetof(MQCD, BatchInterval) == 1484);
static_assert(offsetof(MQCD, NonPersistentMsgSpeed) == 1488);
static_assert(offsetof(MQCD, StrucLength) == 1492);
static_assert(offsetof(MQCD, ExitNameLength) == 1496);
static_assert(offsetof(MQCD, ExitDataLength) == 1500);
static_assert(offsetof(MQCD, MsgExitsDefined) == 1504);
static_assert(offsetof(MQCD, SendExitsDefined) == 1508);
static_assert(offsetof(MQCD, ReceiveExitsDefined) == 1512);
// Shows the padding at work: ReceiveExitsDefined ends at 1516 and the pointer moves up to the next
// multiple of 8, 1520.
static_assert(offsetof(MQCD, MsgExitPtr) == 1520);
static_assert(offsetof(MQCD, MsgUserDataPtr) == 1528);
static_assert(offsetof(MQCD, SendExitPtr) == 1536);
static_assert(offsetof(MQCD, SendUserDataPtr) == 1544);
static_assert(offsetof(MQCD, ReceiveExitPtr) == 1552);
static_assert(offsetof(MQCD, ReceiveUserDataPtr) == 1560);
static_assert(offsetof(MQCD, ClusterPtr) == 1568);
static_assert(offsetof(MQCD, ClustersDefined) == 1576);
static_assert(offsetof(MQCD, NetworkPriority) == 1580);
static_assert(offsetof(MQCD, LongMCAUserIdLength) == 1584);
static_assert(offsetof(MQCD, LongRemoteUserIdLength) == 1588);
static_assert(offsetof(MQCD, LongMCAUserIdPtr) == 1592);
static_assert(offsetof(MQCD, LongRemoteUserIdPtr) == 1600);
static_assert(offsetof(MQCD, MCASecurityId) == 1608);
static_assert(offsetof(MQCD, RemoteSecurityId) == 1648);
static_assert(offsetof(MQCD, SSLCipherSpec) == 1688);
static_assert(offsetof(MQCD, SSLPeerNamePtr) == 1720);
static_assert(offsetof(MQCD, SSLPeerNameLength) == 1728);
static_assert(offsetof(MQCD, SSLClientAuth) == 1732);
static_assert(offsetof(MQCD, KeepAliveInterval) == 1736);
static_assert(offsetof(MQCD, LocalAddress) == 1740);
static_assert(offsetof(MQCD, BatchHeartbeat) == 1788);
static_assert(offsetof(MQCD, HdrCompList) == 1792);
static_assert(offsetof(MQCD, MsgCompList) == 1800);
static_assert(offsetof(MQCD, CLWLChannelRank) == 1864);
static_assert(offsetof(MQCD, CLWLChannelPriority) == 1868);
static_assert(offsetof(MQCD, CLWLChannelWeight) == 1872);
static_assert(offsetof(MQCD, ChannelMonitoring) == 1876);
static_assert(offsetof(MQCD, ChannelStatistics) == 1880);
static_assert(offsetof(MQCD, SharingConversations) == 1884);
static_assert(offsetof(MQCD, PropertyControl) == 1888);
static_assert(offsetof(MQCD, MaxInstances) == 1892);
static_assert(offsetof(MQCD, MaxInstancesPerClient) == 1896);
static_assert(offsetof(MQCD, ClientChannelWeight) == 1900);
static_assert(offsetof(MQCD, ConnectionAffinity) == 1904);
static_assert(offsetof(MQCD, BatchDataLimit) == 1908);
static_assert(offsetof(MQCD, UseDLQ) == 1912);
static_assert(offsetof(MQCD, DefReconnect) == 1916);
static_assert(offsetof(MQCD, CertificateLabel) == 1920);
static_assert(offsetof(MQCD, SPLProtection) == 1984);
static_assert(sizeof(MQCD) == MQCD_LENGTH_12);
// The pointers give the structure this alignment, and it is the reason for the tail padding
// counted in some of the lengths.
static_assert(alignof(MQCD) == 8);

// Where each version ends: the offset of the first field it does not have, or the
// padded size for the last version.
static_assert(offsetof(MQCXP, MsgRetryCount) == 80);    // v1
// Versions 1 and 2 of MQCXP have no length constant, so their ends are compared with plain
// numbers.
static_assert(offsetof(MQCXP, HeaderLength) == 92);     // v2
static_assert(offsetof(MQCXP, ExitSpace) == MQCXP_LENGTH_3 && MQCXP_LENGTH_4 == MQCXP_LENGTH_3);
static_assert(offsetof(MQCXP, SSLCertUserid) == MQCXP_LENGTH_5);
static_assert(offsetof(MQCXP, Hconn) == MQCXP_LENGTH_6);
static_assert(offsetof(MQCXP, MCAUserSource) == MQCXP_LENGTH_7);
static_assert(offsetof(MQCXP, RemoteProduct) == MQCXP_LENGTH_8);
static_assert(offsetof(MQCD, UserIdentifier) == MQCD_LENGTH_1);
static_assert(offsetof(MQCD, MsgRetryExit) == MQCD_LENGTH_2);
static_assert(offsetof(MQCD, HeartbeatInterval) == MQCD_LENGTH_3);
static_assert(offsetof(MQCD, ClusterPtr) == MQCD_LENGTH_4);
static_assert(offsetof(MQCD, LongMCAUserIdLength) == MQCD_LENGTH_5);
static_assert(offsetof(MQCD, SSLCipherSpec) == MQCD_LENGTH_6);
static_assert(offsetof(MQCD, HdrCompList) == MQCD_LENGTH_7);
// The first 4 is the size of ChannelStatistics and the second the padding: 1880 + 4 + 4 = 1888.
// The next field's offset, 1884, cannot be used here because that field sits in the padding.
static_assert(offsetof(MQCD, ChannelStatistics) + 4 + 4 == MQCD_LENGTH_8);  // tail padding
// 1904 + 4 + 4 = 1912, for the same reason: BatchDataLimit already starts at 1908.
static_assert(offsetof(MQCD, ConnectionAffinity) + 4 + 4 == MQCD_LENGTH_9);
// Version 10 ends at 1916 + 4 = 1920, already a multiple of 8, so the next field's offset and the
// length agree again.
static_assert(offsetof(MQCD, CertificateLabel) == MQCD_LENGTH_10);
static_assert(offsetof(MQCD, SPLProtection) == MQCD_LENGTH_11);
