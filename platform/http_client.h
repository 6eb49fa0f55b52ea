#pragma once

#include <stop_token>
#include <string>

namespace ovelin::platform {

// Whole-body HTTP GET. Never throws and reports no error: a failure gives empty bytes.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // The body of `url`, whatever the status code. Empty when nothing could be read, when the
    // body is shorter than its declared length, or when `stop` was requested meanwhile.
    virtual std::string get(const std::string& url, std::stop_token stop = {}) = 0;
};

}  // namespace ovelin::platform
