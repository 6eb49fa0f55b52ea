#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "download/size_query.h"

namespace ovelin::testing {

// Stands in for the size query in tests of the download queue: the size is answered when the
// test says so. Questions ("size URL") and cancels go to `log`.
class ScriptedSizeQuery : public download::SizeQuery {
  public:
    explicit ScriptedSizeQuery(std::vector<std::string>& log) : m_log(log) {}

    void start(const std::string& url, Handler done) override {
        m_log.push_back("size " + url);
        m_pending = std::move(done);
    }
    void cancel() override {
        if (m_pending) m_log.push_back("size cancel");
        m_pending.reset();
    }

    bool asking() const { return m_pending.has_value(); }
    void answer(const platform::ServedFile& served) {
        ASSERT_TRUE(m_pending) << "no size is asked for";
        Handler done = std::move(*m_pending);
        m_pending.reset();
        done(served);
    }

  private:
    std::vector<std::string>& m_log;
    std::optional<Handler> m_pending;
};

}  // namespace ovelin::testing
