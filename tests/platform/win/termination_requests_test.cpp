// Termination requests on Windows: what the console control handler and the window's end of
// session hand in arrives on the descriptor and sets the event.
// What Wine cannot show: a real logoff or shutdown of the session.
#include "platform/termination_requests.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <windows.h>

#include "platform/win/termination_hook.h"

namespace ovelin::platform {
namespace {

TEST(WinTerminationRequests, RequestsArriveOnTheDescriptorAndTheEvent) {
    EXPECT_EQ(win::TerminationRequestEvent(), nullptr);
    win::PostTerminationRequest(SIGTERM);  // before watching: nowhere to go, no harm
    const int descriptor = WatchTerminationRequests();
    ASSERT_GE(descriptor, 0);
    const HANDLE event = win::TerminationRequestEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(::WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(AcknowledgeTerminationRequest(descriptor), 0);  // nothing there: no wait either

    win::PostTerminationRequest(SIGINT);
    win::PostTerminationRequest(SIGTERM);
    EXPECT_EQ(::WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(AcknowledgeTerminationRequest(descriptor), SIGTERM);  // the last one counts
    EXPECT_EQ(::WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(AcknowledgeTerminationRequest(descriptor), 0);

    // Many requests before anyone looks: none blocks the sender.
    for (int i = 0; i < 1000; ++i) win::PostTerminationRequest(SIGINT);
    EXPECT_EQ(AcknowledgeTerminationRequest(descriptor), SIGINT);
}

}  // namespace
}  // namespace ovelin::platform
