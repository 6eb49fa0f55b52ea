#include <windows.h>

#include "runtime/aria2_stopper.h"
#include "runtime/rpc_aria2_stopper.h"

namespace ovelin::runtime {

// A console child cannot be sent a signal that lets it save its state: aria2 is stopped through
// its JSON-RPC interface.
// Its readout goes into a pipe: without colour escapes.
namespace {
class ConsoleAria2Stopper : public RpcAria2Stopper {
  public:
    std::optional<std::vector<std::string>> prepare() override {
        std::optional<std::vector<std::string>> options = RpcAria2Stopper::prepare();
        if (options) options->emplace_back("--enable-color=false");
        return options;
    }
};
}  // namespace

std::unique_ptr<Aria2Stopper> MakeAria2Stopper() {
    return std::make_unique<ConsoleAria2Stopper>();
}

// A process group of its own: a console's Ctrl+C (the command line's) reaches the program only,
// which then stops aria2 the polite way.
void PrepareAria2Child(QProcess& process) {
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NEW_PROCESS_GROUP; });
}

void AdaptAria2Arguments(QStringList& arguments) {
    arguments.removeAll(QStringLiteral("--follow-torrent=false"));
    arguments.removeAll(QStringLiteral("--follow-metalink=false"));
}

}  // namespace ovelin::runtime
