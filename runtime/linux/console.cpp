/*
 * Linux needs no console setup; arguments are taken as given.
 */
#include "runtime/console.h"

namespace ovelin::runtime {

void AttachToParentConsole() {}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace ovelin::runtime
