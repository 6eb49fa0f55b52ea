#pragma once

#include <stop_token>
#include <string>

namespace ovelin::platform {

// The whole body of `url` (any status code), or empty bytes when nothing could be read, when the
// body is shorter than its declared length, or when `stop` was requested. Never throws.
std::string HttpGet(const std::string& url, std::stop_token stop = {});

}  // namespace ovelin::platform
