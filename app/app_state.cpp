/*
 * Defines AppState's constructor and destructor out of line, both defaulted.
 */
#include "app/app_state.h"

namespace ovelin::app {

AppState::AppState() = default;
AppState::~AppState() = default;

}  // namespace ovelin::app
