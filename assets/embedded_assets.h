#pragma once

#include <string_view>

namespace ovelin::assets {

// Bytes of a built-in picture by its file name under assets/images (for example
// "failure.png"); empty when there is no such picture.
std::string_view assetBytes(std::string_view name);

}  // namespace ovelin::assets
