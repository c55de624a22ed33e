// mq/zetmq: IBM MQ constant values turned into their names for log lines, and two
// small MQ helpers. A lookup returns a constant name, or the value written as a
// number into the caller's buffer (at least 12 bytes), so it never fails.
#pragma once

#include "common/zetcmn/text.hpp"
#include "mq/mqi.hpp"

struct LogIniFileParms;

inline constexpr int MQ_NAME_BUFFER_MIN = 12;

extern const IntStringPair EXIT_REASONS[];
extern const int EXIT_REASONS_SIZE;
extern const IntStringPair EXIT_IDENTIFIERS[];
extern const int EXIT_IDENTIFIERS_SIZE;
extern const IntStringPair API_FUNCTION_ID[];
extern const int API_FUNCTION_ID_SIZE;
extern const IntStringPair OBJECT_TYPES[];
extern const int OBJECT_TYPES_SIZE;
extern const IntStringPair TSH_OPERATIONS[];
extern const int TSH_OPERATIONS_SIZE;

const char* GetChannelType(MQLONG value, char* buffer);
const char* GetExitReason(MQLONG value, char* buffer);
const char* GetExitId(MQLONG value, char* buffer);
const char* GetExitResponse(MQLONG value, char* buffer);
const char* GetExitResponse2(MQLONG value, char* buffer);
const char* GetAPICallerType(MQLONG value, char* buffer);
const char* GetEnvironment(MQLONG value, char* buffer);
const char* GetFunctionId(MQLONG value, char* buffer);
const char* GetObjType(MQLONG value, char* buffer);
const char* GetTSHOperation(MQLONG value, char* buffer);  // "0x%X" fallback

// 1 if the text starts with a character of MQ object names, else 0.
int IsQueueName(const char* text);
// dest (512 characters) receives the exit data up to and including its last '/';
// untouched when there is none. Always 0.
int ExtractPathFromExitData(char* dest, const char* exitData, const LogIniFileParms* parms);
