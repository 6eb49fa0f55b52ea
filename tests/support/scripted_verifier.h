#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "download/checksum_verifier.h"

namespace ovelin::testing {

// Stands in for the checksum check in tests of the download queue: it answers with the digest the
// test says, when it says so. Starts ("sha256 PATH") and stop requests go to `log`; a stopped
// check answers, as the real one does, once the test lets it (finishStopped).
class ScriptedVerifier : public download::ChecksumVerifier {
  public:
    explicit ScriptedVerifier(std::vector<std::string>& log) : m_log(log) {}

    void start(const std::string& path, platform::DigestAlgorithm algorithm, Progress,
               Finished finished) override {
        if (m_pending) {
            ADD_FAILURE() << "a check started while another one runs";
        }
        m_log.push_back(std::string(algorithm == platform::DigestAlgorithm::Sha256 ? "sha256 " : "md5 ") +
                        path);
        m_pending = std::move(finished);
    }
    void stop() override {
        if (m_pending) m_log.push_back("check stop");
    }
    bool isRunning() const override { return m_pending.has_value(); }

    // The file was read to its end; its digest is `hex`.
    void finish(const std::string& hex) {
        platform::FileDigest digest;
        digest.status = platform::FileDigest::Status::Ok;
        digest.hex = hex;
        finish(digest);
    }
    // The check let go of the file after a stop request.
    void finishStopped() {
        platform::FileDigest digest;
        digest.status = platform::FileDigest::Status::Stopped;
        digest.error = "stopped";
        finish(digest);
    }
    void finish(const platform::FileDigest& digest) {
        ASSERT_TRUE(m_pending) << "no check runs";
        Finished finished = std::move(*m_pending);
        m_pending.reset();
        finished(digest);
    }

  private:
    std::vector<std::string>& m_log;
    std::optional<Finished> m_pending;
};

}  // namespace ovelin::testing
