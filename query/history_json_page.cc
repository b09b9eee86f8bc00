#include "query/history_json_page.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

#include "text/encoding.h"
#include "text/numbers.h"
#include "text/utf8_literal.h"

namespace dalvex {

namespace {

using Json = nlohmann::json;

constexpr double kLargestCount = 9007199254740992.0;  // 2^53

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsCallbackChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '.';
}

// The JSON text inside "name(...)" or "name(...);", or the body itself when
// it is no JSONP. A callback name other than letters, digits, "_", "$" and
// "." is not taken for one, and the body then fails as JSON.
std::string_view UnwrapJsonp(std::string_view body) {
  body = Trimmed(body);
  if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") body = Trimmed(body.substr(3));
  if (body.empty() || body.front() == '{' || body.front() == '[') return body;
  std::size_t name = 0;
  while (name < body.size() && IsCallbackChar(body[name])) ++name;
  std::size_t open = name;
  while (open < body.size() && IsSpace(body[open])) ++open;
  if (name == 0 || open >= body.size() || body[open] != '(') return body;
  std::string_view rest = Trimmed(body.substr(open + 1));
  if (!rest.empty() && rest.back() == ';') rest = Trimmed(rest.substr(0, rest.size() - 1));
  if (rest.empty() || rest.back() != ')') return body;
  return rest.substr(0, rest.size() - 1);
}

// The day's change from JZZZL: a text holding a number ("-3.81", "+0.5"),
// or a number. NaN for anything else, "" included.
double ChangeOf(const Json& value) {
  if (value.is_number()) {
    const double number = value.get<double>();
    return std::isfinite(number) ? number : std::numeric_limits<double>::quiet_NaN();
  }
  if (!value.is_string()) return std::numeric_limits<double>::quiet_NaN();
  return DecimalInText(value.get_ref<const std::string&>());
}

// A JSON string (UTF-8) as Text in code page 936. Text holds no NUL byte, so
// a string sent with one is cut there.
Text TextOf(const Json& value) {
  if (!value.is_string()) return Text();
  const Text utf8(value.get_ref<const std::string&>().c_str());
  // Dates are ASCII, which both encodings share: no conversion per row.
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) return Utf8ToAnsi(utf8);
  }
  return utf8;
}

// True when the nesting of arrays and objects outside strings goes deeper
// than `limit`: such a body is refused before it is parsed, so no hostile
// nesting can make the parser or the value's destruction run out of stack.
bool NestsDeeperThan(std::string_view json, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::int64_t CountOf(const Json& value) {
  if (!value.is_number()) return 0;
  const double count = value.get<double>();
  if (!(count > 0)) return 0;
  if (value.is_number_unsigned()) {
    const auto exact = value.get<std::uint64_t>();
    return exact > static_cast<std::uint64_t>(kLargestCount)
               ? static_cast<std::int64_t>(kLargestCount)
               : static_cast<std::int64_t>(exact);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return count >= kLargestCount ? static_cast<std::int64_t>(kLargestCount)
                                : static_cast<std::int64_t>(count);
}

HistoryJsonPage Failed(const char* utf8Reason) {
  HistoryJsonPage page;
  page.error = Utf8Literal(utf8Reason);
  return page;
}

const Json* Member(const Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

HistoryJsonPage ParseHistoryJsonPage(const Bytes& body) {
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  const std::string_view json = UnwrapJsonp(text);
  // A history page nests four deep; anything far deeper is no history page.
  if (NestsDeeperThan(json, 64)) return Failed("应答嵌套过深，不是历史净值");
  // allow_exceptions = false: a malformed body gives a discarded value.
  const Json root = Json::parse(json.begin(), json.end(), nullptr, false);
  if (root.is_discarded()) return Failed("应答不是有效的 JSON");
  if (!root.is_object()) return Failed("应答不是 JSON 对象");

  if (const Json* errCode = Member(root, "ErrCode"); errCode != nullptr && !errCode->is_null()) {
    const bool isZero = errCode->is_number()   ? errCode->get<double>() == 0
                        : errCode->is_string() ? errCode->get_ref<const std::string&>() == "0"
                                               : false;
    if (!isZero) {
      HistoryJsonPage page = Failed("服务拒绝了请求（ErrCode ");
      page.error += errCode->dump(-1, ' ', true).c_str();
      if (const Json* message = Member(root, "ErrMsg");
          message != nullptr && message->is_string() && !message->get_ref<const std::string&>().empty()) {
        page.error += ": ";
        page.error += TextOf(*message);
      }
      page.error += Utf8Literal("）");
      page.throttled = true;
      return page;
    }
  }

  HistoryJsonPage page;
  page.ok = true;
  if (const Json* total = Member(root, "TotalCount"); total != nullptr) {
    page.totalCount = CountOf(*total);
  }
  const Json* data = Member(root, "Data");
  if (data == nullptr || !data->is_object()) {
    // The service's answer to a client it throttles: no data this time, which
    // is not the same as a history without rows.
    HistoryJsonPage refused = Failed("服务未给出数据（Data 为空），可能被限流");
    refused.throttled = true;
    return refused;
  }
  if (const Json* type = Member(*data, "FundType"); type != nullptr && type->is_string()) {
    page.moneyFund = type->get_ref<const std::string&>() == "005";
  }
  const Json* list = Member(*data, "LSJZList");
  if (list == nullptr || list->is_null()) return page;
  if (!list->is_array()) return Failed("应答的 LSJZList 不是数组");

  page.days.reserve(list->size());
  page.dateTexts.reserve(list->size());
  for (const Json& row : *list) {
    if (!row.is_object()) continue;  // not a row at all
    Text dateText;
    if (const Json* date = Member(row, "FSRQ")) dateText = TextOf(*date);
    HistoryDay day = DayDatedBy(dateText);
    page.dateTexts.push_back(std::move(dateText));
    if (const Json* change = Member(row, "JZZZL")) day.changePercent = ChangeOf(*change);
    day.rise = day.changePercent > 0;
    day.fall = day.changePercent < 0;
    page.days.push_back(day);
  }
  return page;
}

}  // namespace dalvex
