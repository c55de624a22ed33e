// System information: host name, effective user, day of the month, directories from
// the environment, the environment dump, code decoding and short sleeps. Each fills
// a caller-owned buffer of the size given.
#pragma once

struct LogIniFileParms;

inline constexpr int HOST_NAME_SIZE = 189;
inline constexpr int USER_ID_SIZE = 33;
inline constexpr int DAY_SIZE = 3;
inline constexpr int ENV_PATH_SIZE = 514;

void GetHostName(char* out, const LogIniFileParms* parms);      // out: 189 bytes
// The effective user's name, upper-cased and cut to 32 characters; "MQM" when the
// system knows no name for the user.
void GetSystemUserID(char* out, const LogIniFileParms* parms);  // out: 33 bytes
void GetCurrentDay(char* out, const LogIniFileParms* parms);    // out: 3 bytes
void GetPathEnvVariable(char* out, const char* defaultDir, const char* name,
                        const LogIniFileParms* parms);          // out: 514 bytes
void GetHomeEnvVariable(char* out, const char* defaultDir, const char* name,
                        const char* suffix, const LogIniFileParms* parms);  // out: 514
// At level D: a header line, then one line per environment entry, in the
// environment's order. The value of a variable whose name looks like a secret is
// written as "********"; in any other value, the part after "password=", "passwd=",
// "pwd=", "client_secret=", "token=" or "Bearer " (in any case) up to the next ';',
// '&', ',', blank, tab or quote, and the password of a URL with a user and a password
// ("scheme://user:password@host"), are written as "********" (such an entry is cut
// with "..." past 2047 characters); an entry without '=' is written as it is.
void DumpEnvironmentVariables(const LogIniFileParms* parms);
// True when the first length characters of name look like the name of a secret:
// they contain PASS, PIN, PWD, SECRET, TOKEN, CRED, APIKEY, API_KEY, AUTH or
// PRIVATE_KEY, or end in _PW or _KEY, ASCII letters in any case; PWD and OLDPWD themselves are the
// shell's directories and no secret. False for null or length <= 0.
bool IsSecretVariableName(const char* name, int length);

const char* GetPlatformName(char code, char* buffer);    // buffer: 2 bytes
const char* GetApplicationType(char code, char* buffer); // buffer: 2 bytes
int MilliSecondSleep(unsigned int milliseconds);
int nodoff(int milliseconds);
