#pragma once

#include <stop_token>
#include <string>

namespace ovelin::platform {

// The whole body of `url` (any status code), or empty bytes when nothing could be read, when the
// transfer ended in an error (a declared length not delivered, a cut chunked stream), or when
// `stop` was requested. Never throws.
std::string HttpGet(const std::string& url, std::stop_token stop = {});

}  // namespace ovelin::platform
