#pragma once

#include <chrono>
#include <functional>
#include <string>

// Runs `work` on a thread of its own and waits for it at most `limit`. A
// call that hangs (an open waiting on a FIFO, a search that never ends)
// cannot be stopped: the test program then ends at once, with status 1 and
// a line naming `what`, where the test driver would only have seen its time
// run out. Failures `work` finds are the test's, as on the test's thread.
void finishWithin(std::chrono::milliseconds limit, const std::string& what, const std::function<void()>& work);
