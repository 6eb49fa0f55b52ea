#include "ui/control_role.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ovelin::ui {
namespace {

// One row per role, every layout name once, and each name leads back to its role: the logic, the
// command line and the accessibility code can speak of roles alone.
TEST(ControlRoleTest, EveryRoleHasItsOwnLayoutName) {
    std::set<std::string_view> names;
    for (const ControlInfo& info : ControlTable()) {
        EXPECT_FALSE(info.layoutName.empty());
        EXPECT_TRUE(names.insert(info.layoutName).second) << info.layoutName;
        EXPECT_EQ(RoleOfLayoutName(info.layoutName), info.role) << info.layoutName;
        EXPECT_EQ(&Control(info.role), &info);
    }
    EXPECT_EQ(LayoutName(ControlRole::SpeedValue), "透明标签35");
    EXPECT_EQ(LayoutName(ControlRole::CancelButton), "图形按钮30");
    EXPECT_EQ(RoleOfLayoutName("透明标签99"), std::nullopt);
    // The picture buttons show no text of their own: each has a name and a description.
    for (ControlRole button :
         {ControlRole::MenuButton, ControlRole::MinimiseButton, ControlRole::CloseButton,
          ControlRole::DownloadSelectedButton, ControlRole::CancelButton, ControlRole::RetryButton}) {
        EXPECT_FALSE(Control(button).accessibleName.empty()) << LayoutName(button);
        EXPECT_FALSE(Control(button).description.empty()) << LayoutName(button);
    }
}

}  // namespace
}  // namespace ovelin::ui
