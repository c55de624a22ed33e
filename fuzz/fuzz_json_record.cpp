// The JSON log format and the report's reader: random bytes as a message and as the
// values of a record's members (an object among them), written into the logger's
// line buffer. The line must be one object within the buffer that the strict reader
// reads, each value given back whole or as a prefix ending in "..." (then the record
// says it was truncated), and the message last.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/zetcmn/json.hpp"
#include "common/zetio.hpp"
#include "common/zetio_internal.hpp"
#include "tools/json_value.hpp"

namespace {

using json::ReadBack;

// A value given back whole, or (in a record that says it was truncated) as a prefix
// of itself ending in "...".
bool WholeOrCut(const std::string& read, std::string_view raw, bool cut) {
  const std::string expected = ReadBack(raw);
  if (read == expected) return true;
  if (!cut || read.size() < 3 || read.compare(read.size() - 3, 3, "...") != 0) return false;
  return expected.compare(0, read.size() - 3, read, 0, read.size() - 3) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  // Up to five pieces separated by 0xFE 0xFE: the message, then member values.
  std::string_view pieces[5];
  std::size_t count = 0, from = 0;
  while (count < 5) {
    const std::size_t at = all.find("\xFE\xFE", from);
    pieces[count++] = all.substr(from, at == std::string_view::npos ? all.size() - from : at - from);
    if (at == std::string_view::npos) break;
    from = at + 2;
  }
  LogIniFileParms parms{};
  SetDefaultLogIniFileParms(&parms, LOG_LEVEL_DEBUG, 16);
  parms.LogFormat = LOG_FORMAT_JSON;
  const LogMember members[] = {
      {"a", LOG_MEMBER_TEXT, count > 1 ? pieces[1] : std::string_view(), 0},
      {"o", LOG_MEMBER_OBJECT, {}, 0},
      {"b", LOG_MEMBER_TEXT, count > 2 ? pieces[2] : std::string_view(), 0},
      {"c", LOG_MEMBER_TEXT, count > 3 ? pieces[3] : std::string_view(), 0},
      {nullptr, LOG_MEMBER_END, {}, 0},
      {"n", LOG_MEMBER_NUMBER, {}, static_cast<long long>(size) - 4096},
      {"d", LOG_MEMBER_TEXT, count > 4 ? pieces[4] : std::string_view(), 0},
  };
  static char line[LOG_LINE_SIZE];
  const std::size_t len = FormatJsonRecord(line, sizeof line, "fuzz/unit", 1, LABEL_INFO, &parms,
                                           TakeLogStamp(), pieces[0], false, members,
                                           sizeof members / sizeof members[0]);
  if (len >= sizeof line || line[len - 1] != '\n') std::abort();
  json::Value record;
  if (!json::Parse(std::string_view(line, len - 1), &record, nullptr) ||
      record.kind != json::Value::kObject || record.members.empty() ||
      record.members.back().first != "message") {
    std::abort();
  }
  const bool cut = record.Find("truncated") != nullptr;
  for (std::size_t i = 0; i < len - 1; ++i) {
    if (line[i] == '\n' || line[i] == '\r') std::abort();  // one line, whatever the bytes
  }
  if (!WholeOrCut(record.Text("message"), pieces[0], cut)) std::abort();
  if (record.Find("a") != nullptr && !WholeOrCut(record.Text("a"), members[0].text, cut)) {
    std::abort();
  }
  return 0;
}
