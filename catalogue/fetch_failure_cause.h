#pragma once

#include <string>
#include <string_view>

#include "platform/http_client.h"

namespace ovelin::catalogue {

// The cause line of a failed catalogue load when the answer was no catalogue at all (an HTML
// page, a binary file, a document without a valid "state").
inline constexpr std::string_view kNotACatalogueCause = "原因: 服务器的回答不是软件列表";
// The cause line when no source is set at all, or the local file cannot be read.
inline constexpr std::string_view kNoSourceCause = "原因: 没有可读取的软件列表地址或文件";

// The cause lines when the proxy the settings name refuses the connection, or asks for
// credentials that were not given or not accepted.
inline constexpr std::string_view kProxyRefusedCause = "原因: 代理服务器拒绝连接,请检查代理设置";
inline constexpr std::string_view kProxyAuthenticationCause =
    "原因: 代理服务器要求身份验证(HTTP 407),请检查代理的用户名和密码";

// One line of plain Chinese, "原因: ...", naming why a fetch failed, worded as a failed
// download names its cause: the HTTP status of an error answer, a host not found, a refused
// connection, a time-out, an untrusted certificate, a body too large, a cut transfer. Empty
// for a successful answer.
std::string FetchFailureCause(const platform::HttpResponse& response);

}  // namespace ovelin::catalogue
