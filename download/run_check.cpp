/*
 * Builds the check made before a downloaded file runs. CheckBeforeRun gathers doubts from the
 * signature state and the checksum result, and question() and reason() render them for the window
 * and the command line.
 */
#include "download/run_check.h"

namespace ovelin::download {

std::string RunCheck::question() const {
    std::string text;
    // Each doubt gets its own CRLF line, followed by the publisher line and then the closing
    // question.
    for (const std::string& doubt : doubts) text += doubt + "\r\n";
    if (!publisher.empty()) text += publisher + "\r\n";
    return text + "仍要运行吗？";
}

std::string RunCheck::reason() const {
    std::string text;
    for (const std::string& doubt : doubts) text += (text.empty() ? "" : " ") + doubt;
    return text;
}

RunCheck CheckBeforeRun(const std::string& entryName, ChecksumResult checksum, const ProgramSignature& signature) {
    RunCheck check;
    switch (signature.state) {
        case SignatureState::Invalid:
            check.doubts.push_back(entryName + " 的数字签名无效,文件可能已被改动。");
            break;
        case SignatureState::Unsigned:
            check.doubts.push_back(entryName + " 没有数字签名,无法确认它的发布者。");
            break;
        case SignatureState::Valid:
        case SignatureState::NotApplicable:
            break;
    }
    // Any result other than Passed adds this doubt, which is worded as a missing checksum.
    if (checksum != ChecksumResult::Passed) {
        check.doubts.push_back("软件列表没有给出 " + entryName + " 的校验值,无法确认文件完整无误。");
    }
    // The publisher is named only for a valid signature, so an invalid one never lends its name.
    if (signature.state == SignatureState::Valid && !signature.publisher.empty()) {
        check.publisher = "发布者: " + signature.publisher;
    }
    return check;
}

}  // namespace ovelin::download
